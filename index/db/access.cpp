#include "index/db/access.h"

#include "index/db/database.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"

const char* const database_exts[4] = {".wix", ".wdt", ".fix", ".fdt"};

namespace {

// The file exists as named or spelt in another case (which the programs
// open as well).
bool present(const std::string& path) { return dos::file_exists(path); }

}  // namespace

int database_files_present(const std::string& name, std::string* missing) {
  int count = 0;
  bool told = false;
  for (const char* ext : database_exts) {
    if (present(name + ext)) {
      ++count;
    } else if (!told) {
      if (missing) *missing = name + ext;
      told = true;
    }
  }
  return count;
}

bool repair_pending(const std::string& name) {
  for (const char* ext : {journal_ext, ".wdk", ".wik"})
    if (present(name + ext)) return true;
  return false;
}

namespace {

// The length of a file, or -1 when it cannot be opened.
long length_of(const std::string& path) {
  int h = dos::open(path, dos::open_mode::read);
  if (h < 1) {
    if (h >= 0) dos::close(h);
    return -1;
  }
  long n = dos::file_length(h);
  dos::close(h);
  return n;
}

}  // namespace

reader_state check_while_locked(const std::string& name, std::string* message) {
  auto say = [&](reader_state st, const std::string& text) {
    if (message) *message = text;
    return st;
  };
  if (repair_pending(name))
    return say(reader_state::pending, "Index [" + name +
                                          "] needs repair: an ixmake run on it did not finish; the next ixmake "
                                          "run on it repairs it.");
  std::string missing;
  int count = database_files_present(name, &missing);
  if (count == 0) return say(reader_state::no_database, "");
  if (count < 4) return say(reader_state::incomplete, "Index [" + name + "] is incomplete: " + missing + " is missing.");
  const struct {
    const char* ext;
    long header;
  } data[] = {{".wdt", word_header_size}, {".fdt", file_header_size}};
  for (const auto& d : data) {
    long n = length_of(name + d.ext);
    if (n >= 0 && n < d.header)
      return say(reader_state::damaged,
                 "Index [" + name + "] is damaged: " + name + d.ext + " is shorter than its header.");
  }
  return reader_state::ok;
}

reader_state open_for_reading(const std::string& name, dos::file_lock& lock, std::string* message) {
  int r = lock.shared(name + lock_ext);
  if (r == dos::lock_writer) {
    if (message)
      *message = "Index [" + name + "] is being updated by ixmake; try again when the run has finished.";
    return reader_state::writing;
  }
  if (r == dos::lock_failed) {
    if (message)
      *message = "Index [" + name + "]: its lock file " + name + lock_ext + " cannot be used (" +
                 dos::error_reason(dos::last_error()) + ").";
    return reader_state::lock_failed;
  }
  reader_state st = check_while_locked(name, message);
  if (st != reader_state::ok) lock.release();
  return st;
}
