// When an index database may be used: one ixmake run at a time holds the
// lock file <name>.ixl exclusively for its whole run; a reader holds it
// shared while it reads, and refuses a database that a run is changing,
// that a killed or failed run left for the next run to repair, or whose
// files are partly missing.
#pragma once

#include <string>

#include "platform/dos/lock.h"

constexpr const char* lock_ext = ".ixl";
// The builder's run journal: there from a run's first change to its end.
constexpr const char* journal_ext = ".ixj";

// The four files of a database, in the order they are checked.
extern const char* const database_exts[4];

// How many of the four files exist (0 to 4); *missing gets the name of the
// first one that does not.
int database_files_present(const std::string& name, std::string* missing = nullptr);

// True when a builder run on the database began and did not finish: its
// journal, or the old word files of a rebuild's switch, are still there.
bool repair_pending(const std::string& name);

enum class reader_state {
  ok,           // the lock is held shared (or there is no lock file)
  no_database,  // none of the four files exists: the program's own message
  writing,      // a builder run holds the lock
  pending,      // an unfinished run waits to be repaired
  incomplete,   // some of the four files are missing
  damaged,      // a data file is shorter than its header
  lock_failed,  // the lock file exists but cannot be used
};

// For a reader: takes the shared lock and checks that the database can be
// read now.  On anything but ok the lock is given up and *message holds one
// line (no line end) that says why; no_database gives no message.  When the
// four files have been looked at, *identity (if given) gets their
// dos::file_identity, each followed by "|", in database_exts order, from the
// same looks.
reader_state open_for_reading(const std::string& name, dos::file_lock& lock, std::string* message,
                              std::string* identity = nullptr);

// The same check and message for a lock already held shared (a reader that
// opened the database and reads it again later).
reader_state check_while_locked(const std::string& name, std::string* message, std::string* identity = nullptr);
