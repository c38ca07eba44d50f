// Where the shipped data files (the stop-word list, the exclusion list) are
// found when they are not in the current directory.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/path.h"

namespace dos {

// The installed data directory of a program in program_dir: "<prefix>/bin/"
// gives "<prefix>/bin/../share/corvel/".
std::string shared_data_dir(const std::string& program_dir);

// The places a data file named name is looked for, in order: the current
// directory, the program's own directory, the installed data directory.
std::vector<std::string> data_file_places(const std::string& name,
                                          const std::string& program_dir = dos::program_dir());

}  // namespace dos
