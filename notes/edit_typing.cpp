// Typing with word wrap, and the edit commands that change text around the
// cursor: Enter, Backspace, Del, Tab fields, Outdent, Goto Line and the Alt
// delete commands.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "config/params.h"
#include "notes/edit.h"
#include "notes/lines.h"
#include "notes/windows.h"
#include "screen/prompt.h"

namespace {
Note* cur() { return pile.current_note; }
int text_width() { return window_rect(cur()).width; }

// Sets the cursor, the view first at column 0 (so that a cursor moved to a
// new line shows that line from its start), then at its column.
void put_cursor(int line, int col) {
  Note* n = cur();
  n->cursor_line = std::int16_t(std::max(0, line));
  n->cursor_col = 0;
  make_cursor_visible();
  n->cursor_col = std::int16_t(std::max(0, col));
  make_cursor_visible();
}

int tab_width() {
  int t = notes_params().tab_width;
  return t < 1 ? 1 : t;
}

// How many of the n characters of s go in before the word-wrap check would
// act: typed one at a time, it acts on the first key after which the cursor
// line is W - 1 long or more.  Between keys the line loses its trailing
// spaces, as the redraw after each key does.  All n when no key gets there.
int keys_before_wrap(const char* s, int n) {
  Note* nt = cur();
  int W = text_width();
  if (W < 4) return n;
  const int col = nt->cursor_col;
  const char* p = line_text(nt, nt->cursor_line);
  std::string t = p ? std::string(p, std::size_t(line_length(nt, nt->cursor_line))) : "";
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      std::size_t keep = t.find_last_not_of(' ');
      t.resize(keep == std::string::npos ? 0 : keep + 1);
    }
    const std::size_t at = std::size_t(col + i);
    if (t.size() < at) t.resize(at, ' ');
    if (insert_mode() || at >= t.size())
      t.insert(at, 1, s[i]);
    else
      t[at] = s[i];
    if (int(t.size()) >= W - 1) return i + 1;
  }
  return n;
}
}  // namespace

int type_chars() {
  Note* n = cur();
  if (!n) return -1;
  std::string s(1, char(current_key));
  // Characters typed ahead go in with this one: those still in the BIOS
  // buffer are moved to the key queue first.  A key of another kind ends
  // the run and goes back to the front of the queue, so that keys typed
  // ahead keep their order.
  while (key_pending() < key_capacity() && kbd_peek()) key_poll();
  while (key_pending() > 0) {
    int k = key_get();
    if (k < 32 || k > 255) {
      key_unget(k, 0);
      break;
    }
    s += char(k);
  }
  const bool wrap = !(n->flags & note_nowrap);
  // The run goes in whole up to each key at which word wrap acts, and is
  // wrapped there, so that it ends as the same keys typed one at a time.
  const char* p = s.data();
  int left = int(s.size());
  bool wrapped = false, last_wrapped = false;
  int line = n->cursor_line;
  while (left > 0) {
    int count = wrap ? keys_before_wrap(p, left) : left;
    line = n->cursor_line;
    int col = n->cursor_col;
    if (insert_mode() && insert_spaces(n, line, col, count) < 0) return -1;
    if (insert_bytes(n, line, col, p, count) < 0) return -1;
    n->cursor_col = std::int16_t(col + count);
    request_redraw(redraw_line, line);
    last_wrapped = wrap && text_width() >= 4 && line_length(n, line) >= text_width() - 1;
    if (last_wrapped) {
      word_wrap();
      wrapped = true;
    }
    p += count;
    left -= count;
  }
  // The line typed last loses its trailing spaces, as its own redraw would
  // do had the keys come one at a time.
  if (wrapped && !last_wrapped) trim_line(line);
  make_cursor_visible();
  return 0;
}

void word_wrap() {
  Note* n = cur();
  if (!n) return;
  int W = text_width();
  int L = n->cursor_line, c = n->cursor_col;
  if (W < 4 || line_length(n, L) < W - 1) return;
  trim_line(L);
  int I = indent_of(L);
  if (I >= W - 1) I = 0;
  TextPos p = word_right({L, c});
  int pl = p.line, pc = p.col;
  int new_line = L, new_col = c;
  if (!(pl == L && pc <= W)) {
    TextPos q = word_left(p);
    pl = q.line;
    pc = q.col;
    if (line_length(n, pl) < W - 1) {
      pc = line_length(n, pl);
      new_col = pc;
    }
    if (pc == I) {
      // One word from the indent on, longer than the line.
      if (new_col < W - 1) {
        pc = new_col;
      } else {
        pc = W - 2;
        new_line = pl + 1;
        new_col = new_col + I - (W - 2);
      }
    } else {
      new_line = pl + 1;
      new_col = new_col + I - pc;
    }
  }
  if (insert_mode()) {
    if (split_line(pl, pc) < 0) return;
    if (I > 0 && line_length(n, pl + 1) > 0) insert_spaces(n, pl + 1, 0, I);
  } else {
    int len = line_length(n, pl);
    if (pc < len) {
      if (copy_chars(n, pl + 1, I, n, pl, pc, len - pc) < 0) return;
      delete_chars(n, pl, pc, len - pc);
    }
    if (I > 0) {
      std::string spaces(std::size_t(I), ' ');
      insert_bytes(n, pl + 1, 0, spaces.data(), I);
    }
    trim_line(pl);
  }
  request_redraw(redraw_below, pl);
  put_cursor(new_line, new_col);
}

void new_line() {
  Note* n = cur();
  if (!n) return;
  int count = key_repeat();
  int L = n->cursor_line, c = n->cursor_col;
  int col = c;
  if (line_length(n, L) > 0) col = std::min(col, indent_of(L));
  if (insert_mode()) {
    if (split_line(L, c) == 0) {
      if (col > 0 && line_length(n, L + 1) > 0) insert_spaces(n, L + 1, 0, col);
      if (count > 1) insert_lines(n, L + 1, count - 1);
    }
    request_redraw(redraw_below, L);
  }
  put_cursor(L + count, col);
}

void delete_left() {
  Note* n = cur();
  if (!n) return;
  int count = key_repeat();
  int L = n->cursor_line, c = n->cursor_col;
  int k = std::min(count, c);
  if (k > 0) {
    if (insert_mode()) delete_chars(n, L, c - k, k);
    n->cursor_col = std::int16_t(c - k);
    request_redraw(redraw_line, L);
  } else if (insert_mode() && L > 0) {
    int at = line_length(n, L - 1);
    join_line(L - 1, at);
    n->cursor_line = std::int16_t(L - 1);
    n->cursor_col = std::int16_t(at);
    request_redraw(redraw_below, L - 1);
  }
  make_cursor_visible();
}

void delete_right() {
  Note* n = cur();
  if (!n) return;
  int L = n->cursor_line, c = n->cursor_col;
  if (c < line_length(n, L)) {
    delete_chars(n, L, c, 1);
    request_redraw(redraw_line, L);
    return;
  }
  if (!insert_mode() || L + 1 >= line_count(n)) return;
  int spaces = std::min(indent_of(L + 1), c);
  if (spaces > 0) delete_chars(n, L + 1, 0, spaces);
  join_line(L, c);
  request_redraw(redraw_below, L);
}

void next_field(bool back) {
  Note* n = cur();
  if (!n) return;
  int L = n->cursor_line, c = n->cursor_col;
  int tw = tab_width();
  TextPos found;
  if (!back) {
    int start = c;
    if (c >= 2 && c - 2 < line_length(n, L) && line_text(n, L)[c - 2] == ':') start = c - 2;
    if (find_mark(':', {L, start + 1}, true, &found)) {
      put_cursor(found.line, found.col + 2);
    } else {
      n->cursor_col = std::int16_t((c / tw + 1) * tw);
      make_cursor_visible();
    }
    return;
  }
  int stepped = std::max(0, std::max(0, c - 1) - 1);
  if (find_mark(':', {L, stepped - 1}, false, &found)) {
    put_cursor(found.line, found.col + 2);
  } else {
    n->cursor_col = std::int16_t(c > 0 ? (c - 1) / tw * tw : 0);
    make_cursor_visible();
  }
}

void outdent() {
  Note* n = cur();
  if (!n) return;
  int c = n->cursor_col, col = 0;
  for (int l = n->cursor_line; l >= 0; --l) {
    if (line_length(n, l) == 0) continue;
    int ind = indent_of(l);
    if (ind < c) {
      col = ind;
      break;
    }
  }
  n->cursor_col = std::int16_t(col);
  make_cursor_visible();
}

void goto_line() {
  static char answer[8];
  input_field("Goto line:", "Line", 4, answer);
  Note* n = cur();
  if (!n || !answer[0]) return;
  int v = std::atoi(answer);
  n->cursor_line = std::int16_t(std::max(0, v - 1));
  make_cursor_visible();
}

void alt_delete(int key) {
  Note* n = cur();
  if (!n) return;
  int L = n->cursor_line, c = n->cursor_col;
  int len = line_length(n, L), ind = indent_of(L);
  const char* t = line_text(n, L);
  switch (key) {
    case key_alt_w: {
      if (c < ind || c >= len) return;
      int s = c;
      if (t[c] != ' ')
        while (s > 0 && t[s - 1] != ' ') --s;
      int e = c;
      while (e < len && t[e] != ' ') ++e;
      while (e < len && t[e] == ' ') ++e;
      delete_chars(n, L, s, e - s);
      request_redraw(redraw_line, L);
      break;
    }
    case key_alt_e:
      if (c < len) delete_chars(n, L, c, len - c);
      request_redraw(redraw_line, L);
      break;
    case key_alt_b:
      if (c <= ind) return;
      delete_chars(n, L, ind, c - ind);
      n->cursor_col = std::int16_t(ind);
      request_redraw(redraw_line, L);
      make_cursor_visible();
      break;
    case key_alt_l: {
      int count = key_repeat();
      delete_lines(n, L, count);
      request_redraw(redraw_below, L);
      break;
    }
    default:
      break;
  }
}
