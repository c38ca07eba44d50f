/*
 * A depth-first walk gathers file paths into one listing passed down by reference, so a directory
 * that cannot be opened is noted and its siblings are still visited.
 */
#include "platform/dos/tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace dos {

namespace {

void walk(const std::string& dir, tree_listing& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    out.unreadable.push_back(dir);
    return;
  }
  // All names are read and the directory closed before any descent, so depth does not add open
  // handles.
  std::vector<std::string> names;
  while (struct dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  // The current directory given as "." adds nothing in front of the names.
  const std::string prefix = dir == "." ? "" : dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (const std::string& name : names) {
    std::string path = prefix + name;
    // lstat tells a real directory from a link to one; the stat below then follows links,
    // accepting only those that end at regular files.
    struct stat link, st;
    if (::lstat(path.c_str(), &link) != 0) continue;
    if (S_ISDIR(link.st_mode)) {
      walk(path, out);
    } else if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      out.files.push_back(path);
    }
  }
}

}  // namespace

bool is_directory_path(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

tree_listing list_tree(const std::string& root) {
  tree_listing out;
  walk(root, out);
  return out;
}

}  // namespace dos
