// The note record and the pile: the notes in pile order, the window stack,
// the current note, the cut buffer, the pile name and the pile-changed flag.
// Everything lives in the note pool (pool.h); all text changes go through
// the line primitives of lines.h, which keep the Changed bit and the
// pile-changed flag.
//
// Using it:
//     for (int i = 0; i < pile_count(); ++i) { Note* n = pile_note(i); ... }
//     Note* cur = pile.current_note;            // null: no current note
//     Note* n = new_note_record();              // zeroed, empty description
//     n->number = new_note_number();
//     if (pile_insert(pile.current, n) < 0) free_note(n);
//     set_description(n, "text");               // error 1 shown on failure
//     pile_remove(i); window_remove(n); free_note(n);
//
// select_note (windows.h) makes a note current and draws it; setting
// pile.current and pile.current_note directly changes nothing on screen.
#pragma once

#include <cstdint>

#include "notes/pool.h"

// A note: 40 bytes in the pool; the first 32 are stored in a pile file as
// they stand.
struct Note {
  le16 top;          // screen row of the top border
  le16 left;         // screen column of the left border
  le16 width;        // borders included
  le16 height;       // borders included
  le16 cursor_line;  // 0-based
  le16 cursor_col;
  le16 first_line;   // first text line shown
  le16 first_col;    // first text column shown
  leu16 flags;       // note_zoomed ...
  le16 number;       // 1..9999; 0 only for the index note
  le32 stamp;        // creation time, seconds since 1970-01-01
  std::uint8_t reserved[8];
  far_ptr description;  // NUL-terminated, always allocated
  far_ptr lines;        // growable array of line pointers, null for none
};
static_assert(sizeof(Note) == 40);
constexpr int note_head_bytes = 32;

enum : std::uint16_t {
  note_zoomed = 0x01,
  note_execute = 0x02,
  note_file = 0x04,
  note_locked = 0x08,
  note_nowrap = 0x10,
  note_changed = 0x20,
  note_clear_screen = 0x40,
  note_restore_screen = 0x80,
};

// The error codes of the notes programs (show_error, pilefile.h).
enum : int {
  jex_err_memory = 1,        // "Not enough memory to do that."
  jex_err_partial = 2,       // "Not all the file was loaded."
  jex_err_locked = 3,        // "Note is locked."
  jex_err_printer = 4,       // "Printer not ready."
  jex_err_comspec = 5,       // "Could not find COMSPEC."
  jex_err_split = 9,         // "Long lines were split."
  jex_err_nulls = 10,        // "Nulls converted to spaces."
  jex_err_not_jex = 11,      // "Not a Jex file."
  jex_err_nothing = 12,      // "Nothing to print."
  jex_err_name_long = 13,    // "File name too long." (a name over 64 characters)
  jex_err_command_long = 14, // "Command too long." (an Execute text over 79)
  jex_err_pile_busy = 15,    // another program is saving the same pile file
};

constexpr int pile_name_max = 64;       // pile and file names
constexpr int file_name_desc_max = 64;  // a description used as a file name
constexpr int command_desc_max = 79;    // a description used as a command
constexpr int description_field_max = 35;

struct Pile {
  far_ptr notes;     // growable array of note pointers, pile order
  far_ptr windows;   // growable array of note pointers, drawing order
  int current = 0;   // current index, 0..count; count means none
  Note* current_note = nullptr;
  char name[pile_name_max + 1] = {};        // "" while unnamed
  bool changed = false;                      // the pile-changed flag
  int next_number = 1;
  // The file-name buffer that Save, Load, Name, Import and Export share
  // (the previous entry of their input fields).
  char file_field[pile_name_max + 2] = {};
  Note* cut_buffer = nullptr;                // lines only
  bool quiet = false;                        // no status-line drawing
};
extern Pile pile;

// ---- the pile array ----------------------------------------------------------
int pile_count();
Note* pile_note(int i);              // null outside 0..count-1
int pile_index_of(const Note* n);    // -1 when not in the pile
int pile_insert(int i, Note* n);     // 0, or -1 (no room; nothing changed)
void pile_remove(int i);             // the record is not freed
// Sets pile.current (clamped to 0..count) and pile.current_note.
void pile_set_current(int i);

// ---- the window stack --------------------------------------------------------
int window_count();
Note* window_at(int i);
// Moves the note to the end (the top); 0, or -1 when there is no room.
int window_to_top(Note* n);
void window_remove(Note* n);
void windows_clear();

// ---- notes -------------------------------------------------------------------
// A zeroed record with an empty description; null when the pool is full.
Note* new_note_record();
// Frees the description, every line, the line array and the record.
void free_note(Note* n);
// The description ("" when none is allocated).
const char* note_description(const Note* n);
// Replaces the description with a copy of text and sets the pile-changed
// flag; -1 and error 1 shown when there is no room (the old description
// stays).
int set_description(Note* n, const char* text);
// The numbering rule: the counter, advanced past numbers in use, wrapping
// from 9999 to 1.
int new_note_number();
