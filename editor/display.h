// Keeping the screen in step with the text: windows, the marked range as
// the drawing shows it, pending redraws, the cursor and the view.
//
// Commands never draw text lines themselves.  They change the text through
// the line store, then ask for a redraw and move the cursor:
//
//     request_redraw(redraw_below, line);   // line structure changed from line
//     request_redraw(redraw_window, 0);     // whole window (view, workspace)
//     move_cursor(line, col);               // clamps, keeps it visible
//
// run_one_key calls redraw_pending() after every command.  A cursor move
// requests a level-1 redraw of the line it leaves, which also trims that
// line's trailing spaces.
#pragma once

#include <cstdint>

// One window: its first screen row and its height; its status line is at
// first_row + height.
struct Window {
  int first_row = 0;
  int height = 22;
};
extern Window cur_window;      // the current window
extern Window other_window;    // the other one (hidden unless split)
extern bool windows_split;

// The marked range of Cut (and a search match), in text order.  While
// marking, start..end runs from the anchor to the cursor; otherwise start
// and end are the cursor.  The style drawn while marking is cut_style.
struct MarkRange {
  int marking = 0;
  int anchor_line = 0, anchor_col = 0;
  int start_line = 0, start_col = 0;
  int end_line = 0, end_col = 0;
};
extern MarkRange mark;
enum : int { cut_range = 0, cut_lines = 1, cut_block = 2 };
// start and end onto the cursor (after marking ends, after a workspace
// change).
void collapse_mark();
// While marking: start..end from the anchor and the cursor, ordered.
void order_mark();

// Set by Count: move_cursor then neither scrolls nor places the cursor.
extern bool drawing_suppressed;

// Insert mode is entry_mode 1 of the parameter block (Ins toggles it).
bool insert_mode();

// Pending redraws.
enum : int { redraw_none = 0, redraw_leave = 1, redraw_below = 2, redraw_window = 3 };
void request_redraw(int level, int line);
void redraw_pending();
int pending_redraw_level();

// Line i of the current workspace on its row of the current window (and
// of the other window when it shows the same workspace).
void draw_text_line(int i);
// Every row of the current window now.
void draw_window();
// Every row of the other window (split screen only).
void draw_other_window();

void move_cursor(int line, int col);
void keep_visible();
void set_view(int top, int left);
// The hardware cursor onto the cursor cell of the current window.
void place_cursor();

// text_rows made to fit the screen the BIOS reports, so that the status
// line and both prompt lines stay on it (a 24-row terminal); then both
// windows full-size and unsplit.
void fit_text_rows();
void reset_windows();
