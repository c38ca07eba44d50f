// Cursor movement (the keys of class 2) and the Ctrl menu.
#pragma once

// Applies the current cursor key and every cursor key waiting behind it in
// the queue, then sets the view and moves the cursor once.  allow_switch
// false refuses Ctrl-N and Ctrl-B with the error beep (the Cut prompt).
void cursor_keys(bool allow_switch = true);
// The menu shown while Ctrl is held.
void show_cursor_menu();
