// Paste (F6): the Copy/Delete buffer into the text at the cursor, in the
// cut style: whole lines before the cursor line, a range at the cursor, or
// a block at the cursor column.  The cursor does not move.
#include "config/params.h"
#include "editor/chars.h"
#include "editor/cut.h"
#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

namespace {

int fail() {
  error_box(wex_err_memory);
  return -1;
}

int paste_lines(Workspace* w, const Workspace* b, int line, bool insert) {
  const int m = line_count(b);
  if (insert && insert_lines(w, line, m) != 0) return fail();
  for (int i = 0; i < m; ++i) {
    if (write_chars(w, line + i, 0, b, i, 0, to_line_end) != 0) {
      // The lines not pasted go again.
      if (insert) delete_lines(w, line + i, m - i);
      return fail();
    }
  }
  return 0;
}

int paste_range(Workspace* w, const Workspace* b, int line, int col, bool insert) {
  const int m = line_count(b);
  if (!insert) {
    for (int i = 0; i < m; ++i)
      if (write_chars(w, line + i, i == 0 ? col : 0, b, i, 0, to_line_end) != 0) return fail();
    return 0;
  }
  // Line L is split at the cursor, the buffer's lines go between the two
  // halves, and the halves are joined to its first and last lines.
  if (split_line(w, line, col) != 0) return -1;
  int r = 0;
  int pasted = m;
  if (insert_lines(w, line + 1, m) != 0) {
    pasted = 0;
    r = -1;
  }
  for (int i = 0; i < pasted; ++i) {
    if (write_chars(w, line + 1 + i, 0, b, i, 0, to_line_end) != 0) {
      delete_lines(w, line + 1 + i, m - i);
      pasted = i;
      r = -1;
    }
  }
  if (pasted > 0 && join_lines(w, line + pasted, line_length(w, line + pasted)) != 0) r = -1;
  if (join_lines(w, line, col) != 0) r = -1;
  return r == 0 ? 0 : fail();
}

int paste_block(Workspace* w, const Workspace* b, int line, int col, bool insert) {
  const int m = line_count(b);
  for (int i = 0; i < m; ++i) {
    int n = line_length(b, i);
    if (n == 0) continue;
    if (insert && open_gap(w, line + i, col, n) != 0) return fail();
    if (write_chars(w, line + i, col, b, i, 0, n) != 0) return fail();
  }
  return 0;
}

}  // namespace

int paste_buffer() {
  Workspace* w = cur_ws;
  const Workspace* b = workspace_get(0);
  if (!b || line_count(b) == 0 || b == w) return 0;
  const int line = w->cur_line, col = w->cur_col;
  const bool insert = insert_mode();
  // UTF-8 text pasted into a text of ASCII only makes it UTF-8 (its columns
  // stay as they were); into PC characters it comes as the glyphs it shows.
  if (b->utf8 && !w->utf8 && chars::ascii_only(w)) w->utf8 = true;
  int r;
  switch (wex_params().cut_style) {
    case cut_lines: r = paste_lines(w, b, line, insert); break;
    case cut_block: r = paste_block(w, b, line, col, insert); break;
    default: r = paste_range(w, b, line, col, insert); break;
  }
  request_redraw(redraw_window, 0);
  return r;
}

void paste_command(int count) {
  if (current_ws == 0) {
    error_box(wex_err_copy_buffer);
    return;
  }
  const Workspace* b = workspace_get(0);
  if (!b || line_count(b) == 0) return;
  if (!insert_mode() && line_count(b) > 2 &&
      !confirm_yes("Paste:", "You are about to paste while in typeover mode.",
                   "Press \1Y\1 if you still want to paste."))
    return;
  for (int k = 0; k < count; ++k)
    if (paste_buffer() != 0) break;
}

WEX_COMMAND(ek_paste, paste_command)
