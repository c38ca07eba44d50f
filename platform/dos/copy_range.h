// Copying a whole file into another at a position, inside the host (no
// copy passes through the program's memory where the host can do it so).
#pragma once

#include <string>

namespace dos {

// Copies the file at path into the open handle's file from position at on.
// Returns the bytes copied (the file's length), or -1 with last_error set.
long copy_file_into(const std::string& path, int handle, long at);

}  // namespace dos
