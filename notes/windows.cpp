// The desk, the windows of the notes and the index note.
#include "notes/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "notes/lines.h"
#include "screen/screen.h"

NotesView notes_view;
// May stay null; draw_window tests it before the call.
void (*active_window_hook)(Note*) = nullptr;

namespace {

constexpr int cols = 80;

struct Border {
  std::uint8_t tl, h, tr, side, bl, br;
};
constexpr Border double_line{0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};
constexpr Border single_line{0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};

// The drawing code knows the index note by this object's address, so a copy of it would be drawn
// as an ordinary note.
Note g_index;

// Cells are character and attribute byte pairs, n counting pairs. Rows outside the desk are
// dropped, so a window never writes onto the status or prompt lines.
void put_cells(int row, int col, const std::uint8_t* cells, int n) {
  if (row < 0 || row > desk_last_row()) return;
  write_cells(row, col, cells, n);
}

void set_cell(std::uint8_t* cells, int i, std::uint8_t ch, std::uint8_t attr) {
  cells[2 * i] = ch;
  cells[2 * i + 1] = attr;
}

// The highlight on text line `line`: columns [a, b) of it, or none.
bool highlight_on(const Note* n, int line, int& a, int& b) {
  const NotesView& v = notes_view;
  if (n != pile.current_note) return false;
  int sl = v.hl_start_line, sc = v.hl_start_col, el = v.hl_end_line, ec = v.hl_end_col;
  // Start equal to end means no highlight.
  if (sl == el && sc == ec) return false;
  if (line < sl || line > el) return false;
  a = line == sl ? sc : 0;
  b = line == el ? ec : 0x7FFF;
  return a < b;
}

// Scans the whole note, not just the lines in view; the result is 0 when no line reaches past
// first_col.
int longest_line_past(const Note* n, int first_col) {
  int best = 0;
  for (int i = 0; i < line_count(n); ++i) best = std::max(best, line_length(n, i) - first_col);
  return best;
}

}  // namespace

bool index_display() { return notes_view.index && !notes_view.edit && !notes_view.scroll; }

// The floor of 4 keeps the desk's last row from going below 0.
int screen_rows() { return std::max<int>(screen_state.screen_rows, 4); }
int desk_last_row() { return screen_rows() - 4; }
int window_max_height() { return screen_rows() - 3; }

// The size is settled first because the limits for left and top depend on it. With 25 rows the
// tallest window is 22, so a 30 x 10 note stored at left 70, top 20 is drawn at left 50, top 12.
// The note itself is not changed.
WindowRect window_rect(const Note* n) {
  if (n->flags & note_zoomed) return {0, 0, cols, window_max_height()};
  int w = std::clamp<int>(n->width, 2, cols);
  int h = std::clamp<int>(n->height, 2, window_max_height());
  int left = std::clamp<int>(n->left, 0, cols - w);
  int top = std::clamp<int>(n->top, 0, window_max_height() - h);
  return {top, left, w, h};
}

// Writes back the position only: a size cut for this screen stays as stored. A zoomed note is left
// alone, so its own place survives the zoom.
void pull_onto_desk(Note* n) {
  if (n->flags & note_zoomed) return;
  WindowRect r = window_rect(n);
  if (n->left != r.left) n->left = std::int16_t(r.left);
  if (n->top != r.top) n->top = std::int16_t(r.top);
}

// The geometry is set afresh on each call, so the height follows the screen's rows; first_line is
// not touched and keeps the index's scroll position.
Note* index_note() {
  g_index.top = 0;
  g_index.left = 0;
  g_index.width = cols;
  g_index.height = std::int16_t(window_max_height());
  g_index.flags = note_locked;
  g_index.number = 0;
  return &g_index;
}

// Fixed columns over 80 blanks: number at 3, description at 9 (at most 37 characters, ending
// before column 46), property letters at 46 to 51, date from 54. Without a note the line stays
// blank.
void index_line(int k, char out[82]) {
  std::memset(out, ' ', 80);
  out[80] = 0;
  out[81] = 0;
  Note* n = pile_note(k);
  if (!n) return;
  char num[16];
  std::snprintf(num, sizeof num, "%4d", int(n->number));
  std::memcpy(out + 3, num, std::min<std::size_t>(4, std::strlen(num)));
  const char* d = note_description(n);
  std::size_t dl = std::min<std::size_t>(std::strlen(d), 37);
  std::memcpy(out + 9, d, dl);
  const struct { std::uint16_t bit; char letter; } props[] = {
      {note_execute, 'E'}, {note_file, 'F'}, {note_locked, 'L'},
      {note_nowrap, 'N'}, {note_clear_screen, 'C'}, {note_restore_screen, 'R'}};
  for (int i = 0; i < 6; ++i)
    if (n->flags & props[i].bit) out[46 + i] = props[i].letter;
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Passing through uint32_t keeps the time from being negative.
  std::time_t t = std::time_t(std::uint32_t(n->stamp));
  std::tm tm{};
  // If localtime fails, the zeroed tm is printed instead.
  if (const std::tm* lt = std::localtime(&t)) tm = *lt;
  char when[40];
  std::snprintf(when, sizeof when, "%s %s %02d %02d:%02d:%02d %4d", days[tm.tm_wday % 7],
                months[tm.tm_mon % 12], tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                tm.tm_year + 1900);
  std::memcpy(out + 54, when, std::min<std::size_t>(std::strlen(when), 80 - 54));
}

// Text row i shows note line first_line + i. The range is cut to the window's height - 2 text
// rows, so callers may pass a wider one.
void draw_window_rows(Note* n, bool active, int first, int last) {
  const bool is_index = n == &g_index;
  WindowRect r = window_rect(n);
  const bool dbl = active && !index_display() && !is_index;
  const Border& b = dbl ? double_line : single_line;
  const std::uint8_t border_attr =
      dbl ? (notes_view.scroll ? active_colour() : normal_colour()) : inverse_colour();
  std::uint8_t text_attr = !active ? inverse_colour()
                           : notes_view.edit ? active_colour() : normal_colour();
  int first_line = std::max<int>(n->first_line, 0);
  int first_col = std::max<int>(n->first_col, 0);
  std::uint8_t cells[cols * 2];
  char ibuf[82];
  for (int i = std::max(first, 0); i <= std::min(last, r.height - 3); ++i) {
    int line = first_line + i;
    const char* text = nullptr;
    int len = 0;
    std::uint8_t attr = text_attr;
    std::uint8_t left_side = b.side;
    if (is_index) {
      // The line just past the last note counts too: pile.current stands there when no note is
      // selected.
      if (line <= pile_count()) {
        index_line(line, ibuf);
        text = ibuf;
        len = 80;
      }
      bool selected = line == pile.current;
      attr = selected ? normal_colour() : inverse_colour();
      // The selected row also gets a double bar at its left edge.
      if (selected) left_side = 0xBA;
    } else {
      text = line_text(n, line);
      len = line_length(n, line);
    }
    int ha = 0, hb = 0;
    bool hl = !is_index && highlight_on(n, line, ha, hb);
    set_cell(cells, 0, left_side, border_attr);
    for (int c = 0; c < r.width - 2; ++c) {
      int tc = first_col + c;
      std::uint8_t ch = text && tc < len ? std::uint8_t(text[tc]) : ' ';
      // Cells past the end of the text are coloured as well, so a highlight running on to the next
      // line reaches the window's edge.
      std::uint8_t a = hl && tc >= ha && tc < hb ? inverse_colour() : attr;
      set_cell(cells, c + 1, ch, a);
    }
    set_cell(cells, r.width - 1, b.side, border_attr);
    put_cells(r.top + 1 + i, r.left, cells, r.width);
  }
}

void draw_window(Note* n, bool to_top, bool active) {
  if (!n) return;
  const bool is_index = n == &g_index;
  // The geometry must be current before window_rect reads it below.
  if (is_index) index_note();
  pull_onto_desk(n);
  WindowRect r = window_rect(n);
  const bool dbl = active && !index_display() && !is_index;
  const Border& b = dbl ? double_line : single_line;
  const std::uint8_t border_attr =
      dbl ? (notes_view.scroll ? active_colour() : normal_colour()) : inverse_colour();

  if (is_index) {
    int rows = r.height - 2;
    // Scrolls just far enough to show the current entry: with 20 text rows and entry 25 selected,
    // first_line becomes 6 and the entry is on the last row.
    if (pile.current < n->first_line) n->first_line = std::int16_t(pile.current);
    if (pile.current > n->first_line + rows - 1) n->first_line = std::int16_t(pile.current - rows + 1);
  }

  // Top border.
  std::uint8_t cells[cols * 2];
  set_cell(cells, 0, b.tl, border_attr);
  for (int c = 1; c < r.width - 1; ++c) set_cell(cells, c, b.h, border_attr);
  set_cell(cells, r.width - 1, b.tr, border_attr);
  if (is_index) {
    const struct { int col; const char* text; } heads[] = {
        {4, "Note #"}, {22, "Description"}, {45, "Properties"}, {63, "Date/Time"}};
    for (const auto& h : heads)
      for (int k = 0; h.text[k] && h.col + k < r.width - 1; ++k)
        cells[2 * (h.col + k)] = std::uint8_t(h.text[k]);
  } else if (dbl) {
    // The mark sits left of the top right corner. With 30 lines, 10 text rows and first_line 5, 25
    // lines remain from there, so text lies both above and below. 0xCD is the plain border.
    int count = line_count(n);
    int first_line = std::max<int>(n->first_line, 0);
    bool above = first_line > 0;
    bool below = r.height - 2 < count - first_line;
    std::uint8_t mark = above && below ? 0x12 : above ? 0x18 : below ? 0x19 : 0xCD;
    if (r.width >= 3) cells[2 * (r.width - 2)] = mark;
    const struct { std::uint16_t bit; char letter; } props[] = {
        {note_execute, 'E'}, {note_file, 'F'}, {note_locked, 'L'}, {note_nowrap, 'N'}};
    // Each letter has its own column: a note with only note_file shows F in column 2 and border in
    // column 1.
    for (int k = 0; k < 4; ++k)
      if ((n->flags & props[k].bit) && k + 1 < r.width - 1) cells[2 * (k + 1)] = std::uint8_t(props[k].letter);
  }
  put_cells(r.top, r.left, cells, r.width);

  draw_window_rows(n, active, 0, r.height - 3);

  // Bottom border with the number.
  set_cell(cells, 0, b.bl, border_attr);
  for (int c = 1; c < r.width - 1; ++c) set_cell(cells, c, b.h, border_attr);
  set_cell(cells, r.width - 1, b.br, border_attr);
  char num[12];
  if (is_index) std::snprintf(num, sizeof num, "Index");
  else std::snprintf(num, sizeof num, "%d", int(n->number));
  for (int k = 0; num[k] && k + 1 < r.width - 1; ++k) cells[2 * (k + 1)] = std::uint8_t(num[k]);
  if (dbl && r.width >= 3) {
    int first_col = std::max<int>(n->first_col, 0);
    bool left = first_col > 0;
    // With first_col 10 and a longest line of 50, 40 columns remain; a window 30 wide shows 28 of
    // them, so the mark says there is more to the right.
    bool right = longest_line_past(n, first_col) > r.width - 2;
    cells[2 * (r.width - 2)] = left && right ? 0x1D : left ? 0x1B : right ? 0x1A : 0xCD;
  }
  put_cells(r.top + r.height - 1, r.left, cells, r.width);

  if (to_top && !is_index) window_to_top(n);
  if (active && !index_display() && !is_index) {
    // Turns the cursor's place in the note into a screen cell, less the scroll offsets and past
    // the border. The clamp keeps it on the screen, and the + 1 is for goto_cursor, which counts
    // from 1.
    int row = r.top + 1 + n->cursor_line - std::max<int>(n->first_line, 0);
    int col = r.left + 1 + n->cursor_col - std::max<int>(n->first_col, 0);
    goto_cursor(std::clamp(row, 0, screen_rows() - 1) + 1, std::clamp(col, 0, cols - 1) + 1);
    if (active_window_hook) active_window_hook(n);
  }
}

// The old window is redrawn inactive first, so the new one lands over it. That redraw is skipped
// when the old note has left the pile, or when the new one is zoomed and covers the desk.
void select_note(int i) {
  Note* old = pile.current_note;
  pile_set_current(i);
  Note* now = pile.current_note;
  bool saved_index = notes_view.index;
  // Otherwise index_display() could be true, and the current note would get neither the double
  // border nor the cursor.
  notes_view.index = false;  // drawn in notes display mode
  if (old && old != now && pile_index_of(old) >= 0 && !(now && (now->flags & note_zoomed)))
    draw_window(old, false, false);
  if (now) draw_window(now, true, true);
  notes_view.index = saved_index;
}

void fill_desk() { fill_rows(0, desk_last_row(), char(0xB0)); }

namespace {

// A desk buffer made for the rows on the screen now.
bool desk_usable() { return notes_view.desk && notes_view.desk_rows == screen_rows(); }

// The pattern and every window but the top one, on the current target.
// The top one is left out only while it is the current note (the active
// window drawn over the desk); after a delete it is not, and it stays.
void draw_desk() {
  fill_desk();
  bool saved_index = notes_view.index;
  notes_view.index = false;
  int n = window_count();
  if (n > 0 && window_at(n - 1) == pile.current_note) --n;
  // Bottom to top, so later windows cover earlier ones. to_top stays false, as reordering the
  // stack here would change what window_at(k) returns.
  for (int k = 0; k < n; ++k) draw_window(window_at(k), false, false);
  notes_view.index = saved_index;
}

}  // namespace

void show_desk() {
  // Without a buffer of the right size the desk is drawn afresh.
  if (!desk_usable()) {
    draw_desk();
    return;
  }
  restore_rect(0, 0, cols - 1, desk_last_row());
}

void rebuild_desk() {
  // A buffer made for another number of rows is withdrawn here, before anything is drawn.
  set_background_buffer(desk_usable() ? notes_view.desk : nullptr);
  if (!desk_usable()) {
    draw_desk();
    return;
  }
  offscreen_begin();
  draw_desk();
  offscreen_end();
}
