#include "query/watch.h"

#include <algorithm>
#include <cstring>

#include "index/db/access.h"
#include "platform/dos/lock.h"
#include "query/ixseek.h"
#include "query/query.h"

namespace {

dos::file_lock lock;
std::string lock_name;       // the index the lock is for
std::string opened_identity;  // its four files when it was opened
int depth = 0;                // nested reading_begin calls
bool told = false;            // the current refusal has been shown

// The four files as the last take looked at them.
std::string seen_identity;

reader_state last_state = reader_state::ok;

// The state of the open index now, with the lock taken on ok.
reader_state take(const std::string& name, std::string* why) {
  lock_name = name;
  seen_identity.clear();
  reader_state st = open_for_reading(name, lock, why, &seen_identity);
  if (st == reader_state::no_database) lock.release();
  last_state = st;
  return st;
}

// The shared lock alone (the files' state aside).
reader_state take_lock_only(const std::string& name) {
  int r = lock.shared(name + lock_ext);
  return r == dos::lock_taken || r == dos::lock_none ? reader_state::ok : reader_state::writing;
}

// Opens the index again with what the user had: the query (run again) and
// the limits; the history goes, its sets count the files of before.
bool reopen() {
  const std::string name = index_name();
  char query[sizeof ix.query_text];
  std::memcpy(query, ix.query_text, sizeof query);
  char filespec[sizeof ix.filespec];
  std::memcpy(filespec, ix.filespec, sizeof filespec);
  const dos_date_time earliest = ix.earliest, latest = ix.latest;
  const bool dates_set = ix.dates_set;
  const bool no_mask = limit_mask_all_ones();
  std::vector<std::uint8_t> mask = ix.limit_mask;
  const long cursor = ix.cursor;

  close_index();
  release_file_list();
  release_query_state();
  if (open_index(name.c_str()) < 0 || allocate_query_state() < 0 || setup_file_list() < 0) return false;
  std::memcpy(ix.filespec, filespec, sizeof filespec);
  ix.earliest = earliest;
  ix.latest = latest;
  ix.dates_set = dates_set;
  // A Selected limit keeps its files; files added since are not in it.
  if (!no_mask)
    for (std::size_t i = 0; i < ix.limit_mask.size(); ++i) ix.limit_mask[i] = i < mask.size() ? mask[i] : 0;
  ix.result_set = ix.limit_mask;
  ix.query_text[0] = 0;
  ix.query_words = 0;
  if (query[0]) {
    std::memcpy(ix.query_text, query, sizeof query);
    std::memcpy(ix.parse_buffer, query, sizeof ix.query_text);
    if (parse_query(ix.parse_buffer) < 0 || execute_query() < 0) {
      ix.query_text[0] = 0;
      ix.query_words = 0;
      refresh_file_list(ix.result_set.data());
    }
  } else {
    refresh_file_list(ix.result_set.data());
  }
  ix.cursor = std::min(cursor, ix.selected - 1);
  return true;
}

}  // namespace

bool watch_open(const std::string& name, std::string* why) {
  if (depth > 0 && name == lock_name) {  // opened again while it is being read
    ++depth;
    return true;
  }
  reader_state st = take(name, why);
  // A header cut short: the open fails with its usual message.
  if (st == reader_state::damaged) {
    if (why) why->clear();
    st = take_lock_only(name);
  }
  if (st == reader_state::ok || st == reader_state::no_database) {
    ++depth;
    return true;
  }
  return false;
}

void watch_opened(bool keep_reading) {
  // The files as they were looked at under the lock just before the open.
  opened_identity = seen_identity;
  told = false;
  if (keep_reading) return;
  if (depth > 0 && --depth == 0) lock.release();
}

void watch_failed() {
  if (depth > 0 && --depth == 0) lock.release();
}

bool reading_begin() {
  if (depth > 0) {
    ++depth;
    return true;
  }
  if (take(index_name(), nullptr) != reader_state::ok) return false;
  if (seen_identity != opened_identity) {
    lock.release();
    return false;
  }
  ++depth;
  return true;
}

void reading_end() {
  if (depth > 0 && --depth == 0) lock.release();
}

int index_check(std::string* why, bool* shown_before) {
  if (depth > 0) return 0;
  reader_state st = take(index_name(), nullptr);
  if (st != reader_state::ok) {
    *why = refusal_box_text();
    *shown_before = told;
    told = true;
    return -1;
  }
  told = false;
  if (seen_identity == opened_identity) {
    lock.release();
    return 0;
  }
  const std::string now_seen = seen_identity;
  ++depth;
  bool ok = reopen();
  if (ok) opened_identity = now_seen;
  --depth;
  lock.release();
  return ok ? 1 : -2;
}

std::string refusal_box_text() {
  switch (last_state) {
    case reader_state::writing: return "ixmake is updating this index: try again when it has finished.";
    case reader_state::pending: return "An ixmake run on this index did not finish: run ixmake to repair it.";
    case reader_state::incomplete: return "A file of this index is missing.";
    case reader_state::damaged: return "This index is damaged.";
    case reader_state::no_database: return "This index is no longer there.";
    case reader_state::lock_failed: return "The lock file of this index cannot be used.";
    default: return "";
  }
}
