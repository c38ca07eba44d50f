// The screen library, interaction half: BIOS keys, the key queue, beeps,
// the prompt lines, the menus that follow the shift keys, input fields,
// confirmations and the error box.
#pragma once

#include <cstdint>
#include <functional>

#include "screen/keycodes.h"

// --- BIOS keyboard --------------------------------------------------------
// 0 when no key waits, else the BIOS key word (the key stays there).
std::uint16_t kbd_peek();
struct BiosKey { int code; int is_char; };
// Waits for a key: (ASCII byte, 1) when it is not 0, else (scan code, 0).
BiosKey kbd_read();
// Shift flags AND mask (3 either Shift, 4 Ctrl, 8 Alt, 16 Scroll Lock on).
int kbd_shift(int mask);

// --- key queue ------------------------------------------------------------
// Capacity: 65 in the editor, 32 in the others.
int key_capacity();
// One poll: follow_shift_keys, INT 28h (editor), read and translate one BIOS
// key if one waits (editor: only while fewer than 65 keys wait).
void key_poll();
int key_pending();
// Waits for a key, takes it from the front of the queue and makes it the
// current key (current_key, and in the editor current_key_class).
int key_get();
// Appends a key; a full queue drops it with error_beep.  The editor stores
// the class its classifier gives (see set_key_classifier).
void key_push(int code);
void key_push_class(int code, int cls);
// Editor: puts a key back at the front of the queue.
void key_unget(int code, int cls);
// 1 + the number of further keys equal to the current key taken from the
// front of the queue.
int key_repeat();
// Empties the queue (tests, program restarts).
void key_flush();

extern int current_key;
extern int current_key_class;

// Translation of one BIOS key into the queue.  The index and notes variant
// has its own (translate_ix_key, the scheme of keycodes.h); the editor
// plugs in its translation, which calls key_push / key_push_class itself.
// code and is_char are what kbd_read gave.
using KeyTranslator = void (*)(int code, int is_char);
void set_key_translator(KeyTranslator fn);
// Editor: the class key_push stores beside a code.
using KeyClassifier = int (*)(int code);
void set_key_classifier(KeyClassifier fn);
// The index and notes translation of a BIOS key (Scroll Lock +512 etc.);
// returns 0 for no key.
int translate_ix_key(int code, int is_char, std::uint8_t shift_flags);

// --- beeps and waiting ----------------------------------------------------
void error_beep();       // 100 Hz for one tick
void attention_beep();   // 2000 Hz for one tick
// Returns when a key waits or the BIOS tick count has changed n + 1 times.
void wait_ticks(int n);

// --- prompt lines ---------------------------------------------------------
// Placement of the second-line text: a column (notes programs; 0 is also
// "left"), or centred, or right-aligned (last visible character in col 79).
enum : int { place_left = 0, place_centred = -1, place_right = -2 };

// Editor: title_attr is a flag (0 inverse_colour first, non-zero normal).
// ixseek and notes: title_attr is the title's attribute.  The notes give a
// column as placement.  Sets menu_state to 0.
void show_prompt(const char* title, int title_attr, const char* first,
                 const char* second, int placement);
void clear_prompt();
// Editor: blanks the first prompt line and writes text at its column 0
// (attr 0 means normal_colour).
void prompt_message(const char* text, int attr = 0);
// ixseek: a title at column 0 and a text centred on the first prompt line
// only ("Processing phrase:").
void show_prompt_line(const char* title, std::uint8_t title_attr, const char* text);
void prompt_hold();
void prompt_release();
bool prompt_held();

// Rows of the status line and the two prompt lines for the variant.
int prompt_row1();
int prompt_row2();
int status_row();

// menu_state: 0 none or a command's prompt, 1 main menu, 3 Ctrl menu,
// 4 Alt menu (editor) / Scroll Lock menu (notes), 2 Alt menu (notes).
extern int menu_state;

// Menus that follow the shift keys; a program sets the ones it has.
// Editor: main, ctrl, alt.  Notes: main, ctrl, alt (active only while
// alt_active()), scroll (only while scroll_active()).
struct ShiftMenus {
  std::function<void()> main, ctrl, alt, scroll;
  std::function<bool()> alt_active, scroll_active;
};
void set_shift_menus(const ShiftMenus& menus);
void follow_shift_keys();

// --- input fields ---------------------------------------------------------
// Editor and notes form: edits buf (room for max_len + 2 bytes) on the
// second prompt line, starting empty with the old contents as the previous
// entry (Up).  On return buf holds the entry, empty for none.
void input_field(const char* title, const char* label, int max_len, char* buf);
// ixseek's form (buf also max_len + 2 bytes): starts on the text in buf with the cursor at cursor, shows
// help on the first line, title in title_attr (0: inverse_colour).  Returns
// the key that ended it: key_enter, key_esc (Esc on an empty field; buf is
// then empty), key_up or key_down.  buf holds the text, cut at its length.
int input_field(const char* title, const char* help, const char* label,
                int max_len, char* buf, int cursor, std::uint8_t title_attr = 0);

// --- confirmations and errors ---------------------------------------------
bool confirm_yes(const char* title, const char* first, const char* second);
// x = -1: the text of the last failed DOS call (dos::last_error()); x > 0
// the program's table; else the program's "Unspecified ... error.".
void error_box(int code);
// The shared DOS error texts.
const char* dos_error_text(int dos_error);
// The text error_box shows for code x.
const char* error_box_text(int code);
