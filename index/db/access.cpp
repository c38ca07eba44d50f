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

// One database file as the check sees it, from a single status call when it
// is there as written.
struct seen_file {
  bool present = false;
  long long length = -1;  // -1: not known from the look
  std::string identity;   // dos::file_identity of the path as written
};

seen_file look_at_file(const std::string& path) {
  seen_file seen;
  dos::file_look look = path.find('\\') == std::string::npos ? dos::look_at(path) : dos::file_look{};
  if (!look.identity.empty()) {
    seen.present = look.ordinary;
    seen.length = look.length;
    seen.identity = look.identity;
  } else {
    seen.present = present(path);  // spelt in another case, or not there
  }
  return seen;
}

}  // namespace

reader_state check_while_locked(const std::string& name, std::string* message, std::string* identity) {
  auto say = [&](reader_state st, const std::string& text) {
    if (message) *message = text;
    return st;
  };
  if (repair_pending(name))
    return say(reader_state::pending, "Index [" + name +
                                          "] needs repair: an ixmake run on it did not finish; the next ixmake "
                                          "run on it repairs it.");
  seen_file seen[4];
  int count = 0;
  std::string missing;
  for (int i = 0; i < 4; ++i) {
    seen[i] = look_at_file(name + database_exts[i]);
    if (seen[i].present)
      ++count;
    else if (missing.empty())
      missing = name + database_exts[i];
  }
  if (identity) {
    identity->clear();
    for (const seen_file& f : seen) *identity += f.identity + "|";
  }
  if (count == 0) return say(reader_state::no_database, "");
  if (count < 4) return say(reader_state::incomplete, "Index [" + name + "] is incomplete: " + missing + " is missing.");
  const struct {
    int file;  // in database_exts
    long header;
  } data[] = {{1, word_header_size}, {3, file_header_size}};
  for (const auto& d : data) {
    const std::string path = name + database_exts[d.file];
    // Long enough by its status needs no open; a file too short (or seen
    // only through another spelling) is measured as the open finds it.
    if (seen[d.file].length >= d.header) continue;
    long n = length_of(path);
    if (n >= 0 && n < d.header)
      return say(reader_state::damaged, "Index [" + name + "] is damaged: " + path + " is shorter than its header.");
  }
  return reader_state::ok;
}

reader_state open_for_reading(const std::string& name, dos::file_lock& lock, std::string* message,
                              std::string* identity) {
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
  reader_state st = check_while_locked(name, message, identity);
  if (st != reader_state::ok) lock.release();
  return st;
}
