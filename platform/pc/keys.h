// PC keyboard: the BIOS key words (scan code in the high byte, ASCII in the
// low byte) that each key gives alone and with Shift, Ctrl and Alt, as the
// PC/AT BIOS produces them.  Both front ends build their key words here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// Shift flag bits (0040:0017).
enum : std::uint8_t {
  flag_rshift = 0x01,
  flag_lshift = 0x02,
  flag_ctrl = 0x04,
  flag_alt = 0x08,
  flag_scroll = 0x10,
  flag_num = 0x20,
  flag_caps = 0x40,
  flag_insert = 0x80,
};

// Modifiers of one key press.
enum : unsigned { mod_shift = 1, mod_ctrl = 4, mod_alt = 8 };

// Keys that give no character of their own.  Values are the PC scan codes.
enum Special : std::uint8_t {
  sc_esc = 0x01, sc_backspace = 0x0E, sc_tab = 0x0F, sc_enter = 0x1C,
  sc_space = 0x39,
  sc_f1 = 0x3B, sc_f2, sc_f3, sc_f4, sc_f5, sc_f6, sc_f7, sc_f8, sc_f9, sc_f10,
  sc_home = 0x47, sc_up = 0x48, sc_pgup = 0x49, sc_left = 0x4B,
  sc_centre = 0x4C, sc_right = 0x4D, sc_end = 0x4F, sc_down = 0x50,
  sc_pgdn = 0x51, sc_ins = 0x52, sc_del = 0x53,
  sc_f11 = 0x85, sc_f12 = 0x86,
};

// A key as the front ends see it: either a character key (ch, the character
// it types unshifted or shifted as given, e.g. 'a', 'A', '1', '!') or a
// special key (sc one of Special), with its modifiers.
struct KeyPress {
  char ch = 0;
  std::uint8_t sc = 0;
  unsigned mods = 0;
  // ch is the character exactly as typed (the terminal applied Shift, Caps
  // Lock and the keyboard layout): Shift is not applied to it again.
  bool typed = false;
};

// The BIOS key word for a key press, or nothing when the PC keyboard gives
// no key for it (e.g. Ctrl with a digit).
std::optional<std::uint16_t> key_word(const KeyPress& k);

// Some key words by name, for tests and programs.
enum : std::uint16_t {
  kw_esc = 0x011B, kw_enter = 0x1C0D, kw_backspace = 0x0E08, kw_tab = 0x0F09,
  kw_shift_tab = 0x0F00, kw_space = 0x3920,
  kw_up = 0x4800, kw_down = 0x5000, kw_left = 0x4B00, kw_right = 0x4D00,
  kw_home = 0x4700, kw_end = 0x4F00, kw_pgup = 0x4900, kw_pgdn = 0x5100,
  kw_ins = 0x5200, kw_del = 0x5300,
  kw_f1 = 0x3B00, kw_f10 = 0x4400,
  kw_ctrl_left = 0x7300, kw_ctrl_right = 0x7400, kw_ctrl_end = 0x7500,
  kw_ctrl_pgdn = 0x7600, kw_ctrl_home = 0x7700, kw_ctrl_pgup = 0x8400,
  kw_alt_x = 0x2D00, kw_alt_u = 0x1600,
};

// Parses one key name of the key-script notation ("Enter", "Ctrl+PgDn",
// "Alt+X", "Shift+Tab", "F10", "a", "Ctrl+Alt+U"...).  See HEADLESS.md.
std::optional<KeyPress> parse_key_name(std::string_view name);
// The readable name of a key word ("Ctrl+PgDn", "Alt+X", "'a'", ...).
std::string key_word_name(std::uint16_t word);

// The scan code of the key that types character c on a US keyboard (0 when
// none); shifted tells whether Shift is needed for it.
std::uint8_t char_scan(char c, bool* shifted = nullptr);

// A program may change the lock flags itself by writing the shift-flag byte
// (the notes switch Scroll Lock off when they leave scroll mode).  When the
// byte at 0040:0017 (in_memory) no longer shows the lock flags a front end
// last put there (shown), the program's change goes into the front end's
// toggles, so that the next refresh of the flags keeps it.
void adopt_lock_flags(std::uint8_t in_memory, std::uint8_t shown, std::uint8_t& toggles);

}  // namespace pc
