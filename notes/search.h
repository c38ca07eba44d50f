// Searching the notes: the Search menu, the text search forward and
// backward through the pile (also Ctrl+PgDn and Ctrl+PgUp), and the
// description search that also follows references.
#pragma once

// The pattern (up to 25 characters, "" until the first Pattern entry); it
// lasts for the whole run of the program.
const char* search_pattern_text();
void set_search_pattern(const char* text);

void search_menu();
// Nothing for an empty pattern or without a current note.  With no match
// the cursor ends behind the last line of the last note (forward) or at the
// start of note 0 (backward).
void search_text_forward(const char* pattern);
void search_text_backward(const char* pattern);
// Note indexes from, from + step, ... while not `to`: the first whose
// description holds text becomes current (1); 0 when none does.
int search_descriptions(const char* text, int from, int to, int step);
