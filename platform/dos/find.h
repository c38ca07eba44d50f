// Find first / find next over ordinary files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dos {

// One found file, as the DOS disk transfer area describes it.
struct find_data {
  std::string name;        // the file's name, no directory
  long size = 0;
  std::uint16_t date = 0;  // DOS stamps of the modification time
  std::uint16_t time = 0;
  std::uint8_t attrib = 0x20;  // archive
  std::shared_ptr<struct find_state> state;  // search position
};

// Starts a search for a pattern such as "docs/*.txt": the directory part
// (empty = current directory) is looked up with the case fallback, the
// name part may hold "*" and "?" and matches without regard to case;
// "*.*" matches every name.  Only ordinary files are found; names starting
// with "." count as hidden and are skipped.  Names come in directory order.
// Returns 0 and the first file, or -1 (last_error 2 when nothing matched,
// 3 when the directory does not exist).
int find_first(const std::string& pattern, find_data& out);

// The next file of the search; -1 with last_error 18 when there are no more.
int find_next(find_data& data);

// The names of the ordinary, visible files of a directory, in directory
// order: the names find_first and find_next give for "dir/*.*", without
// their sizes and stamps (the directory's own record of each entry's type
// spares a look at every file).  Empty when the directory cannot be read.
std::vector<std::string> ordinary_names(const std::string& dir);

// Matches a name against a pattern of "*" and "?" without regard to case.
bool wildcard_match(const std::string& pattern, const std::string& name);

}  // namespace dos
