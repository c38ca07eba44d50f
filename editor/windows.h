// The two windows: Zoom or Split (F8) and Flip (Ctrl-F).
//
// Split, the current window and the other window are stacked, each above
// its own status line; the other window shows workspace other_ws with the
// saved view other_view (workspace.h).  Unsplit, Flip switches between the
// current workspace and the other one (or two positions in one workspace).
#pragma once

// F8: split when unsplit, zoom (both windows full-size) when split.
void split_windows();
void zoom_windows();
// Ctrl-F: the other window (unsplit: the other workspace) becomes current.
void flip();
// Both windows and their status lines drawn again (after the file
// selector has covered the text rows); the menu line follows at the next
// poll.
void redraw_screen();
