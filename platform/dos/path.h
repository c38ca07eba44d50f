// Paths: splitting, the case fallback and the program's own directory.
#pragma once

#include <string>
#include <unordered_map>

namespace dos {

struct path_parts {
  std::string drive;  // always empty on this host
  std::string dir;    // with its trailing "/", "" when there is none
  std::string name;   // without the extension
  std::string ext;    // with its ".", "" when there is none
};

// Splits a path; "\" counts as a separator as well as "/", and the
// directory comes back with "/" separators.
path_parts split_path(const std::string& path);

// Replaces every "\" with "/".
std::string host_separators(const std::string& path);

// The path as it exists on disk: the path itself when it exists as written,
// otherwise each component matched without regard to case (the first match
// in directory order).  A path that matches nothing comes back as written
// (with host separators).
std::string resolve_path(const std::string& path);

// resolve_path for many paths at once: each directory searched without
// regard to case is listed once and kept, for a reader that opens many
// files of one tree (the directories are taken as unchanging meanwhile).
class path_resolver {
 public:
  std::string resolve(const std::string& path);

 private:
  // Per directory: its names in lower case, each with the first name of the
  // directory (in directory order) that spells it.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
};

// The file a path finally names, symbolic links followed (after the case
// fallback); the path as resolve_path gives it when that fails.
std::string real_path(const std::string& path);

// The directory of the running executable, with a trailing "/".
std::string program_dir();

// The executable-name rule: "ixseek.exe" is looked for as named and, when
// it does not exist, without ".exe".  Returns the name that exists, or the
// name as given when neither does.
std::string executable_name(const std::string& path);

}  // namespace dos
