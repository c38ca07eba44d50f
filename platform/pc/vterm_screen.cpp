// The hosted program's screen through libvterm (see vterm_screen.h).
#include "platform/pc/vterm_screen.h"

#include <algorithm>

#include <vterm.h>

#include "platform/pc/cp437.h"

namespace pc {

namespace {

void add_colour(std::string& s, const VTermColor& c, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    int i = c.indexed.idx;
    if (i < 8) s += ';' + std::to_string((fg ? 30 : 40) + i);
    else if (i < 16) s += ';' + std::to_string((fg ? 90 : 100) + i - 8);
    else s += std::string(fg ? ";38;5;" : ";48;5;") + std::to_string(i);
  } else {
    s += std::string(fg ? ";38;2;" : ";48;2;") + std::to_string(c.rgb.red) + ";" +
         std::to_string(c.rgb.green) + ";" + std::to_string(c.rgb.blue);
  }
}

struct Attrs {
  bool bold = false, italic = false, blink = false, reverse = false, strike = false;
  int underline = 0;
  VTermColor fg{}, bg{};
};

std::string sgr_of(const Attrs& a) {
  std::string s = "\x1b[0";
  if (a.bold) s += ";1";
  if (a.italic) s += ";3";
  if (a.underline == VTERM_UNDERLINE_SINGLE) s += ";4";
  else if (a.underline == VTERM_UNDERLINE_DOUBLE) s += ";4:2";
  else if (a.underline == VTERM_UNDERLINE_CURLY) s += ";4:3";
  if (a.blink) s += ";5";
  if (a.reverse) s += ";7";
  if (a.strike) s += ";9";
  add_colour(s, a.fg, true);
  add_colour(s, a.bg, false);
  return s + "m";
}

const std::string plain_sgr = "\x1b[0m";

std::string cup(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

void discard(const char*, std::size_t, void*) {}

// The emulator's text handling keeps a buffer of four bytes per byte of
// each write on the stack; writes are kept to this size.
constexpr std::size_t emulator_piece = 4096;

}  // namespace

bool ScreenCell::blank() const {
  return (chars.empty() || chars == U" ") && sgr == plain_sgr;
}

ProgramScreen::ProgramScreen(int rows, int cols, bool whole_stream)
    : rows_(rows), cols_(cols), whole_stream_(whole_stream) {
  modes_.set_size(rows, cols);
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  // The real terminal answers the program's queries; the emulator's own
  // answers are dropped.
  vterm_output_set_callback(vt_, discard, nullptr);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

ProgramScreen::~ProgramScreen() { vterm_free(vt_); }

void ProgramScreen::feed(const char* data, std::size_t n) {
  if (whole_stream_) {
    modes_.feed(data, n);
    emulate(data, n);
    return;
  }
  while (n > 0) {
    bool was_alt = modes_.alternate();
    std::size_t k = modes_.feed_to_screen_switch(data, n);
    if (was_alt) {
      emulate(data, k);
    } else if (modes_.alternate()) {
      // The piece ends with the switch to the alternate screen (begun,
      // perhaps, in an earlier piece): the emulator gets the modes, the
      // cursor and the pen the program has at the switch, then the switch.
      int row = modes_.cursor_row();
      if (modes_.origin_mode() && modes_.region_top() > 0) row -= modes_.region_top() - 1;
      std::string sw = modes_.restore_bytes() + cup(row, modes_.cursor_col()) + modes_.pen() + "\x1b[?" +
                       std::to_string(modes_.alternate_mode()) + "h";
      emulate(sw.data(), sw.size());
    }
    data += k;
    n -= k;
  }
}

// libvterm (0.1.4) has faults that a program's ordinary output reaches.
// Control strings (OSC, DCS): closed by ESC \ when the ESC came in an
// earlier write, or when a control byte stood between the ESC and the
// backslash, the string's length comes out as -1 and it reads far past the
// buffer; and an unknown status request (DCS $ q) formats its answer from a
// wrong argument.  CSI parameters: it stores every one of them in an array of
// 16 and writes past it, over its own pointers.  The repeat request (CSI n b)
// loops for ever after a character of no width (a combining mark that found
// no character to join) and writes past the row after a wide one.  A C1
// control written in UTF-8 (U+0080 to U+009F) takes -1 columns and moves
// the cursor left, off the screen.
//
// Strings change nothing on the screen it keeps (titles have nowhere to go
// here, its answers to queries are dropped), so their bodies are not given
// to it: only the controls inside them, which it carries out as it would
// there, and at the string's end a CAN, which brings its parser back to
// where the string's end would.  The parser is held after the ESC that began
// the string meanwhile.  Parameters past the 16th of a CSI sequence are left
// out.  A repeat request becomes the last character written, that many times
// (as a terminal prints it: wrapping at the margin); a C1 control in UTF-8
// is left out, as terminals show nothing for it.  To know where text, a
// string or a sequence begins and ends, the parser's state is followed as it
// reads the bytes.
void ProgramScreen::emulate(const char* data, std::size_t n) {
  while (n > 0) {
    std::size_t k = std::min(n, emulator_piece);
    emulate_piece(data, k);
    data += k;
    n -= k;
  }
}

// The parser's state after byte c, outside control strings.
ProgramScreen::VtParse ProgramScreen::vt_after(VtParse s, unsigned char c) {
  if (c == 0x00 || c == 0x7f) return s;
  if (c == 0x18 || c == 0x1a) return VtParse::normal;
  if (c == 0x1b) return VtParse::esc;
  if (c < 0x20) return s;  // other controls act and leave the state as it was
  switch (s) {
    case VtParse::esc:
      if (c == 'P' || c == ']') return VtParse::string;
      if (c == '[') return VtParse::csi_leader;
      if (c >= 0x30 && c < 0x7f) return VtParse::normal;
      return s;  // intermediates, and bytes past 0x7f, which it skips
    case VtParse::csi_leader:
      if (c >= 0x3c && c <= 0x3f) return s;
      [[fallthrough]];
    case VtParse::csi_args:
      if ((c >= '0' && c <= '9') || c == ':' || c == ';') return VtParse::csi_args;
      [[fallthrough]];
    case VtParse::csi_intermed:
      return c >= 0x20 && c <= 0x2f ? VtParse::csi_intermed : VtParse::normal;
    default:
      return s;
  }
}

// A byte of text (the parser outside any sequence): a character in UTF-8 is
// gathered whole before it is written.
void ProgramScreen::emulate_text(unsigned char c, std::string& out) {
  if (c < 0x80 || (c < 0xC0 && vt_utf8_need_ == 0) || c >= 0xFE) {
    // ASCII, or a byte the emulator shows as an invalid character.
    emulate_text_end(out);
    out += char(c);
    vt_last_char_.assign(1, char(c));
    return;
  }
  if (c >= 0xC0) {
    emulate_text_end(out);
    vt_utf8_.assign(1, char(c));
    vt_utf8_need_ = c < 0xE0 ? 1 : c < 0xF0 ? 2 : c < 0xF8 ? 3 : c < 0xFC ? 4 : 5;
    return;
  }
  vt_utf8_ += char(c);
  if (--vt_utf8_need_ > 0) return;
  bool c1 = vt_utf8_.size() == 2 && static_cast<unsigned char>(vt_utf8_[0]) == 0xC2 &&
            static_cast<unsigned char>(vt_utf8_[1]) < 0xA0;
  if (!c1) {
    out += vt_utf8_;
    vt_last_char_ = vt_utf8_;
  }
  vt_utf8_.clear();
}

// Writes an unfinished character as it came (the emulator goes on from it).
void ProgramScreen::emulate_text_end(std::string& out) {
  out += vt_utf8_;
  vt_utf8_.clear();
  vt_utf8_need_ = 0;
}

void ProgramScreen::emulate_piece(const char* data, std::size_t n) {
  constexpr char can = 0x18;
  constexpr int max_separators = 15;  // 16 parameters
  std::string& out = vt_out_;
  out.clear();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (vt_parse_ == VtParse::string || vt_parse_ == VtParse::string_esc) {
      bool after_esc = vt_parse_ == VtParse::string_esc;
      if (c == 0x18 || c == 0x1a) {
        out += char(c);
        vt_parse_ = VtParse::normal;
      } else if (c == 0x1b) {
        out += char(c);
        vt_parse_ = after_esc ? VtParse::esc : VtParse::string_esc;
      } else if (c == 0x07 && !after_esc) {  // BEL ends the string
        out += can;
        vt_parse_ = VtParse::normal;
      } else if (c == 0x00 || c == 0x7f) {
      } else if (c < 0x20) {
        out += char(c);
      } else if (!after_esc) {
        // The string's text.
      } else if (c == '\\') {  // ESC \ ends it
        out += can;
        vt_parse_ = VtParse::normal;
      } else {
        // ESC and another byte: a sequence of its own, the string dropped.
        vt_parse_ = VtParse::esc;
      }
      if (vt_parse_ != VtParse::esc || c == 0x1b) continue;
    }
    if (vt_parse_ == VtParse::normal && c >= 0x20 && c != 0x7f) {
      emulate_text(c, out);
      continue;
    }
    emulate_text_end(out);
    VtParse was = vt_parse_;
    vt_parse_ = vt_after(was, c);
    if (vt_parse_ == VtParse::string) continue;  // the emulator stays after the ESC
    if (vt_parse_ == VtParse::csi_leader && was != VtParse::csi_leader) {
      vt_separators_ = 0;
      vt_csi_plain_ = true;
      vt_csi_count_ = 0;
    }
    bool in_csi = was == VtParse::csi_leader || was == VtParse::csi_args || was == VtParse::csi_intermed;
    if (in_csi && c >= 0x20 && c != 0x7f) {
      bool leader = was == VtParse::csi_leader && c >= 0x3c && c <= 0x3f;
      if (leader || c <= 0x2f) vt_csi_plain_ = false;  // a leader or an intermediate
      if (vt_parse_ == VtParse::csi_args && c >= '0' && c <= ';') {  // digits and the separators : ;
        if (c >= ':') ++vt_separators_;
        if (vt_separators_ == 0) vt_csi_count_ = std::min(vt_csi_count_ * 10 + (c - '0'), 1000000L);
        if (vt_separators_ > max_separators) continue;
      }
      if (vt_parse_ == VtParse::normal && c == 'b' && vt_csi_plain_) {
        // The repeat request: the sequence is cancelled and the character
        // written instead (no more times than would fill the screen).
        out += can;
        long times = std::min(std::max(vt_csi_count_, 1L), long(rows_) * cols_);
        for (long k = 0; k < times; ++k) out += vt_last_char_;
        continue;
      }
    }
    out += char(c);
  }
  if (!out.empty()) vterm_input_write(vt_, out.data(), out.size());
}

void ProgramScreen::resize(int rows, int cols) {
  if (rows == rows_ && cols == cols_) return;
  rows_ = rows;
  cols_ = cols;
  modes_.set_size(rows, cols);
  vterm_set_size(vt_, rows, cols);
}

ScreenSnapshot ProgramScreen::snapshot() const {
  ScreenSnapshot s;
  s.rows = rows_;
  s.cols = cols_;
  s.cells.resize(std::size_t(rows_ * cols_));
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      VTermScreenCell vc;
      ScreenCell& out = s.cells[std::size_t(r * cols_ + c)];
      if (!vterm_screen_get_cell(screen_, VTermPos{r, c}, &vc)) continue;
      if (vc.chars[0] == 0xFFFFFFFFu) {
        out.wide_tail = true;
        continue;
      }
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && vc.chars[i]; ++i) out.chars += char32_t(vc.chars[i]);
      Attrs a;
      a.bold = vc.attrs.bold;
      a.italic = vc.attrs.italic;
      a.blink = vc.attrs.blink;
      a.reverse = vc.attrs.reverse;
      a.strike = vc.attrs.strike;
      a.underline = int(vc.attrs.underline);
      a.fg = vc.fg;
      a.bg = vc.bg;
      out.sgr = sgr_of(a);
    }
  }
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  s.cursor_row = pos.row;
  s.cursor_col = pos.col;
  s.pen = pen();
  s.modes = modes_;
  return s;
}

std::string ProgramScreen::row_text(int row) const {
  std::string out;
  ScreenSnapshot s = snapshot();
  for (int c = 0; c < s.cols; ++c) {
    const ScreenCell& cell = s.at(row, c);
    if (cell.wide_tail) continue;
    if (cell.chars.empty()) out += ' ';
    for (char32_t u : cell.chars) append_utf8(out, u);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string paint_bytes(const ScreenSnapshot& s, int term_rows, int term_cols) {
  std::string out = plain_sgr + "\x1b[r\x1b[H\x1b[2J";
  std::string pen = plain_sgr;
  int at_r = -1, at_c = -1;
  int rows = std::min(s.rows, term_rows), cols = std::min(s.cols, term_cols);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const ScreenCell& cell = s.at(r, c);
      if (cell.wide_tail || cell.blank()) continue;
      if (r != at_r || c != at_c) out += cup(r, c);
      if (cell.sgr != pen) {
        out += cell.sgr;
        pen = cell.sgr;
      }
      if (cell.chars.empty()) {
        // Erased cells in a colour: erased again in it (ECH), so they stay
        // erased cells, not spaces.
        int n = 1;
        while (c + n < cols && s.at(r, c + n).chars.empty() && !s.at(r, c + n).wide_tail &&
               s.at(r, c + n).sgr == cell.sgr)
          ++n;
        out += "\x1b[" + std::to_string(n) + "X";
        at_r = r;
        at_c = c;
        c += n - 1;
        continue;
      }
      for (char32_t u : cell.chars) append_utf8(out, u);
      bool wide = c + 1 < s.cols && s.at(r, c + 1).wide_tail;
      at_r = r;
      at_c = c + (wide ? 2 : 1);
    }
  }
  return out + plain_sgr;
}

std::string restore_state_bytes(const ScreenSnapshot& s, bool place_cursor) {
  std::string out = s.modes.restore_bytes();
  if (place_cursor) {
    int row = s.cursor_row;
    if (s.modes.origin_mode() && s.modes.region_top() > 0) row -= s.modes.region_top() - 1;
    out += cup(std::max(0, row), s.cursor_col);
  }
  return out + s.pen;
}

}  // namespace pc
