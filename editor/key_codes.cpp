// Translation of BIOS keys into the editor's codes and classes.
#include "editor/key_codes.h"

#include "config/params.h"
#include "editor/display.h"
#include "editor/workspace.h"
#include "platform/pc/frontend.h"
#include "screen/prompt.h"
#include "screen/screen.h"

std::uint16_t literal_count = 0;

namespace {

constexpr int alt_mask = 8;

int class_of_code(int code) {
  switch (code) {
    case 0: case 19: case 20: return kc_nothing;
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 12:
    case 14: case 15: case 16: case 17: case 28: case 29: case 30: case 31:
    case 137: case 138: return kc_cursor;
    case 8: case 10: case 11: case 18: case 21: case 22: case 23: case 24:
    case 25: case 26: case 132: case 133: case 134: case 135: case 136: return kc_command;
    case 9: case 13: case 27: case 127: return kc_special;
    case 128: case 129: case 130: case 131: return kc_alt_delete;
    default: return code >= 32 && code <= 126 ? kc_text : kc_nothing;
  }
}

// The classifier key_push uses: literal characters first.
int classify(int code) {
  if (literal_count > 0) {
    --literal_count;
    return kc_text;
  }
  return key_class(code);
}

void push_literal(int value) {
  // A NUL cannot stand in a line (lines end at their NUL): no key.
  value &= 0xFF;
  if (value == 0) return;
  ++literal_count;
  key_push(value);
}

// Alt with a key (not a top-row digit): the Alt commands, else no key.
void push_alt_key(int code) {
  switch (code) {
    case 17: case 'W': case 'w': key_push(ek_del_word); break;
    case 48: case 'B': case 'b': key_push(ek_del_begin); break;
    case 18: case 'E': case 'e': key_push(ek_del_end); break;
    case 38: case 'L': case 'l': key_push(ek_del_line); break;
    case 45: case 'X': case 'x': key_push(ek_quit); break;
    default: break;
  }
}

bool top_row_digit(int code, int is_char) { return !is_char && code >= 120 && code <= 130; }

void translate_plain(int code, int is_char);

// Alt+digits: up to three digits while Alt stays held; the value goes into
// the queue as a literal character when Alt is released, after the third
// digit, or after another key (which is queued first).
void digit_entry(int first_digit) {
  int value = first_digit, digits = 1;
  while (digits < 3 && pc::frontend()) {
    if (!kbd_shift(alt_mask)) break;
    if (!kbd_peek()) continue;   // the poll lets the clock and the flags move
    BiosKey k = kbd_read();
    if (!kbd_shift(alt_mask)) {
      // The key came after Alt was let go: the entry is complete first.
      push_literal(value);
      translate_plain(k.code, k.is_char);
      return;
    }
    if (top_row_digit(k.code, k.is_char)) {
      value = value * 10 + (k.code - 119) % 10;
      ++digits;
      continue;
    }
    push_alt_key(k.code);
    break;
  }
  push_literal(value);
}

void push_function_key(int f) {
  static const int codes[10] = {ek_file_menu, ek_workspace, ek_search, ek_print, ek_cut,
                                ek_paste, ek_shell, ek_split, ek_text_menu, ek_quit};
  if (prompt_held())
    for (int i = 0; i < 3; ++i) key_push(ek_esc);
  key_push(codes[f]);
}

void translate_extended(int scan) {
  switch (scan) {
    case 15: key_push(ek_back_tab); break;
    case 71: key_push(ek_home); break;
    case 72: key_push(ek_up); break;
    case 73: key_push(ek_pgup); break;
    case 75: key_push(ek_left); break;
    case 77: key_push(ek_right); break;
    case 79: key_push(ek_end); break;
    case 80: key_push(ek_down); break;
    case 81: key_push(ek_pgdn); break;
    case 82: toggle_entry_mode(); break;
    case 83: key_push(ek_del); break;
    case 115: key_push(ek_word_left); break;
    case 116: key_push(ek_word_right); break;
    case 117: key_push(ek_file_end); break;
    case 118: key_push(ek_search_fwd); break;
    case 119: key_push(ek_file_start); break;
    case 132: key_push(ek_search_back); break;
    default: break;
  }
}

void translate_plain(int code, int is_char) {
  if (is_char && code >= 1 && code <= 31) {
    switch (code) {
      case 2: key_push(ek_prev_ws); break;
      case 6: key_push(prompt_held() ? ek_pgup : ek_flip); break;
      case 7: key_push(prompt_held() ? ek_pgdn : ek_goto); break;
      case 8: key_push(ek_backspace); break;
      case 9: key_push(ek_tab); break;
      case 13: key_push(ek_enter); break;
      case 14: key_push(ek_next_ws); break;
      case 15: key_push(ek_outdent); break;
      case 27: key_push(ek_esc); break;
      default: push_literal(code); break;
    }
    return;
  }
  if (is_char && code >= 128) {
    push_literal(code);
    return;
  }
  if (is_char && code >= 32) {
    key_push(code);
    return;
  }
  if (is_char) return;
  if (code >= 59 && code <= 68) {
    push_function_key(code - 59);
    return;
  }
  translate_extended(code);
}

}  // namespace

int key_class(int code) { return code >= 0 && code <= ek_last ? class_of_code(code) : kc_nothing; }

void translate_editor_key(int code, int is_char) {
  if (kbd_shift(alt_mask)) {
    if (top_row_digit(code, is_char)) digit_entry((code - 119) % 10);
    else push_alt_key(code);
    return;
  }
  translate_plain(code, is_char);
}

void install_editor_keys() {
  literal_count = 0;
  set_key_translator(translate_editor_key);
  set_key_classifier(classify);
}

void toggle_entry_mode() {
  WexParams& p = wex_params();
  p.entry_mode = p.entry_mode ? 0 : 1;
  set_cursor_shape(p.entry_mode ? ed_cursor_hidden : ed_cursor_underline);
  if (cur_ws) draw_text_line(cur_ws->cur_line);
}
