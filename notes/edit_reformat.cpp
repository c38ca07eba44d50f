// Reformat: the paragraph around the cursor is filled to the window's
// width, with two spaces after a sentence that ends a joined line.
#include "notes/edit.h"
#include "notes/lines.h"
#include "notes/windows.h"

void reformat() {
  Note* n = pile.current_note;
  if (!n) return;
  int W = window_rect(n).width;
  if (W < 4) return;
  // The paragraph's first line: up while the line above has text.
  int first = n->cursor_line;
  while (first > 0) {
    trim_line(first - 1);
    if (line_length(n, first - 1) == 0) break;
    --first;
  }
  int I = line_length(n, first + 1) > 0 ? indent_of(first + 1) : indent_of(first);
  trim_line(first);
  int i = first;
  // Every pass joins a line or splits one that is too long; a line that
  // would otherwise be split for ever is cut at W - 2, so this ends.
  for (long guard = 0; guard < 1000000; ++guard) {
    int len = line_length(n, i);
    if (len == 0) break;
    if (len < W - 1) {
      trim_line(i + 1);
      if (line_length(n, i + 1) == 0) break;
      char last = line_text(n, i)[len - 1];
      int at = len + (last == '.' || last == '?' || last == '!' ? 2 : 1);
      int spaces = indent_of(i + 1);
      if (spaces > 0 && delete_chars(n, i + 1, 0, spaces) < 0) break;
      if (join_line(i, at) < 0) break;
      continue;
    }
    const char* t = line_text(n, i);
    int at = W - 2;
    if (t[at] == ' ') {
      while (at < len && t[at] == ' ') ++at;
    } else {
      TextPos p = word_left({i, at + 1});
      at = p.line == i ? p.col : 0;
      if (at <= indent_of(i)) at = W - 2;
    }
    if (split_line(i, at) < 0) break;
    if (I < W - 2 && I > 0 && line_length(n, i + 1) > 0 && insert_spaces(n, i + 1, 0, I) < 0) break;
    ++i;
  }
  make_cursor_visible();
  request_redraw(redraw_window, 0);
}
