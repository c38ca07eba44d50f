// Reading a file, or piped standard input, into a workspace.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config/params.h"
#include "editor/display.h"
#include "editor/files.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/workspace.h"
#include "platform/dos/dos.h"
#include "platform/pc/frontend.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

constexpr std::size_t read_size = load_read_size;
constexpr int line_room = 1000;

// The line-building state of one load; survives from one read to the next
// so that a CR LF pair split between two reads is still one line end.
struct Loader {
  Workspace* w;
  bool current;
  char* line;
  int len = 0;
  int at;                 // the insertion point
  int ending = 0;         // CR or LF that ended the last line, 0 after any other byte
  int first_end = 0;      // the first line end seen (CR or LF), 0 before it
  bool first_checked = false;
  bool crlf = false;
  bool long_lines = false, nulls = false;
  int last_noted = 0;     // the last of errors 9 and 10 noted
  bool stopped = false;   // 15998 lines reached, or memory ran out
  bool not_all = false;
  bool pending_ctrl_z = false;   // after stopping: one Ctrl-Z, maybe the last byte
  bool screen_drawn = false;
  int tab = 8;
};

// Inserts the line built so far at the insertion point.
void finish_line(Loader& s) {
  Workspace* w = s.w;
  // Past the last line nothing needs moving down (the common case).
  int rc = s.at < line_count(w) ? insert_lines(w, s.at, 1) : 0;
  if (rc == 0) rc = put_line(w, s.at, s.line, s.len);
  s.len = 0;
  if (rc < 0) {
    s.stopped = s.not_all = true;
    return;
  }
  ++s.at;
  if (s.at >= max_line) s.stopped = true;
  // The first screenful shows early.
  if (s.current && !s.screen_drawn && s.at >= w->top_line + cur_window.height) {
    s.screen_drawn = true;
    draw_window();
    pc::present();
  }
}

void take_byte(Loader& s, unsigned char c) {
  if (s.first_end && !s.first_checked) {
    s.first_checked = true;
    s.crlf = s.first_end == '\r' && c == '\n' && s.ending == '\r';
  }
  bool end = c == '\r' || c == '\n';
  if (end && s.ending && s.ending != c) {
    s.ending = 0;   // the second half of a CR LF or LF CR pair
    return;
  }
  if (s.stopped) {
    // Only a final Ctrl-Z may follow the last line that fitted.
    if (c == 0x1A && !s.pending_ctrl_z) s.pending_ctrl_z = true;
    else s.not_all = true;
    return;
  }
  if (end) {
    if (!s.first_end) s.first_end = c;
    s.ending = c;
    finish_line(s);
    return;
  }
  s.ending = 0;
  if (s.len >= max_column) {
    s.long_lines = true;
    s.last_noted = wex_err_long_lines;
    finish_line(s);
    if (s.stopped) {
      s.not_all = true;
      return;
    }
  }
  if (c == '\t') {
    int stop = (s.len / s.tab + 1) * s.tab;
    if (stop > max_column) stop = s.len + 1;
    std::memset(s.line + s.len, ' ', std::size_t(stop - s.len));
    s.len = stop;
    return;
  }
  if (c == 0) {
    s.nulls = true;
    s.last_noted = wex_err_nulls;
    c = ' ';
  }
  s.line[s.len++] = char(c);
}

bool special(unsigned char c) { return c == '\r' || c == '\n' || c == '\t' || c == 0; }

// The first of p[i..end) that is NUL, TAB, CR or LF, else end.  Eight bytes
// are looked at a time: a word with no byte below 0x20 holds none of them.
// The test finds the lowest byte below 0x20 exactly (higher ones may be
// false hits), and the rare other control bytes are stepped over.
std::size_t plain_run_end(const unsigned char* p, std::size_t i, std::size_t end) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  if constexpr (std::endian::native == std::endian::little) {
    while (i + 8 <= end) {
      std::uint64_t v;
      std::memcpy(&v, p + i, 8);
      std::uint64_t low = (v - ones * 0x20) & ~v & highs;
      if (low == 0) {
        i += 8;
        continue;
      }
      i += std::size_t(std::countr_zero(low) / 8);
      if (special(p[i])) return i;
      ++i;
    }
  }
  while (i < end && !special(p[i])) ++i;
  return i;
}

// A read's bytes, p[0..n).  Runs of bytes that are simply stored (all but
// NUL, TAB, CR and LF) are copied whole; every other byte goes through
// take_byte.
void take_bytes(Loader& s, const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (!s.stopped && (s.first_checked || !s.first_end) && s.len < max_column) {
      std::size_t room = std::size_t(max_column - s.len);
      std::size_t j = plain_run_end(p, i, std::min(n, i + room));
      if (j > i) {
        std::memcpy(s.line + s.len, p + i, j - i);
        s.len += int(j - i);
        s.ending = 0;
        i = j;
        continue;
      }
    }
    take_byte(s, p[i++]);
  }
}

// The unfinished last line, less a final Ctrl-Z.
void finish_data(Loader& s) {
  if (s.stopped) return;
  if (s.len > 0 && s.line[s.len - 1] == 0x1A) --s.len;
  if (s.len > 0) finish_line(s);
}

}  // namespace

int load_file(Workspace* w, const char* name_in) {
  std::string name = name_in;
  bool piped = name == ".stdin.";
  int h;
  if (piped) {
    name = "PIPED";
    h = 0;
  } else {
    if (name.size() > std::size_t(file_name_max)) {
      error_box(wex_err_name_long);
      return -1;
    }
    // A directory, pipe or device is no text file (opening a pipe would
    // wait for a writer).
    if (!dos::file_exists(name) && dos::readable(dos::resolve_path(name))) {
      dos::set_last_error(dos::err_access_denied);
      error_box(-1);
      return -1;
    }
    h = dos::open(name, dos::open_mode::read);
    if (h < 0) {
      error_box(-1);
      return -1;
    }
  }
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[read_size]);
  std::unique_ptr<char[]> line(new (std::nothrow) char[line_room]);
  if (!buffer || !line) {
    if (!piped) dos::close(h);
    error_box(wex_err_memory);
    return -1;
  }
  bool current = w == cur_ws;
  bool took_name = line_count(w) == 0;
  if (took_name) {
    std::strncpy(w->file_name, name.c_str(), file_name_max);
    w->file_name[file_name_max] = '\0';
  }

  Loader s{w, current, line.get(), 0, w->cur_line};

  s.tab = std::max<int>(1, wex_params().tab_width);
  if (w->cur_col != 0) {
    if (split_line(w, w->cur_line, w->cur_col) < 0) {
      if (!piped) dos::close(h);
      return -1;
    }
    s.at = w->cur_line + 1;
    if (current) {
      move_cursor(w->cur_line + 1, 0);
    } else {
      w->cur_line = std::uint16_t(w->cur_line + 1);
      w->cur_col = 0;
    }
  }
  if (current) request_redraw(redraw_below, w->cur_line);
  show_prompt("Loading...", 0, name.c_str(), "", place_centred);
  prompt_hold();

  bool read_failed = false;
  for (;;) {
    long n = dos::read(h, buffer.get(), read_size);
    if (n < 0) {
      read_failed = true;
      break;
    }
    if (n == 0) break;
    take_bytes(s, buffer.get(), std::size_t(n));
    // Known to be cut: the rest of a large file is not read for nothing.
    if (s.not_all) break;
  }
  if (!read_failed) finish_data(s);
  if (piped) dos::duplicate_to_stdin(1);
  else dos::close(h);
  prompt_release();

  if (took_name) w->crlf = s.crlf && !piped;
  if (!read_failed && !s.not_all && took_name) {
    w->altered = 0;
    int wh = dos::open(name, dos::open_mode::write);
    if (wh >= 0) {
      dos::close(wh);
      w->ws_flags = 0;
    } else {
      w->ws_flags = ws_read_only;
      if (current) attention_beep();
    }
  }
  if (current) {
    draw_workspace_field();
    request_redraw(redraw_window, 0);
    redraw_pending();
    place_cursor();
  }
  // The text is on the screen before the message that goes with it.
  if (read_failed) error_box(-1);
  else if (s.not_all) error_box(wex_err_not_all);
  else if (s.last_noted) error_box(s.last_noted);
  return read_failed ? -1 : 0;
}
