// Cut and copy of a marked range into the cut buffer, and Paste.
#include <algorithm>
#include <string>

#include "notes/cutbuffer.h"
#include "notes/dialogs.h"
#include "notes/edit.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
Note* cur() { return pile.current_note; }

bool before(TextPos a, TextPos b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }

void set_range(TextPos a, TextPos b) {
  if (before(b, a)) std::swap(a, b);
  notes_view.hl_start_line = a.line;
  notes_view.hl_start_col = a.col;
  notes_view.hl_end_line = b.line;
  notes_view.hl_end_col = b.col;
}

// Copies the range into the cut buffer: the first line from sa, the last
// up to sb, whole lines between.  False when the pool ran out (the lines
// copied so far stay).
bool copy_to_cut_buffer(Note* n, TextPos a, TextPos b) {
  Note* cb = cut_buffer();
  if (!cb) return false;
  cut_buffer_clear();
  int count = b.line - a.line + 1;
  if (insert_lines(cb, 0, count) < 0) return false;
  for (int k = 0; k < count; ++k) {
    int l = a.line + k;
    int from = k == 0 ? a.col : 0;
    int to = k == count - 1 ? b.col : line_length(n, l);
    if (to > from && copy_chars(cb, k, 0, n, l, from, to - from) < 0) return false;
  }
  return true;
}

// Removes the range from the note, joining what stands before and after it.
void remove_range(Note* n, TextPos a, TextPos b) {
  if (a.line == b.line) {
    delete_chars(n, a.line, a.col, b.col - a.col);
    return;
  }
  delete_chars(n, b.line, 0, b.col);
  delete_lines(n, a.line + 1, b.line - a.line - 1);
  delete_chars(n, a.line, a.col, line_length(n, a.line) - a.col);
  join_line(a.line, a.col);
}
}  // namespace

void mark_range() {
  Note* n = cur();
  if (!n) return;
  TextPos anchor{n->cursor_line, n->cursor_col};
  edit_marking = true;
  set_range(anchor, anchor);
  show_prompt("Cut:", inverse_colour(), "Move the cursor to mark out a range of text.",
              "\1C\1opy     \1D\1elete", 32);
  prompt_hold();
  enum { none, copy, cut } action = none;
  while (true) {
    run_redraw();
    place_cursor();
    set_entry_cursor();
    int k = key_get();
    if (k == 'C' || k == 'c') {
      action = copy;
      break;
    }
    if (k == 'D' || k == 'd' || k == key_ins || k == key_del) {
      action = cut;
      break;
    }
    if (k == key_esc) break;
    if (is_cursor_key(k)) {
      move_cursor(k);
      n = cur();
      if (!n) break;
      set_range(anchor, {n->cursor_line, n->cursor_col});
      continue;
    }
    error_beep();
  }
  n = cur();
  edit_marking = false;
  if (n) {
    TextPos a{notes_view.hl_start_line, notes_view.hl_start_col};
    TextPos b{notes_view.hl_end_line, notes_view.hl_end_col};
    if (action != none && before(a, b)) {
      // A copy leaves the text as it stands, and the pile-changed flag and
      // the note's Changed bit as they were.
      bool pile_changed = pile.changed;
      std::uint16_t note_bit = std::uint16_t(n->flags & note_changed);
      bool copied = copy_to_cut_buffer(n, a, b);
      if (action == copy) {
        pile.changed = pile_changed;
        n->flags = std::uint16_t((n->flags & ~note_changed) | note_bit);
      } else if (copied) {
        remove_range(n, a, b);
      }
    }
    set_range(a, a);
    n->cursor_line = std::int16_t(a.line);
    n->cursor_col = std::int16_t(a.col);
    make_cursor_visible();
    request_redraw(redraw_window, 0);
  }
  prompt_release();
}

void paste() {
  Note* n = cur();
  Note* cb = cut_buffer();
  int m = line_count(cb);
  if (!n || m == 0) return;
  if (!insert_mode() && m > 2 &&
      !notes_confirm("Paste:", "You are about to paste while in typeover mode.",
                     "Press \1Y\1 if you still want to paste.", 23)) {
    request_redraw(redraw_window, 0);
    return;
  }
  int L = n->cursor_line, c = n->cursor_col;
  request_redraw(redraw_window, 0);
  if (insert_mode()) {
    // One stream at the cursor: the cursor line's tail follows the text.
    if (split_line(L, c, false) < 0) return;
    if (insert_lines(n, L + 1, m) < 0) return;
    for (int i = 0; i < m; ++i)
      if (copy_chars(n, L + 1 + i, 0, cb, i, 0, line_length(cb, i)) < 0) return;
    if (join_line(L + m, line_length(n, L + m)) < 0) return;
    join_line(L, c);
    return;
  }
  for (int i = 0; i < m; ++i)
    if (copy_chars(n, L + i, i == 0 ? c : 0, cb, i, 0, line_length(cb, i)) < 0) return;
}
