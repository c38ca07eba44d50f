// Tab, back tab, Enter, Backspace and Del.
#include <algorithm>

#include "config/params.h"
#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/typing.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

namespace {

// The tab keys divide by this width, so a setting of 0 is replaced by 8.
int tab_width() {
  int t = wex_params().tab_width;
  return t > 0 ? t : 8;
}

// Joining line i + 1 onto line i at column c must not make a line longer
// than max_column characters (the cursor could not reach its end).
bool join_fits(const Workspace* w, int i, int c) {
  return c + line_length(w, i + 1) <= max_column;
}

}  // namespace

void tab_key(int count) {
  Workspace* w = cur_ws;
  const int line = w->cur_line, col = w->cur_col, t = tab_width();
  // Stops are counted from column 0: with width 8, column 5 and count 2 give (0 + 2) * 8 = 16.
  int target = std::min((col / t + count) * t, max_column);
  if (insert_mode() && col < line_length(w, line) && target > col) {
    if (line_length(w, line) + target - col > max_column) {
      error_beep();
      return;
    }
    if (open_gap(w, line, col, target - col) != 0) return;
    request_redraw(redraw_leave, line);
  }
  move_cursor(line, target);
}

void back_tab_key(int count) {
  Workspace* w = cur_ws;
  const int line = w->cur_line, col = w->cur_col, t = tab_width();
  // The col - 1 sends a cursor already on a stop to the one before: with width 8, column 16 goes
  // to 8 but column 17 to 16.
  int target = ((col - 1) / t - count + 1) * t;
  if (target < 0) target = 0;
  if (target >= col) return;
  if (insert_mode()) {
    delete_chars(w, line, target, col - target);
    request_redraw(redraw_leave, line);
  }
  move_cursor(line, target);
}

void enter_key(int count) {
  Workspace* w = cur_ws;
  const int line = w->cur_line, col = w->cur_col;
  int indent = leading_spaces(w, line);
  // The new line takes the old indent, but no more than the cursor's column: with an indent of 4,
  // column 10 gives 4 and column 2 gives 2.
  int to_col = line_text(w, line) && indent < col ? indent : col;
  if (insert_mode()) {
    if (split_line(w, line, col) != 0) return;
    if (to_col > 0 && line_text(w, line + 1)) open_gap(w, line + 1, 0, to_col);
    // The extra lines go in above the split-off text, so with count 3 that text ends on line + 3,
    // where the cursor is sent.
    if (count > 1) insert_lines(w, line + 1, count - 1);
    // Spaces left before the break go, as when the cursor leaves a line.
    trim_trailing(w, line);
    request_redraw(redraw_below, line);
  }
  move_cursor(line + count, to_col);
}

void backspace_key(int count) {
  Workspace* w = cur_ws;
  const int line = w->cur_line, col = w->cur_col;
  // A count of 5 at column 2 goes back two columns and drops the rest; lines are joined only by a
  // key pressed at column 0.
  int k = std::min(count, col);
  if (k > 0) {
    if (insert_mode()) {
      delete_chars(w, line, col - k, k);
      request_redraw(redraw_leave, line);
    }
    move_cursor(line, col - k);
    return;
  }
  if (!insert_mode() || line == 0) return;
  // Measured before the join, as it is both the column where the text is attached and the cursor's
  // new place.
  int at = line_length(w, line - 1);
  if (!join_fits(w, line - 1, at)) {
    error_beep();
    return;
  }
  if (join_lines(w, line - 1, at) != 0) return;
  request_redraw(redraw_below, line - 1);
  move_cursor(line - 1, at);
}

void del_key(int count) {
  Workspace* w = cur_ws;
  for (int k = 0; k < count; ++k) {
    const int line = w->cur_line, col = w->cur_col;
    int len = line_length(w, line);
    if (col < len) {
      // The rest of the count on this line at once.
      int n = std::min(count - k, len - col);
      delete_chars(w, line, col, n);
      request_redraw(redraw_leave, line);
      // The loop adds the last one: with count 5 and 3 characters left, k goes from 0 to 2, then
      // 3, and the next pass joins the following line.
      k += n - 1;
      continue;
    }
    if (!insert_mode() || line + 1 >= line_count(w)) return;
    // The next line loses its indent up to the cursor's column. The length check allows for that
    // and comes before the deletion, so a refused join leaves the next line as it was.
    int spaces = std::min(leading_spaces(w, line + 1), col);
    if (col + line_length(w, line + 1) - spaces > max_column) {
      error_beep();
      return;
    }
    delete_chars(w, line + 1, 0, spaces);
    if (join_lines(w, line, col) != 0) return;
    request_redraw(redraw_below, line);
  }
}

WEX_COMMAND(ek_tab, tab_key)
WEX_COMMAND(ek_back_tab, back_tab_key)
WEX_COMMAND(ek_enter, enter_key)
WEX_COMMAND(ek_backspace, backspace_key)
WEX_COMMAND(ek_del, del_key)
