// Editing inside the current note: the text cursor and the view, typing with
// word wrap, the edit commands, cut, copy and paste, reformatting, and the
// redraw request carried out once after each key.
//
//     edit_note();                 // "E": the edit-mode loop until Escape
//     move_cursor(key);            // cursor keys, browse and edit mode
//     request_redraw(redraw_line, line);   // after a change
//     run_redraw();                // once after each key
//
// Everything works on pile.current_note; all text changes go through the
// line primitives of lines.h.
#pragma once

#include "notes/note.h"

// ---- text helpers on the current note ----------------------------------------
// Splits line at col: the tail becomes a new line after it.  trim removes
// the head's trailing spaces (every split while typing does).  0 or -1.
int split_line(int line, int col, bool trim = true);
// Joins the next line onto line at col (spaces fill up to col when the next
// line has text).  0 or -1.
int join_line(int line, int col);
// Leading spaces of the line (its length when it holds only spaces).
int indent_of(int line);
// Removes the line's trailing spaces; the note's Changed bit stays as it
// was, the pile-changed flag is set when something went.
void trim_line(int line);

// A text position of the current note.
struct TextPos { int line, col; };
// Word left and word right as Ctrl+Left and Ctrl+Right move (crossing line
// starts and ends; below the last line the text is empty lines).
TextPos word_left(TextPos p);
TextPos word_right(TextPos p);
// Looks for the character mark from `from` on (forward: to the end of the
// line, then the following lines; backward: down to column 0, then earlier
// lines from their ends).  A column outside the line starts at its nearer
// end (forward below 0: column 0; backward below 0: the line before).
bool find_mark(char mark, TextPos from, bool forward, TextPos* found);

// ---- entry mode ----------------------------------------------------------------
bool insert_mode();
void toggle_entry_mode_key();
// Cursor shape for the entry mode (hidden when hide).
void set_entry_cursor(bool hide = false);

// ---- cursor and view -------------------------------------------------------------
// True for the keys move_cursor takes.
bool is_cursor_key(int key);
// Moves the cursor of the current note; cursor keys waiting in the queue
// are taken before anything is drawn.  Characters and other keys do nothing.
void move_cursor(int key);
// The view follows the cursor (first_line, first_col); a change of the view
// requests a whole-window redraw.
void make_cursor_visible();
// Puts the hardware cursor at the current note's text cursor.
void place_cursor();

// ---- typing and the edit commands ------------------------------------------------
int type_chars();
void word_wrap();
void new_line();         // Enter
void delete_left();      // Backspace
void delete_right();     // Del
void next_field(bool back);   // Tab, Shift+Tab in edit mode
void outdent();          // Ctrl+O
void goto_line();        // Ctrl+G in edit mode
void alt_delete(int key);     // Alt+W, Alt+E, Alt+B, Alt+L
void reformat();         // Ctrl+R, F9
void mark_range();       // F5
void paste();            // F6
void edit_note();        // "E", and after New and Copy

// True while a range is being marked (Cut); the highlight range of
// notes_view runs from the anchor to the cursor.
extern bool edit_marking;

// ---- redraw ------------------------------------------------------------------------
enum : int { redraw_none = 0, redraw_line = 1, redraw_below = 2, redraw_window = 3 };
void request_redraw(int level, int line);
// Carries out the request: nothing without a current note or in the index
// display; then, in browse mode, the reference under the cursor is shown.
void run_redraw();
void cancel_redraw();
