/*
 * Walks symbolic links by hand, so the walk can end at a name that does not exist yet; the
 * writability test instead lets stat and access follow the links themselves.
 */
#include "platform/dos/write_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "platform/dos/path.h"

namespace dos {

namespace {
std::string dir_of(const std::string& p) {
  std::size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}
}  // namespace

std::string write_target(const std::string& path) {
  std::string p = resolve_path(path);
  // A chain of links, bounded as the kernel bounds it.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) break;
    // readlink writes no terminator, so n sets the string's length.
    std::string to(buf, std::size_t(n));
    // A relative target counts from the link's own directory: /a/b/l holding ../c becomes
    // /a/b/../c.
    p = to[0] == '/' ? to : dir_of(p) + to;
  }
  return p;
}

bool exists_unwritable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::access(path.c_str(), W_OK) != 0;
}

}  // namespace dos
