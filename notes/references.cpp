// References under the cursor, following them, and Tab between them.
#include "notes/references.h"

#include <algorithm>
#include <string>

#include "config/params.h"
#include "notes/edit.h"
#include "notes/lines.h"
#include "notes/search.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
constexpr std::size_t ref_buffer = 82;  // 81 characters and the NUL

std::string g_ref;
bool g_too_long = false;
// Where the reference was painted, to draw it normally again.
Note* g_painted_note = nullptr;
int g_painted_line = -1;

// The reference around column c of a line: [start, end) of its text.
bool find_reference(const char* t, int len, int c, int* start, int* end) {
  if (len <= 0) return false;
  int k = std::min(c, len - 1);
  // The character under the cursor counts: on the '[' the reference is found, on the ']' it is
  // not. In "see [ab ] x" column 6 leads back to the '[' at 4 and yields [5, 7), "ab" without its
  // trailing space.
  for (; k >= 0; --k) {
    if (t[k] == ']') return false;
    if (t[k] == '[') break;
  }
  if (k < 0) return false;
  int s = k + 1;
  while (s < len && t[s] == ' ') ++s;
  int e = s;
  while (e < len && t[e] != ']') ++e;
  if (e >= len) return false;
  int last = e;
  while (last > s && t[last - 1] == ' ') --last;
  if (last == s) return false;
  *start = s;
  *end = last;
  return true;
}

void unpaint() {
  Note* n = g_painted_note;
  int line = g_painted_line;
  g_painted_note = nullptr;
  g_painted_line = -1;
  // The stored pointer is compared before it is used, so a note that is no longer current is not
  // read through it.
  if (!n || n != pile.current_note || index_display()) return;
  draw_window_rows(n, true, line - n->first_line, line - n->first_line);
}
}  // namespace

const char* current_reference() { return g_ref.c_str(); }

void show_reference() {
  unpaint();
  g_ref.clear();
  g_too_long = false;
  Note* n = pile.current_note;
  if (!n || index_display()) return;
  int line = n->cursor_line;
  const char* t = line_text(n, line);
  int s = 0, e = 0;
  if (!t || !find_reference(t, line_length(n, line), n->cursor_col, &s, &e)) return;
  g_ref.assign(t + s, std::size_t(e - s));
  // 81 characters still fit. From 82 on the text is kept, but follow_reference only beeps.
  g_too_long = g_ref.size() + 1 > ref_buffer;
  // Paint the visible columns of the reference text.
  WindowRect r = window_rect(n);
  int row = line - n->first_line;
  // g_ref is already set here, so a reference outside the visible rows can still be followed.
  if (row < 0 || row > r.height - 3) return;
  // With first_col 10, width 20 and left 5, a reference at [8, 15) is cut to [10, 15) and painted
  // as 5 columns from screen column 6.
  int a = std::max(s, int(n->first_col)), b = std::min(e, n->first_col + r.width - 2);
  if (a < b) set_attr_run(r.top + 1 + row, r.left + 1 + a - n->first_col, b - a, active_colour());
  g_painted_note = n;
  g_painted_line = line;
}

void follow_reference() {
  if (g_ref.empty()) return;
  if (g_too_long) {
    error_beep();
    return;
  }
  search_descriptions(g_ref.c_str(), 0, pile_count(), 1);
}

void next_reference(bool back) {
  Note* n = pile.current_note;
  if (!n) return;
  int c = n->cursor_col, L = n->cursor_line;
  int tw = std::max(1, int(notes_params().tab_width));
  TextPos found;
  if (!back) {
    if (find_mark('[', {L, c}, true, &found)) {
      n->cursor_line = std::int16_t(found.line);
      n->cursor_col = std::int16_t(found.col + 1);
    } else {
      n->cursor_col = std::int16_t((c / tw + 1) * tw);
    }
  } else {
    int stepped = std::max(0, c - 1);
    // After a jump the cursor stands one column behind its '[', so the search starts two columns
    // to the left to get past that mark.
    if (find_mark('[', {L, stepped - 1}, false, &found)) {
      n->cursor_line = std::int16_t(found.line);
      n->cursor_col = std::int16_t(found.col + 1);
    } else {
      // Without a mark the cursor goes back to a tab stop: with a width of 8, column 9 goes to 8
      // and column 8 to 0.
      n->cursor_col = std::int16_t(stepped / tw * tw);
    }
  }
  make_cursor_visible();
}
