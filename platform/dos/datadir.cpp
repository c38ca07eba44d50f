/*
 * Joins strings without touching the disk, so program_dir must already end in "/" to give valid
 * paths.
 */
#include "platform/dos/datadir.h"

namespace dos {

std::string shared_data_dir(const std::string& program_dir) { return program_dir + "../share/corvel/"; }

std::vector<std::string> data_file_places(const std::string& name, const std::string& program_dir) {
  return {name, program_dir + name, shared_data_dir(program_dir) + name};
}

}  // namespace dos
