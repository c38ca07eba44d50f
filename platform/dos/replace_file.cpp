/*
 * Puts new contents in a file's place by renaming a finished sibling over it. The handle and name
 * from create_beside go to install_new, or to discard_new when the writing failed; both close the
 * handle, so the caller must not use it afterwards.
 */
#include "platform/dos/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/commit.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"

namespace dos {

int create_beside(const std::string& target, std::string& temp) {
  std::string t = real_path(target);
  path_parts parts = split_path(t);
  static unsigned counter = 0;
  for (int tries = 0; tries < 100; ++tries) {
    temp = parts.dir + "." + parts.name + parts.ext + "." + std::to_string(::getpid()) + "." +
           std::to_string(counter++) + ".new";
    // O_EXCL makes the existence test and the creation one step. A taken name leads to the next
    // counter value; another error ends the loop at once.
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return fail_from_errno();
  }
  set_last_error(err_file_exists);
  return -1;
}

void discard_new(int handle, const std::string& temp) {
  if (handle >= 0) close(handle);
  ::unlink(temp.c_str());
}

int install_new(int handle, const std::string& temp, const std::string& target,
                const std::string& backup) {
  if (commit(handle) != 0) {
    // Kept aside because the close in discard_new may set another error over the one to report.
    int e = last_error();
    discard_new(handle, temp);
    set_last_error(e);
    return -1;
  }
  if (close(handle) != 0) {
    int e = last_error();
    ::unlink(temp.c_str());
    set_last_error(e);
    return -1;
  }
  std::string t = real_path(target);
  struct stat st;
  bool had_target = ::stat(t.c_str(), &st) == 0;
  mode_t mode;
  if (had_target) {
    mode = st.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once; a mask of 022 gives 0666
    // & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::chmod(temp.c_str(), mode);
  if (!backup.empty() && had_target) {
    // The backup is a second name of the old file, so the target's name
    // never goes missing; where links are not possible it is renamed.
    std::string b = resolve_path(backup);
    ::unlink(b.c_str());
    if (::link(t.c_str(), b.c_str()) != 0) ::rename(t.c_str(), b.c_str());
  }
  if (::rename(temp.c_str(), t.c_str()) != 0) {
    int e = fail_from_errno();
    ::unlink(temp.c_str());
    return e;
  }
  commit_directory(split_path(t).dir);
  return 0;
}

}  // namespace dos
