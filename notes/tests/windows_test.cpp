#include "notes/keyclass.h"
#include "notes/menus.h"
#include "notes/tests/notes_fixture.h"
#include "screen/keycodes.h"

class WindowsTest : public NotesTest {
 protected:
  // A note in the pile with n lines of "line k" text.
  Note* add_note(int top, int left, int width, int height, int n_lines, int number) {
    Note* n = new_note_record();
    n->top = std::int16_t(top);
    n->left = std::int16_t(left);
    n->width = std::int16_t(width);
    n->height = std::int16_t(height);
    n->number = std::int16_t(number);
    for (int i = 0; i < n_lines; ++i) insert_text(n, i, 0, ("line " + std::to_string(i)).c_str());
    EXPECT_EQ(pile_insert(pile_count(), n), 0);
    return n;
  }
};

// The scroll mark in the top border and the side mark in the bottom border
// of the active window (width 12: marks in column 10 of the window).
TEST_F(WindowsTest, ScrollAndSideMarks) {
  struct Case { int lines, first_line, first_col, long_line; std::uint8_t top, bottom; };
  const Case cases[] = {
      {3, 0, 0, 0, 0xCD, 0xCD},    // all fits
      {9, 0, 0, 0, 0x19, 0xCD},    // lines below
      {9, 4, 0, 0, 0x18, 0xCD},    // lines above (4..8 shown)
      {9, 2, 0, 0, 0x12, 0xCD},    // both
      {3, 0, 0, 11, 0xCD, 0x1A},   // a line past the right border
      {3, 0, 2, 0, 0xCD, 0x1B},    // scrolled sideways
      {3, 0, 2, 14, 0xCD, 0x1D},   // both ways
  };
  for (const Case& c : cases) {
    machine("");
    Note* n = add_note(3, 10, 12, 7, c.lines, 42);
    if (c.long_line) insert_text(n, 1, 0, std::string(std::size_t(c.long_line), 'x').c_str());
    n->first_line = std::int16_t(c.first_line);
    n->first_col = std::int16_t(c.first_col);
    select_note(0);
    SCOPED_TRACE(testing::Message() << c.lines << " lines from " << c.first_line << "," << c.first_col);
    EXPECT_EQ(ch(3, 10), 0xC9);
    EXPECT_EQ(ch(3, 20), c.top);
    EXPECT_EQ(ch(9, 20), c.bottom);
    EXPECT_EQ(row_text(9).substr(10, 3), "\xC8" "42");
  }
}

TEST_F(WindowsTest, PropertyLettersStandInTheTopBorder) {
  Note* n = add_note(0, 0, 20, 5, 1, 1);
  n->flags = note_execute | note_locked | note_nowrap | note_restore_screen;
  select_note(0);
  EXPECT_EQ(row_text(0).substr(0, 6), "\xC9" "E" "\xCD" "LN" "\xCD");
  // Inactive windows show no letters and no marks.
  add_note(10, 30, 20, 5, 1, 2);
  select_note(1);
  EXPECT_EQ(row_text(0).substr(0, 6), "\xDA\xC4\xC4\xC4\xC4\xC4");
  EXPECT_EQ(at(1, 1), 0x70);  // inverse_colour text
}

TEST_F(WindowsTest, TextAttributesFollowTheMode) {
  add_note(2, 2, 20, 5, 2, 1);
  select_note(0);
  EXPECT_EQ(at(3, 3), 0x1E);  // browse: normal_colour
  EXPECT_EQ(at(2, 2), 0x1E);  // double border in normal_colour
  notes_view.edit = true;
  select_note(0);
  EXPECT_EQ(at(3, 3), 0x0E);  // edit: active_colour
  notes_view.edit = false;
  notes_view.scroll = true;
  select_note(0);
  EXPECT_EQ(at(2, 2), 0x0E);  // scroll mode: the border in active_colour
}

TEST_F(WindowsTest, NoCurrentNoteLeavesNoActiveWindow) {
  add_note(2, 2, 20, 5, 2, 1);
  add_note(8, 30, 20, 5, 2, 2);
  select_note(0);
  select_note(1);
  select_note(2);
  for (int r = 0; r <= desk_last_row(); ++r)
    for (int c = 0; c < 80; ++c) ASSERT_NE(ch(r, c), 0xC9) << r << "," << c;
  EXPECT_EQ(window_count(), 2);
}

TEST_F(WindowsTest, ZoomedNoteCoversTheDeskAndTheOldWindowIsNotRedrawn) {
  add_note(2, 2, 20, 5, 2, 1);
  Note* z = add_note(8, 30, 20, 5, 2, 2);
  select_note(0);
  z->flags |= note_zoomed;
  select_note(1);
  EXPECT_EQ(ch(0, 0), 0xC9);
  EXPECT_EQ(ch(0, 79), 0xBB);
  EXPECT_EQ(ch(desk_last_row(), 0), 0xC8);
  EXPECT_EQ(row_text(desk_last_row()).substr(0, 2), "\xC8" "2");
  // The window of note 1 stays covered: no single border where it stood.
  EXPECT_NE(ch(2, 2), 0xDA);
  EXPECT_EQ(int(z->top), 8);  // the stored geometry stays
}

TEST_F(WindowsTest, DeskBufferHoldsEveryWindowButTheTop) {
  add_note(0, 0, 10, 4, 1, 1);
  add_note(0, 5, 10, 4, 1, 2);
  select_note(0);
  select_note(1);
  rebuild_desk();
  const std::uint8_t* d = notes_view.desk;
  EXPECT_EQ(d[0], 0xDA);       // note 1, inactive
  EXPECT_EQ(d[5 * 2], 0xC4);   // under where note 2 stands: note 1's border
  EXPECT_EQ(d[10 * 2], 0xB0);  // note 2 is the top window: not in the buffer
  EXPECT_EQ(d[10 * 2 + 1], 0x71);
}

TEST_F(WindowsTest, WindowsArePulledBackOntoTheDesk) {
  Note* n = add_note(20, 70, 20, 8, 0, 1);
  select_note(0);
  EXPECT_EQ(int(n->left), 60);
  EXPECT_EQ(int(n->top), 22 - 8);
  EXPECT_EQ(ch(14, 60), 0xC9);
}

TEST_F(WindowsTest, IndexNoteColumns) {
  Note* a = add_note(0, 0, 20, 5, 0, 7);
  set_description(a, "A description that is longer than thirty-seven characters");
  a->flags = note_execute | note_file | note_restore_screen;
  a->stamp = 0;  // 1970-01-01 00:00:00 in UTC
  add_note(0, 0, 20, 5, 0, 1234);
  char line[82];
  setenv("TZ", "UTC", 1);
  tzset();
  index_line(0, line);
  EXPECT_EQ(std::string(line, 80),
            "      7  A description that is longer than thi"
            "EF   R  Thu Jan 01 00:00:00 1970  ");
  index_line(2, line);
  EXPECT_EQ(std::string(line), std::string(80, ' '));
  pile_set_current(1);
  notes_view.index = true;
  draw_window(index_note(), false, true);
  EXPECT_EQ(row_text(0).substr(0, 26), "\xDA\xC4\xC4\xC4" "Note #" + std::string(12, '\xC4') + "Desc");
  EXPECT_EQ(row_text(0).substr(45, 10), "Properties");
  EXPECT_EQ(row_text(0).substr(63, 9), "Date/Time");
  EXPECT_EQ(ch(1, 0), 0xB3);
  EXPECT_EQ(ch(2, 0), 0xBA);  // the selected line
  EXPECT_EQ(at(2, 5), 0x1E);
  EXPECT_EQ(at(1, 5), 0x70);
  EXPECT_EQ(row_text(21).substr(0, 6), "\xC0" "Index");
}

TEST_F(WindowsTest, IndexKeepsTheSelectedLineVisible) {
  for (int i = 0; i < 30; ++i) add_note(0, 0, 20, 5, 0, i + 1);
  notes_view.index = true;
  pile_set_current(25);
  draw_window(index_note(), false, true);
  EXPECT_EQ(int(index_note()->first_line), 25 - 22 + 3);
  EXPECT_EQ(ch(20, 0), 0xBA);  // the last text row
  pile_set_current(2);
  draw_window(index_note(), false, true);
  EXPECT_EQ(int(index_note()->first_line), 2);
}

TEST_F(WindowsTest, StatusLine) {
  std::snprintf(pile.name, sizeof pile.name, "work.jex");
  add_note(0, 0, 20, 5, 3, 1)->cursor_line = 122;
  pile_set_current(0);
  pile.current_note->cursor_col = 4;
  status_line();
  std::string s = row_text(22);
  EXPECT_EQ(s.substr(0, 9), "work.jex ");
  EXPECT_EQ(s.substr(47, 10), "  Free 100");
  EXPECT_EQ(s.substr(57, 33), "%   Line  123   Col   5");
  EXPECT_EQ(at(22, 0), 0x70);
  std::snprintf(pile.name, sizeof pile.name, "%s", std::string(60, 'n').c_str());
  show_pile_name();
  EXPECT_EQ(row_text(22).substr(0, 49), std::string(46, 'n') + "...");
  // The quiet flag keeps the line as it is.
  pile.quiet = true;
  pile.current_note->cursor_line = 0;
  update_status();
  EXPECT_EQ(row_text(22).substr(61, 8), "Line  12");
}

TEST_F(WindowsTest, TwentyFourRowsGiveUpTheLastDeskRow) {
  machine("", 24);
  EXPECT_EQ(screen_rows(), 24);
  Note* tall = add_note(0, 0, 30, 22, 30, 1);
  select_note(0);
  EXPECT_EQ(ch(0, 0), 0xC9);
  EXPECT_EQ(ch(20, 0), 0xC8);  // cut to the 21 desk rows
  EXPECT_EQ(ch(0, 28), 0x19);
  EXPECT_EQ(int(tall->height), 22);
  status_line();
  EXPECT_EQ(row_text(21).substr(49, 4), "Free");
  EXPECT_EQ(int(index_note()->height), 21);
}

TEST(KeyClass, EveryKindOfKey) {
  const std::pair<int, int> cases[] = {
      {'a', key_class_char},        {' ', key_class_char},        {255, key_class_char},
      {key_enter, key_class_command}, {key_esc, key_class_command}, {1, key_class_command},
      {key_f1, key_class_command},  {key_f10, key_class_command}, {key_del, key_class_command},
      {key_shift_tab, key_class_command}, {key_alt_w, key_class_delete},
      {key_alt_b, key_class_delete}, {key_alt_x, key_class_cursor}, {key_home, key_class_cursor},
      {key_ctrl_pgup, key_class_cursor}, {key_scroll + 'a', key_class_scroll},
      {key_scroll_shift_up, key_class_scroll},
  };
  for (auto& [code, cls] : cases) EXPECT_EQ(key_class(code), cls) << code;
}

TEST_F(WindowsTest, DeskBufferOfAnotherRowCountIsNotUsed) {
  add_note(0, 0, 10, 4, 1, 1);
  add_note(0, 5, 10, 4, 1, 2);
  select_note(0);
  select_note(1);
  std::memset(notes_view.desk, 0xEE, 25 * 160);
  screen_state.screen_rows = 24;  // the screen changed, the buffer did not
  rebuild_desk();
  show_desk();
  EXPECT_EQ(notes_view.desk[0], 0xEE);
  EXPECT_EQ(ch(0, 0), 0xDA);   // note 1, drawn on the screen itself
  EXPECT_EQ(ch(20, 0), 0xB0);  // the desk's last row at 24 rows
}
