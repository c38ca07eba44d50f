// The ordinary files under a directory, for programs given a directory where
// a list of files is wanted.
#pragma once

#include <string>
#include <vector>

namespace dos {

struct tree_listing {
  std::vector<std::string> files;        // paths: the root as given ("." none), "/", the rest
  std::vector<std::string> unreadable;   // directories that could not be read
};

// True when path names a directory (symbolic links followed).
bool is_directory_path(const std::string& path);

// Every ordinary file under root, in all its subdirectories: entries of a
// directory in byte order of their names, a subdirectory's files where its
// name falls.  Names beginning with "." (hidden files, and directories such
// as .git) are left out, and so are links to directories (a link back up
// would never end); links to files count as the files.
tree_listing list_tree(const std::string& root);

}  // namespace dos
