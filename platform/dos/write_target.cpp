#include "platform/dos/write_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/dos/error.h"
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
    std::string to(buf, std::size_t(n));
    p = to[0] == '/' ? to : dir_of(p) + to;
  }
  return p;
}

bool exists_unwritable(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return ::access(path.c_str(), W_OK) != 0;
}

int create_beside_target(const std::string& target, std::string& temp) {
  std::string dir = dir_of(target);
  std::string base = target.substr(dir.size());
  struct stat st;
  bool existing = ::stat(target.c_str(), &st) == 0;
  for (int n = 0; n < 100; ++n) {
    temp = dir + "." + base + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".new";
    int h = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (h >= 0) {
      // The exact bits of the old file (fchmod is not cut by the umask).
      if (existing) ::fchmod(h, st.st_mode & 07777);
      return h;
    }
    if (errno != EEXIST) break;
  }
  return fail_from_errno();
}

int put_in_place(const std::string& temp, const std::string& target, const std::string& backup) {
  struct stat st;
  if (!backup.empty() && ::stat(target.c_str(), &st) == 0) {
    ::unlink(backup.c_str());
    if (::link(target.c_str(), backup.c_str()) != 0) ::rename(target.c_str(), backup.c_str());
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail_from_errno();
  return 0;
}

}  // namespace dos
