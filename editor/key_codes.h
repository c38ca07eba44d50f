// The editor's key codes: every BIOS key becomes an internal code 1-138
// with a class, queued by the screen library's key_poll through
// translate_editor_key.  Commands read current_key / current_key_class
// (screen/prompt.h) and compare with the names below.
#pragma once

#include <cstdint>

enum : int {
  ek_word_left = 1, ek_word_right = 2, ek_home = 3, ek_end = 4, ek_goto = 5,
  ek_pgup = 6, ek_pgdn = 7, ek_paste = 8, ek_tab = 9, ek_print = 10, ek_quit = 11,
  ek_file_start = 12, ek_enter = 13, ek_file_end = 14, ek_outdent = 15,
  ek_search_back = 16, ek_search_fwd = 17, ek_shell = 18,
  ek_workspace = 21, ek_file_menu = 22, ek_search = 23, ek_cut = 24, ek_del = 25,
  ek_back_tab = 26, ek_esc = 27, ek_up = 28, ek_down = 29, ek_left = 30, ek_right = 31,
  ek_backspace = 127,
  ek_del_word = 128, ek_del_begin = 129, ek_del_end = 130, ek_del_line = 131,
  ek_split = 132, ek_flip = 135, ek_text_menu = 136,
  ek_next_ws = 137, ek_prev_ws = 138,
  ek_last = 138,
};

// Classes.
enum : int {
  kc_text = 1,        // a character to type (also every literal character)
  kc_cursor = 2,      // cursor movement
  kc_command = 3,     // a command
  kc_special = 4,     // Tab, Enter, Esc, Backspace
  kc_nothing = 5,
  kc_alt_delete = 6,  // Alt-W, Alt-B, Alt-E, Alt-L
};

// The fixed class of a code 0-138 (5 outside).
int key_class(int code);

// Codes still to be queued as typed characters whatever their value.
extern std::uint16_t literal_count;

// Translation of one BIOS key (what kbd_read gave) into the queue.
void translate_editor_key(int code, int is_char);
// Ties the translation and the classes to the screen library's key queue.
void install_editor_keys();
// Ins: insert <-> typeover, with the cursor shape and the cursor line redrawn.
void toggle_entry_mode();
