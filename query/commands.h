// The FILES screen commands other than Query: the file viewer and printing,
// Limit, Clear, Setup, Open and Exit.  Each works on the program-wide state
// of ixseek.h and uses the two prompt lines; the main loop redraws the
// screen after Limit, Clear, Setup and Open.
#pragma once

#include <cstdint>
#include <string>

// Shows the file of the current file index entry (made current by
// seek_cursor_entry).  Returns 0 when left with Esc, the Ctrl+PgUp or
// Ctrl+PgDn key code when the previous or next file of the list is wanted,
// and -1 after an error (the error box has been shown).
int view_file();

// Prints a file raw to the printer, after the readiness check and the
// "Print:" confirmation; Esc stops it, and a form feed always ends the job.
void print_file(const char* path);

// L on the FILES screen: the Limit prompt (Dates, Filespec, Selected).
void limit_command();
// D in the Limit prompt: the earliest/latest date dialog.
void limit_dates();
// F in the Limit prompt: the filespec field with recall of the current one.
void limit_filespec();
// True when day and month form a possible date (February has 29 days; leap
// years are not considered).
bool valid_date(int month, int day);

// The Clear prompt's items for the limits and query in force, joined by
// five blanks, with All when there are two or more; "" when none.
std::string clear_choices();
// C on the FILES screen: offers the limits in force and removes the chosen
// one (or All).  Does nothing when no limit and no query is in force.
void clear_command();
// Earliest date 1980-01-01, latest today, dates flag cleared.  Used at
// start-up, by Open and by Clear.
void reset_dates();

// S on the FILES screen: list line format (F, N, S) and word wrap (W), for
// the rest of the run.
void setup_command();

// O on the FILES screen: switch to another index.  Returns 0 when an index
// is open afterwards (the new one, or the previous one reopened after
// "Index not found."), and -1 when not even the previous index could be
// opened again (the error box has been shown): the caller must then restore
// the terminal and end the program with status 1.
int open_command();

// x, X or F10 on the FILES screen: true when the user confirms the exit.
bool exit_command();
