#include "platform/dos/copy_range.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/file.h"

namespace dos {

long copy_file_into(const std::string& path, int handle, long at) {
  int from = open(path, open_mode::read);
  if (from < 0) return -1;
  struct stat st;
  if (::fstat(from, &st) != 0) {
    int err = errno;
    close(from);
    errno = err;
    return fail_from_errno();
  }
  const long length = static_cast<long>(st.st_size);
  long done = 0;
  // In the host while it copies; by reading and writing where it cannot
  // (another file system, an older host).
  bool host = true;
  std::vector<char> buffer;
  while (done < length) {
    long n = -1;
    if (host) {
      loff_t in = done, out = at + done;
      n = static_cast<long>(::copy_file_range(from, &in, handle, &out, static_cast<std::size_t>(length - done), 0));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) && done == 0) {
        host = false;
        continue;
      }
    } else {
      if (buffer.empty()) buffer.resize(1 << 20);
      n = read_at(from, done, buffer.data(), buffer.size());
      if (n > 0 && write_at(handle, at + done, buffer.data(), static_cast<std::size_t>(n)) != n) n = -1;
    }
    if (n <= 0) {
      // A file that ended early, a full disk or a failed read or write.
      if (n == 0) set_last_error(err_disk_full);
      else if (host) fail_from_errno();
      close(from);
      return -1;
    }
    done += n;
  }
  close(from);
  return done;
}

}  // namespace dos
