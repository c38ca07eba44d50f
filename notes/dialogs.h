// The questions of the notes screen: a yes-or-no prompt with its second
// line at a given column, the Description and Properties dialogs.
#pragma once

// Shows the prompt (title in inverse_colour), holds it for one key; true
// only for Y or y.
bool notes_confirm(const char* title, const char* first, const char* second, int column);

void description_dialog();   // F7 in edit mode
void properties_dialog();    // F8 in edit mode
