/*
 * Takes whole-file flock locks for one writer or several readers, and describes files by their
 * status. exclusive and shared both drop the lock held before, reopen only when the path changes,
 * then try the lock without blocking. Only exclusive retries, and only while readers are in the
 * way.
 */
#include "platform/dos/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/dos/error.h"

namespace dos {

namespace {

// flock without its EINTR.
int try_flock(int fd, int op) {
  // LOCK_NB turns a conflict into EWOULDBLOCK at once, which leaves any waiting to the caller.
  int r;
  do r = ::flock(fd, op | LOCK_NB);
  while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace

file_lock::~file_lock() {
  if (fd_ >= 0) ::close(fd_);
}

void file_lock::release() {
  if (held_ && fd_ >= 0) ::flock(fd_, LOCK_UN);
  held_ = false;
}

int file_lock::exclusive(const std::string& path, long wait_ms) {
  release();
  if (fd_ >= 0 && path != path_) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // A lock file of another user's making: flock needs no write permission.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return fail_from_errno();
    path_ = path;
  }
  // The deadline is tested after each try, so a wait of 0 still tries once; 50 ms gives tries near
  // 0, 20, 40 and 60.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    if (try_flock(fd_, LOCK_EX) == 0) {
      held_ = true;
      return lock_taken;
    }
    if (errno != EWOULDBLOCK) return fail_from_errno();
    // Held: by a writer when not even a shared lock can be had, else by
    // readers, who are done soon.
    int probe = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (probe < 0) return fail_from_errno();
    // The probe needs an open of its own, because flock belongs to the open file description: a
    // shared lock asked on fd_ would become this object's own.
    bool readers = try_flock(probe, LOCK_SH) == 0;
    ::close(probe);
    if (!readers) return lock_writer;
    if (std::chrono::steady_clock::now() >= deadline) return lock_readers;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int file_lock::shared(const std::string& path) {
  release();
  if (fd_ >= 0 && path != path_) {
    ::close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      if (errno == ENOENT) return lock_none;
      return fail_from_errno();
    }
    path_ = path;
  }
  if (try_flock(fd_, LOCK_SH) == 0) {
    held_ = true;
    return lock_taken;
  }
  // Shared locks do not conflict with each other, so a refusal means an exclusive holder.
  if (errno == EWOULDBLOCK) return lock_writer;
  return fail_from_errno();
}

std::string file_identity(const std::string& path) { return look_at(path).identity; }

file_look look_at(const std::string& path) {
  file_look look;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return look;
  // A file put in place by rename brings another inode number, and the status change time moves
  // even when the modification time is set back.
  look.identity = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) +
                  ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
                  std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
  look.ordinary = S_ISREG(st.st_mode);
  look.length = static_cast<long long>(st.st_size);
  return look;
}

}  // namespace dos
