#include "platform/dos/file.h"

#include <fcntl.h>
#ifdef __linux__
#include <linux/falloc.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/path.h"
#include "platform/dos/twinfree.h"

namespace dos {

namespace {

constexpr std::size_t buffer_size = 64 * 1024;

// Buffer of one handle in buffered mode.  In reading state the host file
// offset is start + data.size() and the logical position start + pos; in
// writing state the host offset is start and the logical position
// start + data.size().
struct handle_buffer {
  enum { idle, reading, writing } state = idle;
  long start = 0;
  std::vector<unsigned char> data;
  std::size_t pos = 0;
  int pending_error = 0;  // DOS error of a write the buffer hid
};

std::vector<std::unique_ptr<handle_buffer>>& buffers() {
  static std::vector<std::unique_ptr<handle_buffer>> table;
  return table;
}

handle_buffer* buffer_of(int h) {
  auto& t = buffers();
  if (h < 0 || static_cast<std::size_t>(h) >= t.size()) return nullptr;
  return t[static_cast<std::size_t>(h)].get();
}

// Host write of all bytes; returns the count written, short on a failure.
long host_write_all(int h, const void* buf, std::size_t count, int& err) {
  const char* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  err = 0;
  while (done < count) {
    ssize_t n = ::write(h, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) {
      err = ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

// One host read, as DOS does it: a regular file gives count bytes or what
// is left before its end; a pipe or terminal gives what it has.
long host_read_all(int h, void* buf, std::size_t count, int& err) {
  err = 0;
  for (;;) {
    ssize_t n = ::read(h, buf, count);
    if (n >= 0) return static_cast<long>(n);
    if (errno != EINTR) {
      err = errno;
      return 0;
    }
  }
}

// Puts the host offset back at the logical position and empties the buffer.
// Returns 0, or -1 when buffered writes failed.
int settle(int h, handle_buffer& b) {
  int rc = 0;
  if (b.state == handle_buffer::writing) {
    if (!b.data.empty()) {
      int err = 0;
      long n = host_write_all(h, b.data.data(), b.data.size(), err);
      if (n != static_cast<long>(b.data.size())) {
        b.pending_error = error_from_errno(err ? err : ENOSPC);
        rc = -1;
      }
    }
  } else if (b.state == handle_buffer::reading) {
    ::lseek(h, b.start + static_cast<long>(b.pos), SEEK_SET);
  }
  b.state = handle_buffer::idle;
  b.data.clear();
  b.pos = 0;
  if (b.pending_error) {
    set_last_error(b.pending_error);
    b.pending_error = 0;
    rc = -1;
  }
  return rc;
}

int settle(int h) {
  handle_buffer* b = buffer_of(h);
  return b ? settle(h, *b) : 0;
}

// A new descriptor for a file never takes the place of standard input,
// output or error: when a program was started with one of them closed, the
// file would get that number, look like a failed open (handle below 1) or
// receive the program's messages.
int off_standard(int h) {
  if (h < 0 || h > 2) return h;
  int moved = ::fcntl(h, F_DUPFD_CLOEXEC, 3);
  int err = errno;
  ::close(h);
  errno = err;
  return moved;
}

}  // namespace

bool plain_io() {
  const char* v = std::getenv("CORVEL_PLAIN_IO");
  return v && std::strcmp(v, "1") == 0;
}

int open(const std::string& path, open_mode mode) {
  int flags = mode == open_mode::read ? O_RDONLY : mode == open_mode::write ? O_WRONLY : O_RDWR;
  std::string p = resolve_path(path);
  int h = off_standard(::open(p.c_str(), flags | O_CLOEXEC));
  if (h < 0) return fail_from_errno();
  struct stat st;
  if (::fstat(h, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(h);
    set_last_error(err_access_denied);
    return -1;
  }
  return h;
}

int look_ordinary(const std::string& path, file_info& info) {
  struct stat st;
  if (path.empty() || path.find('\\') != std::string::npos || ::stat(path.c_str(), &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    set_last_error(err_file_not_found);
    return -1;
  }
  info.modified = stamp_from_time(st.st_mtime);
  info.size = static_cast<long>(st.st_size);
  return 0;
}

bool readable(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0; }
bool writable(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

int open_ordinary(const std::string& path, file_info& info) {
  // The look before the open keeps devices and pipes from being opened at
  // all (opening a pipe waits for a writer).
  if (look_ordinary(path, info) != 0) return -1;
  int h = off_standard(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (h < 0) return fail_from_errno();
  // The status taken just before the open stands for the open file: a file
  // changed in between is one changed just after the look, which the next
  // look sees.
  return h;
}

int open_looked(const std::string& path) {
  int h = off_standard(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (h < 0) return fail_from_errno();
  return h;
}

int create(const std::string& path) {
  std::string p = resolve_path(path);
  int h = off_standard(::open(p.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (h < 0) return fail_from_errno();
  return h;
}

long read(int h, void* buffer, std::size_t count) {
  if (held_release(h) != 0) return -1;
  handle_buffer* b = buffer_of(h);
  if (!b) {
    int err = 0;
    long n = host_read_all(h, buffer, count, err);
    if (err && n == 0) {
      set_last_error(error_from_errno(err));
      return -1;
    }
    return n;
  }
  if (b->state == handle_buffer::writing && settle(h, *b) != 0) return -1;
  unsigned char* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    if (b->state == handle_buffer::reading && b->pos < b->data.size()) {
      std::size_t n = std::min(count - done, b->data.size() - b->pos);
      std::memcpy(out + done, b->data.data() + b->pos, n);
      b->pos += n;
      done += n;
      continue;
    }
    // Buffer used up: large remainders go straight to the caller.
    long logical = b->state == handle_buffer::reading ? b->start + static_cast<long>(b->pos)
                                                      : static_cast<long>(::lseek(h, 0, SEEK_CUR));
    b->state = handle_buffer::idle;
    b->data.clear();
    b->pos = 0;
    int err = 0;
    if (count - done >= buffer_size) {
      long n = host_read_all(h, out + done, count - done, err);
      if (err && n == 0 && done == 0) {
        set_last_error(error_from_errno(err));
        return -1;
      }
      done += static_cast<std::size_t>(n);
      break;
    }
    b->data.resize(buffer_size);
    long n = host_read_all(h, b->data.data(), buffer_size, err);
    b->data.resize(static_cast<std::size_t>(n));
    b->start = logical;
    b->state = handle_buffer::reading;
    if (n == 0) {
      if (err && done == 0) {
        set_last_error(error_from_errno(err));
        return -1;
      }
      break;
    }
  }
  return static_cast<long>(done);
}

long write(int h, const void* buffer, std::size_t count) {
  if (held_release(h) != 0) return -1;
  if (count == 0) return 0;
  handle_buffer* b = buffer_of(h);
  if (b && b->state == handle_buffer::reading) settle(h, *b);
  if (b && count < buffer_size) {
    if (b->state == handle_buffer::idle) {
      b->state = handle_buffer::writing;
      b->start = static_cast<long>(::lseek(h, 0, SEEK_CUR));
      b->data.reserve(buffer_size);
    }
    if (b->data.size() + count > buffer_size && settle(h, *b) != 0) return -1;
    if (b->state == handle_buffer::idle) {
      b->state = handle_buffer::writing;
      b->start = static_cast<long>(::lseek(h, 0, SEEK_CUR));
    }
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    b->data.insert(b->data.end(), p, p + count);
    return static_cast<long>(count);
  }
  if (b && settle(h, *b) != 0) return -1;
  int err = 0;
  long n = host_write_all(h, buffer, count, err);
  if (err) {
    set_last_error(error_from_errno(err));
    if (n == 0 && err != ENOSPC) return -1;
  }
  return n;
}

long seek(int h, long offset, seek_from from) {
  if (held_release(h) != 0) return -1;
  handle_buffer* b = buffer_of(h);
  if (b) {
    if (b->state == handle_buffer::reading && from != seek_from::end) {
      long logical = b->start + static_cast<long>(b->pos);
      long target = from == seek_from::start ? offset : logical + offset;
      if (target >= b->start && target <= b->start + static_cast<long>(b->data.size())) {
        b->pos = static_cast<std::size_t>(target - b->start);
        return target;
      }
    }
    if (settle(h, *b) != 0) return -1;
  }
  int whence = from == seek_from::start ? SEEK_SET : from == seek_from::current ? SEEK_CUR : SEEK_END;
  off_t r = ::lseek(h, offset, whence);
  if (r < 0) return fail_from_errno();
  return static_cast<long>(r);
}

int truncate_here(int h) {
  if (held_release(h) != 0) return -1;
  if (settle(h) != 0) return -1;
  off_t pos = ::lseek(h, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(h, pos) != 0) return fail_from_errno();
  return 0;
}

int close(int h) {
  int held_rc = held_release(h);
  int rc = settle(h);
  auto& t = buffers();
  if (h >= 0 && static_cast<std::size_t>(h) < t.size()) t[static_cast<std::size_t>(h)].reset();
  if (::close(h) != 0) return fail_from_errno();
  return held_rc != 0 ? held_rc : rc;
}

int remove(const std::string& path) {
  if (::unlink(resolve_path(path).c_str()) != 0) return fail_from_errno();
  return 0;
}

int rename(const std::string& from, const std::string& to) {
  std::string src = resolve_path(from);
  std::string dst = resolve_path(to);
  // DOS refuses to rename over an existing file.
  struct stat st;
  if (::lstat(dst.c_str(), &st) == 0) {
    set_last_error(err_access_denied);
    return -1;
  }
  if (::rename(src.c_str(), dst.c_str()) != 0) return fail_from_errno();
  return 0;
}

int replace(const std::string& from, const std::string& to) {
  std::string src = resolve_path(from);
  std::string dst = resolve_path(to);
  struct stat st;
  if (::stat(dst.c_str(), &st) == 0) ::chmod(src.c_str(), st.st_mode & 07777);
  if (::rename(src.c_str(), dst.c_str()) != 0) return fail_from_errno();
  return 0;
}

int duplicate_to_stdin(int h) {
  if (settle(h) != 0) return -1;
  if (::dup2(h, 0) < 0) return fail_from_errno();
  return 0;
}

void reserve(int h, long length) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  if (h >= 0 && length > 0) (void)::fallocate(h, FALLOC_FL_KEEP_SIZE, 0, length);
#else
  (void)h;
  (void)length;
#endif
}

long file_length(int h) {
  long held_len;
  if (held_length(h, held_len)) return held_len;
  if (settle(h) != 0) return -1;
  struct stat st;
  if (::fstat(h, &st) != 0) return fail_from_errno();
  return static_cast<long>(st.st_size);
}

int set_buffered(int h, bool on) {
  if (h < 0) {
    set_last_error(err_invalid_handle);
    return -1;
  }
  auto& t = buffers();
  if (!on) {
    int rc = settle(h);
    if (static_cast<std::size_t>(h) < t.size()) t[static_cast<std::size_t>(h)].reset();
    return rc;
  }
  if (plain_io()) return 0;
  struct stat st;
  if (::fstat(h, &st) != 0) return fail_from_errno();
  if (!S_ISREG(st.st_mode)) return 0;  // pipes and terminals stay direct
  if (static_cast<std::size_t>(h) >= t.size()) t.resize(static_cast<std::size_t>(h) + 1);
  if (!t[static_cast<std::size_t>(h)]) t[static_cast<std::size_t>(h)] = std::make_unique<handle_buffer>();
  return 0;
}

long read_at(int h, long pos, void* buffer, std::size_t count) {
  long held_n;
  if (held_read(h, pos, buffer, count, held_n)) return held_n;
  handle_buffer* b = buffer_of(h);
  if (b && b->state == handle_buffer::writing && settle(h, *b) != 0) return -1;
  char* p = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(h, p + done, count - done, pos + static_cast<long>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done == 0) return fail_from_errno();
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

long write_at(int h, long pos, const void* buffer, std::size_t count) {
  long held_n;
  if (held_write(h, pos, buffer, count, held_n)) return held_n;
  if (settle(h) != 0) return -1;
  const char* p = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(h, p + done, count - done, pos + static_cast<long>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done == 0 && errno != ENOSPC) return fail_from_errno();
      fail_from_errno();
      break;
    }
    if (n == 0) {
      set_last_error(err_disk_full);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

int read_whole_file(const std::string& path, std::string& out) {
  int h = open(path, open_mode::read);
  if (h < 0) return -1;
  struct stat st;
  if (::fstat(h, &st) != 0) {
    fail_from_errno();
    ::close(h);
    return -1;
  }
  out.clear();
  if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char chunk[65536];
  for (;;) {
    int err = 0;
    long n = host_read_all(h, chunk, sizeof chunk, err);
    if (n > 0) out.append(chunk, static_cast<std::size_t>(n));
    if (err) {
      set_last_error(error_from_errno(err));
      ::close(h);
      return -1;
    }
    if (n == 0) break;
  }
  ::close(h);
  return 0;
}

bool file_exists(const std::string& path) {
  struct stat st;
  if (path.find('\\') == std::string::npos) {
    // A path there as written is the one the case fallback keeps.
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
    if (errno == ENOENT) {
      // A directory that lists no name of any case like it has nothing to
      // fall back to (with kept listings, one status call of the directory;
      // in one the run trusts, one status call and no listing).
      const path_parts parts = split_path(path);
      if (trusted_lacks(parts.dir, parts.name + parts.ext)) return false;
      std::shared_ptr<const dir_listing> listing = list_directory(parts.dir);
      if (listing && listing->first_folded(parts.name + parts.ext) < 0) return false;
    }
  }
  return ::stat(resolve_path(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace dos
