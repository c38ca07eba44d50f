// Two windows in a real terminal (tmux): split, edit a file in each, save
// both.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/pc/testing/tmux_session.h"

namespace fs = std::filesystem;

namespace {
// Returns the whole file as bytes. A file that cannot be opened gives an empty string, so a
// polling check finds no match and tries again.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
}  // namespace

TEST(WindowsTmux, SplitEditTwoFilesSaveBoth) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "windows-tmux";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "a.txt", std::ios::binary) << "alpha 1\nalpha 2\n";
  std::ofstream(dir / "b.txt", std::ios::binary) << "beta 1\nbeta 2\nbeta 3\nbeta 4\nbeta 5\nbeta 6\nbeta 7\n";

  // The shell prints the editor's exit status once it ends, and the sleep keeps the session open
  // so that line can still be captured.
  pc::TmuxSession t("cd " + pc::TmuxSession::quote(dir.string()) + " && " CORVEL_BIN_DIR
                    "/wex a.txt b.txt; echo WEX-EXIT-$?; sleep 30");
  ASSERT_TRUE(t.wait_text("1 a.txt")) << t.capture();
  ASSERT_TRUE(t.wait_text("F1 File")) << t.capture();
  // Workspace 2 in the current window, five lines down; then split: the
  // upper window shows it, the lower one workspace 1.
  t.keys("C-n");
  ASSERT_TRUE(t.wait_text("2 b.txt")) << t.capture();
  for (int i = 0; i < 5; ++i) t.keys("Down");
  ASSERT_TRUE(t.wait_text("Line     6")) << t.capture();
  t.keys("F8");
  ASSERT_TRUE(t.wait_text("F8 Zoom")) << t.capture();
  // Offsets in the captured text grow from top to bottom, so this order puts workspace 2's status
  // line above workspace 1's text.
  ASSERT_TRUE(t.wait_for([](const std::string& s) {
    return s.find("2 b.txt") < s.find("alpha 1") && s.find("alpha 1") < s.find("1 a.txt");
  })) << t.capture();

  t.keys("-l 'B-edit '");
  ASSERT_TRUE(t.wait_text("B-edit beta 6")) << t.capture();
  t.keys("F1");
  ASSERT_TRUE(t.wait_text("File:")) << t.capture();
  t.keys("s");
  // The file on disk is polled because the editor is a separate process and may finish the save
  // some time after the key is sent.
  EXPECT_TRUE(t.wait_for([&](const std::string&) { return slurp(dir / "b.txt").find("B-edit beta 6\n") != std::string::npos; }))
      << t.capture();

  // The lower window: workspace 1.
  t.keys("C-f");
  t.keys("-l 'A-edit '");
  ASSERT_TRUE(t.wait_text("A-edit alpha 1")) << t.capture();
  t.keys("F1");
  ASSERT_TRUE(t.wait_text("File:")) << t.capture();
  t.keys("s");
  EXPECT_TRUE(t.wait_for([&](const std::string&) { return slurp(dir / "a.txt") == "A-edit alpha 1\nalpha 2\n"; }))
      << t.capture();
  // Read again after the second save: saving workspace 1 must leave b.txt with just its one edited
  // line.
  EXPECT_EQ(slurp(dir / "b.txt"), "beta 1\nbeta 2\nbeta 3\nbeta 4\nbeta 5\nB-edit beta 6\nbeta 7\n");
  // Both saved: Quit asks nothing.
  t.keys("F10");
  ASSERT_TRUE(t.wait_text("WEX-EXIT-0")) << t.capture();
  // A failed ASSERT returns before this, which leaves both files in place to look at.
  fs::remove_all(dir);
}
