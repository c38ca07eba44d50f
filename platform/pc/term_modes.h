// The terminal modes a hosted program has set, read from its output stream:
// DEC private and ANSI modes, keypad mode, character sets, scroll region,
// cursor style, kitty keyboard flags and xterm's modifyOtherKeys.  The pop-up
// host puts the terminal into a plain state for the notes and afterwards
// gives the program its modes back; when the host ends it undoes what the
// program left switched on.  The tracker also tells whether the stream
// stands between two sequences and characters (a safe point to write
// anything else to the terminal).
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace pc {

class TermModes {
 public:
  // Feeds the program's output, in order, in pieces of any size.
  void feed(const char* data, std::size_t n);
  // Feeds up to and including a switch between the normal and the
  // alternate screen, or all of it; returns the bytes taken.
  std::size_t feed_to_screen_switch(const char* data, std::size_t n);
  // True when the stream so far ends outside any escape sequence, control
  // string and multi-byte character.
  bool at_boundary() const { return state_ == State::ground && utf8_left_ == 0; }

  // The screen size, for the cursor.
  void set_size(int rows, int cols);
  // Where the cursor stands (0-based), followed through text, controls and
  // cursor movements, as a terminal would move it.
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }

  // Whether the program is on the alternate screen, and by which mode
  // (47, 1047 or 1049; 0 when on the normal screen).
  bool alternate() const { return alt_mode_ != 0; }
  int alternate_mode() const { return alt_mode_; }
  // A DEC private mode's last setting: 1 set, 0 reset, -1 never touched.
  int dec_mode(int mode) const;
  bool cursor_visible() const { return dec_mode(25) != 0; }
  bool origin_mode() const { return dec_mode(6) == 1; }
  // Scroll region as set by the program, 1-based rows; 0 when full.
  int region_top() const { return region_top_; }
  int region_bottom() const { return region_bottom_; }
  // The kitty keyboard flags in force on the current screen.
  int kitty_flags() const;

  // Bytes that bring the terminal from the program's modes to a plain
  // state in which other output draws as expected (no mouse or focus
  // reports, no bracketed paste, no origin or insert mode, ASCII character
  // set, no kitty or modifyOtherKeys key forms).
  std::string plain_bytes() const;
  // Bytes that give the program its modes back after plain_bytes (and after
  // another program drew on the screen): everything but the screen switch,
  // the cursor position and the pen.  The cursor stays where it is.
  std::string restore_bytes() const;
  // Bytes that undo whatever the program left switched on, leaving its
  // alternate screen too: for the end of the host.
  std::string reset_bytes() const;
  // The SGR text ("\x1b[0;1;31m") of the pen the program's next
  // characters get.
  std::string pen() const;
  // Increases whenever a tracked setting changes (to refresh a stored
  // reset_bytes()).
  unsigned generation() const { return generation_; }

 private:
  enum class State { ground, esc, esc_inter, csi, str, str_esc, osc, osc_esc };
  void byte(unsigned char c);
  void csi_done(unsigned char final);
  void esc_done(unsigned char final);
  void set_dec(int mode, bool on);
  void sgr(const std::string& body);
  void cursor_csi(char final, const std::vector<int>& p);
  void control(unsigned char c);
  void put_char(int width);
  void put_run(std::size_t n);
  void line_feed();
  void reverse_index();
  void save_cursor();
  void restore_cursor();
  int region_first() const { return region_top_ > 0 ? std::min(region_top_, rows_) - 1 : 0; }
  int region_last() const { return region_bottom_ > 0 ? std::min(region_bottom_, rows_) - 1 : rows_ - 1; }
  bool autowrap() const { return dec_mode(7) != 0; }
  void soft_reset();
  void hard_reset();
  // Each screen has its own stack of kitty keyboard flags; the first entry
  // is the screen's flags with nothing pushed.
  std::vector<int>& kitty_stack() { return alt_mode_ ? kitty_alt_ : kitty_main_; }
  const std::vector<int>& kitty_stack() const { return alt_mode_ ? kitty_alt_ : kitty_main_; }

  State state_ = State::ground;
  int utf8_left_ = 0;
  char32_t utf8_cp_ = 0;
  int rows_ = 24, cols_ = 80;
  int row_ = 0, col_ = 0;
  bool pending_wrap_ = false;  // the last column written: the next character wraps
  int saved_row_ = 0, saved_col_ = 0;
  bool saved_origin_ = false;
  std::string seq_;  // parameters and intermediates of the current sequence

  std::map<int, bool> dec_;
  std::map<int, bool> ansi_;
  bool keypad_app_ = false;
  // Designations of G0..G3 as sent (intermediate and final, "(0"), and
  // the copy that ESC 7 saves for ESC 8.
  std::string g_[4] = {"(B", ")B", "*B", "+B"};
  bool shifted_ = false;  // SO: G1 in use
  std::string saved_g_[4] = {"(B", ")B", "*B", "+B"};
  bool saved_shifted_ = false;
  int region_top_ = 0, region_bottom_ = 0;
  int cursor_style_ = -1;
  int alt_mode_ = 0;
  std::vector<int> kitty_main_{0}, kitty_alt_{0};
  std::map<int, int> modify_keys_;  // XTMODKEYS resource -> value
  unsigned generation_ = 0;
  bool switched_ = false;  // the last byte fed switched screens
  // The pen: one SGR parameter group per attribute ("1", "38;5;9", "4:3"),
  // empty when off or default.
  enum PenSlot { pen_bold_dim, pen_italic, pen_underline, pen_blink, pen_reverse, pen_hidden,
                 pen_strike, pen_fg, pen_bg, pen_ul_colour, pen_overline, pen_slots };
  std::string pen_[pen_slots];
};

}  // namespace pc
