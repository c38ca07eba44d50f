// The cursor commands: a burst of cursor keys moves a working position and
// the screen follows once.
#include "editor/cursor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/search.h"
#include "editor/words.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

namespace {

// Moves the cursor and the view for a run of cursor keys. The workspace's position is copied into
// a Working, each key changes only that copy, and finish writes it back once. The run ends when no
// key is waiting, when a key of another class arrives, or at a search or workspace switch, which
// acts on the position written back.
struct Working {
  int line, col, top, left;
};

// The Goto Line field's last entry.
char goto_buffer[8];

int first_text_column(const Workspace* w, int line) {
  return line_text(w, line) ? leading_spaces(w, line) : 0;
}

// Ctrl-O: the indent of the nearest line at or above, with text, indented
// less than the column.
int outdent_column(const Workspace* w, int line, int col) {
  // The cursor may stand below the last line, so the scan starts at the last one at most. With
  // indents 0, 4 and 8 and the cursor at column 8 of the third line, the answer is 4.
  for (int i = std::min(line, line_count(w) - 1); i >= 0; --i) {
    if (!line_text(w, i)) continue;
    int n = leading_spaces(w, i);
    if (n < col) return n;
  }
  return 0;
}

void go_to_line(Working& p, int h) {
  input_field("Goto line:", "Line", 4, goto_buffer);
  int n = std::atoi(goto_buffer) - 1;
  if (n < 0) return;
  p.line = n;
  p.top = n - h / 2;
}

// One key's effect on the working position.
void apply(int code, Working& p, int burst_col) {
  const Workspace* w = cur_ws;
  const int h = cur_window.height;
  switch (code) {
    case ek_up: --p.line; break;
    case ek_down: ++p.line; break;
    case ek_left: --p.col; break;
    case ek_right: ++p.col; break;
    case ek_word_left: {
      TextPos t = word_left(w, {p.line, p.col});
      p.line = t.line, p.col = t.col;
      break;
    }
    case ek_word_right: {
      TextPos t = word_right(w, {p.line, p.col});
      p.line = t.line, p.col = t.col;
      break;
    }
    case ek_home: {
      int first = first_text_column(w, p.line);
      // burst_col is the column before the whole burst, so repeated Homes in one burst do not
      // toggle. With an indent of 4, starting from column 10 goes to 4, from 4 to 0, and from 0 to
      // 4.
      p.col = first >= burst_col && burst_col != 0 ? 0 : first;
      break;
    }
    case ek_end: p.col = line_length(w, p.line); break;
    case ek_goto: go_to_line(p, h); break;
    // Cursor and view move by the same amount, which keeps the cursor on its window row.
    case ek_pgup: p.line -= h, p.top -= h; break;
    case ek_pgdn: p.line += h, p.top += h; break;
    case ek_file_start: p = {0, 0, 0, 0}; break;
    case ek_file_end:
      p.line = line_count(w);
      p.col = 0;
      p.top = line_count(w) + 2 - h;
      break;
    case ek_outdent: p.col = outdent_column(w, p.line, p.col); break;
    default: break;
  }
  p.line = std::clamp(p.line, 0, max_line);
  p.col = std::clamp(p.col, 0, max_column);
  p.top = std::max(p.top, 0);
}

// Keys that act at once and end the burst.
bool ends_burst(int code) {
  return code == ek_search_back || code == ek_search_fwd || code == ek_next_ws || code == ek_prev_ws;
}

void finish(const Working& p) {
  set_view(p.top, p.left);
  move_cursor(p.line, p.col);
}

void run_burst_end(int code) {
  switch (code) {
    case ek_search_back: search_repeat(false); break;
    case ek_search_fwd: search_repeat(true); break;
    case ek_next_ws: next_workspace(); break;
    case ek_prev_ws: previous_workspace(); break;
    default: break;
  }
}

void cursor_class() { cursor_keys(true); }

}  // namespace

void cursor_keys(bool allow_switch) {
  const Workspace* w = cur_ws;
  Working p{w->cur_line, w->cur_col, w->top_line, w->left_col};
  const int burst_col = w->cur_col;
  int code = current_key, cls = current_key_class;
  while (true) {
    if (ends_burst(code)) {
      // The moves so far must reach the workspace first, since a switch changes which one is
      // current.
      finish(p);
      if (!allow_switch && (code == ek_next_ws || code == ek_prev_ws)) error_beep();
      else run_burst_end(code);
      return;
    }
    apply(code, p, burst_col);
    // Keys still in the BIOS buffer belong to the burst too.
    while (key_pending() < key_capacity() && kbd_peek()) key_poll();
    if (key_pending() == 0) break;
    key_get();
    if (current_key_class != kc_cursor) {
      // The key belongs to the caller's loop, so it goes back into the queue, and the last cursor
      // key is made current again.
      key_unget(current_key, current_key_class);
      current_key = code;
      current_key_class = cls;
      break;
    }
    code = current_key;
  }
  finish(p);
}

void show_cursor_menu() {
  std::string first;
  if (search.pattern_len) first = std::string("\1PgUp\1/\1PgDn\1 Search for \"") + search.pattern + "\"";
  show_prompt("Cursor:", 1, first.c_str(),
              "\1\x1B\1/\1\x1A\1 Word  \1F\1lip  \1G\1oto Line   \1O\1utdent   "
              "\1B\1ack/\1N\1ext Workspace   \1Home\1/\1End\1 File",
              place_centred);
}

WEX_CLASS(kc_cursor, cursor_class)
WEX_MENU(menu_ctrl, show_cursor_menu)
