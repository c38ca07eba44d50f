// Reading a program's terminal modes from its output (see term_modes.h).
// The scanner follows the ECMA-48 / xterm sequence syntax closely enough to
// know where every sequence ends; only the sequences that change a mode
// are looked at.
#include "platform/pc/term_modes.h"

#include <cstdlib>

namespace pc {

namespace {

// CAN and SUB abandon an unfinished sequence or string. BEL ends an OSC string but is ignored
// inside the other control strings.
constexpr unsigned char ESC = 0x1b, CAN = 0x18, SUB = 0x1a, BEL = 0x07, SO = 0x0e, SI = 0x0f;

// DEC modes switched off while other output is drawn: reverse video, origin
// mode, left/right margins, mouse and focus reports, bracketed paste,
// synchronized output.
constexpr int plain_off[] = {5, 6, 69, 9, 1000, 1001, 1002, 1003, 1004, 2004, 2026};
// DEC modes put back to their defaults when the host ends, with the default.
struct Default { int mode; bool on; };
// reset_bytes() sends an entry only if the program touched the mode and left it off its default:
// after ?25l the recorded value is 0, the default is on, so ?25h goes out. The alternate screen
// modes are not listed because alt_mode_ holds them.
constexpr Default reset_list[] = {
    {1, false},    {5, false},    {6, false},    {7, true},     {25, true},   {66, false},
    {69, false},   {9, false},    {1000, false}, {1001, false}, {1002, false}, {1003, false},
    {1004, false}, {1005, false}, {1006, false}, {1007, false}, {1015, false}, {1016, false},
    {2004, false}, {2026, false}};
// ANSI modes: keyboard action (locks the keyboard), insert, new line.
constexpr int ansi_plain_off[] = {2, 4};
constexpr int ansi_reset[] = {2, 4, 20};

// Designations without their leading ESC, indexed G0 to G3. They must equal the initial values of
// g_ in the class, because a difference between the two is what makes restore_bytes() and
// reset_bytes() send a designation.
const std::string default_g[4] = {"(B", ")B", "*B", "+B"};

// Splits "1;2:3;;4" into numbers (a sub-parameter after ':' is dropped; an
// empty parameter is -1).
std::vector<int> params_of(const std::string& s) {
  // The example above gives {1, 2, -1, 4}. An empty string gives {-1}, not an empty vector, and
  // cursor_csi() relies on that to recognise a sequence without parameters.
  std::vector<int> out;
  std::size_t i = 0;
  // The test is <= so that a trailing ';' still yields its last, empty parameter: "5;" becomes {5,
  // -1}.
  while (i <= s.size()) {
    std::size_t e = s.find(';', i);
    if (e == std::string::npos) e = s.size();
    std::string p = s.substr(i, e - i);
    std::size_t colon = p.find(':');
    if (colon != std::string::npos) p.resize(colon);
    out.push_back(p.empty() ? -1 : std::atoi(p.c_str()));
    // Tested after the push, so at most 33 numbers are kept however long the sequence is.
    if (out.size() > 32) break;
    i = e + 1;
  }
  return out;
}

int param(const std::vector<int>& p, std::size_t i, int dflt) {
  // An explicit 0 is returned as 0, not as the default; callers that need at least 1 clamp the
  // result themselves.
  return i < p.size() && p[i] >= 0 ? p[i] : dflt;
}

std::string csi(const std::string& body) { return "\x1b[" + body; }

// Columns a character takes: 0 for combining marks and other zero-width
// characters, 2 for the wide East Asian ranges and emoji, else 1.
int char_width(char32_t u) {
  // A width of 0 makes put_char() return at once, so a combining mark after a character in the
  // last column leaves the pending wrap in place.
  if ((u >= 0x300 && u <= 0x36F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
      (u >= 0x200B && u <= 0x200F) || (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE00 && u <= 0xFE0F) ||
      (u >= 0xFE20 && u <= 0xFE2F) || u == 0x00AD)
    return 0;
  if ((u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0x303E) || (u >= 0x3041 && u <= 0x33FF) ||
      (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xA000 && u <= 0xA4CF) ||
      (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
      (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x1F300 && u <= 0x1F64F) ||
      (u >= 0x1F900 && u <= 0x1F9FF) || (u >= 0x20000 && u <= 0x3FFFD))
    return 2;
  return 1;
}

}  // namespace

void TermModes::set_size(int rows, int cols) {
  // At least one row and column, so that rows_ - 1 and cols_ - 1 are valid positions. The scroll
  // region and the saved cursor are not cut here: region_first(), region_last() and
  // restore_cursor() limit them when they are used.
  rows_ = std::max(1, rows);
  cols_ = std::max(1, cols);
  row_ = std::min(row_, rows_ - 1);
  col_ = std::min(col_, cols_ - 1);
  pending_wrap_ = false;
}

void TermModes::line_feed() {
  // A cursor below the region gets past this test and moves down until the last screen row stops
  // it. The column is not touched; callers that start a new line set col_ themselves.
  if (row_ == region_last()) return;  // the region scrolls
  if (row_ < rows_ - 1) ++row_;
}

void TermModes::reverse_index() {
  if (row_ == region_first()) return;
  if (row_ > 0) --row_;
}

void TermModes::put_char(int width) {
  if (width <= 0) return;
  // A character in the last column leaves the cursor there and only marks the wrap. With 80
  // columns the next one goes to column 0 of the following row and leaves col_ at 1. A carriage
  // return in between cancels the wrap, so a full line followed by CR LF advances one row, not
  // two.
  if (pending_wrap_) {
    pending_wrap_ = false;
    if (autowrap()) {
      col_ = 0;
      line_feed();
    }
  }
  // A wide character does not get split: at column 79 of 80, 79 + 2 exceeds 80, so it moves to the
  // next row first. Without autowrap it is pulled back to column 78 instead.
  if (col_ + width > cols_) {
    if (autowrap()) {
      col_ = 0;
      line_feed();
    } else {
      col_ = std::max(0, cols_ - width);
    }
  }
  col_ += width;
  if (col_ >= cols_) {
    col_ = cols_ - 1;
    // Without autowrap nothing is pending and further characters keep overwriting the last column.
    pending_wrap_ = autowrap();
  }
}

void TermModes::put_run(std::size_t n) {
  // Whole lines at a time: only the last character of a full line waits
  // to wrap.
  while (n > 0) {
    // The cases that can wrap or stick at the edge are left to put_char(), so both paths give the
    // same position. With 80 columns, 100 characters from column 0 take 79 at once, one to fill
    // the line, one that wraps, then 19 at once, ending at column 20 of the next row.
    if (pending_wrap_ || col_ + 1 >= cols_ || !autowrap()) {
      put_char(1);
      --n;
      continue;
    }
    // At least 1 here, since the test above sent the last column to put_char(); every pass
    // therefore lowers n and the loop ends.
    std::size_t room = std::size_t(cols_ - 1 - col_);  // before the last column
    std::size_t k = std::min(n, room);
    col_ += int(k);
    n -= k;
  }
}

void TermModes::save_cursor() {
  // There is one slot for ESC 7, CSI s and modes 1048 and 1049, so a later save by any of them
  // replaces the earlier one.
  saved_row_ = row_;
  saved_col_ = col_;
  saved_origin_ = origin_mode();
}

void TermModes::restore_cursor() {
  // The screen may have shrunk since the save, so the position is cut to the present size.
  row_ = std::min(saved_row_, rows_ - 1);
  col_ = std::min(saved_col_, cols_ - 1);
  pending_wrap_ = false;
}

void TermModes::control(unsigned char c) {
  switch (c) {
    case 0x08:
      if (col_ > 0) --col_;
      pending_wrap_ = false;
      break;
    case 0x09:
      // Tab stops are taken to stand at every eighth column: 5 goes to 8, 8 goes to 16, and 78
      // stops at the last column, 79.
      col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8);
      pending_wrap_ = false;
      break;
    // Vertical tab and form feed act as a line feed; the column stays.
    case 0x0a: case 0x0b: case 0x0c:
      line_feed();
      pending_wrap_ = false;
      break;
    case 0x0d:
      col_ = 0;
      pending_wrap_ = false;
      break;
    default: break;
  }
}

void TermModes::cursor_csi(char final, const std::vector<int>& p) {
  // A missing count and a count of 0 both mean 1.
  int n = std::max(1, param(p, 0, 1));
  // In origin mode absolute rows count from the top of the region and cannot leave it: with a
  // region of rows 5 to 20, CSI 1 H gives 0-based row 4.
  int top = origin_mode() ? region_first() : 0;
  int bottom = origin_mode() ? region_last() : rows_ - 1;
  switch (final) {
    // The region's top stops the cursor only if it started at or below it. With the region
    // starting at 0-based row 4, moving up 9 from row 6 ends at 4, but from row 2 it ends at 0.
    // Moving down mirrors this.
    case 'A': row_ = std::max(row_ - n, row_ >= region_first() ? region_first() : 0); break;
    case 'B': case 'e': row_ = std::min(row_ + n, row_ <= region_last() ? region_last() : rows_ - 1); break;
    case 'C': case 'a': col_ = std::min(col_ + n, cols_ - 1); break;
    case 'D': col_ = std::max(col_ - n, 0); break;
    case 'E':
      row_ = std::min(row_ + n, row_ <= region_last() ? region_last() : rows_ - 1);
      col_ = 0;
      break;
    case 'F':
      row_ = std::max(row_ - n, row_ >= region_first() ? region_first() : 0);
      col_ = 0;
      break;
    case 'G': case '`': col_ = std::clamp(n - 1, 0, cols_ - 1); break;
    case 'H': case 'f':
      row_ = std::clamp(top + std::max(1, param(p, 0, 1)) - 1, top, bottom);
      col_ = std::clamp(std::max(1, param(p, 1, 1)) - 1, 0, cols_ - 1);
      break;
    case 'd': row_ = std::clamp(top + n - 1, top, bottom); break;
    case 'I': for (int i = 0; i < n && col_ < cols_ - 1; ++i) col_ = std::min(cols_ - 1, (col_ / 8 + 1) * 8); break;
    // Taking 1 off first makes a cursor already on a tab stop go to the one before: 17 goes to 16,
    // and 16 goes to 8.
    case 'Z': for (int i = 0; i < n && col_ > 0; ++i) col_ = (col_ - 1) / 8 * 8; break;
    // Only the form without parameters saves the cursor; with parameters the same final byte sets
    // left and right margins.
    case 's': if (p.size() == 1 && p[0] < 0) save_cursor(); break;
    case 'u': restore_cursor(); break;
    default: return;
  }
  pending_wrap_ = false;
}

int TermModes::dec_mode(int mode) const {
  auto it = dec_.find(mode);
  // The three values let callers apply the mode's own default: modes that start on (7, 25) are
  // tested with != 0, and mode 6, which starts off, with == 1.
  return it == dec_.end() ? -1 : int(it->second);
}

// back() needs a non-empty stack: both stacks start with one entry, a reset puts one back, and
// popping stops at one.
int TermModes::kitty_flags() const { return kitty_stack().back(); }

void TermModes::feed(const char* data, std::size_t n) {
  while (n > 0) {
    // Takes at least one byte whenever n is above 0, so the loop ends; a screen switch merely
    // splits the work into several calls.
    std::size_t k = feed_to_screen_switch(data, n);
    data += k;
    n -= k;
  }
}

std::size_t TermModes::feed_to_screen_switch(const char* data, std::size_t n) {
  const unsigned char* start = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* p = start;
  const unsigned char* end = p + n;
  while (p < end) {
    // Not while a multi-byte character is unfinished: byte() has to see the next ASCII byte to
    // drop that character.
    if (state_ == State::ground && utf8_left_ == 0) {
      // Plain ASCII text only moves the cursor: taken in one go.
      const unsigned char* run = p;
      while (p < end && *p >= 0x20 && *p < 0x7f) ++p;
      if (p > run) put_run(std::size_t(p - run));
      if (p == end) break;
    }
    // Cleared for each byte, so that the test below tells whether this very byte completed a
    // switch. The bytes after it are left to the caller, which can act between the two screens.
    switched_ = false;
    byte(*p++);
    if (switched_) break;
  }
  return std::size_t(p - start);
}

std::string TermModes::pen() const {
  // The leading 0 clears whatever the terminal had, so the text describes the whole pen: a curly
  // underline in colour 9 gives "\x1b[0;4:3;38;5;9m", and an empty pen gives "\x1b[0m".
  std::string s = "\x1b[0";
  for (const std::string& a : pen_)
    if (!a.empty()) s += ";" + a;
  return s + "m";
}

// Applies SGR parameters ("1;38;5;9;4:3") to the pen.
void TermModes::sgr(const std::string& body) {
  // Kept as text and not split by params_of(), which would drop the sub-parameters that "4:3" and
  // "38:2::r:g:b" need.
  std::vector<std::string> ps;
  std::size_t i = 0;
  while (i <= body.size()) {
    std::size_t e = body.find(';', i);
    if (e == std::string::npos) e = body.size();
    ps.push_back(body.substr(i, e - i));
    i = e + 1;
    if (ps.size() > 64) break;
  }
  for (std::size_t k = 0; k < ps.size(); ++k) {
    const std::string& p = ps[k];
    // An empty parameter counts as 0, so a bare CSI m clears the pen. The conversion stops at ':',
    // so a colon group is chosen by its first number.
    int v = p.empty() ? 0 : std::atoi(p.c_str());
    // Extended colours: "38;5;n", "38;2;r;g;b", or one group "38:2::r:g:b".
    if (v == 38 || v == 48 || v == 58) {
      PenSlot slot = v == 38 ? pen_fg : v == 48 ? pen_bg : pen_ul_colour;
      if (p.find(':') != std::string::npos) {
        pen_[slot] = p;
      } else if (k + 1 < ps.size()) {
        int kind = std::atoi(ps[k + 1].c_str());
        // How many parameters follow the 38, 48 or 58: the kind and an index, or the kind and
        // three components. For "38;5;9;1" it is 2: "38;5;9" is stored and the loop goes on at the
        // 1. Unless they were skipped, the 5 would be read as blink and the 9 as strike-through.
        std::size_t take = kind == 5 ? 2 : kind == 2 ? 4 : 1;
        std::string g = p;
        for (std::size_t j = 1; j <= take && k + j < ps.size(); ++j) g += ";" + ps[k + j];
        pen_[slot] = g;
        k += take;
      }
      continue;
    }
    switch (v) {
      case 0: for (std::string& a : pen_) a.clear(); break;
      // Bold and dim share a slot because 22 ends both; when both are on, it holds "2;1" whichever
      // came first.
      case 1: pen_[pen_bold_dim] = pen_[pen_bold_dim] == "2" || pen_[pen_bold_dim] == "2;1" ? "2;1" : "1"; break;
      case 2: pen_[pen_bold_dim] = pen_[pen_bold_dim] == "1" || pen_[pen_bold_dim] == "2;1" ? "2;1" : "2"; break;
      case 3: pen_[pen_italic] = "3"; break;
      // The parameter is stored as sent to keep the underline style; "4:0" means no underline.
      case 4: pen_[pen_underline] = p == "4:0" ? "" : p; break;
      case 5: case 6: pen_[pen_blink] = p; break;
      case 7: pen_[pen_reverse] = "7"; break;
      case 8: pen_[pen_hidden] = "8"; break;
      case 9: pen_[pen_strike] = "9"; break;
      case 21: pen_[pen_underline] = "21"; break;
      case 22: pen_[pen_bold_dim].clear(); break;
      case 23: pen_[pen_italic].clear(); break;
      case 24: pen_[pen_underline].clear(); break;
      case 25: pen_[pen_blink].clear(); break;
      case 27: pen_[pen_reverse].clear(); break;
      case 28: pen_[pen_hidden].clear(); break;
      case 29: pen_[pen_strike].clear(); break;
      case 39: pen_[pen_fg].clear(); break;
      case 49: pen_[pen_bg].clear(); break;
      case 53: pen_[pen_overline] = "53"; break;
      case 55: pen_[pen_overline].clear(); break;
      case 59: pen_[pen_ul_colour].clear(); break;
      default:
        if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) pen_[pen_fg] = std::to_string(v);
        else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) pen_[pen_bg] = std::to_string(v);
        break;
    }
  }
}

void TermModes::byte(unsigned char c) {
  switch (state_) {
    case State::ground:
      if (c >= 0x80) {
        // The lead byte gives the number of continuation bytes and the top bits of the character.
        // For C3 A9 one byte is awaited and the value is 3; then 3 << 6 | 0x29 gives 0xE9. A new
        // lead byte discards an unfinished character.
        if (c >= 0xC0 && c < 0xE0) { utf8_left_ = 1; utf8_cp_ = c & 0x1F; }
        else if (c >= 0xE0 && c < 0xF0) { utf8_left_ = 2; utf8_cp_ = c & 0x0F; }
        else if (c >= 0xF0 && c < 0xF8) { utf8_left_ = 3; utf8_cp_ = c & 0x07; }
        else if (c < 0xC0 && utf8_left_ > 0) {
          utf8_cp_ = (utf8_cp_ << 6) | (c & 0x3F);
          // The cursor moves when the last byte has come, so a character split between two calls
          // of feed() is counted once.
          if (--utf8_left_ == 0) put_char(char_width(utf8_cp_));
        } else {
          utf8_left_ = 0;
        }
        return;
      }
      // An ASCII byte or control cuts off an unfinished character, which then takes no column.
      utf8_left_ = 0;
      if (c >= 0x20 && c < 0x7f) {
        put_char(1);
        return;
      }
      if (c == ESC) {
        state_ = State::esc;
        seq_.clear();
      } else if (c == SO) {
        shifted_ = true;
        ++generation_;
      } else if (c == SI) {
        shifted_ = false;
        ++generation_;
      } else {
        control(c);
      }
      return;
    case State::esc:
    case State::esc_inter:
      if (c == CAN || c == SUB) { state_ = State::ground; return; }
      if (c == ESC) { state_ = State::esc; seq_.clear(); return; }
      if (c < 0x20) {  // controls inside a sequence are carried out, not part of it
        control(c);
        return;
      }
      if (c >= 0x20 && c < 0x30) {
        if (seq_.size() < 8) seq_ += char(c);
        state_ = State::esc_inter;
        return;
      }
      // These bytes open a longer sequence only directly after ESC. After an intermediate such as
      // '(' they are the final byte of a character set designation.
      if (state_ == State::esc && seq_.empty()) {
        if (c == '[') { state_ = State::csi; return; }
        if (c == ']') { state_ = State::osc; return; }
        if (c == 'P' || c == 'X' || c == '^' || c == '_') { state_ = State::str; return; }
      }
      state_ = State::ground;
      // DEL and bytes from 0x80 end the sequence without any effect.
      if (c < 0x7f) esc_done(c);
      return;
    case State::csi:
      if (c == CAN || c == SUB) { state_ = State::ground; return; }
      if (c == ESC) { state_ = State::esc; seq_.clear(); return; }
      if (c < 0x20) {
        if (c == SO) shifted_ = true;
        else if (c == SI) shifted_ = false;
        else control(c);
        return;
      }
      if (c < 0x40) {
        // Past 256 bytes the text is dropped but the state stays, so the end of an overlong
        // sequence is still found and its rest is not taken for text.
        if (seq_.size() < 256) seq_ += char(c);
        return;
      }
      state_ = State::ground;
      if (c < 0x7f) csi_done(c);
      return;
    case State::osc:
      if (c == BEL || c == CAN || c == SUB) state_ = State::ground;
      else if (c == ESC) state_ = State::osc_esc;
      return;
    case State::str:
      if (c == CAN || c == SUB) state_ = State::ground;
      else if (c == ESC) state_ = State::str_esc;
      return;
    case State::osc_esc:
    case State::str_esc:
      // ESC and a backslash are the string terminator.
      if (c == '\\') {
        state_ = State::ground;
        return;
      }
      // An ESC inside a string ends it and starts a new sequence.
      state_ = State::esc;
      seq_.clear();
      // Handled again in the escape state: after an unfinished title, ESC [ 1 m still sets bold.
      // The call goes one level deep, as the escape states do not call byte().
      byte(c);
      return;
  }
}

void TermModes::set_dec(int mode, bool on) {
  if (mode == 47 || mode == 1047 || mode == 1049) {
    // Setting a second alternate screen mode while one is in force changes nothing: the first
    // stays recorded, the saved cursor is not overwritten and no switch is reported.
    if (on && !alt_mode_) {
      if (mode == 1049) save_cursor();
      alt_mode_ = mode;
      switched_ = true;
    } else if (!on && alt_mode_) {
      // The cursor comes back if either the entering or the leaving mode was 1049.
      if (alt_mode_ == 1049 || mode == 1049) restore_cursor();
      alt_mode_ = 0;
      switched_ = true;
    }
    return;
  }
  if (mode == 1048) {  // cursor save: an action, not a mode
    if (on) save_cursor();
    else restore_cursor();
    return;
  }
  // Empty parameters arrive as -1 and name no mode.
  if (mode < 0) return;
  dec_[mode] = on;
  if (mode == 6) {  // origin mode homes the cursor
    row_ = on ? region_first() : 0;
    col_ = 0;
    pending_wrap_ = false;
  }
}

void TermModes::soft_reset() {
  for (std::string& a : pen_) a.clear();
  // Erased, not set to false, so dec_mode() answers -1 again and the defaults hold: autowrap and
  // the visible cursor count as on.
  for (int m : {1, 6, 7, 25, 66}) dec_.erase(m);
  ansi_.erase(2);
  ansi_.erase(4);
  keypad_app_ = false;
  for (int i = 0; i < 4; ++i) g_[i] = default_g[i];
  shifted_ = false;
  region_top_ = region_bottom_ = 0;
}

void TermModes::hard_reset() {
  // Has to come before alt_mode_ is cleared below, or leaving the alternate screen by ESC c would
  // go unnoticed.
  if (alt_mode_) switched_ = true;
  row_ = col_ = 0;
  pending_wrap_ = false;
  for (std::string& a : pen_) a.clear();
  dec_.clear();
  ansi_.clear();
  // Supplies the part not written out here: keypad mode, character sets and scroll region.
  soft_reset();
  cursor_style_ = -1;
  alt_mode_ = 0;
  kitty_main_ = {0};
  kitty_alt_ = {0};
  modify_keys_.clear();
}

void TermModes::esc_done(unsigned char final) {
  // Goes up for every sequence completed here, so a new number does not prove that a setting
  // changed.
  ++generation_;
  if (seq_.empty()) {
    switch (final) {
      case '=': keypad_app_ = true; break;
      case '>': keypad_app_ = false; break;
      case 'c': hard_reset(); break;
      case '7':
        // ESC 7 keeps the character sets as well, which save_cursor() alone does not; CSI s and
        // mode 1048 therefore leave them out.
        for (int i = 0; i < 4; ++i) saved_g_[i] = g_[i];
        saved_shifted_ = shifted_;
        save_cursor();
        break;
      case '8':
        for (int i = 0; i < 4; ++i) g_[i] = saved_g_[i];
        shifted_ = saved_shifted_;
        restore_cursor();
        break;
      case 'D': line_feed(); pending_wrap_ = false; break;
      case 'E': col_ = 0; line_feed(); pending_wrap_ = false; break;
      case 'M': reverse_index(); pending_wrap_ = false; break;
      default: break;
    }
    return;
  }
  // Character set designations: ESC ( 0, ESC ) B, ESC - A ...
  static const std::string sets = "()*+-./";
  std::size_t k = sets.find(seq_[0]);
  if (k != std::string::npos && seq_.size() == 1) {
    // '(' to '+' are positions 0 to 3 and name G0 to G3; '-', '.' and '/' are 4 to 6 and name G1
    // to G3. ESC - A has position 4, so g_[1] becomes "-A".
    int g = k < 4 ? int(k) : int(k) - 3;
    g_[g] = seq_ + char(final);
  }
}

void TermModes::csi_done(unsigned char final) {
  ++generation_;
  char leader = 0;
  std::string body = seq_;
  // The bytes '<', '=', '>' and '?' in first place mark a private sequence. They are split off
  // because the same final byte means something else with each of them.
  if (!body.empty() && body[0] >= 0x3c && body[0] <= 0x3f) {
    leader = body[0];
    body.erase(0, 1);
  }
  std::string inter;
  // Intermediates stand at the end of the gathered text: for CSI 2 SP q the body becomes "2" and
  // inter a single space.
  while (!body.empty() && body.back() >= 0x20 && body.back() < 0x30) {
    inter.insert(inter.begin(), body.back());
    body.pop_back();
  }
  std::vector<int> p = params_of(body);
  if (inter.empty() && (final == 'h' || final == 'l')) {
    bool on = final == 'h';
    if (leader == '?') {
      for (int m : p) set_dec(m, on);
    } else if (leader == 0) {
      for (int m : p)
        if (m >= 0) ansi_[m] = on;
    }
    return;
  }
  if (leader == 0 && inter.empty() && final == 'm') {
    sgr(body);
    return;
  }
  if (leader == 0 && inter.empty() && final == 'r') {
    // As a terminal takes it: rows past the screen are cut to it, and a
    // region of less than two rows (the top at or below the bottom) gives
    // the whole screen.
    int top = std::min(std::max(param(p, 0, 1) - 1, 0), rows_);  // 0-based
    int bottom = param(p, 1, -1);                                 // 1-based, -1 for the last row
    if (bottom >= 0) bottom = std::min(bottom, rows_);
    // On 24 rows "5;20" gives top 4 and bottom 20, which stands; "10;5" gives top 9 and bottom 5,
    // which falls back to the whole screen.
    if ((bottom < 0 ? rows_ : bottom) <= top) top = 0, bottom = -1;
    // A full-screen region is stored as 0 and 0, so "1;24" on 24 rows looks the same as no region,
    // and restore_bytes() has nothing to send for it.
    if (top == 0 && (bottom < 0 || bottom == rows_)) {
      region_top_ = region_bottom_ = 0;
    } else {
      region_top_ = top + 1;
      region_bottom_ = std::max(bottom, 0);
    }
    row_ = origin_mode() ? region_first() : 0;  // the cursor goes home
    col_ = 0;
    pending_wrap_ = false;
    return;
  }
  // Has to follow the tests for 'm' and 'r' and precede the kitty branch: a bare CSI u restores
  // the cursor, and only one with a leader concerns the keyboard flags.
  if (leader == 0 && inter.empty()) {
    cursor_csi(char(final), p);
    return;
  }
  if (leader == 0 && inter == " " && final == 'q') {
    // A missing parameter gives 0, which is a style the program asked for; -1 means that it never
    // chose one.
    cursor_style_ = param(p, 0, 0);
    return;
  }
  if (leader == 0 && inter == "!" && final == 'p') {
    soft_reset();
    return;
  }
  if (inter.empty() && final == 'u') {
    std::vector<int>& st = kitty_stack();
    if (leader == '>') {
      if (st.size() < 64) st.push_back(param(p, 0, 0));
    } else if (leader == '<') {
      // Pops one entry by default; a count larger than the stack stops at the base entry.
      int n = param(p, 0, 1);
      while (n-- > 0 && st.size() > 1) st.pop_back();
    } else if (leader == '=') {
      // Mode 1 replaces the current flags, 2 adds the given bits and 3 removes them: with flags 5
      // in force, "=1;3u" leaves 4.
      int flags = param(p, 0, 0), mode = param(p, 1, 1);
      if (mode == 1) st.back() = flags;
      else if (mode == 2) st.back() |= flags;
      else if (mode == 3) st.back() &= ~flags;
    }
    return;
  }
  if (leader == '>' && inter.empty() && (final == 'm' || final == 'n')) {
    if (body.empty()) {
      modify_keys_.clear();
      return;
    }
    int resource = param(p, 0, 0);
    // With a value the resource is recorded; without one, or with final 'n', it goes back to its
    // default and is forgotten.
    if (final == 'm' && p.size() >= 2 && p[1] >= 0) modify_keys_[resource] = p[1];
    else modify_keys_.erase(resource);
  }
}

std::string TermModes::plain_bytes() const {
  std::string out;
  for (int m : plain_off)
    if (dec_mode(m) == 1) out += csi('?' + std::to_string(m) + "l");
  for (int m : ansi_plain_off) {
    auto it = ansi_.find(m);
    if (it != ansi_.end() && it->second) out += csi(std::to_string(m) + "l");
  }
  // Resetting G0 and shifting back to it is enough for plain text, so G1 to G3 keep their sets.
  if (g_[0] != default_g[0] || shifted_) out += "\x1b(B\x0f";
  // Pushes an entry of 0 instead of changing the program's flags. restore_bytes() pops it under
  // the same condition, so the flags must not change between the two calls or the terminal's stack
  // gets out of step.
  if (kitty_flags() != 0) out += csi(">0u");
  if (!modify_keys_.empty()) out += csi(">4m");
  return out;
}

std::string TermModes::restore_bytes() const {
  std::string out;
  // The scroll region first, the cursor kept where it is (setting the
  // region homes it).
  if (region_top_ > 0 || region_bottom_ > 0)
    out += "\x1b" "7" +
           csi(std::to_string(region_top_ > 0 ? region_top_ : 1) + ";" +
               (region_bottom_ > 0 ? std::to_string(region_bottom_) : std::string()) + "r") +
           "\x1b" "8";
  for (const auto& [m, on] : dec_) {
    if (m == 3) continue;  // 132 columns: setting it clears the screen
    out += csi('?' + std::to_string(m) + (on ? "h" : "l"));
  }
  for (const auto& [m, on] : ansi_) out += csi(std::to_string(m) + (on ? "h" : "l"));
  // Sent in both cases, because the other program may have changed the keypad mode.
  out += keypad_app_ ? "\x1b=" : "\x1b>";
  for (int i = 0; i < 4; ++i)
    if (g_[i] != default_g[i]) out += "\x1b" + g_[i];
  if (shifted_) out += char(SO);
  for (const auto& [r, v] : modify_keys_) out += csi('>' + std::to_string(r) + ";" + std::to_string(v) + "m");
  // Removes the entry that plain_bytes() pushed, which brings the program's own flags back into
  // force.
  if (kitty_flags() != 0) out += csi("<u");
  if (cursor_style_ >= 0) out += csi(std::to_string(cursor_style_) + " q");
  return out;
}

std::string TermModes::reset_bytes() const {
  std::string out;
  // The scroll region first: setting it homes the cursor, which is kept.
  if (region_top_ > 0 || region_bottom_ > 0) out += "\x1b" "7" + csi("r") + "\x1b" "8";
  // The terminal keeps a stack for each screen, so the order matters: the current screen's stack
  // is emptied first, then the alternate screen is left, then the normal screen's stack is
  // emptied. A stack of three entries needs "<2u".
  if (kitty_stack().size() > 1) out += csi('<' + std::to_string(kitty_stack().size() - 1) + "u");
  if (kitty_stack().front() != 0) out += csi("=0u");
  if (alt_mode_) out += csi('?' + std::to_string(alt_mode_) + "l");
  // Without the alt_mode_ test the normal screen's stack would be popped twice, since
  // kitty_stack() above is that same stack there.
  if (kitty_main_.size() > 1 && alt_mode_) out += csi('<' + std::to_string(kitty_main_.size() - 1) + "u");
  for (const Default& d : reset_list) {
    int v = dec_mode(d.mode);
    // A mode the program never touched gives -1 and is skipped, so a setting the terminal had
    // before is left alone.
    if (v >= 0 && bool(v) != d.on) out += csi('?' + std::to_string(d.mode) + (d.on ? "h" : "l"));
  }
  for (int m : ansi_reset) {
    auto it = ansi_.find(m);
    if (it != ansi_.end() && it->second) out += csi(std::to_string(m) + "l");
  }
  if (keypad_app_) out += "\x1b>";
  for (int i = 0; i < 4; ++i)
    if (g_[i] != default_g[i]) out += "\x1b" + default_g[i];
  if (shifted_) out += char(SI);
  for (const auto& [r, v] : modify_keys_) out += csi('>' + std::to_string(r) + "m");
  // Style 0 is already the default, so neither 0 nor -1 needs undoing.
  if (cursor_style_ > 0) out += csi("0 q");
  return out;
}

}  // namespace pc
