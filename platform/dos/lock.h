// Locks on a lock file beside a set of files (flock): one writer at a time,
// and readers kept off while the writer works.  The writer holds the lock
// exclusively for its whole run; a reader holds it shared while it reads.
// The lock goes with the process, however it ends.
#pragma once

#include <string>

namespace dos {

enum lock_result {
  lock_taken = 0,
  lock_writer = 1,   // another process holds it exclusively (a writer is at work)
  lock_readers = 2,  // readers held it for longer than the writer would wait
  lock_none = 3,     // shared only: there is no lock file, so no writer uses one
  lock_failed = -1,  // the lock file could not be opened or created (last_error set)
};

class file_lock {
 public:
  file_lock() = default;
  ~file_lock();
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;

  // The writer's lock: creates the (empty) lock file when it is missing.
  // Readers that hold it shared are waited for up to wait_ms milliseconds;
  // another writer is never waited for.
  int exclusive(const std::string& path, long wait_ms);
  // A reader's lock: never creates the file, never waits.
  int shared(const std::string& path);
  // Gives the lock up (the lock file stays open for the next shared()).
  void release();
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  std::string path_;
  bool held_ = false;
};

// What tells one version of a file from another: its identity on the disk,
// length and change times, as text; "" when the file does not exist.  A
// reader compares it to notice that a writer has been at work.
std::string file_identity(const std::string& path);

// What one status call of the path as written tells: its file_identity
// ("" when it names nothing), whether it is an ordinary file, its length.
struct file_look {
  std::string identity;
  bool ordinary = false;
  long long length = 0;
};
file_look look_at(const std::string& path);

}  // namespace dos
