// The pattern, the comparison and the searches both ways.
#include "editor/search.h"

#include <cstring>
#include <string>

#include "editor/chars.h"
#include "editor/display.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/workspace.h"

SearchState search;

namespace {

// The pattern as one workspace's text holds it: the typed PC characters,
// or their UTF-8 for a UTF-8 workspace, with its small-letter form for
// the comparison that ignores case.
struct Needle {
  std::string text, folded;
};
Needle pc_needle, utf8_needle;
std::string utf8_replacement;

const Needle& needle(const Workspace* w) { return w->utf8 ? utf8_needle : pc_needle; }

// Small letters for capitals: A-Z, and in UTF-8 the Latin-1 letters
// U+00C0-U+00DE (but U+00D7, the multiplication sign), whose second byte
// after 0xC3 differs from the small letter's by 0x20.
inline unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
inline unsigned char fold(unsigned char prev, unsigned char c, bool utf8) {
  if (utf8 && prev == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97) return c | 0x20;
  return fold(c);
}

std::string folded_form(const std::string& t, bool utf8) {
  std::string out = t;
  for (std::size_t k = 0; k < t.size(); ++k)
    out[k] = char(fold(k ? static_cast<unsigned char>(t[k - 1]) : 0, static_cast<unsigned char>(t[k]), utf8));
  return out;
}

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

// The pattern matches the bytes at s (which hold at least its length).
bool equal_at(const char* s, const Needle& nd, bool utf8) {
  const std::size_t n = nd.text.size();
  if (search.exact) return std::memcmp(s, nd.text.data(), n) == 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  for (std::size_t k = 0; k < n; ++k)
    if (fold(k ? p[k - 1] : 0, p[k], utf8) != static_cast<unsigned char>(nd.folded[k])) return false;
  return true;
}

// The first column from..to (to included) of line s (bytes long) where
// the pattern matches, or -1.  Candidates are found by their first byte:
// exactly, or, when the comparison ignores case and it is a letter, with
// bit 0x20 set (which gives the small letter for exactly its two cases).
int find_forward(const char* s, int bytes, int from, int to, bool utf8) {
  const Needle& nd = utf8 ? utf8_needle : pc_needle;
  const unsigned char first = static_cast<unsigned char>(search.exact ? nd.text[0] : nd.folded[0]);
  const unsigned char mask = !search.exact && first >= 'a' && first <= 'z' ? 0x20 : 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s);
  const int n = int(nd.text.size());
  int b = chars::byte_of(s, bytes, from, utf8);
  for (int c = from; c <= to && b + n <= bytes; ++c, b = chars::next(s, bytes, b, utf8))
    if ((p[b] | mask) == first && equal_at(s + b, nd, utf8)) return c;
  return -1;
}

int find_backward(const char* s, int bytes, int from, int to, bool utf8) {
  const Needle& nd = utf8 ? utf8_needle : pc_needle;
  const int n = int(nd.text.size());
  int b = chars::byte_of(s, bytes, from, utf8);
  for (int c = from; c >= to; --c, b = chars::prev(s, b, utf8))
    if (b + n <= bytes && equal_at(s + b, nd, utf8)) return c;
  return -1;
}

}  // namespace

void set_pattern(const char* p) {
  search.pattern_len = take(search.pattern, p);
  search.exact = false;
  for (int k = 0; k < search.pattern_len; ++k)
    if (search.pattern[k] >= 'A' && search.pattern[k] <= 'Z') search.exact = true;
  pc_needle.text.assign(search.pattern, std::size_t(search.pattern_len));
  pc_needle.folded = folded_form(pc_needle.text, false);
  utf8_needle.text = chars::from_pc(search.pattern, search.pattern_len, true);
  utf8_needle.folded = folded_form(utf8_needle.text, true);
  search.found = 0;
}

void set_replacement(const char* r) {
  search.replacement_len = take(search.replacement, r);
  utf8_replacement = chars::from_pc(search.replacement, search.replacement_len, true);
}

void reset_search() {
  set_pattern("");
  set_replacement("");
}

bool pattern_at(const Workspace* w, int i, int c) {
  const int n = search.pattern_len;
  const char* s = line_text(w, i);
  if (n == 0 || !s || c < 0 || c + n > line_length(w, i)) return false;
  const Needle& nd = needle(w);
  const int bytes = line_bytes(w, i);
  const int b = chars::byte_at(w, i, c);
  return b + int(nd.text.size()) <= bytes && equal_at(s + b, nd, w->utf8);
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
    int c = find_forward(s, line_bytes(w, i), from, last, w->utf8);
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
    int c = find_backward(s, line_bytes(w, i), from, 0, w->utf8);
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
  if (r > 0) {
    const std::string& text = w->utf8 ? utf8_replacement : std::string(search.replacement, std::size_t(r));
    write_text(w, i, c, text.data(), int(text.size()));
  }
  search.found = 0;
  return fix_done;
}
