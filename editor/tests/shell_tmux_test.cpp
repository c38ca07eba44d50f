// The DOS shell in a real terminal (tmux): F7 gives the terminal to the
// shell, a command runs there, exit gives back the editor's screen intact.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pc/testing/tmux_session.h"

namespace fs = std::filesystem;

TEST(ShellTmux, ShellCommandAndBackToTheEditor) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "shell-tmux";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "a.txt", std::ios::binary) << "hello there\nsecond line\n";

  pc::TmuxSession t("cd " + pc::TmuxSession::quote(dir.string()) +
                    " && COMSPEC=/bin/sh PS1='shell> ' " CORVEL_BIN_DIR "/wex a.txt; echo WEX-EXIT-$?; sleep 30");
  ASSERT_TRUE(t.wait_text("1 a.txt")) << t.capture();
  ASSERT_TRUE(t.wait_text("F1 File")) << t.capture();
  std::string before = t.capture();

  t.keys("F7");
  ASSERT_TRUE(t.wait_text("*****  Type \"exit\" to return to the editor.  *****")) << t.capture();
  ASSERT_TRUE(t.wait_text("shell>")) << t.capture();
  // The shell has the normal screen, cleared, the notice on its first row.
  EXPECT_EQ(t.display("#{alternate_on}"), "0");
  EXPECT_EQ(t.capture().find("hello there"), std::string::npos) << t.capture();
  EXPECT_EQ(t.capture().substr(0, 15), std::string(15, ' '));
  t.keys("-l 'echo shell-says-$((6*7))'");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("shell-says-42")) << t.capture();
  t.keys("-l exit");
  t.keys("Enter");

  // The editor's screen again, as it was.
  ASSERT_TRUE(t.wait_for([&](const std::string& s) { return s == before; })) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on}"), "1");
  // Keys still reach the editor.
  t.keys("-l X");
  ASSERT_TRUE(t.wait_text("Xhello there")) << t.capture();
  t.keys("F10");
  ASSERT_TRUE(t.wait_text("Press Y")) << t.capture();
  t.keys("y");
  ASSERT_TRUE(t.wait_text("WEX-EXIT-0")) << t.capture();
  fs::remove_all(dir);
}

// The terminal made smaller while the shell has it: the shell's process
// group alone hears of it, and the editor still comes back at the new size
// with its status line and both menu lines on the screen.
TEST(ShellTmux, ResizeDuringTheShellIsTakenUpOnReturn) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "shell-tmux-resize";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "a.txt", std::ios::binary) << "hello there\n";

  pc::TmuxSession t("cd " + pc::TmuxSession::quote(dir.string()) +
                        " && COMSPEC=/bin/sh PS1='shell> ' " CORVEL_BIN_DIR "/wex a.txt; sleep 30",
                    80, 30);
  ASSERT_TRUE(t.wait_text("F2 Workspace")) << t.capture();
  t.keys("F7");
  ASSERT_TRUE(t.wait_text("shell>")) << t.capture();
  t.resize(80, 25);
  t.keys("-l exit");
  t.keys("Enter");
  auto rows = [](const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  };
  ASSERT_TRUE(t.wait_for([&](const std::string& s) {
    std::vector<std::string> r = rows(s);
    return r.size() >= 25 && r[22].rfind("1 a.txt", 0) == 0 && r[23].rfind("F1 File", 0) == 0 &&
           r[24].rfind("F2 Workspace", 0) == 0;
  })) << t.capture();
  fs::remove_all(dir);
}
