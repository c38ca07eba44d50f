// The pattern, the comparison and the searches both ways.
#include "editor/search.h"

#include <cstring>

#include "editor/display.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/workspace.h"

SearchState search;

namespace {

// The pattern in small letters, compared with the text folded the same way
// when the comparison ignores case.
char folded[pattern_max + 1];

inline unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

// Copies at most pattern_max characters of s into dst; gives the length.
int take(char* dst, const char* s) {
  int n = 0;
  while (s && s[n] && n < pattern_max) {
    dst[n] = s[n];
    ++n;
  }
  dst[n] = 0;
  return n;
}

bool equal_at(const char* s, int c) {
  const int n = search.pattern_len;
  if (search.exact) return std::memcmp(s + c, search.pattern, std::size_t(n)) == 0;
  for (int k = 0; k < n; ++k)
    if (fold(static_cast<unsigned char>(s[c + k])) != static_cast<unsigned char>(folded[k])) return false;
  return true;
}

// The first column from..to (to included) of s where the pattern matches,
// or -1.  Candidates are found by their first character: exactly, or, when
// the comparison ignores case and it is a letter, with bit 0x20 set (which
// gives the small letter for exactly its two cases).
int find_forward(const char* s, int from, int to) {
  const unsigned char first = static_cast<unsigned char>(search.exact ? search.pattern[0] : folded[0]);
  const unsigned char mask = !search.exact && first >= 'a' && first <= 'z' ? 0x20 : 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  for (int c = from; c <= to; ++c)
    if ((p[c] | mask) == first && equal_at(s, c)) return c;
  return -1;
}

int find_backward(const char* s, int from, int to) {
  for (int c = from; c >= to; --c)
    if (equal_at(s, c)) return c;
  return -1;
}

}  // namespace

void set_pattern(const char* p) {
  search.pattern_len = take(search.pattern, p);
  search.exact = false;
  for (int k = 0; k < search.pattern_len; ++k) {
    if (search.pattern[k] >= 'A' && search.pattern[k] <= 'Z') search.exact = true;
    folded[k] = char(fold(static_cast<unsigned char>(search.pattern[k])));
  }
  folded[search.pattern_len] = 0;
  search.found = 0;
}

void set_replacement(const char* r) { search.replacement_len = take(search.replacement, r); }

void reset_search() {
  set_pattern("");
  set_replacement("");
}

bool pattern_at(const Workspace* w, int i, int c) {
  const int n = search.pattern_len;
  const char* s = line_text(w, i);
  if (n == 0 || !s || c < 0 || c + n > line_length(w, i)) return false;
  return equal_at(s, c);
}

int match_at_cursor() {
  Workspace* w = cur_ws;
  search.found = pattern_at(w, w->cur_line, w->cur_col) ? 1 : 0;
  if (search.found) {
    if (mark.end_line == mark.start_line && mark.end_col == mark.start_col)
      mark.end_col = mark.start_col + search.pattern_len - 1;
  } else {
    mark.end_line = mark.start_line;
    mark.end_col = mark.start_col;
  }
  if (!drawing_suppressed) {
    draw_text_line(w->cur_line);
    draw_position();
  }
  return search.found;
}

void search_forward() {
  if (search.pattern_len == 0) return;
  Workspace* w = cur_ws;
  const int n = search.pattern_len;
  const int count = line_count(w);
  int from = w->cur_col + 1;
  for (int i = w->cur_line; i < count; ++i, from = 0) {
    const char* s = line_text(w, i);
    int last = line_length(w, i) - n;
    if (!s || from > last) continue;
    int c = find_forward(s, from, last);
    if (c >= 0) {
      move_cursor(i, c);
      return;
    }
  }
  move_cursor(count, 0);
}

void search_backward() {
  if (search.pattern_len == 0) return;
  Workspace* w = cur_ws;
  const int n = search.pattern_len;
  int i = w->cur_line;
  int from = w->cur_col - 1;
  // A cursor below the text starts at the last line.
  if (i >= line_count(w)) {
    i = line_count(w) - 1;
    from = max_table;
  }
  for (; i >= 0; --i, from = max_table) {
    const char* s = line_text(w, i);
    int last = line_length(w, i) - n;
    if (from > last) from = last;
    if (!s || from < 0) continue;
    int c = find_backward(s, from, 0);
    if (c >= 0) {
      move_cursor(i, c);
      return;
    }
  }
  move_cursor(0, 0);
}

int fix() {
  if (!search.found) return fix_no_match;
  Workspace* w = cur_ws;
  const int i = w->cur_line, c = w->cur_col;
  const int n = search.pattern_len, r = search.replacement_len;
  if (line_length(w, i) - n + r > max_column) return fix_too_long;
  // Grow or shrink by the difference first, so that a failure leaves the
  // line as it was; the overwrite needs no memory.
  if (r > n) {
    if (open_gap(w, i, c + n, r - n) != 0) return fix_no_memory;
  } else if (r < n) {
    if (delete_chars(w, i, c + r, n - r) != 0) return fix_no_memory;
  }
  if (r > 0) write_text(w, i, c, search.replacement, r);
  search.found = 0;
  return fix_done;
}
