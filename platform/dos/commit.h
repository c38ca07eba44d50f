// Committing files to the disk (INT 21h function 68h) and Ctrl-Break.
#pragma once

#include <string>

namespace dos {

// Writes out anything buffered for the handle and asks the host to put the
// file's data on the disk.  0, or -1 with last_error set.
int commit(int handle);

// The same for a directory's entries (after renames).  0 or -1.
int commit_directory(const std::string& dir);

// Ctrl-Break: from now on SIGINT (and SIGTERM and SIGHUP, which ask a
// program to stop the same way) only raise a flag that the program polls
// with break_requested().  The program keeps running.
void install_break_flag();
// The same for SIGINT alone (the full-screen programs: Ctrl-Break is
// harmless there, while SIGTERM and SIGHUP still end the program).
void install_break_flag_only();
bool break_requested();

}  // namespace dos
