// Cut and Paste through the Copy/Delete buffer (workspace 0), in the style
// of the parameter block's cut_style: a range of text, whole lines or a
// block of columns.
#pragma once

// Copies the marked text (display.h's mark, while marking) into workspace
// 0; with del it is also taken out of the text.  A memory failure shows
// error 1 and leaves the text and the buffer as they were; 0 or -1.
int copy_marked(bool del);
// + (dir 1) and - (dir -1) on the marked text; false when refused.
bool shift_marked(int dir);
// Pastes workspace 0 at the cursor once (no confirmation); 0, or -1 after
// error 1 (the text then holds what was pasted so far).
int paste_buffer();
// F5 and F6.
void cut_command(int count);
void paste_command(int count);
