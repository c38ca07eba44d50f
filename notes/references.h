// Bracketed references: "[text]" in a note's line names the note whose
// description holds that text.  The reference under the cursor is shown in
// active_colour whenever the active note is drawn; Enter in browse mode
// follows it, Tab and Shift+Tab move between references.
#pragma once

// Looks for a reference around the cursor of the current note and paints
// it (the one painted before is drawn normally again).
void show_reference();
// The reference found last ("" for none).
const char* current_reference();
// Enter without Execute: the first note from note 0 on whose description
// holds the reference text becomes current.  A reference longer than the
// 81-character buffer is not followed (error beep).
void follow_reference();
// Tab and Shift+Tab in browse mode.
void next_reference(bool back);
