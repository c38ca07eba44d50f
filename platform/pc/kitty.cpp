// Taking apart kitty keyboard protocol reports.
#include "platform/pc/kitty.h"

#include <vector>

#include "platform/pc/cp437.h"

namespace pc {

namespace {
// Turns one escape sequence into a KittyReport. parse_kitty gathers the CSI parameters as fields
// of sub-fields, folds xterm's form into the 'u' form, then picks a KeyPress by final byte and
// number: a scan code made by special, or a character. Modifiers go in after that choice, because
// one final byte brings its own Shift, and text sent along with the key may then replace the
// character. A sequence whose final byte is known but whose key has no counterpart still comes
// back, with its length and an empty key.
KeyPress special(std::uint8_t sc) {
  KeyPress k;
  k.sc = sc;
  return k;
}
}  // namespace

std::optional<KittyReport> parse_kitty(std::string_view s, bool* incomplete) {
  *incomplete = false;
  // A lone ESC also leaves here with *incomplete false, so the caller is not told to wait for
  // more.
  if (s.size() < 2 || s[0] != '\x1b' || s[1] != '[') return std::nullopt;
  // Parameters: digits, ';' between fields, ':' between sub-fields.
  std::vector<std::vector<long>> fields(1, std::vector<long>(1, -1));
  std::size_t i = 2;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      long& v = fields.back().back();
      // -1 marks a sub-field without digits, which keeps an omitted value apart from 0: ";5:3"
      // gives {-1} and {5, 3}.
      v = (v < 0 ? 0 : v) * 10 + (c - '0');
      // Checked after every digit, so the next multiplication starts from at most 10000000 and
      // fits even a 32-bit long.
      if (v > 10000000) return std::nullopt;
    } else if (c == ';') {
      fields.emplace_back(1, -1);
    } else if (c == ':') {
      fields.back().push_back(-1);
    } else {
      break;
    }
  }
  if (i >= s.size()) {
    *incomplete = true;
    return std::nullopt;
  }
  char final = s[i];
  KittyReport r;
  r.length = i + 1;
  long number = fields[0][0] < 0 ? 1 : fields[0][0];
  // xterm's modifyOtherKeys form CSI 27 ; modifiers ; code ~ is the same
  // key report as CSI code ; modifiers u (Ctrl+I as 27;5;105).
  bool other_keys = final == '~' && number == 27 && fields.size() == 3 && fields[2][0] > 0;
  if (other_keys) {
    number = fields[2][0];
    final = 'u';
  }
  // The modifier field is sent as the bits plus 1: in CSI 1;5A the 5 becomes 4, which is Ctrl. An
  // omitted field or a 0 means no modifiers.
  long mods = fields.size() > 1 && fields[1][0] > 0 ? fields[1][0] - 1 : 0;
  // The event is the second sub-field of the modifiers. Values other than 3, key repeat (2) among
  // them, count as a press.
  long event = fields.size() > 1 && fields[1].size() > 1 && fields[1][1] > 0 ? fields[1][1] : 1;
  r.release = event == 3;
  unsigned m = 0;
  // Bits above these three, such as Super or Caps Lock, are dropped.
  if (mods & 1) m |= mod_shift;
  if (mods & 4) m |= mod_ctrl;
  if (mods & 2) m |= mod_alt;
  std::optional<KeyPress> k;
  switch (final) {
    case 'u':
      switch (number) {
        case 9: k = special(sc_tab); break;
        case 13: k = special(sc_enter); break;
        case 27: k = special(sc_esc); break;
        case 127: k = special(sc_backspace); break;
        case 57441: case 57447: r.modifier = true; r.modifier_flag = number == 57441 ? flag_lshift : flag_rshift; break;
        case 57442: case 57448: r.modifier = true; r.modifier_flag = flag_ctrl; break;
        case 57443: case 57449: r.modifier = true; r.modifier_flag = flag_alt; break;
        case 57359: r.scroll_lock = true; break;
        default:
          if (number >= 57399 && number <= 57408) {  // keypad digits
            KeyPress d;
            d.ch = char('0' + (number - 57399));
            k = d;
          } else if (number >= 57409 && number <= 57416) {
            // Keypad . / * - + Enter = ,
            static const char kp[] = "./*-+\r=,";
            // Enter goes out as a scan code like the main Enter key, so the '\r' in the table just
            // holds its place and keeps '=' at index 6.
            if (number == 57414) {
              k = special(sc_enter);
            } else {
              KeyPress d;
              d.ch = kp[number - 57409];
              k = d;
            }
          } else if (number >= 57417 && number <= 57427) {
            // The keypad's cursor keys (Num Lock off).
            static const std::uint8_t nav[] = {sc_left, sc_right, sc_up, sc_down, sc_pgup, sc_pgdn,
                                               sc_home, sc_end, sc_ins, sc_del, sc_centre};
            k = special(nav[number - 57417]);
          } else if (number >= 32 && number < 127) {
            KeyPress d;
            d.ch = char(number);
            k = d;
          } else if (number >= 128 && number < 57344) {
            // Other characters arrive as their code point: the PC byte
            // showing it, when there is one.
            int b = cp437_from_unicode(char32_t(number));
            // Results below 0x80 mean no usable high byte, and the report then carries no key.
            if (b >= 0x80) {
              KeyPress d;
              d.ch = char(b);
              k = d;
            }
          }
          break;
      }
      break;
    case '~':
      switch (number) {
        case 2: k = special(sc_ins); break;
        case 3: k = special(sc_del); break;
        case 5: k = special(sc_pgup); break;
        case 6: k = special(sc_pgdn); break;
        case 7: k = special(sc_home); break;
        case 8: k = special(sc_end); break;
        // 13 is F3 here but Enter under 'u', so the final byte has to be settled before the number
        // is looked up.
        case 13: k = special(sc_f3); break;
        case 15: k = special(sc_f5); break;
        case 17: k = special(sc_f6); break;
        case 18: k = special(sc_f7); break;
        case 19: k = special(sc_f8); break;
        case 20: k = special(sc_f9); break;
        case 21: k = special(sc_f10); break;
        case 23: k = special(sc_f11); break;
        case 24: k = special(sc_f12); break;
        default: break;
      }
      break;
    case 'A': k = special(sc_up); break;
    case 'B': k = special(sc_down); break;
    case 'C': k = special(sc_right); break;
    case 'D': k = special(sc_left); break;
    case 'E': k = special(sc_centre); break;
    case 'H': k = special(sc_home); break;
    case 'F': k = special(sc_end); break;
    case 'P': k = special(sc_f1); break;
    case 'Q': k = special(sc_f2); break;
    case 'S': k = special(sc_f4); break;
    // Back-tab may come without a modifier field, so Shift is added here, before m is copied into
    // the key.
    case 'Z': k = special(sc_tab); m |= mod_shift; break;
    default:
      return std::nullopt;
  }
  if (k) {
    k->mods = m;
    // The text the key typed (third field), when the terminal reports it:
    // it already has Shift, Caps Lock and the keyboard layout applied.
    if (final == 'u' && !other_keys && k->ch && !(m & (mod_ctrl | mod_alt)) && fields.size() > 2 &&
        fields[2][0] > 0) {
      // CSI 97;2;65u gets here as 'a' with Shift and leaves as 'A'. The modifyOtherKeys form is
      // kept out because its third field is the key code itself.
      long t = fields[2][0];
      int b = t < 0x80 ? int(t) : cp437_from_unicode(char32_t(t));
      // Control codes and DEL are refused as text, and the character chosen from the key number
      // stays.
      if (b >= 0x20 && b != 0x7F) {
        k->ch = char(b);
        k->typed = true;
      }
    }
    r.key = k;
  }
  return r;
}

}  // namespace pc
