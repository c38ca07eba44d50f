// The index builder: creates or updates an index database from file
// patterns and list files.
//
//   ixmake indexname [@]file1 [file2...] [/Fdddd] [/Odddd] [/Waaaa] [/C] [/S]
//
// Returns the exit status (0 success, usage, interruption; 1 failure).
#pragma once

int ixmake_run(int argc, const char* const* argv);
