// The text cursor: its keys (browse and edit mode), the view that follows
// it, the hardware cursor and the entry mode.
#include <algorithm>

#include "notes/edit.h"
#include "notes/lines.h"
#include "notes/search.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// Moves the text cursor of the current note and scrolls the view after it. move_cursor passes each
// key to move_once, which changes the stored position, then calls make_cursor_visible, which
// corrects the view; painting waits for the caller's run_redraw. Positions count from 0 in the
// text and are held only at their lower end, so the cursor may stand beyond a line's end or below
// the last line.
Note* cur() { return pile.current_note; }
}  // namespace

bool insert_mode() {
  const ScreenSetup& s = screen_setup();
  return s.entry_mode && *s.entry_mode;
}

void toggle_entry_mode_key() {
  const ScreenSetup& s = screen_setup();
  if (s.entry_mode) *s.entry_mode = *s.entry_mode ? 0 : 1;
}

void set_entry_cursor(bool hide) {
  if (hide) set_cursor_shape(ix_cursor_hidden);
  else set_cursor_shape(insert_mode() ? ix_cursor_half : ix_cursor_underline);
}

void make_cursor_visible() {
  Note* n = cur();
  if (!n) return;
  WindowRect r = window_rect(n);
  int line = std::max(0, int(n->cursor_line)), col = std::max(0, int(n->cursor_col));
  n->cursor_line = std::int16_t(line);
  n->cursor_col = std::int16_t(col);
  int first = std::max(0, int(n->first_line)), left = std::max(0, int(n->first_col));
  if (first > line) first = line;
  if (line >= first + r.height - 3) first = std::max(0, line - r.height + 3);
  if (left > col) left = col;
  // Sideways the cursor may stand one column past the text area: at width 42, column 40 keeps left
  // at 0 and column 41 makes it 1.
  if (col >= left + r.width - 2) left = std::max(0, col - r.width + 2);
  if (first != n->first_line || left != n->first_col) {
    n->first_line = std::int16_t(first);
    n->first_col = std::int16_t(left);
    request_redraw(redraw_window, first);
  }
}

void place_cursor() {
  Note* n = cur();
  if (!n) return;
  WindowRect r = window_rect(n);
  int row = r.top + 1 + n->cursor_line - n->first_line;
  int col = r.left + 1 + n->cursor_col - n->first_col;
  // Row and col count from 0 here, goto_cursor from 1.
  goto_cursor(row + 1, col + 1);
}

bool is_cursor_key(int key) {
  switch (key) {
    case key_up: case key_down: case key_left: case key_right:
    case key_home: case key_end: case key_pgup: case key_pgdn:
    case key_ctrl_left: case key_ctrl_right: case key_ctrl_home: case key_ctrl_end:
    case key_ins: case key_ctrl_pgdn: case key_ctrl_pgup:
      return true;
    default:
      return false;
  }
}

namespace {
void move_once(Note* n, int key) {
  int line = n->cursor_line, col = n->cursor_col;
  int page = window_rect(n).height - 2;
  switch (key) {
    case key_up: --line; break;
    case key_down: ++line; break;
    case key_left: --col; break;
    case key_right: ++col; break;
    case key_home: {
      int ind = indent_of(line);
      // Home alternates between indent and margin: with indent 4, column 10 goes to 4, then 0,
      // then 4 again.
      if (col > ind) col = ind;
      else if (col != 0) col = 0;
      else col = ind;
      break;
    }
    case key_end: col = line_length(n, line); break;
    case key_pgup:
      line -= page;
      n->first_line = std::int16_t(std::max(0, n->first_line - page));
      break;
    case key_pgdn:
      line += page;
      n->first_line = std::int16_t(n->first_line + page);
      // first_line is already changed here, so make_cursor_visible may see no difference and ask
      // for nothing; the redraw has to be requested directly.
      request_redraw(redraw_window, 0);
      break;
    case key_ctrl_left: {
      TextPos p = word_left({line, col});
      line = p.line;
      col = p.col;
      break;
    }
    case key_ctrl_right: {
      TextPos p = word_right({line, col});
      line = p.line;
      col = p.col;
      break;
    }
    case key_ctrl_home:
      line = col = 0;
      n->first_line = 0;
      n->first_col = 0;
      request_redraw(redraw_window, 0);
      break;
    case key_ctrl_end: {
      line = line_count(n);
      col = 0;
      n->first_col = 0;
      n->first_line = std::int16_t(std::max(0, line - (page + 2) + 2));
      request_redraw(redraw_window, 0);
      break;
    }
    case key_ins:
      toggle_entry_mode_key();
      set_entry_cursor();
      return;
    case key_ctrl_pgdn:
      search_text_forward(search_pattern_text());
      // Returning here keeps the line and column copied at the start from being written over the
      // position the search leaves.
      return;
    case key_ctrl_pgup:
      search_text_backward(search_pattern_text());
      return;
    default:
      return;
  }
  if (key == key_pgup) request_redraw(redraw_window, 0);
  n->cursor_line = std::int16_t(std::max(0, line));
  n->cursor_col = std::int16_t(std::max(0, col));
}
}  // namespace

void move_cursor(int key) {
  if (!is_cursor_key(key)) return;
  while (true) {
    Note* n = cur();
    if (!n) return;
    int old_line = n->cursor_line;
    move_once(n, key);
    n = cur();
    if (!n) return;
    make_cursor_visible();
    if (edit_marking) request_redraw(redraw_line, old_line);
    // Cursor keys typed ahead are carried out before anything is drawn.
    if (key_pending() == 0) return;
    int next = key_get();
    if (!is_cursor_key(next)) {
      key_unget(next, 0);
      return;
    }
    key = next;
  }
}
