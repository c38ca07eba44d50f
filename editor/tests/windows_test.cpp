// Zoom or Split (F8) and Flip (Ctrl-F): the two windows, their status
// lines, the other window's saved view, and Flip on one and two workspaces.
#include <string>

#include "editor/tests/layout_fixture.h"
#include "editor/windows.h"

namespace {

Lines numbered(int n, const std::string& prefix = "line ") {
  Lines v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

TEST_F(LayoutTest, SplitOnTheFifthRowGivesAnUpperWindowOfFourRows) {
  machine("");
  text(numbered(60), 4, 0);
  keys("F8 dump:split");
  ASSERT_TRUE(windows_split);
  EXPECT_EQ(cur_window.first_row, 0);
  EXPECT_EQ(cur_window.height, 4);
  EXPECT_EQ(other_window.first_row, 5);
  EXPECT_EQ(other_window.height, 17);
  // Scrolled by one line, the cursor on the last row of the upper window.
  EXPECT_EQ(cur_ws->top_line, 1);
  pc::ScreenDump d = dumped("split");
  EXPECT_EQ(d.line(0), "line 2");
  EXPECT_EQ(d.line(3), "line 5");
  EXPECT_EQ(d.cursor_row, 3);
  // Each window above its status line; the lower one shows the other
  // window's saved view (workspace 1 from its top).
  EXPECT_EQ(d.line(4).substr(0, 2), "1 ");
  EXPECT_EQ(d.line(4).substr(60), "Line     5   Col   1");
  EXPECT_EQ(d.line(5), "line 1");
  EXPECT_EQ(d.line(21), "line 17");
  EXPECT_EQ(d.line(22).substr(0, 2), "1 ");
  EXPECT_EQ(d.line(22).substr(60), "Line     1   Col   1");
  EXPECT_EQ(d.attr(22, 0), 0x70);
  EXPECT_NE(d.line(24).find("F8 Zoom "), std::string::npos);
}

TEST_F(LayoutTest, SplitWithTheCursorOnTheTopRow) {
  machine("");
  text(numbered(60), 0, 0);
  keys("F8 dump:top");
  EXPECT_EQ(cur_window.height, 1);
  EXPECT_EQ(cur_ws->top_line, 0);
  EXPECT_EQ(dumped("top").line(0), "line 1");
  EXPECT_EQ(dumped("top").line(1).substr(0, 2), "1 ");
  // With the cursor line below the top one and on the window's first row,
  // the cursor stays inside the one-row window.
  machine("");
  text(numbered(60), 0, 0);
  cur_ws->top_line = 10;
  at(10, 0);
  keys("F8 dump:ten");
  EXPECT_EQ(cur_ws->top_line, 10);
  EXPECT_EQ(dumped("ten").line(0), "line 11");
  EXPECT_EQ(dumped("ten").cursor_row, 0);
}

TEST_F(LayoutTest, ZoomMakesBothWindowsFullSize) {
  machine("");
  text(numbered(60), 10, 2);
  keys("F8 Ctrl+F F8 dump:zoom");
  EXPECT_FALSE(windows_split);
  EXPECT_EQ(cur_window.first_row, 0);
  EXPECT_EQ(cur_window.height, 22);
  EXPECT_EQ(other_window.height, 22);
  pc::ScreenDump d = dumped("zoom");
  // The lower window was current: its view fills the screen.
  EXPECT_EQ(d.line(0), "line 1");
  EXPECT_EQ(d.line(21), "line 22");
  EXPECT_EQ(d.line(22).substr(60), "Line     1   Col   1");
  EXPECT_NE(d.line(24).find("F8 Split"), std::string::npos);
}

TEST_F(LayoutTest, FlipInOneWorkspaceExchangesTheTwoViews) {
  machine("");
  text(numbered(60), 30, 4);
  cur_ws->top_line = 25;
  // Unsplit: Flip jumps between two positions of the workspace.
  keys("Ctrl+F dump:first");
  EXPECT_EQ(line(), 0);
  EXPECT_EQ(col(), 0);
  EXPECT_EQ(other_view.cur_line, 30);
  EXPECT_EQ(other_view.cur_col, 4);
  EXPECT_EQ(dumped("first").line(0), "line 1");
  keys("Down Down Ctrl+F");
  EXPECT_EQ(line(), 30);
  EXPECT_EQ(col(), 4);
  EXPECT_EQ(cur_ws->top_line, 25);
  EXPECT_EQ(other_view.cur_line, 2);
  EXPECT_EQ(current_ws, 1);
  EXPECT_EQ(other_ws, 1);
}

TEST_F(LayoutTest, FlipBetweenSplitWindowsOnOneWorkspace) {
  machine("");
  text(numbered(60), 4, 0);
  keys("F8 Ctrl+F dump:lower");
  // The lower window is current now, with its own view and status line.
  EXPECT_EQ(cur_window.first_row, 5);
  EXPECT_EQ(line(), 0);
  pc::ScreenDump d = dumped("lower");
  EXPECT_EQ(d.cursor_row, 5);
  // Insert mode: the block cursor moved with it; the upper window's cursor
  // line lost its highlight.
  EXPECT_EQ(d.attr(5, 0), 0x70);
  EXPECT_EQ(d.attr(3, 0), 0x1E);
  // Typing in the lower window shows in both (same workspace).
  keys("\"X\" dump:typed");
  d = dumped("typed");
  EXPECT_EQ(d.line(5), "Xline 1");
  EXPECT_EQ(d.line(22).substr(60), "Line     1   Col   2");
  // Back: the upper window with its view as it was left.
  keys("Ctrl+F");
  EXPECT_EQ(cur_window.first_row, 0);
  EXPECT_EQ(line(), 4);
  EXPECT_EQ(cur_ws->top_line, 1);
  EXPECT_EQ(lines()[0], "Xline 1");
}

TEST_F(LayoutTest, FlipBetweenSplitWindowsOnTwoWorkspaces) {
  machine("");
  text(numbered(30, "one "), 0, 0);
  Workspace* two = workspace_get(2);
  write_text(two, 0, 0, "two 1");
  write_text(two, 1, 0, "two 2");
  two->altered = 0;
  // Workspace 2 in the current window, workspace 1 the other one.
  keys("Ctrl+N Down F8 dump:split");
  EXPECT_EQ(current_ws, 2);
  EXPECT_EQ(other_ws, 1);
  pc::ScreenDump d = dumped("split");
  EXPECT_EQ(d.line(0), "two 2");
  EXPECT_EQ(d.line(1).substr(0, 2), "2 ");
  EXPECT_EQ(d.line(2), "one 1");
  EXPECT_EQ(d.line(22).substr(0, 2), "1 ");
  keys("Ctrl+F \"A\" dump:flipped");
  EXPECT_EQ(current_ws, 1);
  EXPECT_EQ(other_ws, 2);
  EXPECT_EQ(cur_window.first_row, 2);
  d = dumped("flipped");
  EXPECT_EQ(d.line(2), "Aone 1");
  EXPECT_EQ(d.line(0), "two 2");
  EXPECT_EQ(lines_of(workspaces[2]), (Lines{"two 1", "two 2"}));
  EXPECT_EQ(d.cursor_row, 2);
  // Back to workspace 2 where its cursor was.
  keys("Ctrl+F");
  EXPECT_EQ(current_ws, 2);
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(cur_window.first_row, 0);
}

TEST_F(LayoutTest, LinesInsertedAboveMoveTheOtherWindowsView) {
  machine("");
  text(numbered(60), 4, 0);
  // The lower window goes to the end of the text (its view from line 45),
  // then a line is inserted in the upper one above that view.
  keys("F8 Ctrl+F Ctrl+End Ctrl+F dump:before Home Enter dump:after");
  EXPECT_EQ(dumped("before").line(5), "line 46");
  EXPECT_EQ(other_view.top_line, 46);
  EXPECT_EQ(other_view.cur_line, 61);
  pc::ScreenDump d = dumped("after");
  EXPECT_EQ(d.line(5), "line 46");
  EXPECT_EQ(lines()[4], "");
  EXPECT_EQ(d.line(4).substr(60), "Line     6   Col   1");
}

}  // namespace
