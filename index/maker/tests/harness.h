// Shared helpers of the builder tests: a scratch directory per test, the real
// ixmake run inside it, and a full check of a database against its files.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "index/maker/stopwords.h"
#include "index/maker/wordscan.h"
#include "index/db/database.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"
#include "platform/dos/stamp.h"
#include "recfile/recfile.h"

namespace fs = std::filesystem;

inline std::string ixmake_bin() { return std::string(CORVEL_BIN_DIR) + "/ixmake"; }

inline std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_bytes(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::uint16_t le16(const std::string& s, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
inline std::uint32_t le32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(le16(s, at)) | (static_cast<std::uint32_t>(le16(s, at + 2)) << 16);
}

// Sets a file's modification time to a fixed moment plus `seconds`.
// The moment is taken once per test process and put on an even second, so
// two calls with different offsets always give different DOS stamps, however
// long the runs between them take.
inline void set_time(const fs::path& p, int seconds) {
  static const auto base = [] {
    auto t = std::chrono::time_point_cast<std::chrono::seconds>(fs::file_time_type::clock::now() -
                                                                std::chrono::hours(24 * 30));
    return t - std::chrono::seconds(t.time_since_epoch().count() % 2);
  }();
  fs::last_write_time(p, base + std::chrono::seconds(seconds));
}

inline bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Tests that must run as an ordinary user drop root with setpriv; that user
// has to be able to reach the scratch directory and the program, which a
// checkout under a private home directory does not allow.
inline bool nobody_can_reach(const fs::path& dir) {
  std::string cmd = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'test -x \"" + ixmake_bin() +
                    "\" && cd \"" + dir.string() + "\"' > /dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Elapsed seconds depend on the machine's load and on where a second
// begins; the tests compare every run's output as taking 0 seconds.
inline std::string zero_seconds(const std::string& out) {
  static const std::regex secs("[0-9]+ seconds");
  return std::regex_replace(out, secs, "0 seconds");
}

struct run_result {
  int status = -1;      // exit status, or 128 + signal
  std::string out;      // standard output
  std::string err;      // standard error
};

class scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::path(CORVEL_TEST_TMP) / "build" / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A small stop-word file of our own, so results do not depend on the
    // shipped one.
    write_bytes(dir / "notindex.wds", "the and of a\n");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir);
  }

  run_result ixmake(const std::string& args, const std::string& env = "") {
    fs::path out = dir / ".out", err = dir / ".err";
    std::string cmd = "cd '" + dir.string() + "' && env " + env + " '" + ixmake_bin() + "' " + args + " > '" +
                      out.string() + "' 2> '" + err.string() + "'";
    int rc = std::system(cmd.c_str());
    run_result r;
    if (WIFEXITED(rc)) {
      r.status = WEXITSTATUS(rc);
      // The shell reports a killed child as 128 + signal.
    } else if (WIFSIGNALED(rc)) {
      r.status = 128 + WTERMSIG(rc);
    }
    r.out = zero_seconds(read_bytes(out));
    r.err = read_bytes(err);
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  void file(const std::string& name, const std::string& text) { write_bytes(dir / name, text); }
  std::string bytes(const std::string& name) { return read_bytes(dir / name); }
  bool exists(const std::string& name) { return fs::exists(dir / name); }

  fs::path dir;
};

// What a database holds, read through the database library.
struct db_content {
  word_data_header wh;
  file_data_header fh;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> words;  // key order, plain sets
  std::vector<std::int32_t> word_positions;
  std::vector<std::pair<std::string, std::int32_t>> files;  // key order
  bool table[256] = {};
};

inline bool read_db(const fs::path& base, db_content& c, std::string* why = nullptr) {
  c = db_content{};
  index_database db;
  if (open_database_read(base.string(), db) != db_ok) {
    if (why) *why = "cannot open";
    return false;
  }
  c.wh = db.word_header;
  c.fh = db.file_header;
  std::memcpy(c.table, db.word_table, sizeof c.table);
  index_entry e;
  std::vector<std::uint8_t> set(db.word_header.set_size);
  for (int r = index_first(e, db.words); r == 1; r = index_next(e, db.words)) {
    if (read_file_set(db, e.record_position, set.data()) != 0) {
      if (why) *why = std::string("bad set for ") + e.key;
      close_database(db);
      return false;
    }
    c.words.emplace_back(e.key, set);
    c.word_positions.push_back(e.record_position);
  }
  for (int r = index_first(e, db.files); r == 1; r = index_next(e, db.files)) c.files.emplace_back(e.key, e.record_position);
  close_database(db);
  return true;
}

// The words of a file as the builder finds them (lower-cased, stop words out).
inline std::set<std::string> words_of(const fs::path& path, const bool table[256], const stop_words& stops,
                                      long read_size = scan_default_size) {
  std::set<std::string> out;
  scan_buffer b;
  scan_counter counter;
  if (scan_buffer_alloc(b, read_size) != 0) return out;
  int h = dos::open(path.string(), dos::open_mode::read);
  if (h >= 0) {
    while (scan_read_block(b, h, table, counter) > 0) {
      char* w;
      int len;
      while ((len = scan_next_word(b, table, &w)) > 0) {
        lower_ascii(w, len);
        if (!stop_words_contains(stops, w, static_cast<std::size_t>(len))) out.insert(std::string(w, static_cast<std::size_t>(len)));
      }
    }
    dos::close(h);
  }
  scan_buffer_free(b);
  return out;
}

// Checks a whole database in dir: both keyed index files walk in order, the
// file count and word count match, the sets lie apart, and every file's bit
// is set exactly in the sets of the words it contains now.  A file with a
// zero time stamp (dropped by a repair) must have no bits; with allow_stale,
// files changed since they were indexed are left out of the comparison.
inline ::testing::AssertionResult database_matches_files(const fs::path& dir, const std::string& name,
                                                          bool allow_stale = false) {
  const bool expect_word_count = true;
  db_content c;
  std::string why;
  if (!read_db(dir / name, c, &why)) return ::testing::AssertionFailure() << "read: " << why;
  std::string fdt = read_bytes(dir / (name + ".fdt"));
  long records = (static_cast<long>(fdt.size()) - file_header_size) / file_record_size;
  if (static_cast<long>(c.fh.file_count) != records)
    return ::testing::AssertionFailure() << "file_count " << c.fh.file_count << " records " << records;
  if (static_cast<long>(c.files.size()) != records)
    return ::testing::AssertionFailure() << "keys " << c.files.size() << " records " << records;
  if (c.wh.file_capacity < c.fh.file_count || c.wh.file_capacity != 8 * c.wh.set_size)
    return ::testing::AssertionFailure() << "capacity " << c.wh.file_capacity;
  std::string wdt = read_bytes(dir / (name + ".wdt"));
  if (expect_word_count && !(c.wh.flags & 1)) {
    long sets = (static_cast<long>(wdt.size()) - word_header_size) / c.wh.set_size;
    if (sets != static_cast<long>(c.words.size()) || c.wh.word_count != c.words.size())
      return ::testing::AssertionFailure() << "word_count " << c.wh.word_count << " sets " << sets << " keys "
                                           << c.words.size();
  }
  std::set<std::int32_t> seen;
  for (std::int32_t p : c.word_positions)
    if (!seen.insert(p).second) return ::testing::AssertionFailure() << "two words share set " << p;
  stop_words stops;
  scan_buffer sb;
  scan_counter sc;
  scan_buffer_alloc(sb);
  std::string cwd = fs::current_path().string();
  fs::current_path(dir);
  load_stop_words(stops, "/nonexistent/", sb, c.table, sc);
  fs::current_path(cwd);
  scan_buffer_free(sb);
  std::map<std::string, std::set<long>> expected;  // word -> files
  std::set<long> numbers, stale;
  for (const auto& [key, pos] : c.files) {
    long n = file_number_of(pos);
    if (!numbers.insert(n).second) return ::testing::AssertionFailure() << "two keys share record " << n;
    std::string rel = file_key_path(key);
    fs::path p = dos::resolve_path((dir / rel).string());
    std::uint32_t stamp = le32(fdt, static_cast<std::size_t>(pos));
    if (stamp == 0) continue;  // dropped by a recovery: no words, indexed again next run
    dos::stamp now;
    if (allow_stale && dos::path_stamp(p.string(), now) == 0 &&
        (static_cast<std::uint32_t>(now.time) | (static_cast<std::uint32_t>(now.date) << 16)) != stamp) {
      stale.insert(n);  // changed since it was indexed: its old words cannot be checked
      continue;
    }
    for (const std::string& w : words_of(p, c.table, stops)) expected[w].insert(n);
  }
  stop_words_free(stops);
  std::map<std::string, std::set<long>> actual;
  for (const auto& [word, set] : c.words) {
    std::set<long>& s = actual[word];
    for (long n = 0; n < 8L * static_cast<long>(set.size()); ++n)
      if ((set[static_cast<std::size_t>(n / 8)] & (0x80 >> (n % 8))) && !stale.count(n)) s.insert(n);
    if (!s.empty() && *s.rbegin() >= static_cast<long>(c.fh.file_count))
      return ::testing::AssertionFailure() << "bit beyond the files in " << word;
  }
  for (const auto& [word, files] : expected) {
    auto it = actual.find(word);
    if (it == actual.end()) return ::testing::AssertionFailure() << "word missing: " << word;
    if (it->second != files) return ::testing::AssertionFailure() << "wrong set for " << word;
  }
  for (const auto& [word, files] : actual)
    if (!files.empty() && !expected.count(word)) return ::testing::AssertionFailure() << "stray bits for " << word;
  for (const char* ext : {".twd", ".twi", ".wdk", ".wik", ".ixj"})
    if (fs::exists(dir / (name + ext))) return ::testing::AssertionFailure() << "left over " << ext;
  return ::testing::AssertionSuccess();
}
