// The view and cursor rules, pending redraws, the drawing of marked text,
// the status line, the menus and the Workspace screen.
#include <cstring>

#include "editor/dispatch.h"
#include "editor/files.h"
#include "editor/key_codes.h"
#include "editor/status.h"
#include "editor/tests/editor_fixture.h"
#include "editor/workspace_screen.h"

TEST_F(EditorTest, ViewFollowsTheCursor) {
  struct Case {
    int top, left;      // view before
    int line, col;      // cursor moved to
    bool text_key;
    int want_top, want_left;
  };
  const Case cases[] = {
      {0, 0, 0, 85, false, 0, 6},      // 85 - 79
      {0, 0, 0, 85, true, 0, 26},      // 20 more while typing
      {0, 40, 0, 30, false, 0, 30},
      {0, 40, 0, 30, true, 0, 10},
      {0, 40, 0, 5, true, 0, 0},
      {0, 0, 21, 0, false, 1, 0},      // last row: one line of context below
      {0, 0, 100, 0, false, 80, 0},
      {50, 0, 50, 0, false, 49, 0},    // top row: one line of context above
      {50, 0, 10, 0, false, 9, 0},
      {0, 0, 20, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    start("");
    cur_ws->top_line = std::uint16_t(c.top);
    cur_ws->left_col = std::uint16_t(c.left);
    // The cursor starts inside the old view, so only the move below can cause scrolling.
    cur_ws->cur_line = std::uint16_t(c.top + 3);
    cur_ws->cur_col = std::uint16_t(c.left + 1);
    // Has to be set before move_cursor, since the class of the current key decides whether the 20
    // extra columns apply.
    current_key_class = c.text_key ? kc_text : kc_cursor;
    move_cursor(c.line, c.col);
    EXPECT_EQ(cur_ws->top_line, c.want_top) << c.line << "," << c.col;
    EXPECT_EQ(cur_ws->left_col, c.want_left) << c.line << "," << c.col;
    // A view that moved asks for redraw level 3; a cursor that moved inside an unchanged view asks
    // for level 1.
    EXPECT_EQ(pending_redraw_level(), c.want_top != c.top || c.want_left != c.left ? 3 : 1);
    pc::CursorView v = pc::cursor_view();
    EXPECT_EQ(v.row, c.line - c.want_top);
    EXPECT_EQ(v.col, c.col - c.want_left);
  }
}

TEST_F(EditorTest, CursorIsClamped) {
  move_cursor(20000, 5000);
  EXPECT_EQ(cur_ws->cur_line, max_line);
  EXPECT_EQ(cur_ws->cur_col, max_column);
  EXPECT_EQ(cur_ws->top_line, 15999 - 22);   // the highest top line
  // The view has its own limits: a negative top line becomes 0 and too large a left column becomes
  // 919.
  set_view(-5, 5000);
  EXPECT_EQ(cur_ws->top_line, 0);
  EXPECT_EQ(cur_ws->left_col, 919);
}

TEST_F(EditorTest, LeavingALineTrimsItsTrailingSpaces) {
  set_lines(cur_ws, {"ab  ", "cd"});
  cur_ws->altered = 1;
  cur_ws->cur_col = 4;
  move_cursor(1, 4);
  // The trimming is checked only after the pending redraw has run.
  redraw_pending();
  EXPECT_EQ(lines(cur_ws), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(cur_ws->cur_col, 4);   // the cursor stays beyond the end
  // While marking, lines keep their spaces.
  write_text(cur_ws, 1, 2, "  ");
  mark.marking = 1;
  mark.anchor_line = 1;
  move_cursor(0, 0);
  redraw_pending();
  // "cd" and the two added spaces: all four characters are still there after the cursor has left
  // the line.
  EXPECT_EQ(line_length(cur_ws, 1), 4);
  mark = MarkRange{};
}

TEST_F(EditorTest, MarkedTextAndTheBlockCursor) {
  // Draws the first 12 cells of a row as text, # for inverse (0x70) and a dot for anything else.
  auto inverse_cols = [this](int row) {
    std::string s;
    for (int c = 0; c < 12; ++c) s += at(row, c) == 0x70 ? '#' : '.';
    return s;
  };
  set_lines(cur_ws, {"0123456789", "0123456789", "0123456789"});
  // Nothing marked: the cursor cell in insert mode only.
  cur_ws->cur_line = 1;
  cur_ws->cur_col = 3;
  collapse_mark();
  draw_window();
  EXPECT_EQ(inverse_cols(1), "...#........");
  EXPECT_EQ(inverse_cols(0), "............");
  wex_params().entry_mode = 0;
  draw_window();
  EXPECT_EQ(inverse_cols(1), "............");
  // A range from (0,8) to (2,2).
  mark = MarkRange{1, 0, 8, 0, 8, 2, 2};
  wex_params().cut_style = cut_range;
  draw_window();
  // The first row is marked from column 8 on, the middle row whole, and the last up to and
  // including column 2, also past the ends of the lines.
  EXPECT_EQ(inverse_cols(0), "........####");
  EXPECT_EQ(inverse_cols(1), "############");
  EXPECT_EQ(inverse_cols(2), "###.........");
  wex_params().cut_style = cut_block;
  draw_window();
  // For a block the two columns are put in order: 8 and 2 mark columns 2 to 8, seven cells on each
  // row.
  EXPECT_EQ(inverse_cols(0), "..#######...");
  EXPECT_EQ(inverse_cols(2), "..#######...");
  wex_params().cut_style = cut_lines;
  draw_window();
  EXPECT_EQ(inverse_cols(2), "############");
  EXPECT_EQ(inverse_cols(3), "............");
  mark = MarkRange{};
}

TEST_F(EditorTest, StatusLineFields) {
  draw_status_template();
  EXPECT_EQ(row_text(22).substr(0, 9), "Wex v1.9d");
  EXPECT_EQ(row_text(22).substr(60), "Line     1   Col   1");
  EXPECT_EQ(at(22, 0), 0x70);
  std::strcpy(cur_ws->file_name, "notes.txt");
  cur_ws->ws_flags = ws_read_only;
  draw_workspace_field();
  // The 22 characters of name and note are followed by 38 blanks, which must have cleared the
  // version text of the template.
  EXPECT_EQ(row_text(22).substr(0, 60), "1 notes.txt[Read Only]" + std::string(38, ' '));
  std::string longname = "/" + std::string(62, 'd') + "x";
  std::strcpy(cur_ws->file_name, longname.c_str());
  cur_ws->ws_flags = 0;
  draw_workspace_field();
  std::string shown = row_text(22).substr(0, 60);
  // The text would be 66 characters. Dropping 7 leaves 59, the next 5 give way to "1 ...", and a
  // blank fills column 59.
  EXPECT_EQ(shown, "1 ..." + std::string("1 " + longname).substr(66 - 59 + 5) + " ");
  cur_ws->cur_line = 1233;
  cur_ws->cur_col = 41;
  draw_position();
  EXPECT_EQ(row_text(22).substr(60), "Line  1234   Col  42");
}

TEST_F(EditorTest, MainMenuLines) {
  show_main_menu();
  EXPECT_EQ(row_text(23),
            "F1 File       F3 Search     F5 Cut        F7 Dos       F9 Text    Ctrl Cursor...");
  EXPECT_EQ(row_text(24),
            "F2 Workspace  F4 Print      F6 Paste      F8 Split    F10 Quit     Alt Delete...");
  EXPECT_EQ(at(23, 0), 0x70);
  EXPECT_EQ(at(23, 2), 0x1E);
  // With two windows F8 offers Zoom in place of Split.
  windows_split = true;
  show_main_menu();
  EXPECT_NE(row_text(24).find("F8 Zoom "), std::string::npos);
  windows_split = false;
}

TEST_F(EditorTest, TwentyFourRowsKeepTheStatusAndMenuLines) {
  for (int method : {0, 8}) {
    wex_params().video_method = std::uint8_t(method);
    start("", 24);
    // 24 rows leave 21 for text (0 to 20), then the status line on 21 and the menu lines on 22 and
    // 23.
    EXPECT_EQ(screen_state.text_rows, 21) << method;
    EXPECT_EQ(status_line_row(), 21);
    show_main_menu();
    EXPECT_EQ(row_text(23).substr(0, 12), "F2 Workspace");
  }
}

TEST_F(EditorTest, WorkspaceScreen) {
  // After 3 the arrows go to 4, 3, 2 and 1, then 9 jumps there directly.
  start("3 dump:three Right Left Left Left 9 Right x Enter");
  workspace_get(2)->altered = 1;
  workspace_screen(1);
  // Digits, then Right from 9 to 0; x beeps; Enter keeps 0.
  EXPECT_EQ(current_ws, 0);
  EXPECT_EQ(beeps().size(), 1u);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  const pc::ScreenDump* d = r.dump("three");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(23).substr(0, 10), "Workspace:");
  std::string nums = d->text(24);
  // Each workspace takes eight cells with its digit in the fifth. \x10 stands before 0 to 3 but
  // not before 4, \x0F follows the altered 2, and \x11- marks the selected 3.
  EXPECT_EQ(nums.substr(0, 8), "   \x10" "0   ");
  EXPECT_EQ(nums.substr(8, 8), "   \x10" "1   ");
  EXPECT_EQ(nums.substr(16, 8), "   \x10" "2\x0F  ");
  EXPECT_EQ(nums.substr(24, 8), "   \x10" "3 \x11-");
  EXPECT_EQ(nums.substr(32, 8), "    4   ");
  // The status line already names workspace 3 while the screen is open: a choice takes effect at
  // once, which is why Esc has to switch back.
  EXPECT_EQ(d->line(22).substr(0, 1), "3");
  // Esc goes back to the workspace the screen opened on.
  start("5 6 Esc");
  workspace_screen(1);
  EXPECT_EQ(current_ws, 1);
}

TEST_F(EditorTest, FunctionKeyClosesTheFileMenu) {
  start("F3");
  file_menu(1);
  // The menu puts F3 back behind two Esc keys, so outer prompts close before the main loop gets to
  // F3.
  EXPECT_EQ(key_pending(), 3);   // two more Esc for the main loop, then F3
  key_get();
  EXPECT_EQ(current_key, ek_esc);
  key_get();
  key_get();
  EXPECT_EQ(current_key, ek_search);
  EXPECT_FALSE(prompt_held());
}

TEST_F(EditorTest, QuitAsksOnlyWhenSomethingIsAltered) {
  // The Copy/Delete buffer filled by Cut is not altered: nothing is asked
  // (the script has no key to answer with).
  write_text(workspace_get(0), 0, 0, "cut text");
  workspaces[0]->altered = 0;
  EXPECT_TRUE(quit_command());
  // One answer for each of the two calls: n keeps the editor running, y lets it quit although the
  // workspace is still altered.
  start("n y");
  cur_ws->altered = 1;
  EXPECT_FALSE(quit_command());
  EXPECT_NE(row_text(23).find("Altered workspace(s) have not been saved."), std::string::npos);
  EXPECT_TRUE(quit_command());
}
