// BIOS key words of the PC/AT keyboard (US layout), as INT 16h gives them.
#include "platform/pc/keys.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pc {

namespace {

struct CharKey { char plain, shifted; std::uint8_t sc; };
// No character stands in two rows. The rows also feed the Ctrl and Alt words and key_word_name(),
// so a new one changes all of these.
constexpr CharKey char_keys[] = {
  {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
  {'5', '%', 0x06}, {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09},
  {'9', '(', 0x0A}, {'0', ')', 0x0B}, {'-', '_', 0x0C}, {'=', '+', 0x0D},
  {'q', 'Q', 0x10}, {'w', 'W', 0x11}, {'e', 'E', 0x12}, {'r', 'R', 0x13},
  {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16}, {'i', 'I', 0x17},
  {'o', 'O', 0x18}, {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},
  {'a', 'A', 0x1E}, {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21},
  {'g', 'G', 0x22}, {'h', 'H', 0x23}, {'j', 'J', 0x24}, {'k', 'K', 0x25},
  {'l', 'L', 0x26}, {';', ':', 0x27}, {'\'', '"', 0x28}, {'`', '~', 0x29},
  {'\\', '|', 0x2B}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
  {'v', 'V', 0x2F}, {'b', 'B', 0x30}, {'n', 'N', 0x31}, {'m', 'M', 0x32},
  {',', '<', 0x33}, {'.', '>', 0x34}, {'/', '?', 0x35}, {' ', ' ', 0x39},
};

// shifted may be null, and it is written only when a key is found. The plain character is tested
// first, so the space bar counts as unshifted.
const CharKey* find_char(char c, bool* shifted) {
  for (const CharKey& k : char_keys) {
    if (k.plain == c) { if (shifted) *shifted = false; return &k; }
    if (k.shifted == c) { if (shifted) *shifted = true; return &k; }
  }
  return nullptr;
}

// Special keys: plain, Shift, Ctrl, Alt words (0 = none).
struct SpecialKey { std::uint8_t sc; const char* name; std::uint16_t w[4]; };
// The column order is fixed: key_word() picks the word by the numbers 0 to 3, and key_word_name()
// uses the same numbers for its prefixes.
constexpr SpecialKey special_keys[] = {
  {sc_esc, "Esc", {0x011B, 0x011B, 0x011B, 0x0100}},
  {sc_backspace, "Backspace", {0x0E08, 0x0E08, 0x0E7F, 0x0E00}},
  {sc_tab, "Tab", {0x0F09, 0x0F00, 0x9400, 0xA500}},
  {sc_enter, "Enter", {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}},
  {sc_f1, "F1", {0x3B00, 0x5400, 0x5E00, 0x6800}},
  {sc_f2, "F2", {0x3C00, 0x5500, 0x5F00, 0x6900}},
  {sc_f3, "F3", {0x3D00, 0x5600, 0x6000, 0x6A00}},
  {sc_f4, "F4", {0x3E00, 0x5700, 0x6100, 0x6B00}},
  {sc_f5, "F5", {0x3F00, 0x5800, 0x6200, 0x6C00}},
  {sc_f6, "F6", {0x4000, 0x5900, 0x6300, 0x6D00}},
  {sc_f7, "F7", {0x4100, 0x5A00, 0x6400, 0x6E00}},
  {sc_f8, "F8", {0x4200, 0x5B00, 0x6500, 0x6F00}},
  {sc_f9, "F9", {0x4300, 0x5C00, 0x6600, 0x7000}},
  {sc_f10, "F10", {0x4400, 0x5D00, 0x6700, 0x7100}},
  {sc_f11, "F11", {0x8500, 0x8700, 0x8900, 0x8B00}},
  {sc_f12, "F12", {0x8600, 0x8800, 0x8A00, 0x8C00}},
  // The cursor keys are the keypad's: with Shift they type its digits.
  {sc_home, "Home", {0x4700, 0x4737, 0x7700, 0x9700}},
  {sc_up, "Up", {0x4800, 0x4838, 0x8D00, 0x9800}},
  {sc_pgup, "PgUp", {0x4900, 0x4939, 0x8400, 0x9900}},
  {sc_left, "Left", {0x4B00, 0x4B34, 0x7300, 0x9B00}},
  {sc_centre, "Centre", {0x4C00, 0x4C35, 0x8F00, 0x0000}},
  {sc_right, "Right", {0x4D00, 0x4D36, 0x7400, 0x9D00}},
  {sc_end, "End", {0x4F00, 0x4F31, 0x7500, 0x9F00}},
  {sc_down, "Down", {0x5000, 0x5032, 0x9100, 0xA000}},
  {sc_pgdn, "PgDn", {0x5100, 0x5133, 0x7600, 0xA100}},
  {sc_ins, "Ins", {0x5200, 0x5230, 0x9200, 0xA200}},
  {sc_del, "Del", {0x5300, 0x532E, 0x9300, 0xA300}},
};

const SpecialKey* find_special(std::uint8_t sc) {
  for (const SpecialKey& k : special_keys)
    if (k.sc == sc) return &k;
  return nullptr;
}

// Works from the plain character, so Ctrl+@ and Ctrl+2 are the same key. Zero means the key has no
// Ctrl word.
std::uint16_t ctrl_char_word(const CharKey& k) {
  char c = k.plain;
  // Letters give the control codes 1 to 26 under their own scan code: c is 0x2E and the third
  // letter, hence 0x2E03.
  if (c >= 'a' && c <= 'z') return std::uint16_t((k.sc << 8) | (c - 'a' + 1));
  switch (c) {
    case '[': return 0x1A1B;
    case ']': return 0x1B1D;
    case '\\': return 0x2B1C;
    case '-': return 0x0C1F;
    case '6': return 0x071E;
    // The ASCII byte is zero here, but the scan code keeps the word apart from the zero that means
    // no key.
    case '2': return 0x0300;
    case ' ': return 0x3920;
    default: return 0;
  }
}

std::uint16_t alt_char_word(const CharKey& k) {
  // The top row gets scan codes of its own with Alt: 1 is 0x02 + 0x76 = 0x78, giving 0x7800, and =
  // ends the run at 0x8300.
  if (k.sc >= 0x02 && k.sc <= 0x0D) return std::uint16_t((k.sc + 0x76) << 8);  // 1..0 - =
  if (k.plain == ' ') return 0x3920;
  return std::uint16_t(k.sc << 8);
}

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::uint8_t char_scan(char c, bool* shifted) {
  const CharKey* k = find_char(c, shifted);
  return k ? k->sc : 0;
}

std::optional<std::uint16_t> key_word(const KeyPress& kp) {
  // A non-zero ch decides that this is a character key, and sc is then not looked at.
  if (kp.ch) {
    bool shifted = false;
    const CharKey* k = find_char(kp.ch, &shifted);
    if (!k) {
      // Characters the US keyboard cannot type (bytes from 0x80 up, control
      // bytes) arrive as ASCII with no scan code, as Alt+keypad entry gives.
      if (kp.mods & (mod_ctrl | mod_alt)) return std::nullopt;
      // The cast keeps a byte from 0x80 up from being sign-extended: 0x84 must give 0x0084, not
      // 0xFF84.
      return std::uint16_t(static_cast<unsigned char>(kp.ch));
    }
    // Alt is tested before Ctrl and wins when both are held, so Ctrl+Alt+U gives 0x1600, the same
    // as Alt+U.
    if (kp.mods & mod_alt) {
      std::uint16_t w = alt_char_word(*k);
      if (!w) return std::nullopt;
      return w;
    }
    if (kp.mods & mod_ctrl) {
      std::uint16_t w = ctrl_char_word(*k);
      if (!w) return std::nullopt;
      return w;
    }
    char c = kp.ch;
    // Shift with a gives 0x1E41 and Shift with 1 gives 0x0221, the word for !. A character that is
    // already the shifted one, or came typed from a terminal, is left alone.
    if ((kp.mods & mod_shift) && !shifted && !kp.typed) c = k->shifted;
    return std::uint16_t((k->sc << 8) | static_cast<unsigned char>(c));
  }
  const SpecialKey* s = find_special(kp.sc);
  if (!s) return std::nullopt;
  // One column is chosen, Alt before Ctrl before Shift, so a combination gives the word of its
  // strongest modifier.
  int col = 0;
  if (kp.mods & mod_alt) col = 3;
  else if (kp.mods & mod_ctrl) col = 2;
  else if (kp.mods & mod_shift) col = 1;
  // A zero entry means no key, as for Alt+Centre.
  if (!s->w[col]) return std::nullopt;
  return s->w[col];
}

void adopt_lock_flags(std::uint8_t in_memory, std::uint8_t shown, std::uint8_t& toggles) {
  constexpr std::uint8_t locks = flag_scroll | flag_num | flag_caps | flag_insert;
  // Memory is compared with what was last shown, not with toggles, so a toggle made since the last
  // refresh is not mistaken for a change by the program. With Scroll Lock shown as 0x10 and memory
  // now 0x00, the bit is cleared in toggles too.
  if ((in_memory & locks) != (shown & locks))
    toggles = std::uint8_t((toggles & ~locks) | (in_memory & locks));
}

std::optional<KeyPress> parse_key_name(std::string_view name) {
  KeyPress k;
  while (true) {
    std::size_t plus = name.find('+');
    // A plus at the very end is the key itself: Ctrl++ loses its prefix and leaves "+", which ends
    // the loop.
    if (plus == std::string_view::npos || plus + 1 >= name.size()) break;
    std::string_view m = name.substr(0, plus);
    if (iequal(m, "ctrl")) k.mods |= mod_ctrl;
    else if (iequal(m, "alt")) k.mods |= mod_alt;
    else if (iequal(m, "shift")) k.mods |= mod_shift;
    else return std::nullopt;
    name.remove_prefix(plus + 1);
  }
  if (name.size() == 1) {
    k.ch = name[0];
    // Ctrl+X and Ctrl+x become the same key press. Without Ctrl or Alt the case is kept, because
    // it decides which character is typed.
    if ((k.mods & (mod_ctrl | mod_alt)) && k.ch >= 'A' && k.ch <= 'Z') k.ch = char(k.ch - 'A' + 'a');
    return k;
  }
  // Space is set as a character because it stands in char_keys; special_keys has no row for it.
  if (iequal(name, "Space")) { k.ch = ' '; return k; }
  if (iequal(name, "BS")) { k.sc = sc_backspace; return k; }
  if (iequal(name, "Escape")) { k.sc = sc_esc; return k; }
  if (iequal(name, "Return")) { k.sc = sc_enter; return k; }
  if (iequal(name, "Delete")) { k.sc = sc_del; return k; }
  if (iequal(name, "Insert")) { k.sc = sc_ins; return k; }
  if (iequal(name, "PageUp")) { k.sc = sc_pgup; return k; }
  if (iequal(name, "PageDown")) { k.sc = sc_pgdn; return k; }
  for (const SpecialKey& s : special_keys) {
    if (iequal(name, s.name)) { k.sc = s.sc; return k; }
  }
  return std::nullopt;
}

std::string key_word_name(std::uint16_t word) {
  static const char* mod_names[4] = {"", "Shift+", "Ctrl+", "Alt+"};
  // The first match wins, so 0x011B, which Esc gives plain, with Shift and with Ctrl, is named
  // just "Esc".
  for (const SpecialKey& s : special_keys)
    for (int col = 0; col < 4; ++col)
      if (s.w[col] == word) return std::string(mod_names[col]) + s.name;
  for (const CharKey& k : char_keys) {
    if (word == ((k.sc << 8) | static_cast<unsigned char>(k.plain)) ||
        word == ((k.sc << 8) | static_cast<unsigned char>(k.shifted))) {
      char c = char(word & 0xFF);
      // Plain, Ctrl and Alt with the space bar all give 0x3920, so the word is named without a
      // modifier.
      if (c == ' ') return "Space";
      return std::string("'") + c + "'";
    }
    // The test of w matters because zero stands for a key without a Ctrl word and must not match
    // as a word.
    if (std::uint16_t w = ctrl_char_word(k); w && w == word) return std::string("Ctrl+") + k.plain;
    if (alt_char_word(k) == word && k.plain != ' ') return std::string("Alt+") + k.plain;
  }
  char buf[16];
  // The fallback has the form parse_key_script() reads as a raw word, so it can be put back into a
  // script. It needs 11 of the 16 bytes.
  std::snprintf(buf, sizeof buf, "key:0x%04X", word);
  return buf;
}

}  // namespace pc
