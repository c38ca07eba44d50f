// The file selector (Load with an empty name or a pattern): the ordinary
// files matching the pattern, six to a row over the text rows, one page at
// a time.
#include "editor/selector.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "editor/display.h"
#include "editor/files.h"
#include "editor/key_codes.h"
#include "editor/windows.h"
#include "platform/dos/find.h"
#include "platform/pc/cp437.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
constexpr int per_row = 6;
constexpr int slot_width = 12;
constexpr int slot_step = 13;
const char more_text[] = "more...";

// The length of the UTF-8 sequence starting with b and its first bits; 0
// for a byte that cannot start one.
int utf8_length(unsigned char b, char32_t& u) {
  if (b >= 0xC2 && b <= 0xDF) { u = b & 0x1F; return 2; }
  if (b >= 0xE0 && b <= 0xEF) { u = b & 0x0F; return 3; }
  if (b >= 0xF0 && b <= 0xF4) { u = b & 0x07; return 4; }
  return 0;
}

// The cells of a name as the PC screen shows them, one byte per character.
std::string screen_name(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    unsigned char b = static_cast<unsigned char>(name[i]);
    if (b < 0x80) {
      out += b >= 0x20 && b < 0x7F ? char(b) : '?';
      ++i;
      continue;
    }
    char32_t u = 0;
    int n = utf8_length(b, u);
    bool ok = n > 0 && i + std::size_t(n) <= name.size();
    for (int k = 1; ok && k < n; ++k) {
      unsigned char c = static_cast<unsigned char>(name[i + std::size_t(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      else u = (u << 6) | (c & 0x3F);
    }
    int g = ok ? pc::cp437_from_unicode(u) : -1;
    // Only the glyphs of the upper half: the low ones are control codes on
    // the host's side of the name.
    out += g >= 0x80 ? char(g) : '?';
    i += ok ? std::size_t(n) : 1;
  }
  return out;
}

// The directory part of a pattern: up to its last separator ("/", "\" or
// ":"), kept as typed.
std::string directory_part(const std::string& pattern) {
  std::size_t k = pattern.find_last_of("/\\:");
  return k == std::string::npos ? std::string() : pattern.substr(0, k + 1);
}

int slot_row(int k) { return k / per_row; }
int slot_col(int k) { return (k % per_row) * slot_step + 1; }

void blank_text_rows() {
  std::uint8_t cells[160];
  for (int c = 0; c < 80; ++c) {
    cells[2 * c] = ' ';
    cells[2 * c + 1] = normal_colour();
  }
  for (int r = 0; r < screen_state.text_rows; ++r) write_cells(r, 0, cells, 80);
}

void put_slot(int k, const std::string& text) {
  std::uint8_t cells[2 * slot_width];
  for (int c = 0; c < slot_width; ++c) {
    cells[2 * c] = c < int(text.size()) ? std::uint8_t(text[std::size_t(c)]) : ' ';
    cells[2 * c + 1] = normal_colour();
  }
  write_cells(slot_row(k), slot_col(k), cells, slot_width);
}

void mark_slot(int k, std::uint8_t attr) { set_attr_run(slot_row(k), slot_col(k), slot_width, attr); }

// The selection after a cursor key on a page of `used` slots.
int move_selection(int key, int n, int used) {
  int last = used - 1;
  int rows_used = (used + per_row - 1) / per_row;
  int row = n / per_row, col = n % per_row;
  switch (key) {
    case ek_home: return row * per_row;
    case ek_end: return std::min(row * per_row + per_row - 1, last);
    case ek_pgup: return 0;
    case ek_pgdn: return last;
    case ek_left: return std::max(0, n - 1);
    case ek_right: return std::min(last, n + 1);
    case ek_up:
      if (row > 0) return n - per_row;
      // From the top row to the bottom row of the column to the left.
      if (col == 0) return n;
      for (int r = rows_used - 1; r >= 0; --r)
        if (r * per_row + col - 1 <= last) return r * per_row + col - 1;
      return n;
    case ek_down:
      if (n + per_row <= last) return n + per_row;
      // From the bottom to the top row of the column to the right.
      if (col < per_row - 1 && col + 1 <= last) return col + 1;
      return n;
    default: return n;
  }
}
}  // namespace

std::string slot_text(const std::string& name) {
  std::string s = screen_name(name);
  if (s.size() > std::size_t(slot_width)) {
    s.resize(slot_width - 1);
    s += '\xAF';
  }
  return s;
}

std::string select_file(const std::string& given) {
  std::string pattern = given.empty() ? "*.*" : given;
  dos::find_data found;
  if (dos::find_first(pattern, found) != 0) return pattern;
  std::string dir = directory_part(pattern);
  const int slots = std::max(2, int(screen_state.text_rows) * per_row);
  bool unseen = true;   // found holds a name not yet shown
  std::string second = "Use \1\x1B\1/\1\x1A\1/\1\x18\1/\1\x19\1 to select a file to load, then press \1Enter\1.";
  std::string result;
  bool new_page = true, done = false;
  std::vector<std::string> names;
  bool more = false;
  int n = 0;
  while (!done) {
    if (new_page) {
      new_page = false;
      names.clear();
      while (unseen && int(names.size()) < slots - 1) {
        names.push_back(found.name);
        unseen = dos::find_next(found) == 0;
      }
      // A full page ends in "more...", also when it held the last names.
      more = int(names.size()) == slots - 1;
      blank_text_rows();
      show_prompt("Select:", 0, pattern.c_str(), second.c_str(), place_centred);
      prompt_hold();
      for (std::size_t k = 0; k < names.size(); ++k) put_slot(int(k), slot_text(names[k]));
      if (more) put_slot(slots - 1, more_text);
      n = 0;
    }
    int used = int(names.size()) + (more ? 1 : 0);
    mark_slot(n, inverse_colour());
    int k = key_get();
    int cls = current_key_class;
    mark_slot(n, normal_colour());
    if (cls == kc_special && k == ek_esc) {
      done = true;
    } else if (cls == kc_special && k == ek_enter) {
      if (more && n == used - 1) {
        // After the last names nothing further is shown: the page stays.
        if (unseen) new_page = true;
        else error_beep();
      } else {
        result = dir + names[std::size_t(n)];
        done = true;
      }
    } else if (cls == kc_cursor) {
      n = move_selection(k, n, used);
    }
  }
  prompt_release();
  redraw_screen();
  return result;
}

[[maybe_unused]] static const bool selector_registered = (set_file_selector(select_file), true);
