// Writing a file safely: the new contents go into a file of their own beside
// the target, are put on the disk, and only then take the target's place in
// one step, so a failure at any point leaves the old file whole.  A target
// that is a symbolic link stays one: the file it names is replaced.
//
//     std::string tmp;
//     int h = dos::create_beside("notes.jex", tmp);
//     ... dos::write(h, ...) ...             // on failure: dos::discard_new(h, tmp)
//     dos::install_new(h, tmp, "notes.jex", "notes.bak");   // "" for no backup
#pragma once

#include <string>

namespace dos {

// Creates a new, empty file in the target's directory, open for writing;
// its name comes back in temp.  -1 with last_error set on failure.
int create_beside(const std::string& target, std::string& temp);

// Commits and closes the new file, keeps the old target as backup (when a
// backup name is given: any old backup is deleted first), gives the new file
// the old target's permission bits (a first save: the usual ones for a new
// file) and renames it over the target.  -1 with last_error set when the
// new file could not be committed or put in place; the new file is then
// removed and the target is as it was.
int install_new(int handle, const std::string& temp, const std::string& target,
                const std::string& backup);

// Closes and removes a new file after a failed write.
void discard_new(int handle, const std::string& temp);

}  // namespace dos
