// The DOS shell (F7): the interpreter runs and the screen comes back as it
// was (split kept or not by the video method); no interpreter, a message.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "editor/tests/layout_fixture.h"

namespace fs = std::filesystem;

namespace {

class ShellTest : public LayoutTest {
 protected:
  fs::path dir, marker;
  std::string saved_comspec;
  bool had_comspec = false;
  void SetUp() override {
    LayoutTest::SetUp();
    dir = fs::path(CORVEL_TEST_TMP) / "shell" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    marker = dir / "ran";
    // A stand-in interpreter: notes that it ran and ends.
    fs::path sh = dir / "shell.sh";
    std::ofstream(sh) << "#!/bin/sh\necho ran >> '" << marker.string() << "'\n";
    ::chmod(sh.c_str(), 0755);
    if (const char* c = std::getenv("COMSPEC")) {
      had_comspec = true;
      saved_comspec = c;
    }
    ::setenv("COMSPEC", sh.c_str(), 1);
  }
  void TearDown() override {
    if (had_comspec) ::setenv("COMSPEC", saved_comspec.c_str(), 1);
    else ::unsetenv("COMSPEC");
    LayoutTest::TearDown();
  }
  bool shell_ran() const { return fs::exists(marker); }
};

TEST_F(ShellTest, TheShellRunsAndTheScreenComesBack) {
  text({"first line", "second line"}, 1, 3);
  ::testing::internal::CaptureStdout();
  keys("F7 dump:back");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(shell_ran());
  EXPECT_NE(out.find(std::string(15, ' ') + "*****  Type \"exit\" to return to the editor.  *****\n"),
            std::string::npos);
  pc::ScreenDump d = dumped("back");
  EXPECT_EQ(d.line(0), "first line");
  EXPECT_EQ(d.line(1), "second line");
  EXPECT_EQ(d.line(22).substr(0, 2), "1 ");
  EXPECT_EQ(d.line(22).substr(60), "Line     2   Col   4");
  EXPECT_EQ(d.line(23).substr(0, 7), "F1 File");
  // Insert mode: the block cursor drawn, the hardware cursor hidden.
  EXPECT_EQ(d.attr(1, 3), 0x70);
  EXPECT_TRUE(d.cursor_hidden);
  EXPECT_EQ(d.mode, 3);
  // Typeover: the underline cursor after the shell.
  keys("Ins F7 dump:typeover");
  EXPECT_FALSE(dumped("typeover").cursor_hidden);
  EXPECT_EQ(dumped("typeover").cursor_start, 6);
}

TEST_F(ShellTest, NoInterpreterIsReportedAndTheEditorCarriesOn) {
  ::setenv("COMSPEC", (dir / "no-such-shell").c_str(), 1);
  keys("F7 dump:error x \"ab\" dump:after");
  pc::ScreenDump d = dumped("error");
  EXPECT_EQ(d.line(23).substr(0, 6), "ERROR:");
  EXPECT_NE(d.line(23).find("Could not find COMSPEC."), std::string::npos);
  EXPECT_EQ(lines(), (Lines{"ab"}));
  EXPECT_FALSE(shell_ran());
}

// After the shell a split screen stays split under the methods 0-2 and
// comes back unsplit under the line-mode methods and Passive; the line
// mode in use before the shell is set again.
TEST_F(ShellTest, SplitAfterTheShellByVideoMethod) {
  struct Case { int method; const char* before; bool split; int rows; };
  const Case cases[] = {
      {0, "", true, 22}, {1, "", true, 22}, {2, "", true, 22},
      {5, "", false, 22}, {5, "F9 4", false, 40}, {6, "F9 5", false, 47},
      {7, "", false, 25}, {8, "", false, 47},
  };
  for (const Case& c : cases) {
    wex_params().video_method = std::uint8_t(c.method);
    machine("", 50);
    Lines t;
    for (int i = 1; i <= 60; ++i) t.push_back("line " + std::to_string(i));
    text(t, 4, 0);
    ::testing::internal::CaptureStdout();
    keys(std::string(c.before) + " Down F8 dump:split F7 dump:back");
    ::testing::internal::GetCapturedStdout();
    std::string what = std::to_string(c.method) + " " + c.before;
    EXPECT_EQ(windows_split, c.split) << what;
    EXPECT_EQ(screen_state.text_rows, c.rows) << what;
    pc::ScreenDump s = dumped("split"), d = dumped("back");
    int r = cur_window.first_row + cur_window.height;
    if (c.split) {
      // The lower window and both status lines as before the shell; the
      // upper one keeps the cursor line in sight (one line of context
      // below it, the usual visibility rule).
      for (int row = 5; row < c.rows + 1; ++row) EXPECT_EQ(d.line(row), s.line(row)) << what << " row " << row;
      EXPECT_EQ(s.line(4), "line 6") << what;
      EXPECT_EQ(d.line(3), "line 6") << what;
      EXPECT_EQ(d.line(5).substr(60), "Line     6   Col   1") << what;
      EXPECT_EQ(d.line(c.rows).substr(60), "Line     1   Col   1") << what;
      EXPECT_NE(d.line(c.rows + 2).find("F8 Zoom "), std::string::npos) << what;
    } else {
      EXPECT_EQ(r, c.rows) << what;
      EXPECT_EQ(d.line(c.rows).substr(60), "Line     6   Col   1") << what;
      EXPECT_EQ(d.line(cur_ws->cur_line - cur_ws->top_line), "line 6") << what;
      EXPECT_NE(d.line(c.rows + 2).find("F8 Split"), std::string::npos) << what;
    }
    EXPECT_EQ(d.line(c.rows + 1).substr(0, 7), "F1 File") << what;
  }
}

TEST_F(ShellTest, PassiveTakesTheTerminalsRowsAfterTheShell) {
  wex_params().video_method = 8;
  machine("", 30);
  ::testing::internal::CaptureStdout();
  keys("resize 36 F7 dump:back");
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(screen_state.text_rows, 33);
  EXPECT_EQ(dumped("back").line(33).substr(60), "Line     1   Col   1");
}

}  // namespace
