// Typing and the editing keys: text in insert and typeover mode with word
// wrap, Tab and back tab, Enter, Backspace, Del and the Alt delete
// commands.  Each works on the cursor of the current workspace; the
// counts are the keys' repeat counts.
#pragma once

// Types s (n characters) at the cursor as one batch, wrapped as often as
// the same keys typed one at a time would be.
void type_text(const char* s, int n);
// The word-wrap check after typing (nothing when word wrap is off).
void wrap_check();
void tab_key(int count);
void back_tab_key(int count);
void enter_key(int count);
void backspace_key(int count);
void del_key(int count);
// Alt-W, Alt-B, Alt-E, Alt-L.
void delete_word(int count);
void delete_to_line_start();
void delete_to_line_end();
void delete_line(int count);
// The menu shown while Alt is held.
void show_delete_menu();
