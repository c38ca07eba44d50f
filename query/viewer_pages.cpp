// The viewer's pages: reading a page, splitting it into lines, word wrap,
// the page table and moving through the file by lines and screens.
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/dos/file.h"
#include "platform/dos/utf8.h"
#include "query/viewer.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool word_char(const view_text& v, char c) {
  return v.word_chars != nullptr && v.word_chars[static_cast<unsigned char>(c)];
}

// A byte the row may break after: no word character, and on a UTF-8 page
// no part of a character beyond ASCII (those are taken as letters).
bool break_byte(const view_text& v, char c) {
  return !word_char(v, c) && !(v.utf8 && static_cast<unsigned char>(c) >= 0x80);
}

// The bytes of the screen cell at p: a character of a UTF-8 page, else one.
int cell_bytes(const view_text& v, const char* p, const char* end) {
  char32_t u;
  int n = v.utf8 ? dos::utf8_sequence(p, end, &u) : 0;
  return n > 0 ? n : 1;
}

// Records a line [start, end) and returns false when the line table is full.
bool add_line(view_text& v, int start, int end) {
  if (v.lines >= view_max_lines) return false;
  v.line_start[v.lines] = static_cast<std::uint16_t>(start);
  v.line_end[v.lines] = static_cast<std::uint16_t>(end);
  ++v.lines;
  return true;
}

// Word wrap of the line just recorded: breaks it at the last byte before the
// screen edge that is not a word character, as long as at least 20 columns
// stay on the row.  A blank at the break is hidden; any other break byte
// (punctuation) stays visible at the end of the row.
void wrap_last_line(view_text& v) {
  while (v.lines > 0 && v.lines < view_max_lines) {
    int i = v.lines - 1;
    int start = v.line_start[i];
    int end = v.line_end[i];
    // The screen edge, v.columns cells from the start.
    const char* t = v.text.get();
    int edge = start;
    for (int cells = 0; edge < end && cells < v.columns; ++cells) edge += cell_bytes(v, t + edge, t + end);
    if (edge >= end) return;
    int s = edge - start;
    while (s > 20 && !break_byte(v, v.text[start + s - 1])) --s;
    if (s <= 20) return;  // no break point: the row is cut at the edge
    int brk = start + s - 1;
    if (is_blank(v.text[brk])) {
      v.text[brk] = 0;
      v.line_end[i] = static_cast<std::uint16_t>(brk);
    } else {
      v.line_end[i] = static_cast<std::uint16_t>(brk + 1);
    }
    add_line(v, brk + 1, end);
  }
}

// Splits the n bytes in the buffer into lines.
void split_lines(view_text& v, int n) {
  v.lines = 0;
  char* t = v.text.get();
  // A page of UTF-8 text shows a character per cell; any other a byte.
  v.utf8 = dos::is_utf8_text(t, t + n, true);
  int pos = 0;
  while (pos < n && v.lines < view_max_lines) {
    int start = pos;
    const void* lf = std::memchr(t + pos, '\n', static_cast<std::size_t>(n - pos));
    int end;
    if (lf == nullptr) {
      // The last line of the buffer; a final CR or Ctrl+Z is not shown.
      t[n] = 0;
      end = n;
      if (n > start && (t[n - 1] == '\r' || t[n - 1] == 0x1A)) {
        t[n - 1] = 0;
        end = n - 1;
      }
      pos = n;
    } else {
      int at = static_cast<int>(static_cast<const char*>(lf) - t);
      t[at] = 0;
      end = at;
      if (at > start && t[at - 1] == '\r') {
        t[at - 1] = 0;
        end = at - 1;
      }
      pos = at + 1;
      if (pos < n && t[pos] == '\r') ++pos;
    }
    add_line(v, start, end);
    if (v.word_wrap) wrap_last_line(v);
  }
}

}  // namespace

int view_begin(view_text& v) {
  v.pages.reset(new (std::nothrow) view_page[view_max_pages]);
  v.text.reset(new (std::nothrow) char[view_page_bytes + scan_spare]);
  v.line_start.reset(new (std::nothrow) std::uint16_t[view_max_lines]);
  v.line_end.reset(new (std::nothrow) std::uint16_t[view_max_lines]);
  if (!v.pages || !v.text || !v.line_start || !v.line_end) {
    view_release(v);
    return -1;
  }
  std::memset(v.text.get(), 0, view_page_bytes + scan_spare);
  v.pages[0] = view_page{0, 1, 1};
  v.made = 1;
  v.loaded = 0;
  v.page = 0;
  v.bytes = 0;
  v.lines = 0;
  v.top_line = 1;
  v.left_column = 1;
  return 0;
}

void view_release(view_text& v) {
  v.pages.reset();
  v.text.reset();
  v.line_start.reset();
  v.line_end.reset();
  v.made = v.loaded = v.page = v.bytes = v.lines = 0;
}

const view_page& view_current(const view_text& v) { return v.pages[v.page]; }

bool view_has_next(const view_text& v) {
  return v.page + 1 < v.made && v.pages[v.page + 1].offset != view_end_marker;
}

int load_page(view_text& v) {
  if (v.page >= v.made) return -1;
  view_page& pg = v.pages[v.page];
  if (pg.offset == view_end_marker) return -1;
  if (dos::seek(v.handle, pg.offset, dos::seek_from::start) < 0) return -1;
  long n = dos::read(v.handle, v.text.get(), view_page_bytes);
  if (n < 0) return -1;
  split_lines(v, static_cast<int>(n));
  v.bytes = static_cast<int>(n);

  if (v.page == v.loaded) {
    // First load: the page's end line and the entry after it.
    pg.end_line = pg.first_line + v.lines;
    v.loaded = v.page + 1;
    if (v.made < view_max_pages) {
      view_page next;
      if (n == view_page_bytes || v.lines == view_max_lines) {
        // More text follows.  The next page starts one screen before this
        // page's end so that paging crosses the border smoothly; the last,
        // possibly cut, line is read again.
        int at;
        if (v.lines > v.text_rows) {
          at = v.lines - v.text_rows;
          next.first_line = pg.end_line - v.text_rows;
        } else {
          at = v.lines - 1;
          next.first_line = pg.end_line - 1;
        }
        if (at <= 0) {
          // One line fills the whole page: go on after it, or the page
          // would be read again for ever.
          next.offset = pg.offset + n;
          next.first_line = pg.end_line;
        } else {
          next.offset = pg.offset + v.line_start[at];
        }
      }
      v.pages[v.made++] = next;
    }
  }
  return 0;
}

int view_goto_page(view_text& v, int p) {
  if (p < 0 || p >= v.made) return -1;
  int old = v.page;
  v.page = p;
  if (load_page(v) < 0) {
    v.page = old;
    return -1;
  }
  return 0;
}

namespace {

// Loads following pages while the screen reaches the current page's end;
// at the end of the file the top line becomes end line - text rows.
// Returns true when the end was reached.
bool follow_down(view_text& v) {
  for (;;) {
    const view_page& pg = view_current(v);
    if (pg.end_line > v.top_line + v.text_rows) return false;
    if (!view_has_next(v) || view_goto_page(v, v.page + 1) < 0) {
      v.top_line = std::max(pg.end_line - v.text_rows, pg.first_line);
      return true;
    }
    // Lines before a page's first line are not in the buffer.
    if (v.top_line < view_current(v).first_line) v.top_line = view_current(v).first_line;
  }
}

// Loads previous pages while the top line lies above the current page.
// Returns true when the start of the file was reached.
bool follow_up(view_text& v) {
  for (;;) {
    const view_page& pg = view_current(v);
    if (v.top_line >= pg.first_line) return false;
    if (v.page == 0 || view_goto_page(v, v.page - 1) < 0) {
      v.top_line = std::max(1L, pg.first_line);
      return v.page == 0;
    }
  }
}

}  // namespace

void view_line_up(view_text& v) {
  --v.top_line;
  follow_up(v);
  if (v.top_line < 1) v.top_line = 1;
}

void view_line_down(view_text& v) {
  ++v.top_line;
  follow_down(v);
  if (v.top_line < 1) v.top_line = 1;
}

bool view_screen_up(view_text& v) {
  v.top_line -= v.text_rows - 1;
  bool at_start = follow_up(v);
  if (v.top_line < 1) v.top_line = 1;
  return at_start;
}

bool view_screen_down(view_text& v) {
  v.top_line += v.text_rows - 1;
  bool at_end = follow_down(v);
  if (v.top_line < 1) v.top_line = 1;
  return at_end;
}

void view_home(view_text& v) {
  if (v.page != 0) view_goto_page(v, 0);
  v.top_line = 1;
}

void view_end(view_text& v) {
  if (v.page != v.made - 1) view_goto_page(v, v.made - 1);
  while (view_has_next(v) && view_goto_page(v, v.page + 1) == 0) {
  }
  const view_page& pg = view_current(v);
  v.top_line = std::max(pg.end_line - v.text_rows, pg.first_line);
  if (v.top_line < 1) v.top_line = 1;
}

int view_percent(const view_text& v) {
  const view_page& pg = view_current(v);
  long l = v.text_rows + v.top_line - pg.first_line;
  long p;
  if (l < v.lines - 1) {
    p = v.line_start[l];
  } else {
    bool next_is_end = v.page + 1 < v.made && v.pages[v.page + 1].offset == view_end_marker;
    p = next_is_end ? 0 : v.bytes;
  }
  if (p == 0 || v.file_length <= 0) return 100;
  long long pct = (static_cast<long long>(pg.offset) + p) * 100 / v.file_length;
  return static_cast<int>(std::clamp(pct, 0LL, 100LL));
}

bool view_line(const view_text& v, long l, int& start, int& length) {
  if (l < 0 || l >= v.lines) return false;
  start = v.line_start[l];
  length = v.line_end[l] - v.line_start[l];
  return true;
}
