// The Text menu (F9): right margin, paragraph reformatting, word wrap and
// the line modes; relayout after a line-mode change or the DOS shell.
#pragma once

// The right margin from the paragraph at the cursor: its longest line
// (trailing spaces trimmed) + 1, kept within 20-250.  Nothing when the
// cursor line belongs to no paragraph.
void margin_from_paragraph();
// Reformats the paragraph at the cursor to lines shorter than the right
// margin; the cursor does not move.
void reformat_paragraph();

// The line-mode change the Text menu offers now: the key, the lines it
// sets and the menu text; key 0 when none (video methods 0-2 and Passive,
// or a mode with more rows than the terminal shows).
struct LineModeOffer {
  int key = 0;
  int lines = 0;
  const char* text = "";
};
LineModeOffer line_mode_offer();
// The lines key k sets in the Text menu now, or 0 when k does nothing.
int line_mode_for_key(int k);

// The screen set up again after a line-mode change or a DOS shell: the
// video mode and line mode from video_method, both windows (unsplit under
// the line-mode methods and Passive), status lines, menu line and cursor.
void relayout();
// A line mode with more rows than the terminal would hide the status and
// prompt lines: the 25-line mode is taken instead.
void fit_line_mode();
// After every key: when the terminal's rows no longer suit the screen
// (Passive follows the terminal; a terminal that shrank below the screen),
// relayout.
void follow_terminal_rows();
