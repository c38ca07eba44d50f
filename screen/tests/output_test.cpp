// Video state, line modes and the cell operations.
#include <cstring>
#include <vector>

#include "screen/tests/fixture.h"

// Checks the screen library by its effects on the emulated PC: video memory, the BIOS data area,
// the port counters and the log of BIOS calls. A test typically sets up a machine, adjusts a
// parameter block, starts the editor, index or notes variant, and then draws or changes the mode.
// The order matters, since the start reads the block and may write another video method back into
// it. Tests that loop over cases therefore build the machine and set the method again for each
// one.
TEST_F(ScreenTest, EditorPassiveOnFiftyRowsKeepsModeAndScreen) {
  machine("", pc::Adapter::vga, 50);
  *pc::mem(0xB800, 0) = 'Q';  // left by the shell before the start
  // Gives the cursor a shape that the editor does not use itself, so that the last check can pass
  // only if the shape was saved and put back.
  pc::Regs shape;
  shape.ax = 0x0100;
  shape.cx = 0x0105;
  pc::int10(shape);
  wex.video_method = 8;
  start_wex();
  // Three rows are kept from the text: 50 leaves 47, as 25 leaves 22.
  EXPECT_EQ(screen_state.text_rows, 47);
  EXPECT_EQ(bios_mode(), 3);
  EXPECT_EQ(ch(0, 0), 'Q') << "no mode set may clear the screen";
  set_cursor_shape(ed_cursor_hidden);
  restore_video_state();
  EXPECT_EQ(ch(0, 0), 'Q') << "no mode reset at exit under Passive";
  EXPECT_EQ(pc::bda_u16(pc::bda_cursor_shape), 0x0105);
}

TEST_F(ScreenTest, GraphicsStartModeGivesModeTwo) {
  struct Case { const char* name; int program; int method; int mode_after; };
  // Passive is method 8 in the editor and 3 in notes. Over a graphics mode they differ: the editor
  // still changes to mode 2, while notes stays in 12h.
  const Case cases[] = {
    {"editor fast", 0, 0, 2}, {"editor passive", 0, 8, 2}, {"ixseek", 1, 0, 2},
    {"notes fast", 2, 0, 2}, {"notes passive", 2, 3, 0x12},
  };
  for (const Case& c : cases) {
    machine();
    pc::Regs g;
    g.ax = 0x0012;
    pc::int10(g);
    if (c.program == 0) { wex.video_method = std::uint8_t(c.method); start_wex(); }
    if (c.program == 1) { ix.video_method = std::uint8_t(c.method); start_ixseek(); }
    if (c.program == 2) { notes.video_method = std::uint8_t(c.method); start_notes(); }
    EXPECT_EQ(bios_mode(), c.mode_after) << c.name;
    EXPECT_EQ(pc::bda_u8(pc::bda_active_page), 0) << c.name;
  }
}

TEST_F(ScreenTest, EditorLineModesByVideoMethod) {
  struct Case { int method; int rows_vga; int text_rows; int method_after; };
  // Methods 3 and 4 select 43 and 50 lines and are then stored as 5 and 6, yet a start with 5 or 6
  // gives 25 lines. The stored method alone thus does not tell the line count, and the second
  // round below shows that the count is remembered apart from it.
  const Case cases[] = {
    {0, 25, 22, 0}, {3, 43, 40, 5}, {4, 50, 47, 6}, {5, 25, 22, 5}, {6, 25, 22, 6}, {7, 28, 25, 7},
  };
  for (const Case& c : cases) {
    machine();
    wex.video_method = std::uint8_t(c.method);
    start_wex();
    EXPECT_EQ(pc::bda_u8(pc::bda_rows_minus_1) + 1, c.rows_vga) << "method " << c.method;
    EXPECT_EQ(screen_state.text_rows, c.text_rows) << "method " << c.method;
    EXPECT_EQ(wex.video_method, c.method_after) << "method " << c.method;
    // After a shell the mode in use before is set again.
    restore_video_state();
    enter_text_mode();
    apply_video_method();
    EXPECT_EQ(pc::bda_u8(pc::bda_rows_minus_1) + 1, c.rows_vga) << "method " << c.method;
  }
}

TEST_F(ScreenTest, LineModesOnACgaKeepTwentyFiveRowsButSetTextRows) {
  machine("", pc::Adapter::cga);
  wex.video_method = 4;
  start_wex();
  EXPECT_EQ(pc::bda_u8(pc::bda_rows_minus_1) + 1, 25);
  EXPECT_EQ(screen_state.text_rows, 47);
}

TEST_F(ScreenTest, FortyThreeLinesOnEgaAndItsCrtcWrites) {
  machine("", pc::Adapter::ega);
  wex.video_method = 5;
  start_wex();
  set_line_mode(43);
  EXPECT_EQ(pc::bda_u8(pc::bda_rows_minus_1) + 1, 43);
  EXPECT_EQ(screen_state.text_rows, 40);
  // These lines come from the two CRTC writes of the 43-line mode: 6 into register 0A and 0 into
  // register 0B.
  pc::CursorView c = pc::cursor_view();
  EXPECT_EQ(c.start, 6);
  EXPECT_EQ(c.end, 0);
  set_line_mode(25);
  EXPECT_EQ(pc::bda_u8(pc::bda_rows_minus_1) + 1, 25);
}

TEST_F(ScreenTest, PutRowHighlightBounds) {
  machine();
  start_wex();
  // A highlight from column 80 lies past the row, which is how a caller asks for none.
  put_row(3, "hello", 80, 80);
  for (int c = 0; c < 80; ++c) ASSERT_EQ(at(3, c), 0x1E) << c;
  EXPECT_EQ(row_text(3), "hello");
  put_row(4, "x", 0, 0);
  EXPECT_EQ(at(4, 0), 0x70);
  for (int c = 1; c < 80; ++c) ASSERT_EQ(at(4, c), 0x1E) << c;
  // Both bounds are inclusive: 2, 4 marks three cells, and 0, 0 above marks one.
  put_row(5, "abcdef", 2, 4);
  EXPECT_EQ(at(5, 1), 0x1E);
  EXPECT_EQ(at(5, 2), 0x70);
  EXPECT_EQ(at(5, 4), 0x70);
  EXPECT_EQ(at(5, 5), 0x1E);
}

TEST_F(ScreenTest, RightMarginMarkerBounds) {
  // Static, so that the lambda below can read it without a capture.
  static int left = 0;
  struct Case { int margin; int view_left; int wrap; int row; int marker; };
  // The marker column is margin less view_left, and it is drawn only from 1 to 79: 100 - 21 gives
  // 79, 100 - 20 gives 80 and none, and 65 - 65 gives 0 and none either. Wrap must be on, and row
  // 22 is already below the 22 text rows. A marker of -1 means no cell is inverse.
  const Case cases[] = {
    {65, 0, 1, 0, 65}, {65, 0, 0, 0, -1}, {65, 65, 1, 0, -1}, {65, 70, 1, 0, -1},
    {100, 20, 1, 0, -1}, {100, 21, 1, 0, 79}, {21, 20, 1, 0, 1}, {65, 0, 1, 22, -1},
  };
  for (const Case& c : cases) {
    machine();
    wex.right_margin = std::uint8_t(c.margin);
    wex.word_wrap = std::uint8_t(c.wrap);
    start_wex();
    left = c.view_left;
    // Starts from the setup in use, because screen_init takes a whole setup and the other members
    // must stay as the editor set them.
    ScreenSetup s = screen_setup();
    s.view_left = [] { return left; };
    screen_init(s);
    save_video_state();
    apply_video_method();
    put_row(c.row, "text", 80, 80);
    for (int col = 0; col < 80; ++col)
      ASSERT_EQ(at(c.row, col), col == c.marker ? 0x70 : 0x1E)
          << "margin " << c.margin << " left " << c.view_left << " col " << col;
  }
}

TEST_F(ScreenTest, PutTextHighlightToggle) {
  machine();
  start_wex();
  put_row(2, "", 80, 80);
  // The text fills 7 cells, as the toggle bytes take none. A Z in column 7 that survives shows
  // that put_text does not pad the row.
  std::memset(pc::mem(0xB800, 2 * 160 + 7 * 2), 'Z', 1);
  put_text(2, 0, "\1F1\1 File", 1);
  EXPECT_EQ(text(2, 0, 8), "F1 FileZ");
  EXPECT_EQ(at(2, 0), 0x70);
  EXPECT_EQ(at(2, 1), 0x70);
  for (int c = 2; c < 7; ++c) EXPECT_EQ(at(2, c), 0x1E) << c;
  // Starting from inverse, the toggle goes to normal.
  put_text(3, 0, "A\1B", 0);
  EXPECT_EQ(at(3, 0), 0x70);
  EXPECT_EQ(at(3, 1), 0x1E);
}

TEST_F(ScreenTest, PutTextIndexVariantTogglesAgainstTheStartAttribute) {
  machine();
  start_ixseek();
  // The last argument is an attribute here, not the editor's 0 or 1. The second toggle must return
  // to 0E, not to the normal 1E.
  put_text(1, 0, "a\1b\1c", 0x0E);
  EXPECT_EQ(at(1, 0), 0x0E);
  EXPECT_EQ(at(1, 1), 0x70);
  EXPECT_EQ(at(1, 2), 0x0E);
}

TEST_F(ScreenTest, TextIsCutAtEightyCellsAndAtTheRowEnd) {
  machine();
  start_wex();
  std::string longer(100, 'x');
  // Rows follow each other in video memory, so the 20 characters beyond column 79 would land in
  // this row if they were not cut.
  put_row(1, "", 80, 80);
  put_text(0, 0, longer.c_str(), 1);
  EXPECT_EQ(ch(1, 0), ' ') << "nothing written into the next row";
  put_text(2, 75, "abcdefghij", 1);
  EXPECT_EQ(text(2, 75, 5), "abcde");
  EXPECT_EQ(ch(3, 0), ' ');
}

TEST_F(ScreenTest, MonochromeWritesAtB000WithAttributesUnchanged) {
  machine("", pc::Adapter::mda);
  start_ixseek();
  EXPECT_EQ(screen_state.video_segment, 0xB000);
  EXPECT_EQ(bios_mode(), 7);
  put_text(0, 0, "Mono", 0x1E);
  EXPECT_EQ(*pc::mem(0xB000, 0), 'M');
  EXPECT_EQ(*pc::mem(0xB000, 1), 0x1E);
  EXPECT_EQ(*pc::mem(0xB800, 0), 0) << "colour memory untouched";
}

namespace {
// Draws the same things with every operation that writes or reads cells.
void draw_sample() {
  put_row_attr(0, "QUERY: (none)", inverse_colour());
  put_text(2, 5, "\1S\1ave and \1L\1oad", normal_colour());
  // Recolours columns 6 to 9 of the text just drawn and must leave its characters alone, so each
  // output path is also tested on cells that already have content.
  set_attr_run(2, 6, 4, active_colour());
  fill_rows(5, 6, char(0xB1));
  fill_rows(7, 7, ' ');
  put_row_attr(24, "last row", normal_colour());
}
}  // namespace

TEST_F(ScreenTest, AllThreeOutputPathsGiveTheSameCells) {
  for (pc::Adapter a : {pc::Adapter::vga, pc::Adapter::cga}) {
    std::vector<std::uint8_t> want;
    // Method 0 has to come first: its cells are the reference for the other two, taken afresh for
    // each adapter.
    for (int method : {0, 1, 2}) {
      machine("", a);
      ix.video_method = std::uint8_t(method);
      start_ixseek();
      // The start may read the port too, so only the difference across the drawing counts.
      std::uint64_t reads0 = pc::port_reads(0x3DA);
      draw_sample();
      std::uint64_t status_reads = pc::port_reads(0x3DA) - reads0;
      pc::PageView p = pc::page_view();
      std::vector<std::uint8_t> got(p.cells, p.cells + 25 * 160);
      if (method == 0) want = got;
      else EXPECT_EQ(got, want) << "method " << method;
      // Port 3DA is the CGA status register, and only method 1 on that adapter may poll it. The
      // sum below is 420 cells, so at least 840 reads.
      if (method == 1 && a == pc::Adapter::cga) {
        // At least two status reads per cell moved (written or read back).
        EXPECT_GE(status_reads, 2u * (80 + 16 + 4 + 80 * 3 + 80));
      } else {
        EXPECT_EQ(status_reads, 0u) << "method " << method;
      }
    }
  }
}

TEST_F(ScreenTest, BiosPathPutsTheCursorBack) {
  machine();
  ix.video_method = 2;
  start_ixseek();
  // The BIOS writes characters at the cursor, so this path has to move it and then return it here.
  goto_cursor(10, 20);
  put_text(0, 0, "abc", 0x1E);
  pc::Regs r;
  r.ax = 0x0300;
  pc::int10(r);
  // goto_cursor counts from 1 and the BIOS from 0, with the row in the high byte: 10, 20 reads
  // back as 9, 19.
  EXPECT_EQ(r.dx, (9 << 8) | 19);
}

TEST_F(ScreenTest, CursorShapesOfBothVariants) {
  machine();
  start_wex();
  // The index has no common meaning across the variants: 2000, which hides the cursor, is shape 2
  // in the editor but shape 0 in the other table.
  const std::uint16_t ed[3] = {0x0007, 0x0607, 0x2000};
  for (int s = 0; s < 3; ++s) {
    set_cursor_shape(s);
    EXPECT_EQ(pc::bda_u16(pc::bda_cursor_shape), ed[s]);
  }
  start_ixseek();
  const std::uint16_t other[3] = {0x2000, 0x0607, 0x0407};
  for (int s = 0; s < 3; ++s) {
    set_cursor_shape(s);
    EXPECT_EQ(pc::bda_u16(pc::bda_cursor_shape), other[s]);
  }
  goto_cursor(3, 4);
  EXPECT_EQ(pc::bda_u16(pc::bda_cursor_pos), 0x0203);
}

TEST_F(ScreenTest, NotesScreenSaveRectAndOffscreen) {
  machine();
  start_notes();
  std::vector<std::uint8_t> bg(25 * 160), saved(25 * 160);
  put_row_attr(3, "under the window", 0x1E);
  save_screen(saved.data());
  // The buffer must hold the screen as it was before the window is drawn, since restore_rect takes
  // its cells from there.
  set_background_buffer(bg.data());
  save_screen(bg.data());
  FrameWindow w{10, 12};
  // The highlight end is exclusive here, unlike in put_row: 1, 3 marks text cells 1 and 2, at
  // columns 12 and 13. The text starts at column 11, inside the frame.
  put_framed_row(w, 2, "note text here", 1, 3, 0x0E);
  EXPECT_EQ(text(3, 11, 10), "note text ");
  EXPECT_EQ(at(3, 11), 0x0E);
  EXPECT_EQ(at(3, 12), 0x70);
  EXPECT_EQ(at(3, 13), 0x70);
  EXPECT_EQ(at(3, 14), 0x0E);
  EXPECT_EQ(ch(3, 21), ' ') << "w - 2 cells only";
  restore_rect(10, 3, 22, 3);
  EXPECT_EQ(row_text(3), "under the window");
  // Until offscreen_end, drawing goes into the background buffer. The screen row stays blank and
  // the text appears only when the buffer is copied back.
  offscreen_begin();
  put_row_attr(0, "drawn off screen", 0x1E);
  offscreen_end();
  EXPECT_EQ(row_text(0), "");
  EXPECT_EQ(bg[0], 'd');
  restore_screen(bg.data());
  EXPECT_EQ(row_text(0), "drawn off screen");
  restore_screen(saved.data());
  EXPECT_EQ(row_text(0), "");
}

TEST_F(ScreenTest, FillRowsAttribute) {
  machine();
  start_notes();
  fill_rows(1, 1, char(0xB0));
  // A shade character takes the normal background as its foreground over the inverse background:
  // 1E gives 1, and with 70 that makes 71. A fill with spaces keeps 1E.
  EXPECT_EQ(at(1, 0), (0x1E >> 4) | (0x70 & 0x70));
  EXPECT_EQ(ch(1, 79), 0xB0);
  fill_rows(2, 2, ' ');
  EXPECT_EQ(at(2, 0), 0x1E);
}

TEST_F(ScreenTest, IxseekReadsRowsFromTheBios) {
  machine("", pc::Adapter::vga, 40);
  start_ixseek();
  EXPECT_EQ(screen_state.screen_rows, 40);
  EXPECT_EQ(prompt_row2(), 39);
  machine("", pc::Adapter::vga, 40);
  // With method 0, notes ends up with 25 rows even on a machine that had 40, so the machine is
  // built again before the Passive case.
  notes.video_method = 0;
  start_notes();
  EXPECT_EQ(screen_state.screen_rows, 25);
  machine("", pc::Adapter::vga, 40);
  notes.video_method = 3;
  start_notes();
  EXPECT_EQ(screen_state.screen_rows, 40) << "Passive reads the BIOS rows";
}

TEST_F(ScreenTest, LineModeBiosCallSequences) {
  // For kind v the numbers are the AX and BX of a video call. For kind o they are the port and the
  // word written, register number in the low byte: 060A puts 6 into register 0A.
  struct Step { char kind; std::uint16_t ax, bx; };
  struct Case { int lines; std::vector<Step> calls; };
  // The order is part of the check. Call 1202 selects 400 scan lines but takes effect only at the
  // next mode set, and the font must be loaded after that set, which would undo it. A 14-line font
  // then gives 28 rows and an 8-line font 50.
  const Case cases[] = {
    {28, {{'v', 0x1202, 0x30}, {'v', 0x0003, 0}, {'v', 0x1111, 0}}},
    {43, {{'v', 0x0003, 0}, {'v', 0x1112, 0}, {'o', 0x3D4, 0x060A}, {'o', 0x3D4, 0x000B},
          {'v', 0x1200, 0x20}}},
    {50, {{'v', 0x1202, 0x30}, {'v', 0x0003, 0}, {'v', 0x1112, 0}}},
    {25, {{'v', 0x0003, 0}}},
  };
  for (const Case& c : cases) {
    machine();
    start_wex();
    std::vector<pc::BiosCall> log;
    // Attached after start_wex, so that the calls of the start are not counted, and detached again
    // before the vector goes out of scope.
    pc::set_bios_log(&log);
    set_line_mode(c.lines);
    pc::set_bios_log(nullptr);
    // Calls the library makes for itself (reading the mode) do not count.
    std::vector<pc::BiosCall> calls;
    for (const pc::BiosCall& b : log)
      if (b.kind == 'o' || (b.ax >> 8) != 0x0F) calls.push_back(b);
    // Stops the test on a different length, which keeps the indexing below within both lists.
    ASSERT_EQ(calls.size(), c.calls.size()) << c.lines;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].kind, c.calls[i].kind) << c.lines << " #" << i;
      EXPECT_EQ(calls[i].ax, c.calls[i].ax) << c.lines << " #" << i;
      EXPECT_EQ(calls[i].bx, c.calls[i].bx) << c.lines << " #" << i;
    }
  }
  // The 25-line mode sets the initial mode again: 7 on a monochrome adapter.
  machine("", pc::Adapter::mda);
  start_wex();
  std::vector<pc::BiosCall> log;
  pc::set_bios_log(&log);
  set_line_mode(25);
  pc::set_bios_log(nullptr);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0].ax, 0x0007);
  EXPECT_EQ(screen_state.video_segment, 0xB000);
}
