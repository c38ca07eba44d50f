// The two listers: ixdocs prints the files of an index database, ixlex its
// words.  Both only read.
#pragma once

#include <initializer_list>
#include <string>

#include "index/db/database.h"
#include "platform/dos/lock.h"

// One ixdocs line (80 characters, no line end) for a file key and its record
// in line style 0, 1 or 2.
std::string docs_line(const std::string& file_key, const file_record& record, int style);

// The line style of a "/L" number: its low 8 bits, 1 or 2, anything else 0.
int docs_style(long number);

// The end of a listing: 0 when everything reached standard output; 1, with
// a message on standard error, when writing it failed (a full disk, a
// closed pipe), so that a lost listing never ends with success.
int listing_status();

// Takes the reader's lock on the database and checks that it can be read
// now; false (after one line that says why) when a builder run is changing
// it, a run left it to be repaired, or some of its files are missing (but
// not when the missing one is among own, the files the lister opens and
// reports itself).
bool may_read(const std::string& name, dos::file_lock& lock, std::initializer_list<const char*> own);

// The programs; they return the exit status.
int ixdocs_main(int argc, const char* const* argv);
int ixlex_main(int argc, const char* const* argv);
