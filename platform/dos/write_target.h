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
