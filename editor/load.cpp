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
#include "editor/chars.h"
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
// A line of max_column characters, each up to four bytes in UTF-8.
constexpr int line_room = 4 * (max_column + 2);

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
  // Columns count characters while the text read so far is UTF-8 (an
  // optimistic guess: text that turns out otherwise, where that changed
  // how a line was cut or a TAB expanded, is read again byte by byte).
  bool by_chars = false;
  chars::Utf8Check check{};
  int cols = 0;               // columns of the line built so far
  bool mattered = false;      // a line was cut or expanded differently
  bool again = false;         // to be read again byte by byte
  bool to_utf8 = false;       // PC characters into a UTF-8 workspace
  bool tentative = false;     // w->utf8 was set for this load's drawing
};

// The byte-by-byte reading of text that proved not to be UTF-8.  Into a
// UTF-8 workspace its bytes come as PC characters; the whole load is read
// again when lines so far were built otherwise than bytes would build them.
void not_utf8(Loader& s) {
  s.by_chars = false;
  if (s.len > max_column) s.mattered = true;
  // The first screenful may have been drawn as UTF-8.
  if (s.tentative) s.w->utf8 = s.tentative = false;
  if (s.w->utf8) {
    if (s.check.wide || s.mattered) s.again = true;
    s.to_utf8 = true;
  } else if (s.mattered) {
    s.again = true;
  }
  s.cols = s.len;
}

// Takes byte c into the UTF-8 check; true when it begins a column.
bool begins_column(Loader& s, unsigned char c) {
  if (!s.by_chars) return true;
  bool begins = s.check.take(c);
  if (!s.check.valid) not_utf8(s);
  return begins;
}

// Inserts the line built so far at the insertion point.
void finish_line(Loader& s) {
  Workspace* w = s.w;
  if (s.by_chars && s.len > max_column) s.mattered = true;
  // Past the last line nothing needs moving down (the common case).
  int rc = s.at < line_count(w) ? insert_lines(w, s.at, 1) : 0;
  if (rc == 0) {
    if (s.to_utf8) {
      std::string t = chars::from_pc(s.line, s.len, true);
      rc = put_line(w, s.at, t.data(), int(t.size()));
    } else {
      rc = put_line(w, s.at, s.line, s.len);
    }
  }
  s.len = s.cols = 0;
  if (rc < 0) {
    s.stopped = s.not_all = true;
    return;
  }
  ++s.at;
  if (s.at >= max_line) s.stopped = true;
  // The first screenful shows early.
  if (s.current && !s.screen_drawn && s.at >= w->top_line + cur_window.height) {
    s.screen_drawn = true;
    if (s.by_chars && s.check.wide && !w->utf8) w->utf8 = s.tentative = true;
    draw_window();
    pc::present();
  }
}

void take_byte(Loader& s, unsigned char c) {
  const bool begins = begins_column(s, c);
  if (s.again) return;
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
  if (s.cols >= max_column && begins) {
    s.long_lines = true;
    s.last_noted = wex_err_long_lines;
    finish_line(s);
    if (s.stopped) {
      s.not_all = true;
      return;
    }
  }
  if (c == '\t') {
    if (s.cols != s.len) s.mattered = true;
    int stop = (s.cols / s.tab + 1) * s.tab;
    if (stop > max_column) stop = s.cols + 1;
    std::memset(s.line + s.len, ' ', std::size_t(stop - s.cols));
    s.len += stop - s.cols;
    s.cols = stop;
    return;
  }
  if (c == 0) {
    s.nulls = true;
    s.last_noted = wex_err_nulls;
    c = ' ';
  }
  s.line[s.len++] = char(c);
  if (begins) ++s.cols;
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

// Columns of the run p[i..j) stored whole, checked as UTF-8 while the
// columns count characters; -1 when the run shows the text is no UTF-8.
int run_columns(Loader& s, const unsigned char* p, std::size_t i, std::size_t j) {
  if (!s.by_chars) return int(j - i);
  int cols = 0;
  std::size_t k = i;
  // ASCII eight bytes at a time, when no sequence is open.
  while (s.check.need == 0 && k + 8 <= j) {
    std::uint64_t v;
    std::memcpy(&v, p + k, 8);
    if (v & 0x8080808080808080ull) break;
    k += 8;
    cols += 8;
  }
  for (; k < j; ++k) {
    if (s.check.take(p[k])) ++cols;
    if (!s.check.valid) return -1;
  }
  return cols;
}

// A read's bytes, p[0..n).  Runs of bytes that are simply stored (all but
// NUL, TAB, CR and LF) are copied whole; every other byte goes through
// take_byte.  Stops early when the load is to be read again.
void take_bytes(Loader& s, const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n && !s.again) {
    // A run may begin only at the start of a column, so that a long line
    // is cut before a character, never inside one.
    if (!s.stopped && (s.first_checked || !s.first_end) && s.cols < max_column &&
        (!s.by_chars || s.check.need == 0)) {
      std::size_t room = std::size_t(max_column - s.cols);
      std::size_t j = plain_run_end(p, i, std::min(n, i + room));
      if (j > i) {
        std::memcpy(s.line + s.len, p + i, j - i);
        int cols = run_columns(s, p, i, j);
        s.len += int(j - i);
        if (cols < 0) not_utf8(s);
        else if (s.by_chars) s.cols += cols;
        else s.cols = s.len;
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
  // A sequence cut off at the end: the text is no UTF-8.
  if (s.by_chars && s.check.need > 0) {
    s.check.valid = false;
    not_utf8(s);
    if (s.again) return;
  }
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

  // Lines are counted in characters unless the workspace holds PC
  // characters beyond ASCII already (a UTF-8 file inserted there stays bytes).
  const bool by_chars = w->utf8 || chars::ascii_only(w);
  auto fresh = [&](int at, bool chars_first) {
    Loader f{w, current, line.get(), 0, at};
    f.tab = std::max<int>(1, wex_params().tab_width);
    f.by_chars = chars_first;
    return f;
  };
  Loader s = fresh(w->cur_line, by_chars);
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

  const int start = s.at;
  // Piped text cannot be read twice: what came while it may be read again
  // is kept.
  std::string kept;
  bool keep = piped && s.by_chars;
  // Reads again, byte by byte, what this load read so far.
  auto read_again = [&]() {
    bool drawn = s.screen_drawn;
    delete_lines(w, start, s.at - start);
    s = fresh(start, false);
    s.to_utf8 = w->utf8;
    s.screen_drawn = drawn;
    if (piped) {
      take_bytes(s, reinterpret_cast<const unsigned char*>(kept.data()), kept.size());
      kept = std::string();
      keep = false;
      return true;
    }
    return dos::seek(h, 0, dos::seek_from::start) == 0;
  };
  bool read_failed = false;
  for (;;) {
    long n = dos::read(h, buffer.get(), read_size);
    if (n < 0) {
      read_failed = true;
      break;
    }
    if (n == 0) {
      finish_data(s);
      if (!s.again) break;
      if (read_again()) continue;
      read_failed = true;
      break;
    }
    if (keep) kept.append(reinterpret_cast<const char*>(buffer.get()), std::size_t(n));
    take_bytes(s, buffer.get(), std::size_t(n));
    if (s.again && !read_again()) {
      read_failed = true;
      break;
    }
    if (keep && !s.by_chars) {
      kept = std::string();
      keep = false;
    }
    // Known to be cut: the rest of a large file is not read for nothing.
    if (s.not_all) break;
  }
  if (s.by_chars && s.check.wide) w->utf8 = true;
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
