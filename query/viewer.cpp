// The file viewer: opening the file, drawing its text with the query's
// words marked, the header with the two menus, and the keys.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/params.h"
#include "index/db/database.h"
#include "platform/dos/file.h"
#include "platform/dos/stamp.h"
#include "platform/pc/frontend.h"
#include "platform/pc/utf8_cells.h"
#include "query/commands.h"
#include "query/ixseek.h"
#include "query/phrase.h"
#include "query/viewer.h"
#include "query/watch.h"
#include "screen/keycodes.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

// Mask of the Ctrl key in the shift flags.
constexpr int ctrl_mask = 4;

text_region page_region(view_text& v) { return text_region{v.text.get(), 0, v.bytes}; }

bool word_char(const view_text& v, char c) { return v.word_chars[static_cast<unsigned char>(c)]; }

// One screen cell of the text at p: a character of a UTF-8 page, else a
// byte.  Gives the bytes it takes and the cell's byte.
int next_cell(const view_text& v, const char* p, const char* end, char* cell) {
  char32_t u;
  int n = v.utf8 ? dos::utf8_sequence(p, end, &u) : 0;
  if (n == 0) {
    *cell = *p;
    return 1;
  }
  *cell = static_cast<char>(pc::cell_for(u));
  return n;
}

// The cells that the text bytes [from, to) take.
long cells_between(const view_text& v, long from, long to) {
  if (!v.utf8) return to - from;
  const char* p = v.text.get() + from;
  const char* end = v.text.get() + to;
  long cells = 0;
  char c;
  for (; p < end; ++cells) p += next_cell(v, p, end, &c);
  return cells;
}

// True when query word w passes the tests that let it mark the word at p;
// c receives the count of phrase words still to mark.
bool query_word_marks(view_text& v, int w, long p, int& c) {
  const text_region r = page_region(v);
  if (!word_at(ix.words[w], r.buf, p, r.end)) return false;
  if (ix.links[w] == -1 || ix.links[w + 1] == -1) {
    c = phrase_at(r, p, w);
    if (c == 0) return false;
  }
  if (ix.links[w + 1] > 0 && !near_word(r, p, ix.links[w + 1], w + 1)) return false;
  if (w > 0 && ix.links[w] > 0 && !near_word(r, p, ix.links[w], w - 1)) return false;
  return true;
}

// Calls mark(first, last) for each run of marked characters of a line, as
// offsets from the line's start (last exclusive).
template <typename Mark>
void each_mark(view_text& v, int line_start, int line_length, Mark mark_run) {
  const char* text = v.text.get();
  const long end = line_start + line_length;
  long p = line_start;
  if (p < end && !word_char(v, text[p])) p = next_word_start(text, p, end);
  int c = 0;
  while (p < end) {
    bool mark = false;
    if (c > 1) {
      mark = true;
    } else {
      int found = 0;
      for (int w = 0; w < ix.query_words; ++w) {
        int cw = c;
        if (query_word_marks(v, w, p, cw)) {
          c = cw;
          found = 1;
          break;
        }
        c = 0;
      }
      if (found) {
        mark = true;
      } else {
        c = 0;
      }
    }
    if (mark) {
      long run_end = p;
      while (run_end < end && word_char(v, text[run_end])) ++run_end;
      mark_run(p - line_start, run_end - line_start);
      --c;
    }
    p = next_word_start(text, p, end);
  }
}

}  // namespace

void highlight_row(view_text& v, int row, int line_start, int line_length) {
  if (ix.query_words <= 0) return;
  each_mark(v, line_start, line_length, [&](long first, long last) {
    first = cells_between(v, line_start, line_start + first) - (v.left_column - 1);
    last = cells_between(v, line_start, line_start + last) - (v.left_column - 1);
    if (last > 0 && first < v.columns) {
      first = std::max(first, 0L);
      last = std::min(last, static_cast<long>(v.columns));
      set_attr_run(row, static_cast<int>(first), static_cast<int>(last - first), active_colour());
    }
  });
}

void view_show_a_mark(view_text& v) {
  if (ix.query_words <= 0) return;
  const view_page& pg = view_current(v);
  const long shown_from = v.left_column - 1, shown_to = shown_from + v.columns;
  long first = -1;
  for (int r = 0; r < v.text_rows; ++r) {
    int start = 0, length = 0;
    if (!view_line(v, r + v.top_line - pg.first_line, start, length)) break;
    bool shown = false;
    each_mark(v, start, length, [&](long a, long b) {
      a = cells_between(v, start, start + a);
      b = cells_between(v, start, start + b);
      if (b > shown_from && a < shown_to) shown = true;
      if (first < 0) first = a;
    });
    if (shown) return;
  }
  // The first mark, with a little of the text before it.
  if (first >= 0) v.left_column = static_cast<int>(std::max(1L, first + 1 - 10));
}

int screen_has_keyword(view_text& v) {
  const view_page& pg = view_current(v);
  long top = v.top_line - pg.first_line;
  if (top < 0 || top >= v.lines || ix.query_words <= 0) return -1;
  long below = top + v.text_rows;
  text_region screen{v.text.get(), v.line_start[top], below < v.lines ? v.line_start[below] : v.bytes};
  text_region whole = page_region(v);
  for (int w = 0; w < ix.query_words; ++w) {
    if (ix.links[w + 1] == -1 && ix.links[w] != -1) {
      // A phrase: looked for as a whole; its other words are passed over.
      if (find_phrase(w, screen) == 0) return 0;
      while (w + 1 < ix.query_words && ix.links[w + 1] == -1) ++w;
      continue;
    }
    long at = find_word(ix.words[w], screen);
    if (at < 0) continue;
    if (ix.links[w + 1] > 0 && !near_word(whole, at, ix.links[w + 1], w + 1)) continue;
    if (w > 0 && ix.links[w] > 0 && !near_word(whole, at, ix.links[w], w - 1)) continue;
    return 0;
  }
  return -1;
}

namespace {

std::string percent_text(const view_text& v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, " (%3d%%)", view_percent(v));
  return buf;
}

void draw_percent(const view_text& v) {
  int col = 6 + static_cast<int>(std::strlen(v.path));
  if (col < v.columns) put_text(prompt_row1(), col, percent_text(v).c_str(), inverse_colour());
}

}  // namespace

void draw_view(view_text& v) {
  char row_text[256];
  const view_page& pg = view_current(v);
  int cols = std::min(v.columns, static_cast<int>(sizeof row_text) - 1);
  for (int r = 0; r < v.text_rows; ++r) {
    int start = 0, length = 0;
    long l = r + v.top_line - pg.first_line;
    if (!view_line(v, l, start, length)) {
      put_row_attr(1 + r, "", normal_colour());
      continue;
    }
    const char* p = v.text.get() + start;
    const char* end = p + length;
    char ch;
    for (int skip = v.left_column - 1; skip > 0 && p < end; --skip) p += next_cell(v, p, end, &ch);
    int n = 0;
    while (n < cols && p < end) {
      p += next_cell(v, p, end, &ch);
      row_text[n++] = ch == 0 ? ' ' : ch;  // a NUL in the file must not end the row
    }
    row_text[n] = 0;
    put_row_attr(1 + r, row_text, normal_colour());
    highlight_row(v, 1 + r, start, length);
  }
  draw_percent(v);
}

void show_view_header(view_text& v, bool ctrl_held) {
  std::string title = std::string("VIEW: ") + v.path + percent_text(v);
  if (v.out_of_date) {
    title += " *";
    if (title.size() < 69) title += "Out of Date*";
  }
  const char* menu =
      ctrl_held ? "\x01PgUp\x01/\x01PgDn\x01 Prev/Next File     \x01Home\x01/\x01" "End\x01 First/Last Screen"
                : "\x01\x1b\x01/\x01\x1a\x01/\x01\x18\x01/\x01\x19"
                  "\x01/\x01PgUp\x01/\x01PgDn\x01 Scroll   \x01Space\x01/\x01"
                  "Bksp\x01 Keyword   \x01P\x01rint   \x01"
                  "Esc\x01 FILES   \x01"
                  "Ctrl\x01 More...";
  show_prompt(title.c_str(), inverse_colour(), "", menu, place_centred);
}

namespace {

// Waits for a key, redrawing the header whenever Ctrl is pressed or let go.
int view_key(view_text& v, bool& ctrl) {
  for (;;) {
    bool now = kbd_shift(ctrl_mask) != 0;
    if (now != ctrl) {
      ctrl = now;
      show_view_header(v, ctrl);
    }
    if (key_pending() > 0) return key_get();
    key_poll();
    if (key_pending() > 0) return key_get();
    pc::input_wait();
  }
}

int run_viewer(view_text& v, const std::string& host_path) {
  bool ctrl = kbd_shift(ctrl_mask) != 0;
  // A first screen whose hits all lie right of the columns shown opens
  // moved sideways to one, as a keyword jump does.
  view_show_a_mark(v);
  show_view_header(v, ctrl);
  draw_view(v);
  for (;;) {
    int key = view_key(v, ctrl);
    if (relayout_if_resized()) {
      // The viewer takes the new rows as well.
      v.text_rows = ix.list_rows;
      v.columns = ix.columns;
      show_view_header(v, ctrl);
    }
    switch (key) {
      case key_up:
        view_line_up(v);
        break;
      case key_down:
        view_line_down(v);
        break;
      case key_pgup:
        view_screen_up(v);
        break;
      case key_pgdn:
        view_screen_down(v);
        break;
      case key_left:
        if (v.left_column > 1) --v.left_column;
        break;
      case key_right:
        if (v.left_column < view_page_bytes) ++v.left_column;
        break;
      case key_home:
      case key_ctrl_home:
        view_home(v);
        break;
      case key_end:
      case key_ctrl_end:
        view_end(v);
        break;
      case ' ':
        while (!view_screen_down(v) && screen_has_keyword(v) != 0) {
        }
        view_show_a_mark(v);
        break;
      case key_backspace:
        while (!view_screen_up(v) && screen_has_keyword(v) != 0) {
        }
        view_show_a_mark(v);
        break;
      case 'p':
      case 'P':
      case key_f4:
        print_file(host_path.c_str());
        show_view_header(v, ctrl);
        break;
      case key_esc:
        return 0;
      case key_ctrl_pgup:
      case key_ctrl_pgdn:
        return key;
      default:
        error_beep();
        break;
    }
    if (v.top_line < 1) v.top_line = 1;
    draw_view(v);
  }
}

}  // namespace

int view_file() {
  view_text v;
  if (view_begin(v) < 0) {
    error_box(ix_err_memory);
    return -1;
  }
  std::string host_path = entry_path(ix.file_cursor);
  v.handle = dos::open(host_path, dos::open_mode::read);
  if (v.handle < 0) {
    error_box(-1);
    view_release(v);
    return -1;
  }
  file_record rec;
  int got;
  {
    index_reading reading;
    got = reading.ok ? read_file_record(ix.db, ix.file_cursor.record_position, rec) : -1;
  }
  if (got < 0) {
    error_box(ix_err_database);
    dos::close(v.handle);
    view_release(v);
    return -1;
  }
  // Changed since it was indexed: any difference in the DOS date or time
  // (year, month, day, hour, minute, two-second units).
  dos::stamp now;
  v.out_of_date = dos::file_stamp(v.handle, now) < 0 || now.date != rec.file_date || now.time != rec.file_time;
  v.file_length = dos::file_length(v.handle);
  std::string shown = file_key_path(ix.file_cursor.key);
  for (char& c : shown) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::snprintf(v.path, sizeof v.path, "%s", pc::utf8_cells(shown).c_str());

  v.text_rows = ix.list_rows;
  v.columns = ix.columns;
  v.word_wrap = ixseek_params().word_wrap != 0;
  v.word_chars = ix.db.word_table;
  load_page(v);
  int result = run_viewer(v, host_path);
  dos::close(v.handle);
  view_release(v);
  return result;
}
