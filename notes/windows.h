// The notes screen: the desk buffer with its shaded pattern and the windows
// of the window stack, one note's window (border, scroll marks, property
// letters, number, text rows), the index note, and selecting a note.
//
// Screen layout with R rows (screen_state.screen_rows): the desk is rows 0
// to R - 4, the status line row R - 3, the prompt lines the last two.  On a
// 24-row screen the desk has 21 rows; a window taller than the desk is
// drawn cut to the desk's height (its stored height stays).
//
//     notes_view.edit = true;          // modes used by the drawing code
//     select_note(i);                  // i = pile_count(): none
//     draw_window(n, true, true);      // on top, active style
//     rebuild_desk();                  // after zoom off, delete, ...
//     restore_rect(l, t, r, b);        // (screen.h) uncover from the desk
#pragma once

#include <cstdint>

#include "notes/note.h"

struct NotesView {
  bool edit = false;     // typing into the current note
  bool scroll = false;   // moving and sizing the current window
  bool index = false;    // the index note is shown
  // A marked or found run on the cursor note, drawn in inverse_colour
  // (empty when start equals end).
  int hl_start_line = 0, hl_start_col = 0, hl_end_line = 0, hl_end_col = 0;
  // Desk buffer and the interrupted program's screen (R x 160 bytes each).
  std::uint8_t* desk = nullptr;
  std::uint8_t* saved_screen = nullptr;
  int desk_rows = 0;     // the rows the desk buffer was built for
};
extern NotesView notes_view;

// True in the index display (index set, neither edit nor scroll).
bool index_display();

// Rows: R, the desk's last row (R - 4), the tallest window (R - 3).
int screen_rows();
int desk_last_row();
int window_max_height();

// The geometry a note is drawn with: zoomed, pulled back onto the desk and
// cut to the desk's height.
struct WindowRect { int top, left, width, height; };
WindowRect window_rect(const Note* n);
// Pulls the stored geometry back onto the desk (as drawing does).
void pull_onto_desk(Note* n);

// The index note (not in the pile): top 0, left 0, width 80, height R - 3,
// Locked, number 0; its lines are built from the pile when drawn.
Note* index_note();
// Line k of the index for note k (81 bytes with the NUL).
void index_line(int k, char out[82]);

void draw_window(Note* note, bool to_top, bool active);
// Called after the active window is drawn in notes display mode, with the
// hardware cursor placed (the bracketed reference under the cursor).
extern void (*active_window_hook)(Note* note);
// Draws text rows first..last (0-based text rows) of the window only.
void draw_window_rows(Note* note, bool active, int first, int last);
void select_note(int i);
void rebuild_desk();
// Fills the desk area of the screen with the pattern (no windows).
void fill_desk();
// Copies the desk buffer to the desk area of the screen.
void show_desk();
