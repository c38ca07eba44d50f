// Where a save of a named file must write, and whether it may.
#pragma once

#include <string>

namespace dos {

// The file a write to path changes: the path's symbolic links followed to
// the file they name (which need not exist yet), so that a save replaces
// that file and the link itself stays a link.  A path that is no link comes
// back as resolve_path gives it.
std::string write_target(const std::string& path);

// True when path names an existing file this process may not write (a
// save through a new file and a rename would otherwise replace it).
bool exists_unwritable(const std::string& path);

}  // namespace dos

namespace dos {

// A new, empty file with a name of its own beside target (in its
// directory), open for reading and writing, already carrying the
// permission bits of target when that exists.  Returns the handle (temp
// gets its path), or -1 with last_error set.
int create_beside_target(const std::string& target, std::string& temp);

// Puts the complete file temp in target's place in one step.  With a
// backup name, the old target is kept under it first (any old backup
// deleted): as a second link where the file system allows, so target is
// never missing, else by a rename.  0, or -1 with last_error set (temp is
// then left for the caller to remove).
int put_in_place(const std::string& temp, const std::string& target, const std::string& backup);

}  // namespace dos
