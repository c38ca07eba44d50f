// The browse loop of the notes screen and the commands that act on whole
// notes.
//
//     notes_commands_install();   // once, before a pile is loaded
//     if (notes_view.index) index_mode();   // the notes were left there
//     notes_loop();               // until Quit (returns -1)
#pragma once

// Hooks the text-file import and export into pile loading and saving and
// the reference display into window drawing.
void notes_commands_install();

// Shows the notes screen: the desk (rebuilt from the window stack when
// rebuild, else copied from the desk buffer), the current note as the
// active window, the status line with the pile name and fields, and the
// menu at the next key poll.
void show_notes_screen(bool rebuild);

// Waits for a key of the notes screen: while none waits, Scroll Lock on
// runs scroll mode for the current note (then after_scroll, when given,
// runs).  Returns the key (also current_key).
int notes_key(void (*after_scroll)() = nullptr);

// One pass of the browse loop: a key and its command.  -1 when the notes
// screen ends (Quit).
int browse_step();
int notes_loop();

// Makes note i current: drawn as the active window, or in the index only
// selected (the index is drawn again after the command).
void go_note(int i);

// The pseudo-random numbers 0..32767 that place new windows; seeded with
// the time each time the notes are shown.
void notes_random_seed(unsigned seed);
int notes_random();

int index_mode();          // Ctrl+I; -1 when Quit was chosen there
void new_note();           // "N"
void copy_note();          // "C"
void delete_note();        // "D", Del
void goto_note();          // Ctrl+G
void zoom_note();          // "Z", F8
void scroll_mode();        // Scroll Lock
void fit_to_text();        // "F" in scroll mode
void execute_note();       // Enter on an Execute note
void note_to_top();        // "T"
void note_to_bottom();     // "B"
void back_section();       // Ctrl+B
void next_section();       // Ctrl+N
