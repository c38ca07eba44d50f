// Search and replace: one pattern and one replacement for the whole run.
//
// A pattern is a plain string matched inside one line, never across a line
// end.  It is compared without regard to case unless it holds a capital
// letter A-Z; then exactly.  A match at the cursor is shown by the marked
// range (display.h) running over the matched characters.
//
//     set_pattern("word");  set_replacement("other");
//     search_forward();           // cursor to the next match, or after the text
//     if (match_at_cursor()) fix();
#pragma once

struct Workspace;

constexpr int pattern_max = 25;

struct SearchState {
  char pattern[pattern_max + 2] = {};      // room for the field's filler cell
  int pattern_len = 0;                     // 0: no pattern, searches do nothing
  bool exact = false;                      // the pattern holds a capital
  char replacement[pattern_max + 2] = {};
  int replacement_len = 0;
  int found = 0;                           // the pattern matches at the cursor
};
extern SearchState search;

// Takes a new pattern (at most pattern_max characters are kept) and chooses
// the comparison; an empty one leaves no pattern.
void set_pattern(const char* p);
void set_replacement(const char* r);
// Back to no pattern and no replacement (tests).
void reset_search();

// True when the pattern matches line i of w at column c.
bool pattern_at(const Workspace* w, int i, int c);

// found = the pattern matches at the cursor of the current workspace; the
// match highlight follows (and, unless drawing is suppressed, the cursor
// line and the position numbers are drawn).  Returns found.
int match_at_cursor();
// The next match after the cursor (the cursor line from the next column,
// then the lines below); none puts the cursor just after the text.
void search_forward();
// The previous match before the cursor; none puts the cursor at the start.
void search_backward();

enum : int { fix_done = 0, fix_no_match = -1, fix_no_memory = -2, fix_too_long = -3 };
// Replaces the match at the cursor (found must be set); the cursor stays at
// the start of the replacement.  A line that would grow past max_column
// characters is left alone (fix_too_long); a memory failure leaves it as it
// was (fix_no_memory).
int fix();

// Count: the occurrences of the pattern in the current workspace, without
// overlap.  interrupted is set (and the count meaningless) when a key
// arrived and was taken.  The cursor ends where it was.
long count_occurrences(bool* interrupted);

struct GlobalResult {
  long replaced = 0;
  long skipped = 0;        // left because the line would grow too long
  bool out_of_memory = false;
  bool interrupted = false;
};
// Global: every occurrence from the start of the text replaced; the cursor
// stays where the last search left it.
GlobalResult global_replace();

// F3: the Search prompt.  Ctrl-PgUp / Ctrl-PgDn: search_repeat(false/true).
void search_command(int count);
void search_repeat(bool forward);
