// Line modes in a real terminal (tmux): a copy of wex set to video method
// 5 ("CGA 25/EGA 43") switches to 43 lines on a 50-row terminal, and goes
// back to 25 lines when the terminal is made smaller than that.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/pc/testing/tmux_session.h"

namespace fs = std::filesystem;

namespace {
// The row of the pane holding s, or -1.
int row_of(const std::string& screen, const std::string& s) {
  std::istringstream in(screen);
  std::string line;
  for (int r = 0; std::getline(in, line); ++r)
    if (line.find(s) != std::string::npos) return r;
  return -1;
}
}  // namespace

TEST(TextMenuTmux, LineModeOnATerminalAndBackWhenItShrinks) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "textmenu-tmux";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The copy's settings block: video_method is its third byte.
  std::string exe;
  {
    std::ifstream f(CORVEL_BIN_DIR "/wex", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    exe = s.str();
  }
  std::size_t at = exe.find("$$$PARMS$$$");
  ASSERT_NE(at, std::string::npos);
  exe[at + 11 + 2] = 5;
  fs::path copy = dir / "wex";
  std::ofstream(copy, std::ios::binary) << exe;
  ::chmod(copy.c_str(), 0755);
  std::ofstream(dir / "a.txt") << "first line\n";

  pc::TmuxSession t("cd " + pc::TmuxSession::quote(dir.string()) + " && ./wex a.txt; echo WEX-EXIT-$?; sleep 30",
                    80, 50);
  ASSERT_TRUE(t.wait_text("1 a.txt")) << t.capture();
  EXPECT_EQ(row_of(t.capture(), "1 a.txt"), 22);
  t.keys("F9");
  ASSERT_TRUE(t.wait_text("43 Lines")) << t.capture();
  t.keys("4");
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return row_of(s, "1 a.txt") == 40; })) << t.capture();
  EXPECT_EQ(row_of(t.capture(), "F1 File"), 41);
  EXPECT_EQ(row_of(t.capture(), "first line"), 0);

  // 30 rows cannot show 43 lines: at the next key the editor is in 25 lines.
  t.resize(80, 30);
  t.keys("-l x");
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return row_of(s, "1 a.txt") == 22; })) << t.capture();
  EXPECT_EQ(row_of(t.capture(), "xfirst line"), 0);
  EXPECT_EQ(row_of(t.capture(), "F1 File"), 23);
  // And 43 lines are no longer offered.
  t.keys("F9");
  ASSERT_TRUE(t.wait_text("Word Wrap")) << t.capture();
  EXPECT_EQ(t.capture().find("43 Lines"), std::string::npos) << t.capture();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text("F1 File")) << t.capture();
  t.keys("F10");
  ASSERT_TRUE(t.wait_text("Press Y")) << t.capture();
  t.keys("y");
  ASSERT_TRUE(t.wait_text("WEX-EXIT-0")) << t.capture();
  fs::remove_all(dir);
}
