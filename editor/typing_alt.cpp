// The Alt delete commands: word, to the start of the line, to its end, and
// whole lines.
#include <algorithm>

#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/typing.h"
#include "editor/words.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

// Removes text at the cursor of the current workspace. The handler at the end reads the key and
// its repeat count and calls one function for it. That function edits the line store first, then
// asks for a redraw, from the cursor line down when whole lines go, and moves the cursor if text
// before it may have gone.
void delete_word(int count) {
  Workspace* w = cur_ws;
  for (int k = 0; k < count; ++k) {
    const int line = w->cur_line, col = w->cur_col;
    if (col < leading_spaces(w, line)) return;
    // Searching left from col + 1 lets a cursor on a word's first letter find that word: in "foo
    // bar baz", column 4 removes columns 4 to 7.
    TextPos a = word_left(w, {line, col + 1});
    TextPos b = word_right(w, {line, col});
    int from = a.line == line ? a.col : 0;
    int to = b.line == line ? b.col : line_length(w, line);
    if (to <= from || from >= line_length(w, line)) return;
    delete_chars(w, line, from, to - from);
    request_redraw(redraw_leave, line);
    move_cursor(line, from);
  }
}

void delete_to_line_start() {
  Workspace* w = cur_ws;
  const int line = w->cur_line, col = w->cur_col;
  int indent = leading_spaces(w, line);
  // The indent stays: from column 8 with an indent of 4, columns 4 to 7 go.
  if (col <= indent) return;
  delete_chars(w, line, indent, col - indent);
  request_redraw(redraw_leave, line);
  move_cursor(line, indent);
}

void delete_to_line_end() {
  Workspace* w = cur_ws;
  delete_chars(w, w->cur_line, w->cur_col, to_line_end);
  request_redraw(redraw_leave, w->cur_line);
}

void delete_line(int count) {
  Workspace* w = cur_ws;
  delete_lines(w, w->cur_line, count);
  request_redraw(redraw_below, w->cur_line);
}

namespace {

void alt_delete_class() {
  const int code = current_key;
  const int count = key_repeat();
  switch (code) {
    case ek_del_word: delete_word(count); break;
    case ek_del_begin: delete_to_line_start(); break;
    case ek_del_end: delete_to_line_end(); break;
    case ek_del_line: delete_line(count); break;
    default: break;
  }
}

}  // namespace

WEX_CLASS(kc_alt_delete, alt_delete_class)
