// ixseek keeps an index open for a whole session while ixmake may update
// it.  It reads the index only while it holds the index's shared lock and
// the four files are still those it opened; between commands it notices a
// change, opens the index again (keeping the query and the limits), or says
// once why the index cannot be read now.
#pragma once

#include <string>

// Before an index is opened: takes the shared lock on it.  True when it may
// be opened (or has no files at all: the open then fails as usual); false
// with *why set when a run is changing it, a killed run left it to be
// repaired, or some of its files are missing.  watch_opened or watch_failed
// must follow a true.
bool watch_open(const std::string& name, std::string* why);
// The index is open: its files as they are now are the ones being shown.
// With keep_reading the open goes on as a reading, ended by reading_end().
void watch_opened(bool keep_reading = false);
// The open failed.
void watch_failed();

// Around every reading of the open index: true when it may be read now
// (the lock is held until the matching reading_end); false when a run holds
// it or it changed since it was opened (nothing may be read then).
bool reading_begin();
void reading_end();

struct index_reading {
  bool ok;
  index_reading() : ok(reading_begin()) {}
  ~index_reading() {
    if (ok) reading_end();
  }
  index_reading(const index_reading&) = delete;
  index_reading& operator=(const index_reading&) = delete;
};

// Between commands.  0: the index is as it was opened; 1: it changed and has
// been opened again (the screen must be redrawn); -1: it cannot be read now
// (*why says why; shown_before tells whether this state was already told
// since it arose); -2: it changed and can no longer be opened (the program
// must end).
int index_check(std::string* why, bool* shown_before);

// The refusal of the last watch_open or index_check, short enough for the
// error box.
std::string refusal_box_text();
