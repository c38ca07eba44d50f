// wex in a real terminal (tmux): open a file someone else wrote, edit,
// save, quit; the file holds the edit with its own line ends and the
// terminal is given back.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/pc/testing/tmux_session.h"

namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The first lines of a text shipped with the system, with CR LF line ends.
std::string foreign_text() {
  for (const char* p : {"/usr/share/common-licenses/GPL-3", "/usr/share/common-licenses/Apache-2.0",
                        "/etc/services"}) {
    std::ifstream f(p);
    if (!f) continue;
    std::string out, line;
    for (int i = 0; i < 200 && std::getline(f, line); ++i) out += line + "\r\n";
    if (!out.empty()) return out;
  }
  return "";
}
}  // namespace

TEST(WexTmux, EditSaveQuitKeepsLineEndsAndRestoresTheTerminal) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  std::string text = foreign_text();
  if (text.empty()) GTEST_SKIP() << "no system text to edit";
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "wex-tmux";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "real.txt", std::ios::binary) << text;

  pc::TmuxSession t("cd " + pc::TmuxSession::quote(dir.string()) + " && " CORVEL_BIN_DIR
                    "/wex real.txt; echo WEX-EXIT-$?; sleep 30");
  ASSERT_TRUE(t.wait_text("1 real.txt")) << t.capture();
  ASSERT_TRUE(t.wait_text("F1 File")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on}"), "1");
  // Insert mode: the text goes in before the first line's text.
  t.keys("-l 'Edited: '");
  ASSERT_TRUE(t.wait_text("Col   9")) << t.capture();
  t.keys("F1");
  ASSERT_TRUE(t.wait_text("File:")) << t.capture();
  t.keys("s");
  std::string want = "Edited: " + text;
  EXPECT_TRUE(t.wait_for([&](const std::string&) { return slurp(dir / "real.txt") == want; }))
      << t.capture();
  EXPECT_EQ(slurp(dir / "real.bak"), text);
  t.keys("F10");
  // Saved: Quit asks nothing; the shell gets the terminal back.
  ASSERT_TRUE(t.wait_text("WEX-EXIT-0")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on}"), "0");
  EXPECT_EQ(t.capture().find("F1 File"), std::string::npos) << t.capture();
  fs::remove_all(dir);
}

TEST(WexTmux, PipedTextWithKeysFromTheTerminal) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  pc::TmuxSession t("printf 'from a pipe\\n' | " CORVEL_BIN_DIR "/wex; echo WEX-EXIT-$?; sleep 30");
  ASSERT_TRUE(t.wait_text("1 PIPED[Read Only]")) << t.capture();
  EXPECT_TRUE(t.wait_text("from a pipe")) << t.capture();
  t.keys("F2");
  ASSERT_TRUE(t.wait_text("Workspace:")) << t.capture();
  // Esc on its own (the terminal's Alt prefix needs a pause after it).
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text("F1 File")) << t.capture();
  t.keys("F10");
  EXPECT_TRUE(t.wait_text("WEX-EXIT-0")) << t.capture();
}

TEST(WexTmux, CtrlBreakDoesNotEndTheEditor) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  pc::TmuxSession t("echo $$ > wex.pid; exec " CORVEL_BIN_DIR "/wex new.txt");
  ASSERT_TRUE(t.wait_text("1 new.txt")) << t.capture();
  std::string pid_text = slurp(fs::path(t.dir()) / "wex.pid");
  int pid = std::atoi(pid_text.c_str());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  t.keys("F2");
  EXPECT_TRUE(t.wait_text("Workspace:")) << t.capture();
  EXPECT_EQ(::kill(pid, 0), 0);
}

TEST(WexTmux, Utf8FileShowsItsCharactersAndTypedLettersGoInAsUtf8) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "wex-tmux-utf8";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "f", std::ios::binary) << "Grüße aus Köln — café\n";
  pc::TmuxSession t("cd " + pc::TmuxSession::quote(dir.string()) + " && " CORVEL_BIN_DIR
                    "/wex f; echo WEX-EXIT-$?; sleep 30");
  // One cell a character: "—" has no PC glyph and shows as the square.
  ASSERT_TRUE(t.wait_text("Grüße aus Köln ■ café")) << t.capture();
  t.keys("End");
  ASSERT_TRUE(t.wait_text("Col  22")) << t.capture();
  t.keys("-l 'ö'");
  ASSERT_TRUE(t.wait_text("Grüße aus Köln ■ caféö")) << t.capture();
  t.keys("F1");
  ASSERT_TRUE(t.wait_text("File:")) << t.capture();
  t.keys("s");
  EXPECT_TRUE(t.wait_for([&](const std::string&) { return slurp(dir / "f") == "Grüße aus Köln — caféö\n"; }))
      << t.capture();
  t.keys("F10");
  EXPECT_TRUE(t.wait_text("WEX-EXIT-0")) << t.capture();
  fs::remove_all(dir);
}
