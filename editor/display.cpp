// Drawing the text of the current workspace, pending redraws, the cursor
// and the view.
#include "editor/display.h"

#include <algorithm>
#include <cstring>

#include "config/params.h"
#include "editor/chars.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/workspace.h"
#include "platform/dos/utf8.h"
#include "platform/pc/pc.h"
#include "platform/pc/utf8_cells.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// Renders the current workspace as rows of 80 cells and keeps cursor, view and marked range in
// step. Commands leave their strongest redraw request in g_level and g_line; redraw_pending takes
// it and turns it into draw_text_line calls, which pass through visible_text, highlight_columns
// and put_row. move_cursor feeds the same path: it requests a redraw, updates the mark, then lets
// keep_visible and set_view scroll, which can raise the request to the whole window. Only
// collapse_mark and redraw_pending test cur_ws for null; the other users of it need a workspace in
// place.
Window cur_window;
Window other_window;
bool windows_split = false;
MarkRange mark;
bool drawing_suppressed = false;

namespace {
int g_level = 0;
int g_line = 0;

// Up to 80 characters of line i of w from column left, NUL-terminated, as
// screen cells: a UTF-8 character as the cell of its glyph.
void visible_text(const Workspace* w, int i, int left, char out[81]) {
  out[0] = '\0';
  const char* p = line_text(w, i);
  if (!p) return;
  const int bytes = line_bytes(w, i);
  if (!w->utf8) {
    // Without UTF-8 a column is one byte, so left indexes the line directly.
    if (bytes <= left) return;
    int n = std::min(80, bytes - left);
    std::memcpy(out, p + left, std::size_t(n));
    out[n] = '\0';
    return;
  }
  const char* end = p + bytes;
  int n = 0;
  // Columns and bytes differ in UTF-8, so byte_of finds the starting byte. A byte that begins no
  // valid sequence takes one replacement cell and is stepped over singly, which keeps the loop
  // moving.
  for (const char* q = p + chars::byte_of(p, bytes, left, true); q < end && n < 80; ++n) {
    char32_t u;
    int k = dos::utf8_sequence(q, end, &u);
    out[n] = char(k ? pc::cell_for(u) : pc::replacement_cell);
    q += k ? k : 1;
  }
  out[n] = '\0';
}

bool marked_lines_inside(int i) { return i >= mark.start_line && i <= mark.end_line; }

// Highlighted text columns of line i (first > last when none).
void highlight_columns(int i, int& first, int& last) {
  first = 1;
  last = 0;
  if (!marked_lines_inside(i)) return;
  // Outside marking cut_style is ignored, so a search match is drawn as a running range.
  int style = mark.marking ? int(wex_params().cut_style) : int(cut_range);
  if (style == cut_block) {
    // order_mark sorts by line first, so the columns may be reversed: anchor (2,10) and cursor
    // (5,3) give start_col 10 and end_col 3, and the block covers columns 3 to 10.
    first = std::min(mark.start_col, mark.end_col);
    last = std::max(mark.start_col, mark.end_col);
    return;
  }
  if (style == cut_lines) {
    // Both ends are inclusive; 100000 means "to the end of the row" and is cut to cell 79 by
    // draw_text_line.
    first = 0;
    last = 100000;
    return;
  }
  if (mark.start_line == mark.end_line && mark.start_col == mark.end_col) {
    // Nothing marked: the insert-mode block cursor.
    if (insert_mode()) first = last = mark.start_col;
    return;
  }
  if (i > mark.start_line && i < mark.end_line) {
    first = 0;
    last = 100000;
  } else if (mark.start_line == mark.end_line) {
    first = mark.start_col;
    last = mark.end_col;
  } else if (i == mark.start_line) {
    first = mark.start_col;
    last = 100000;
  } else {
    first = 0;
    last = mark.end_col;
  }
}

void redraw_range(int from, int to) {
  if (from > to) std::swap(from, to);
  int top = cur_ws->top_line;
  // A range wholly outside the window ends up with from above to, and the loop draws nothing.
  from = std::max(from, top);
  to = std::min(to, top + cur_window.height - 1);
  for (int i = from; i <= to; ++i) draw_text_line(i);
}

// Clamps before narrowing, so a negative value becomes lo instead of wrapping; the inner max keeps
// the bounds ordered for std::clamp when hi is below lo.
std::uint16_t clamp16(int v, int lo, int hi) { return std::uint16_t(std::clamp(v, lo, std::max(lo, hi))); }
}  // namespace

bool insert_mode() { return wex_params().entry_mode == 1; }

void collapse_mark() {
  if (!cur_ws) return;
  mark.start_line = mark.end_line = cur_ws->cur_line;
  mark.start_col = mark.end_col = cur_ws->cur_col;
}

void order_mark() {
  int al = mark.anchor_line, ac = mark.anchor_col;
  int cl = cur_ws->cur_line, cc = cur_ws->cur_col;
  if (al < cl || (al == cl && ac <= cc)) {
    mark.start_line = al, mark.start_col = ac, mark.end_line = cl, mark.end_col = cc;
  } else {
    mark.start_line = cl, mark.start_col = cc, mark.end_line = al, mark.end_col = ac;
  }
}

void request_redraw(int level, int line) {
  // A stronger level brings its own line; an equal one keeps the first. Several moves in one
  // command therefore still redraw from the line where the cursor started.
  if (level > g_level) {
    g_level = level;
    g_line = line;
  }
}

int pending_redraw_level() { return g_level; }

void redraw_pending() {
  int level = g_level, line = g_line;
  // Cleared before drawing, so a request made meanwhile stays pending for the next call.
  g_level = 0;
  if (!cur_ws) return;
  int top = cur_ws->top_line;
  switch (level) {
    case redraw_leave:
      if (mark.marking) {
        // Moving a block's corner can change the highlighted columns on every marked line, so the
        // lines between old and new cursor are not enough.
        if (wex_params().cut_style == cut_block) redraw_range(top, top + cur_window.height - 1);
        else redraw_range(line, cur_ws->cur_line);
      } else {
        trim_trailing(cur_ws, line);
        draw_text_line(line);
        if (cur_ws->cur_line != line) draw_text_line(cur_ws->cur_line);
      }
      break;
    case redraw_below: redraw_range(line, top + cur_window.height - 1); break;
    case redraw_window: draw_window(); break;
    default: break;
  }
}

void draw_text_line(int i) {
  key_poll();
  Workspace* w = cur_ws;
  int row = cur_window.first_row + i - w->top_line;
  char text[81];
  if (i >= w->top_line && i < w->top_line + cur_window.height) {
    visible_text(w, i, w->left_col, text);
    int first, last;
    highlight_columns(i, first, last);
    // 80,80 lies past the last cell and means no highlight. With left_col 10, marked columns 15 to
    // 95 become cells 5 to 79.
    int a = 80, b = 80;
    if (first <= last && last >= w->left_col && first - w->left_col < 80) {
      a = std::max(0, first - w->left_col);
      b = std::min(79, last - w->left_col);
    }
    put_row(row, text, a, b);
  }
  if (windows_split && other_ws == current_ws && i >= other_view.top_line &&
      i < other_view.top_line + other_window.height) {
    visible_text(w, i, other_view.left_col, text);
    put_row(other_window.first_row + i - other_view.top_line, text, 80, 80);
  }
}

void draw_window() {
  for (int r = 0; r < cur_window.height; ++r) draw_text_line(cur_ws->top_line + r);
}

void draw_other_window() {
  if (!windows_split) return;
  const Workspace* w = workspaces[other_ws];
  if (!w) return;
  // When both windows show one workspace, its own view belongs to the current window, and
  // other_view holds the second.
  View v = other_ws == current_ws ? other_view : view_of(w);
  char text[81];
  for (int r = 0; r < other_window.height; ++r) {
    visible_text(w, v.top_line + r, v.left_col, text);
    put_row(other_window.first_row + r, text, 80, 80);
  }
}

void place_cursor() {
  goto_cursor(cur_window.first_row + cur_ws->cur_line - cur_ws->top_line + 1,
              cur_ws->cur_col - cur_ws->left_col + 1);
}

void move_cursor(int line, int col) {
  Workspace* w = cur_ws;
  line = std::clamp(line, 0, max_line);
  col = std::clamp(col, 0, max_column);
  if (line == w->cur_line && col == w->cur_col) return;
  // Must precede the assignment below, since it records the line being left.
  request_redraw(redraw_leave, w->cur_line);
  w->cur_line = std::uint16_t(line);
  w->cur_col = std::uint16_t(col);
  if (mark.marking) order_mark();
  else collapse_mark();
  // Position and mark are already updated here; only scrolling and the hardware cursor are
  // skipped.
  if (drawing_suppressed) return;
  keep_visible();
  place_cursor();
}

void keep_visible() {
  Workspace* w = cur_ws;
  int h = cur_window.height;
  int m = h > 2 ? 1 : 0;
  int top = w->top_line, left = w->left_col;
  int line = w->cur_line, col = w->cur_col;
  if (line <= top && top != 0) top = line - m;
  else if (line >= top + h - 1) top = line - h + 1 + m;
  bool text_key = current_key_class == kc_text;
  // Typing scrolls 20 columns further, to avoid a shift at each character: from left 0, column 80
  // gives left 21 when typed, 1 otherwise.
  if (col < left) left = text_key ? col - 20 : col;
  else if (col >= left + 80) left = col - 79 + (text_key ? 20 : 0);
  set_view(top, left);
}

void set_view(int top, int left) {
  Workspace* w = cur_ws;
  std::uint16_t t = clamp16(top, 0, 15999 - cur_window.height);
  std::uint16_t l = clamp16(left, 0, 919);
  // An unchanged view requests nothing, so callers that need a repaint regardless must ask for it
  // themselves.
  if (t == w->top_line && l == w->left_col) return;
  request_redraw(redraw_window, 0);
  w->top_line = t;
  w->left_col = l;
}

void reset_windows() {
  cur_window = Window{0, screen_state.text_rows};
  other_window = cur_window;
  windows_split = false;
}

void fit_text_rows() {
  int rows = pc::bda_u8(pc::bda_rows_minus_1) + 1;
  // Three rows are reserved below the text: 22 text rows on a 24-row screen shrink to 21. The
  // second test keeps text_rows above zero.
  if (screen_state.text_rows + 3 > rows && rows > 3) {
    screen_state.text_rows = std::uint16_t(rows - 3);
    screen_state.screen_rows = std::uint16_t(rows);
  }
  reset_windows();
}
