#include "index/maker/ixmake.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/maker/faults.h"
#include "index/maker/journal.h"
#include "index/maker/keytable.h"
#include "index/maker/wordcache.h"
#include "index/maker/namepattern.h"
#include "index/maker/rebuild.h"
#include "index/maker/soundness.h"
#include "index/maker/stopwords.h"
#include "index/maker/wordhalf.h"
#include "index/maker/wordscan.h"
#include "index/db/access.h"
#include "index/db/cli.h"
#include "index/db/database.h"
#include "index/db/keylist.h"
#include "index/db/keynames.h"
#include "platform/dos/commit.h"
#include "platform/dos/datadir.h"
#include "platform/dos/cores.h"
#include "platform/dos/dirstat.h"
#include "platform/dos/error.h"
#include "platform/dos/lock.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/dos/lookahead.h"
#include "platform/dos/memory.h"
#include "platform/dos/options.h"
#include "platform/dos/tree.h"
#include "platform/dos/twinfree.h"
#include "platform/dos/utf8.h"
#include "platform/dos/path.h"
#include "platform/dos/stamp.h"
#include "recfile/recfile.h"

namespace {

constexpr int max_files = 32767;
constexpr int max_word_chars = 39;
// A checkpoint (a fresh copy of the keyed index files in the journal) is
// taken when the records since the last one grow beyond this.
constexpr long journal_limit = 64L * 1024 * 1024;
// How long a run waits for readers (who hold the lock only while they read)
// before it gives up.
constexpr long reader_wait_ms = 15000;

// Ends the run through the finish sequence with this status.
struct run_end {
  int status;
};

struct run_state {
  // Options.
  std::string name;
  std::int32_t description_offset = 0;
  bool have_capacity = false;
  long capacity_request = 0;
  std::string word_chars = default_word_chars;
  bool compress = false;
  bool statistics = false;

  bool interrupted = false;
  int files_processed = 0;  // 16-bit counter
  scan_counter counter;
  std::time_t start_time = 0;
  name_pattern_set exclusions;

  word_half w;
  file_data_header fh;
  index_handle fix;
  bool fix_open = false;
  int fdt = -1;
  bool word_open = false;  // both word files opened or created
  unsigned created = 0;    // files this run created (journal flags)

  scan_buffer scan;
  bool word_table[256] = {};
  stop_words stops;
  bool stops_loaded = false;

  dos::file_lock lock;  // held exclusively for the whole run
  // The keyed index files were found as the last run noted them (no walk
  // was needed), and their identities then.
  bool keyed_noted = false;
  keyed_files_state noted;
  std::string wix_identity, fix_identity;
  build_journal journal;
  word_cache positions;
  bool cache_complete = false;  // every key of the word index is in positions
  long word_lookups = 0;        // words looked up in the word index one by one
  journal_commit commit;  // the file being scanned
  // The record of the file whose words are being entered, -1 between files:
  // a run that fails there leaves it with a zero time stamp, so that the next
  // run takes it as changed and enters its words again.
  std::int32_t scanning_record = -1;
  // Bits waiting to be set (fast mode): the set's byte is fetched from memory
  // while the next words are scanned.
  static constexpr int bit_queue_size = 16;
  // A growth held in memory (fast mode): the sets are rows by word, in the
  // order the words were met, and the word files on the disk stay those of
  // the last checkpoint until the layout is written (held_write).  The word
  // cache then maps a word to its row.
  // A row is kept as the bits set in it, not as a bitmap: the sets the
  // growth began with as they were (base), then a log of the rows each
  // scanned file sets its bit in, sorted into every row's file numbers only
  // when the sets are written.  Nearly all bits of a set are 0, so this is
  // a small part of the sets' bytes, and setting a bit is an append instead
  // of a write far off in memory.
  struct held_growth {
    bool active = false;
    std::vector<std::string> words;  // the word of each row
    std::vector<std::uint8_t> base;  // base_rows sets of base_size bytes
    std::size_t base_rows = 0, base_size = 0;
    // The log, in pieces that never move: the entries from runs[k].start on
    // (up to the next run's start) are the rows of file runs[k].file.
    static constexpr std::size_t piece_bits = 18, piece = std::size_t{1} << piece_bits;
    std::vector<std::unique_ptr<std::uint32_t[]>> log;
    std::size_t logged = 0;
    struct run {
      std::size_t start;
      std::uint16_t file;
    };
    std::vector<run> runs;
    void begin_file(long n) { runs.push_back({logged, static_cast<std::uint16_t>(n)}); }
    void add(std::uint32_t row) {
      if (logged >> piece_bits == log.size()) log.emplace_back(new std::uint32_t[piece]);
      log[logged >> piece_bits][logged & (piece - 1)] = row;
      ++logged;
    }
    // The file numbers of row r, ascending: files[first[r]] to files[first[r + 1] - 1].
    std::vector<std::uint32_t> first;
    std::vector<std::uint16_t> files;
    // The log into first and files (a counting sort by row, which keeps the
    // files of a row in the order they were scanned).  A long log is split
    // at file edges into parts counted and placed on threads of their own:
    // a part's files go after those of the parts before it in every row.
    void sort_bits() {
      const std::size_t rows = words.size();
      std::size_t parts = std::min<std::size_t>(4, dos::usable_cores());
      if (logged < (std::size_t{1} << 13) || runs.empty()) parts = 1;
      parts = std::max<std::size_t>(1, std::min(parts, runs.size()));
      // Part p is runs run_from[p] to run_from[p + 1] - 1.
      std::vector<std::size_t> run_from(parts + 1, runs.size());
      run_from[0] = 0;
      for (std::size_t p = 1, k = 0; p < parts; ++p) {
        while (k < runs.size() && runs[k].start < logged * p / parts) ++k;
        run_from[p] = std::max(k, run_from[p - 1]);
      }
      auto row_at = [&](std::size_t i) { return log[i >> piece_bits][i & (piece - 1)]; };
      auto end_of = [&](std::size_t k) { return k + 1 < runs.size() ? runs[k + 1].start : logged; };
      // at[p][r]: first the count of row r in part p, then where its next file goes.
      std::vector<std::vector<std::uint32_t>> at(parts);
      auto on_parts = [&](const std::function<void(std::size_t)>& job) {
        std::vector<dos::spread_thread> threads;
        std::vector<std::size_t> inline_parts;
        for (std::size_t p = 1; p < parts; ++p) {
          threads.emplace_back([&job, p] { job(p); });
          if (!threads.back().joinable()) inline_parts.push_back(p);
        }
        job(0);
        for (std::size_t p : inline_parts) job(p);
        for (auto& t : threads) t.join();
      };
      on_parts([&](std::size_t p) {
        std::vector<std::uint32_t>& c = at[p];
        c.assign(rows, 0);
        auto start_of = [&](std::size_t k) { return k < runs.size() ? runs[k].start : logged; };
        const std::size_t from = start_of(run_from[p]), to = start_of(run_from[p + 1]);
        for (std::size_t i = from; i < to; ++i) ++c[row_at(i)];
      });
      first.assign(rows + 1, 0);
      std::uint32_t sum = 0;
      for (std::size_t r = 0; r < rows; ++r) {
        first[r] = sum;
        for (std::size_t p = 0; p < parts; ++p) {
          const std::uint32_t n = at[p][r];
          at[p][r] = sum;
          sum += n;
        }
      }
      first[rows] = sum;
      files.resize(logged);
      on_parts([&](std::size_t p) {
        std::vector<std::uint32_t>& next = at[p];
        for (std::size_t k = run_from[p]; k < run_from[p + 1]; ++k) {
          const std::uint16_t file = runs[k].file;
          for (std::size_t i = runs[k].start, end = end_of(k); i < end; ++i) files[next[row_at(i)]++] = file;
        }
      });
      std::vector<std::unique_ptr<std::uint32_t[]>>().swap(log);
      std::vector<run>().swap(runs);
      logged = 0;
    }
    // size bytes of a row (after sort_bits).
    void copy_row(std::size_t row, std::uint8_t* out, std::size_t size) const {
      std::memset(out, 0, size);
      if (row < base_rows) std::memcpy(out, &base[row * base_size], std::min(base_size, size));
      for (std::uint32_t j = first[row]; j < first[row + 1]; ++j) {
        const std::size_t f = files[j];
        if (f / 8 < size) out[f / 8] = static_cast<std::uint8_t>(out[f / 8] | (0x80 >> (f % 8)));
      }
    }
    std::size_t sorted = 0;          // rows known at the last growth: these go in key order
  } held;
  std::int32_t bit_queue[bit_queue_size] = {};
  int bit_queue_head = 0, bit_queue_count = 0;
  std::uint32_t scan_mark = 0;  // counts the scans of the run (0: none yet)
  bool finishing = false;       // the last consistent point: no more scans follow

  // The directory of the files being looked at, held open.
  dos::directory_handle dir;
  // Every key of the file index with its record position, when the file
  // index could be read in whole at the start (kept up to date with every
  // key inserted); else the keys are looked up in the file index itself.
  key_table file_keys;  // key -> record position
  bool file_keys_known = false;
  // The names of the directories met, by key spelling (case twins), and
  // whether two of a directory's names share one; the last one asked for.
  struct dir_names {
    key_names names;
    bool twins = false;
  };
  std::unordered_map<std::string, dir_names> key_names_by_dir;
  const std::string* last_dir = nullptr;
  const dir_names* last_names = nullptr;
  // The directories with no case twins the last run noted, and those to
  // note at the end of this one.
  dir_stamps noted_dirs, kept_dirs;
  // The names in mixed case the last run noted, and those to note (the
  // noted ones and those met in this run's listings).
  std::vector<std::string> noted_spellings;
  std::set<std::string> spellings;
  std::unordered_set<std::string> ancestors_seen;  // directories above those met, looked at
  int too_long = 0;  // files skipped for a key over 99 characters
  // key -> where in claimed_paths the path that took it in this run starts
  key_table claimed_keys;
  std::string claimed_paths;  // each ended by a NUL
  std::unique_ptr<struct read_list> early_list;  // the first list, read while the database is opened
};

run_state* g = nullptr;

// ---- output --------------------------------------------------------------

// Where the last component of a path begins ("\\" counts as a separator
// too).  A loop from the end: find_last_of searches its set once for every
// character.
std::size_t leaf_start(const std::string& path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (path[i - 1] == '/' || path[i - 1] == '\\') return i;
  return 0;
}


// The name for "[%-12s]" in the progress lines, padded by characters, so
// that a UTF-8 name keeps the columns of the line.
std::string column_name(const std::string& name) {
  std::size_t columns = dos::text_columns(name);
  return columns < 12 ? name + std::string(12 - columns, ' ') : name;
}

// "Skipping: [name        ] why", the name padded as column_name pads it
// (a run over unchanged files writes one such line for each file).
void skipping(const std::string& path, const char* why) {
  static std::string line;
  line.assign("Skipping: [");
  const std::size_t at = line.size();
  line.append(path, leaf_start(path), std::string::npos);
  std::size_t columns = line.size() - at;
  for (std::size_t i = at; i < line.size(); ++i)
    if (static_cast<unsigned char>(line[i]) >= 0x80) {
      columns = dos::text_columns(line.substr(at));
      break;
    }
  // (Padded by columns to 12, the name takes at least 12 bytes, as %-12s
  // would pad it.)
  if (columns < 12) line.append(12 - columns, ' ');
  line.append("] ").append(why).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void poll_break() {
  if (!g->interrupted && dos::break_requested()) {
    std::printf("\nUser requested indexing be stopped!  Cleaning up...\n");
    std::fflush(stdout);
    g->interrupted = true;
  }
}

[[noreturn]] void end_run(int status) { throw run_end{status}; }

void usage() {
  std::printf("\n%s %s\n\n", index_product, maker_notice);
  std::printf("Usage:   ixmake indexname [@]file1 [file2...] [/Fdddd] [/Odddd] [/Waaaa] [/C]\n\n");
  std::printf("Options: @       Indictates a file which contains a LIST of files to index.\n");
  std::printf(
      "         /Fdddd  Gives an indication of the number of FILES to be indexed.\n"
      "                 This does not have to be exact, but will result in more\n"
      "                 efficient indexing.\n");
  std::printf(
      "         /Odddd  Specifies an OFFSET into the files being indexed where a\n"
      "                 meaningful description of that file might be found.\n");
  std::printf(
      "         /Waaaa  Describes the characters that comprise a WORD.  A dash\n"
      "                 character  -  can be used to indicate a range of letters.\n");
  std::printf(
      "         /C      Compresses the database once all the files have been\n"
      "                 indexed.  This will lead to saving of disk storage, but a\n"
      "                 somewhat slower reindexing of files.\n");
  std::printf("\nExample: ixmake mysource *.c /F300 /O20 /Wa-zA-Z0-9_\n\n");
  std::printf(
      "         Indexes all of the .c files in the current directory into the\n"
      "         index mysource.  About 300 files are expected, a meaningful\n"
      "         description of each file is found 20 characters into it, and\n"
      "         the words are made of letters, digits and the underscore\n"
      "         character.\n");
}

// ---- consistent points ---------------------------------------------------------

long fdt_length() { return dos::file_length(g->fdt); }

void write_headers_as_stored() {
  run_state& s = *g;
  if (s.w.wdt >= 0) {
    word_data_header h = s.w.header;
    long len = s.w.sets.length();
    if (!(h.flags & flag_packed) && len >= word_header_size && h.set_size)
      h.word_count = static_cast<std::uint32_t>((len - word_header_size) / h.set_size);
    std::uint8_t b[word_header_size];
    encode_word_header(h, b);
    dos::write_at(s.w.wdt, 0, b, word_header_size);
  }
  if (s.fdt >= 0) {
    file_data_header h = s.fh;
    long len = fdt_length();
    if (len >= file_header_size) h.file_count = static_cast<std::uint32_t>((len - file_header_size) / file_record_size);
    std::uint8_t b[file_header_size];
    encode_file_header(h, b);
    dos::write_at(s.fdt, 0, b, file_header_size);
  }
}

// The length of the word data file as the run sees it.
long word_file_length() {
  run_state& s = *g;
  if (s.held.active)
    return word_header_size + static_cast<long>(s.held.words.size()) * static_cast<long>(s.w.header.set_size);
  return s.w.sets.length();
}

void write_held_growth();

// Puts everything the run holds in memory on the disk: the changed sets,
// the keyed index files' cached nodes and headers (closed, and opened again
// unless reopen is false: then they stay closed), and both data file headers
// matching their files.
void make_consistent(bool reopen = true) {
  run_state& s = *g;
  if (s.held.active) write_held_growth();
  if (s.w.wdt >= 0 && s.w.sets.flush() != 0) {
    std::printf("Add word failed.\n");
    end_run(1);
  }
  fault_point();
  const std::string wix = db_file(s.name, ".wix"), fix = db_file(s.name, ".fix");
  if (s.w.wix_open) {
    index_close(s.w.wix);
    s.w.wix_open = reopen;
    if (reopen) {
      index_open(wix.c_str(), s.w.wix, index_access::read_write);
      dos::set_held(s.w.wix.file, true);
    }
  }
  fault_point();
  if (s.fix_open) {
    index_close(s.fix);
    s.fix_open = reopen;
    if (reopen) {
      index_open(fix.c_str(), s.fix, index_access::read_write);
      dos::set_held(s.fix.file, true);
    }
  }
  fault_point();
  write_headers_as_stored();
  if (s.fdt >= 0) {
    dos::held_release(s.fdt);
    dos::set_held(s.fdt, true);
  }
  fault_point();
}

// Before the first change of the database since the last consistent point.
void ensure_journal() {
  run_state& s = *g;
  if (s.journal.active() && s.journal.record_bytes() < journal_limit) return;
  make_consistent();
  if (s.journal.checkpoint(s.w.sets.length(), fdt_length(), s.w.header.set_size) != 0) {
    std::printf("Could not write the journal [%s%s].\n", s.name.c_str(), journal_ext);
    end_run(1);
  }
}

// The file half on the disk as the run holds it (the word half is replaced
// by a rebuild; until its switch the journal still covers it).
void flush_file_half() {
  run_state& s = *g;
  if (s.fix_open) {
    index_close(s.fix);
    index_open(db_file(s.name, ".fix").c_str(), s.fix, index_access::read_write);
    dos::set_held(s.fix.file, true);
  }
  if (s.fdt >= 0) {
    file_data_header h = s.fh;
    long len = fdt_length();
    if (len >= file_header_size) h.file_count = static_cast<std::uint32_t>((len - file_header_size) / file_record_size);
    std::uint8_t b[file_header_size];
    encode_file_header(h, b);
    dos::write_at(s.fdt, 0, b, file_header_size);
    dos::held_release(s.fdt);
    dos::set_held(s.fdt, true);
  }
}

// Takes the word half into memory as rows for a held growth: every set of
// the word data file must belong to exactly one key of the word index.
// False (nothing changed) when they do not match.
bool begin_held_growth() {
  run_state& s = *g;
  run_state::held_growth& h = s.held;
  const long size = s.w.header.set_size;
  const long len = s.w.sets.length();
  if (len < word_header_size || (len - word_header_size) % size != 0) return false;
  const std::size_t count = static_cast<std::size_t>((len - word_header_size) / size);
  std::vector<std::string> words(count);
  std::vector<std::uint8_t> seen(count, 0);
  std::size_t found = 0;
  index_entry e;
  for (int r = index_first(e, s.w.wix); r == 1; r = index_next(e, s.w.wix)) {
    long pos = e.record_position;
    if (pos < word_header_size || (pos - word_header_size) % size != 0) return false;
    std::size_t row = static_cast<std::size_t>((pos - word_header_size) / size);
    if (row >= count || seen[row]) return false;
    seen[row] = 1;
    words[row] = e.key;
    ++found;
  }
  if (found != count) return false;
  std::vector<std::uint8_t> sets(count * static_cast<std::size_t>(size));
  if (count && s.w.sets.read_raw(word_header_size, sets.data(), sets.size()) != static_cast<long>(sets.size()))
    return false;
  if (s.journal.mark_held_growth() != 0) return false;
  h.words = std::move(words);
  h.base = std::move(sets);
  h.base_rows = count;
  h.base_size = static_cast<std::size_t>(size);
  h.active = true;
  s.positions.clear();
  for (std::size_t r = 0; r < count; ++r) {
    const std::string& w = h.words[r];
    int wl = static_cast<int>(w.size());
    if (!stop_words_contains(s.stops, w.c_str(), w.size()))
      s.positions.add(w.c_str(), wl, word_cache::hash(w.c_str(), wl), static_cast<std::int32_t>(r));
  }
  s.cache_complete = true;
  s.w.sets.detach();  // the rows hold the sets now
  return true;
}

// A word half with no word yet is held from the first scan on, at its set
// size: the words become rows in the order met and the sets the bits set in
// them, and the word files are written at the next consistent point, the
// word index by inserting the words in the order met, as the scan would
// have inserted them, so the bytes are the same.  The scan then keeps no
// bitmap of every set and makes no insertion through the node cache.
bool begin_held_sets() {
  run_state& s = *g;
  if (s.w.sets.length() != word_header_size) return false;
  index_entry e;
  if (index_first(e, s.w.wix) != -2) return false;
  if (s.journal.mark_held_sets() != 0) return false;
  s.held = run_state::held_growth{};
  s.held.active = true;
  s.cache_complete = true;  // every word is new
  s.w.sets.detach();
  // With the files to come announced (/F) the set size is likely to stay:
  // the word index is filled as the words are met.
  if (s.have_capacity) start_key_feed(s.w);
  return true;
}

// Writes the word files a held growth stands for: the rows known at the last
// growth in key order, then the words met since in the order met, at the
// current set size, which is what the growths on the disk would have left.
void write_held_growth() {
  run_state& s = *g;
  run_state::held_growth& h = s.held;
  const std::size_t count = h.words.size(), size = s.w.header.set_size;
  // The file numbers of every row are put in order on a thread of their own
  // while the keys are sorted and the file half goes to the disk.
  dos::spread_thread bits;
  if (s.w.fast) bits = dos::spread_thread([&h] { h.sort_bits(); });
  // Key order is byte order: the first 8 bytes (zero past a shorter word)
  // read as a big-endian number, then the rest.
  struct sort_key {
    std::uint64_t first8;
    std::uint32_t row;
  };
  std::vector<sort_key> keys(h.sorted);
  for (std::size_t r = 0; r < h.sorted; ++r) {
    const std::string& w = h.words[r];
    keys[r] = {__builtin_bswap64(word_cache::head_of(w.data(), static_cast<int>(w.size()))),
               static_cast<std::uint32_t>(r)};
  }
  std::sort(keys.begin(), keys.end(), [&](const sort_key& a, const sort_key& b) {
    if (a.first8 != b.first8) return a.first8 < b.first8;
    // Equal first 8 bytes: both words are longer than 7.
    return std::strcmp(h.words[a.row].c_str() + 8, h.words[b.row].c_str() + 8) < 0;
  });
  std::vector<std::uint32_t> order(count);
  for (std::size_t r = 0; r < count; ++r) order[r] = r < h.sorted ? keys[r].row : static_cast<std::uint32_t>(r);
  std::vector<sort_key>().swap(keys);
  flush_file_half();
  if (bits.joinable())
    bits.join();
  else
    h.sort_bits();
  word_layout lay;
  lay.header = s.w.header;
  lay.keys.reserve(count);
  for (std::uint32_t r : order) lay.keys.push_back(std::move(h.words[r]));
  std::vector<std::string>().swap(h.words);
  lay.sorted = h.sorted;
  // The rows are taken in key order, far apart in memory: the rows a few
  // places ahead are asked for while one is copied.
  constexpr std::size_t ahead = 16;
  lay.record = [&](std::size_t i, std::uint8_t* out) {
    if (i + 2 * ahead < count) __builtin_prefetch(&h.first[order[i + 2 * ahead]]);
    if (i + ahead < count) __builtin_prefetch(&h.files[h.first[order[i + ahead]]]);
    h.copy_row(order[i], out, size);
  };
  s.positions.clear();
  s.cache_complete = false;
  auto note = [&](const char* key, std::int32_t pos) {
    int len = static_cast<int>(std::strlen(key));
    if (!stop_words_contains(s.stops, key, static_cast<std::size_t>(len)))
      s.positions.add(key, len, word_cache::hash(key, len), pos);
  };
  // At the end of the run the word cache and the sets in memory serve no
  // further scan: the rows are streamed to the file.
  std::function<void(const char*, std::int32_t)> no_note;
  int rc = write_word_files(s.w, lay, s.finishing ? no_note : note, [&] { s.journal.void_records(); },
                            !s.finishing);
  h = run_state::held_growth{};
  if (rc != 0) {
    // The old word files and the journal up to the growth stay for the
    // next run to repair.
    s.positions.clear();
    std::printf("Add word failed.\n");
    end_run(1);
  }
  s.cache_complete = !s.finishing;
}

int rebuild(rebuild_kind kind) {
  run_state& s = *g;
  // A growth puts the words known now in key order, and every rebuild makes
  // a new word index of its own: a fed index is of no use.
  stop_key_feed(s.w);
  bool first = false;
  if (kind == rebuild_kind::grow && s.w.sets.fast() && s.journal.active() &&
      (s.held.active || (first = begin_held_growth()))) {
    s.w.header.file_capacity = static_cast<std::uint16_t>(s.w.header.file_capacity + 64);
    s.w.header.set_size = static_cast<std::uint16_t>(s.w.header.set_size + 8);
    s.w.set_buffer.assign(s.w.header.set_size, 0);
    s.held.sorted = s.held.words.size();
    if (!first && s.journal.mark_held_growth() != 0) {
      std::printf("Could not write the journal [%s%s].\n", s.name.c_str(), journal_ext);
      end_run(1);
    }
    fault_point();
    return 0;
  }
  // The old word files need not be brought up to date on the disk: a crash
  // before the switch rolls back to them and the journal, which still holds
  // every file since its checkpoint; after the switch the new files are whole.
  const bool covered = kind != rebuild_kind::compress && s.journal.active();
  if (covered)
    flush_file_half();
  else
    make_consistent();
  s.positions.clear();
  s.cache_complete = false;
  bool all = false;
  std::function<void(const char*, std::int32_t)> note;
  if (s.w.sets.fast() && kind != rebuild_kind::compress)
    note = [&](const char* key, std::int32_t pos) {
      int len = static_cast<int>(std::strlen(key));
      if (!stop_words_contains(s.stops, key, static_cast<std::size_t>(len)))
        s.positions.add(key, len, word_cache::hash(key, len), pos);
    };
  // Nothing to redo once the new files are in place; with the old word files
  // kept up to date the journal can go before the switch already.
  auto void_journal = [&] { return s.journal.void_records(); };
  int rc = covered ? rebuild_word_files(s.w, kind, {}, note, &all, [&] { void_journal(); })
                   : rebuild_word_files(s.w, kind, void_journal, note, &all);
  if (rc == 0 && note && all) s.cache_complete = true;
  if (!s.cache_complete) s.positions.clear();
  return rc;
}

// The whole word index into the word cache, so that a word the cache does
// not know is known to be new.
// Plain sets lie at 137 + k * set_size: a word index position off that grid
// is a damaged word index, whose bits would land in other words' sets.
bool set_position_sound(long pos) {
  return pos >= word_header_size && (pos - word_header_size) % g->w.header.set_size == 0;
}

[[noreturn]] void add_word_failed() {
  std::printf("Add word failed.\n");
  end_run(1);
}

void fill_word_cache() {
  run_state& s = *g;
  index_entry e;
  for (int r = index_first(e, s.w.wix); r == 1; r = index_next(e, s.w.wix)) {
    if (!set_position_sound(e.record_position)) add_word_failed();
    int len = static_cast<int>(std::strlen(e.key));
    const std::uint64_t h = word_cache::hash(e.key, len);
    if (s.positions.find(e.key, len, h)) continue;
    if (!stop_words_contains(s.stops, e.key, static_cast<std::size_t>(len))) s.positions.add(e.key, len, h, e.record_position);
  }
  s.cache_complete = true;
}

// Taking the whole word index into the word cache costs about as much as
// looking up a quarter of its words one by one: a run that changes a few
// files looks its words up, and one that goes on fills the cache once it has
// looked up that many.  (Either way the same words get the same sets.)
bool word_cache_worth_filling() {
  run_state& s = *g;
  const long words = (s.w.sets.length() - word_header_size) / s.w.header.set_size;
  return s.word_lookups >= words / 4;
}

bool found_in_word_index(index_entry& e) {
  ++g->word_lookups;
  return index_find(e, g->w.wix) == 1;
}

// ---- word scanning ---------------------------------------------------------

void set_oldest_bit(long n) {
  run_state& s = *g;
  std::int32_t pos = s.bit_queue[s.bit_queue_head];
  s.bit_queue_head = (s.bit_queue_head + 1) % run_state::bit_queue_size;
  --s.bit_queue_count;
  int r = s.w.sets.add_bit(pos, n);
  if (r < 0) {
    std::printf("Add word failed.\n");
    end_run(1);
  }
  if (r == 1) s.commit.set_positions.push_back(pos);
}

void set_queued_bits(long n) {
  while (g->bit_queue_count > 0) set_oldest_bit(n);
}

// One word of the scan, with the run's word cache: a word met before costs
// no lookup in the word index, and a bit already set no write.  The bytes
// written are those of the plain path below.
void add_word_fast(char* w, int len, std::uint64_t h, std::uint64_t head, long n, int& words) {
  run_state& s = *g;
  std::int32_t pos;
  if (word_cache::entry* known = s.positions.find_scanned(w, len, h, head)) {
    pos = known->value;
    if (pos == word_cache::stop) return;
    // Met before in this scan: its bit is set already, and setting it again
    // writes the same bytes.
    if (known->seen == s.scan_mark) {
      ++words;
      return;
    }
    known->seen = s.scan_mark;
  } else if (stop_words_contains(s.stops, w, static_cast<std::size_t>(len))) {
    s.positions.add(w, len, h, word_cache::stop);
    return;
  } else {
    index_entry e;
    std::memcpy(e.key, w, static_cast<std::size_t>(len) + 1);
    if (s.held.active) {
      // A new row; the word goes into the word index when the layout is written.
      pos = static_cast<std::int32_t>(s.held.words.size());
      s.held.words.emplace_back(w, static_cast<std::size_t>(len));
      if (s.w.feed) s.w.feed->add(w, len);
      s.commit.new_words.emplace_back(pos, std::string(w, static_cast<std::size_t>(len)));
    } else if (!s.cache_complete && found_in_word_index(e)) {
      // (With the whole index in the cache the lookup can only fail.)
      pos = e.record_position;
      if (!set_position_sound(pos)) add_word_failed();
    } else {
      pos = static_cast<std::int32_t>(s.w.sets.length());
      e.record_position = pos;
      int r = index_insert(e, s.w.wix);
      if (r == 0 && s.cache_complete && index_find(e, s.w.wix) == 1) {
        pos = e.record_position;  // the cache missed it after all: nothing was inserted
      } else if (r != 1) {
        std::printf("Add key failed for word.\n");
        end_run(1);
      } else {
        s.w.sets.append_empty();
        s.commit.new_words.emplace_back(pos, std::string(w, static_cast<std::size_t>(len)));
      }
    }
    s.positions.add(w, len, h, pos, s.scan_mark);
  }
  fault_point();
  if (s.held.active) {
    // The row's bit for this file: the word was not met before in this scan,
    // and the file is new to the growth, so the bit is new.
    s.held.add(static_cast<std::uint32_t>(pos));
    s.commit.set_positions.push_back(pos);
    ++words;
    return;
  }
  s.w.sets.prefetch(pos, n);
  if (s.bit_queue_count == run_state::bit_queue_size) set_oldest_bit(n);
  s.bit_queue[(s.bit_queue_head + s.bit_queue_count++) % run_state::bit_queue_size] = pos;
  ++words;
}

// Every occurrence looked up, read and written, one set at a time.
void add_word_plain(char* w, int len, long n) {
  run_state& s = *g;
  fault_point();
  index_entry e;
  std::memcpy(e.key, w, static_cast<std::size_t>(len) + 1);
  std::uint8_t* set = s.w.set_buffer.data();
  std::int32_t pos;
  if (index_find(e, s.w.wix) == 1) {
    pos = e.record_position;
    if (!set_position_sound(pos) || s.w.sets.read_set(pos, set) != s.w.header.set_size) {
      std::printf("Add word failed.\n");
      end_run(1);
    }
  } else {
    pos = static_cast<std::int32_t>(s.w.sets.length());
    std::memset(set, 0, s.w.header.set_size);
    e.record_position = pos;
    if (index_insert(e, s.w.wix) != 1) {
      std::printf("Add key failed for word.\n");
      end_run(1);
    }
    s.commit.new_words.emplace_back(pos, std::string(w, static_cast<std::size_t>(len)));
  }
  bool was = set_has(set, n);
  set_add(set, n);
  if (s.w.sets.write_set(pos, set) != s.w.header.set_size) {
    std::printf("Add word failed.\n");
    end_run(1);
  }
  if (!was) s.commit.set_positions.push_back(pos);
}

void scan_file(int handle, long n) {
  run_state& s = *g;
  ++s.files_processed;
  std::time_t t0 = std::time(nullptr);
  std::uint32_t b0 = s.counter.bytes_processed;
  int words = 0;
  const bool fast = s.w.sets.fast();
  if (fast && !s.held.active && s.journal.active()) begin_held_sets();
  if (fast && !s.cache_complete && word_cache_worth_filling()) fill_word_cache();
  if (s.held.active) s.held.begin_file(n);
  s.bit_queue_head = s.bit_queue_count = 0;
  ++s.scan_mark;
  while (scan_read_block(s.scan, handle, s.word_table, s.counter) > 0) {
    poll_break();
    char* w = nullptr;
    std::uint64_t head = 0;
    int len = scan_next_lowered(s.scan, &w, &head);
    if (!fast) {
      for (; len > 0; len = scan_next_lowered(s.scan, &w, &head)) {
        if (stop_words_contains(s.stops, w, static_cast<std::size_t>(len))) continue;
        add_word_plain(w, len, n);
        ++words;
      }
      continue;
    }
    // One word ahead: its slot in the word cache is on its way while the
    // word before it is entered.
    std::uint64_t h = 0;
    if (len > 0) {
      h = word_cache::hash_from<true>(w, len, head);
      s.positions.prefetch(h);
    }
    while (len > 0) {
      char* next_w = nullptr;
      std::uint64_t next_head = 0, next_h = 0;
      const int next_len = scan_next_lowered(s.scan, &next_w, &next_head);
      if (next_len > 0) {
        next_h = word_cache::hash_from<true>(next_w, next_len, next_head);
        s.positions.prefetch(next_h);
      }
      add_word_fast(w, len, h, head, n, words);
      w = next_w;
      len = next_len;
      h = next_h;
      head = next_head;
    }
  }
  set_queued_bits(n);
  poll_break();
  // The file is complete in the journal before its result line appears.
  fault_point();
  if (s.journal.commit_file(s.commit) != 0) {
    std::printf("Could not write the journal [%s%s].\n", s.name.c_str(), journal_ext);
    end_run(1);
  }
  fault_point();
  if (s.interrupted) return;
  if (s.statistics) {
    long len = word_file_length();
    long sets = len > word_header_size ? (len - word_header_size) / s.w.header.set_size : 0;
    std::printf("%d/%ld words   %ld seconds   %ld bytes.\n", words, sets, static_cast<long>(std::time(nullptr) - t0),
                static_cast<long>(s.counter.bytes_processed - b0));
  } else {
    std::printf("%d words processed.\n", words);
  }
  std::fflush(stdout);
}

void remove_file(long n) {
  run_state& s = *g;
  index_entry e;
  if (index_last(e, s.w.wix) != 1 || index_first(e, s.w.wix) != 1) {
    // No word yet (every word so far was a stop word) and no set: nothing to
    // remove.  Failing here would leave the file's new record without its
    // words, and the next run would take it as unchanged.
    if (s.w.sets.length() <= word_header_size) return;
    std::printf("Access to word index failed.\n");
    end_run(1);
  }
  if (s.w.sets.remove_bit(n) != 0) {
    std::printf("Add word failed.\n");
    end_run(1);
  }
}

// ---- one file ------------------------------------------------------------------

// looked: the file's stamp and length as taken just before it was opened,
// or nullptr to ask the open handle.
bool make_record(int handle, file_record& r, const dos::file_info* looked = nullptr) {
  dos::stamp st;
  if (looked)
    st = looked->modified;
  else if (dos::file_stamp(handle, st) != 0)
    return false;
  r.file_time = st.time;
  r.file_date = st.date;
  long len = looked ? looked->size : dos::file_length(handle);
  r.file_size = static_cast<std::uint32_t>(len < 0 ? 0 : len);
  char buf[description_size];
  long got = g->description_offset >= 0 ? dos::read_at(handle, g->description_offset, buf, sizeof buf) : 0;
  if (got < 0) got = 0;
  int k = 0;
  for (; k < got && buf[k] != '\r' && buf[k] != '\n'; ++k) r.description[k] = buf[k];
  for (; k < description_size; ++k) r.description[k] = ' ';
  return true;
}

void start_commit(long n, bool update, std::int32_t pos, const file_record& r, const std::string& key) {
  journal_commit& c = g->commit;
  c.file_number = static_cast<std::uint32_t>(n);
  c.update = update;
  c.record_position = pos;
  encode_file_record(r, c.record);
  c.file_key = update ? std::string() : key;
  c.new_words.clear();
  c.set_positions.clear();
}

// A file's key: its name, ";" and its directory, in capitals (the key rule
// of make_file_key, without its copies; the builder makes one per file).
std::string file_key_of(const std::string& path) {
  const std::size_t leaf = leaf_start(path);
  std::string key;
  key.reserve(path.size() + 1);
  // (The "C" locale's toupper, which changes a-z only.)
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = leaf; i < path.size(); ++i) key += up(path[i]);
  key += ';';
  for (std::size_t i = 0; i < leaf; ++i) key += path[i] == '\\' ? '/' : up(path[i]);
  return key;
}

// The last component of path (within path); its directory becomes the held one.
const char* in_held_dir(const std::string& path) {
  const std::size_t leaf = leaf_start(path);
  g->dir.use(std::string_view(path).substr(0, leaf));
  return path.c_str() + leaf;
}

// Spellings kept at the most: a reader tries each learnt one for its name.
constexpr std::size_t spellings_kept = 4096;

// Notes a directory just listed and found without case twins, with the
// spellings met in it.
void keep_listed(const std::string& dir, dos::dir_note&& note, const std::vector<std::string>& mixed) {
  run_state& s = *g;
  s.kept_dirs[dir] = std::move(note);
  for (const std::string& n : mixed)
    if (s.spellings.size() < spellings_kept && n.size() < 256) s.spellings.insert(n);
}

// Notes again a directory as the last run noted it, when it still has
// that stamp (it has no twins: no listing).  False when it has no such note.
bool keep_noted(const std::string& dir, const dos::dir_stamp& st) {
  run_state& s = *g;
  auto noted = s.noted_dirs.find(dir);
  if (noted == s.noted_dirs.end() || !(noted->second.stamp == st)) return false;
  // (Kept already, as the run's notes start from the last run's.)
  auto [kept, added] = s.kept_dirs.try_emplace(dir, noted->second);
  if (!added && !(kept->second.stamp == st)) kept->second = noted->second;
  return true;
}

// The directories above a directory met, up to the one its path starts
// from, are noted too when they have no case twins: a reader finds a key's
// directory through them, and in a noted one a likely spelling is looked
// at instead of listing it.
void note_ancestors(const std::string& dir) {
  run_state& s = *g;
  std::string up = dir;
  while (!up.empty() && up != "/") {
    up.pop_back();  // the trailing "/"
    const std::size_t slash = up.rfind('/');
    up.resize(slash == std::string::npos ? 0 : slash + 1);
    // This one and those above it are done already.
    if (!s.ancestors_seen.insert(up).second) break;
    dos::dir_stamp st;
    if (!dos::directory_stamp(up, st)) continue;
    if (keep_noted(up, st)) continue;
    s.kept_dirs.erase(up);
    if (!dos::directory_handle::settled(st)) continue;
    dos::directory_handle listed;
    listed.use(up);
    bool distinct = false;
    dos::dir_note note{st, {}};
    std::vector<std::string> mixed;
    listed.ordinary_names(&distinct, &note.names, &mixed);
    if (distinct) keep_listed(up, std::move(note), mixed);
  }
}

// Of names that differ only in letter case, and so share a key, only the
// one a reader opens for the key is indexed: the path of that one when it is
// another file than path, else "".
std::string case_twin_owner(const std::string& path) {
  run_state& s = *g;
  const std::size_t leaf = leaf_start(path);
  if (!s.last_dir || s.last_dir->size() != leaf || path.compare(0, leaf, *s.last_dir) != 0) {
    const std::string dir = path.substr(0, leaf);
    auto it = s.key_names_by_dir.find(dir);
    if (it == s.key_names_by_dir.end()) {
      in_held_dir(path);
      run_state::dir_names d;
      dos::dir_stamp st;
      const bool stamped = s.dir.stamp(st);
      if (!stamped || !keep_noted(dir, st)) {
        s.kept_dirs.erase(dir);
        bool distinct = false;
        dos::dir_note note{st, {}};
        std::vector<std::string> mixed;
        d.names = key_names_of(s.dir.ordinary_names(&distinct, &note.names, &mixed));
        for (const auto& k : d.names) d.twins = d.twins || k.second.count > 1;
        if (stamped && distinct && dos::directory_handle::settled(st)) keep_listed(dir, std::move(note), mixed);
      }
      it = s.key_names_by_dir.emplace(dir, std::move(d)).first;
      note_ancestors(dir);
    }
    s.last_dir = &it->first;
    s.last_names = &it->second;
  }
  if (!s.last_names->twins) return {};
  const std::string name = path.substr(leaf);
  auto k = s.last_names->names.find(key_spelling(name));
  if (k == s.last_names->names.end() || k->second.count < 2 || k->second.name == name) return {};
  return *s.last_dir + k->second.name;
}

// index_find in the file index for the key (e holds it; key_hash is
// key_table::hash of it): 1 and e's record position when it is there, else 0.
int find_file_key(const std::string& key, index_entry& e, std::uint64_t key_hash) {
  run_state& s = *g;
  if (!s.file_keys_known) return index_find(e, s.fix);
  const std::uint32_t* at = s.file_keys.find(key, key_hash);
  if (!at) return 0;
  e.record_position = static_cast<std::int32_t>(*at);
  return 1;
}

void file_key_added(const std::string& key, const index_entry& e) {
  if (g->file_keys_known) g->file_keys.try_emplace(key, static_cast<std::uint32_t>(e.record_position));
}

// The keys of the file index, read in whole once (a run looks up the key of
// every file it is given).
void load_file_keys() {
  run_state& s = *g;
  key_list keys;
  if (!keys.read(s.fix)) return;
  s.file_keys.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i)
    s.file_keys.try_emplace(keys.key(i), static_cast<std::uint32_t>(keys.record_position(i)));
  s.file_keys_known = true;
}

// True when text holds a or b (a plain loop: find_first_of searches its set
// once for every character).
bool has_any(const std::string& text, char a, char b) {
  for (char c : text)
    if (c == a || c == b) return true;
  return false;
}

// Why a file or list file could not be opened, for its "Skipping:" line.
const char* open_failure() {
  static std::string text;
  int err = dos::last_error();
  if (err == dos::err_file_not_found || err == dos::err_path_not_found) return "not found.";
  text = std::string("cannot be read (") + dos::error_reason(err) + ").";
  return text.c_str();
}

// opened: a handle the caller opened on path.  info without a handle: the
// file as dos::look_ordinary saw it; it is opened here only when its words
// are needed (an unchanged file is not opened), and when it cannot be opened
// as written nothing is done or shown and *general is set, for the caller's
// general way to decide.
void process_file(const std::string& path, int opened = -1, const dos::file_info* info = nullptr,
                  bool* general = nullptr) {
  run_state& s = *g;
  static const name_pattern_set own_files({"notindex.wds", "notindex.fls", "*.WIX", "*.FIX", "*.WDT", "*.FDT",
                                           "*.WDK", "*.WIK", "*.IXJ", "*.IXL"});
  const std::string_view shown = std::string_view(path).substr(leaf_start(path));
  const bool own = own_files.matches(shown);
  if (own || s.exclusions.matches(shown)) {
    if (opened >= 0) dos::close(opened);
    return skipping(path, own ? "Ixd file." : "at user request.");
  }
  const bool deferred = opened < 0 && info;
  // The status taken with the open that the file was opened by (deferred).
  dos::file_info now;
  const dos::file_info* looked = nullptr;
  int early = -1;
  const std::string key = file_key_of(path);
  const std::uint64_t key_hash = key_table::hash(key);  // (for the file index and the claims)
  const bool key_fits = key.size() <= static_cast<std::size_t>(index_max_key);
  // The file index entry of the key, when it was looked up already (known).
  index_entry e;
  int known = -1;
  if (key_fits) std::memcpy(e.key, key.c_str(), key.size() + 1);
  if (deferred) {
    // A file new to the index is opened anyway: the open is its permission
    // test.  Any other file only needs the test.
    if (key_fits && (known = find_file_key(key, e, key_hash)) != 1) {
      early = s.dir.open_ordinary(in_held_dir(path), now);
      if (early < 1) {
        if (early >= 0) dos::close(early);
        *general = true;
        return;
      }
      looked = &now;
    } else if (!s.dir.readable(in_held_dir(path))) {
      *general = true;
      return;
    }
  }
  int h = opened >= 0 ? opened : deferred ? early : dos::open(path, dos::open_mode::read);
  if (h < 1 && !deferred) {
    if (h >= 0) dos::close(h);
    return skipping(path, open_failure());
  }
  auto drop = [&h] {
    if (h >= 0) dos::close(h);
  };
  auto open_now = [&]() -> bool {
    if (h >= 0) return true;
    h = s.dir.open_ordinary(in_held_dir(path), now);
    if (h >= 1) {
      looked = &now;
      return true;
    }
    if (h >= 0) dos::close(h);
    h = -1;
    *general = true;
    return false;
  };
  if (!key_fits) {
    drop();
    ++s.too_long;
    std::printf("Skipping: [%-12s] path too long to index (a key holds at most 99 characters): %s\n", column_name(std::string(shown)).c_str(),
                path.c_str());
    return;
  }
  std::string twin = case_twin_owner(path);
  if (twin.empty()) {
    // Directories that differ only in case (Docs/a.txt, docs/a.txt) give one
    // key too: the first file met in the run keeps it.
    auto [claim, added] =
        s.claimed_keys.try_emplace(key, key_hash, static_cast<std::uint32_t>(s.claimed_paths.size()));
    if (added) {
      s.claimed_paths.append(path).push_back('\0');
    } else {
      const std::string claimer(s.claimed_paths.c_str() + claim);
      if (claimer != path && dos::file_identity(claimer) != dos::file_identity(path)) twin = claimer;
    }
  }
  if (!twin.empty()) {
    drop();
    std::printf("Skipping: [%-12s] same key as [%s]: the names differ only in letter case.\n", column_name(std::string(shown)).c_str(),
                twin.c_str());
    return;
  }
  // (Nothing changes the file index between the two places.)
  if ((known >= 0 ? known : find_file_key(key, e, key_hash)) == 1) {
    std::int32_t pos = e.record_position;
    std::uint8_t raw[file_record_size];
    // A position off the records (a damaged file index) names no record.
    if (pos < file_header_size || (pos - file_header_size) % file_record_size != 0 ||
        dos::read_at(s.fdt, pos, raw, file_record_size) != file_record_size) {
      std::printf("Add key failed for file [%s].\n", path.c_str());
      drop();
      end_run(1);
    }
    file_record old = decode_file_record(raw);
    dos::stamp st;
    // The stamp counts in steps of two seconds: a rewrite within one step
    // shows in the length.
    const long size = info ? info->size : dos::file_length(h);
    if ((info ? (st = info->modified, true) : dos::file_stamp(h, st) == 0) && st.date == old.file_date &&
        st.time == old.file_time && static_cast<std::uint32_t>(size) == old.file_size) {
      drop();
      return skipping(path, "has not changed.");
    }
    if (!open_now()) return;
    long n = file_number_of(pos);
    file_record r;
    fault_point();
    // Taking a file's bit out of every set needs the sets on the disk's layout.
    if (s.held.active) make_consistent();
    ensure_journal();
    fault_point();
    bool made = make_record(h, r, looked);
    start_commit(n, true, pos, r, key);
    if (!s.w.sets.fast() && s.journal.begin_file(static_cast<std::uint32_t>(n), true, pos) != 0) {
      std::printf("Could not write the journal [%s%s].\n", s.name.c_str(), journal_ext);
      dos::close(h);
      end_run(1);
    }
    std::uint8_t out[file_record_size];
    encode_file_record(r, out);
    if (!made || dos::write_at(s.fdt, pos, out, file_record_size) != file_record_size) {
      std::printf("Update data failed for file [%s].\n", path.c_str());
      dos::close(h);
      end_run(1);
    }
    std::printf("Updating: [%-12s] ...", column_name(std::string(shown)).c_str());
    std::fflush(stdout);  // shown while a long file is scanned
    s.scanning_record = pos;
    remove_file(n);
    // (The description is read at its offset: the handle is still at 0.)
    scan_file(h, n);
    s.scanning_record = -1;
    dos::close(h);
    return;
  }

  if (!open_now()) return;
  if (s.fh.file_count >= static_cast<std::uint32_t>(max_files)) {
    std::printf("Maximum number of files have been indexed.  Quitting... \n");
    s.interrupted = true;
    dos::close(h);
    return;
  }
  s.fh.file_count += 1;
  if (s.fh.file_count > s.w.header.file_capacity) {
    std::printf("Reorganizing database... ");
    std::fflush(stdout);
    if (rebuild(rebuild_kind::grow) != 0) {
      std::printf("ERROR.  Cannot continue.\n");
      s.fh.file_count -= 1;
      dos::close(h);
      end_run(1);
    }
    std::printf("OK.\n");
    std::fflush(stdout);
  }
  // After a torn last record (a damaged file) the new one takes the next place.
  long pos = file_record_position((fdt_length() - file_header_size + file_record_size - 1) / file_record_size);
  long n = file_number_of(pos);
  file_record r;
  fault_point();
  ensure_journal();
  fault_point();
  bool made = make_record(h, r, looked);
  start_commit(n, false, static_cast<std::int32_t>(pos), r, key);
  if (!s.w.sets.fast() && s.journal.begin_file(static_cast<std::uint32_t>(n), false, static_cast<std::int32_t>(pos)) != 0) {
    std::printf("Could not write the journal [%s%s].\n", s.name.c_str(), journal_ext);
    s.fh.file_count -= 1;
    dos::close(h);
    end_run(1);
  }
  std::uint8_t out[file_record_size];
  encode_file_record(r, out);
  if (!made || dos::write_at(s.fdt, pos, out, file_record_size) != file_record_size) {
    std::printf("Add data failed for file [%s].\n", path.c_str());
    // No record, no file: the header keeps matching the file.
    s.fh.file_count -= 1;
    if (dos::seek(s.fdt, pos, dos::seek_from::start) == pos) dos::truncate_here(s.fdt);
    dos::close(h);
    end_run(1);
  }
  e.record_position = static_cast<std::int32_t>(pos);
  if (index_insert(e, s.fix) != 1) {
    std::printf("Add key failed for file [%s].\n", path.c_str());
    s.fh.file_count -= 1;
    if (dos::seek(s.fdt, pos, dos::seek_from::start) == pos) dos::truncate_here(s.fdt);
    dos::close(h);
    end_run(1);
  }
  file_key_added(key, e);
  std::printf("  Adding: [%-12s] ...", column_name(std::string(shown)).c_str());
  std::fflush(stdout);
  s.scanning_record = static_cast<std::int32_t>(pos);
  scan_file(h, n);
  s.scanning_record = -1;
  dos::close(h);
}

// Returns how many files the pattern gave.  looked: what look_ordinary
// found at the pattern, when the caller looked already.
int pattern_files(const std::string& pattern, const dos::file_info* looked = nullptr) {
  // A name without wildcards that exists as written is that one file; the
  // directory need not be searched for it.
  const std::size_t leaf = leaf_start(pattern);
  bool one_file = leaf < pattern.size() && pattern[leaf] != '.' &&
                  pattern.find_first_of("*?", leaf) == std::string::npos;
  // Only an ordinary file: a device or a pipe is no file to index (and opening
  // a pipe would wait for a writer).  The common case, an ordinary file named
  // as it is spelt on the disk, takes one look (and the open when its words
  // are read).
  if (one_file) {
    dos::file_info info;
    if (looked) info = *looked;
    bool general = false;
    if (looked || dos::look_ordinary(pattern, info) == 0) {
      process_file(pattern, -1, &info, &general);
      if (!general) return 1;
    }
  }
  dos::path_parts parts = dos::split_path(pattern);
  if (one_file && dos::resolve_path(pattern) == dos::host_separators(pattern) && dos::file_exists(pattern)) {
    // (A name found only without regard to case goes through the search,
    // which shows it as the directory spells it.)
    int h = dos::open(pattern, dos::open_mode::read);
    if (h >= 1) {
      process_file(parts.dir + parts.name + parts.ext, h);
      return 1;
    }
    if (h >= 0) dos::close(h);
  }
  dos::find_data fd;
  if (dos::find_first(pattern, fd) != 0) return 0;
  const std::string& dir = parts.dir;
  int files = 0;
  do {
    poll_break();
    if (g->interrupted) break;
    process_file(dir + fd.name);
    ++files;
  } while (dos::find_next(fd) == 0);
  return files;
}

// True when path names a directory that can be searched.
bool is_directory(const std::string& path) {
  dos::find_data fd;
  return dos::find_first(path + "/*.*", fd) == 0 || dos::last_error() != dos::err_path_not_found;
}

// Says on standard error why a pattern gave no file (standard output keeps
// the lines of the run as they are).
void explain_no_files(const std::string& pattern) {
  std::string p = dos::host_separators(pattern);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  dos::path_parts parts = dos::split_path(p);
  dos::file_info info;
  const bool ordinary = dos::look_ordinary(p, info) == 0;
  std::string why;
  if (!ordinary && !dos::file_identity(p).empty())
    why = "not an ordinary file (a device, a pipe or a socket), not indexed";
  else if (parts.dir.find_first_of("*?") != std::string::npos)
    why = "wildcards in a directory part are not expanded";
  else if (!parts.dir.empty() && !is_directory(parts.dir))
    why = "no such directory";
  else if (ordinary && parts.name[0] == '.')
    why = "hidden file (its name begins with \".\"), not indexed";
  else if ((parts.name + parts.ext).find_first_of("*?") != std::string::npos)
    why = "no file matches";
  else
    why = "no such file";
  std::fprintf(stderr, "ixmake: %s: %s.\n", pattern.c_str(), why.c_str());
}

// A directory stands for the ordinary files under it, in a stable order
// (dos::list_tree); hidden files and dot-directories are left out, and the
// exclusion list applies to every name as to any other file.
void process_tree(const std::string& dir) {
  std::string root = dos::host_separators(dir);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  dos::tree_listing tree = dos::list_tree(root);
  for (const std::string& d : tree.unreadable)
    std::fprintf(stderr, "ixmake: %s: the directory cannot be read; its files are not indexed.\n", d.c_str());
  if (tree.files.empty() && tree.unreadable.empty())
    std::fprintf(stderr, "ixmake: %s: no files under this directory.\n", dir.c_str());
  for (const std::string& f : tree.files) {
    poll_break();
    if (g->interrupted) break;
    process_file(f);
  }
}

// ahead: the look taken ahead at the pattern (a list's line), if any.
void process_pattern(const std::string& pattern, const dos::ahead_look* ahead = nullptr,
                     const dos::dir_stamp* ahead_dir = nullptr) {
  dos::file_info info;
  const dos::file_info* looked = nullptr;
  if (ahead && ahead->ordinary) {
    const char* name = in_held_dir(pattern);
    if (ahead_dir) g->dir.took_stamp(*ahead_dir);
    g->dir.took_look(name, *ahead, info);
    looked = &info;
  } else if (!has_any(pattern, '*', '?')) {
    // An ordinary file as written is no directory: one look serves both.
    if (g->dir.look_ordinary(in_held_dir(pattern), info) == 0)
      looked = &info;
    else if (dos::is_directory_path(dos::host_separators(pattern)))
      return process_tree(pattern);
  }
  if (pattern_files(pattern, looked) == 0 && !g->interrupted) explain_no_files(pattern);
}

// A list file read in, with the looks at its files taken ahead: the files
// named one to a line without wildcards are looked at in this order on
// other threads, so that a run over unchanged files waits for those looks
// and makes no host call of its own for such a file.
struct read_list {
  std::string arg;  // the argument it was read for ("@name")
  std::string text;
  dos::look_ahead ahead;  // (after text, which its paths view)
};

// The next line of text from at, without its end.
void next_list_line(const std::string& text, std::size_t& at, std::string& line) {
  std::size_t nl = text.find('\n', at);
  if (nl == std::string::npos) nl = text.size();
  line.assign(text, at, nl - at);
  at = nl + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// One name on the line (the usual list): the line is that word.
bool one_list_name(const std::string& line) {
  return !line.empty() && !has_any(line, ' ', '\t') && line.find('\r') == std::string::npos;
}

// Files of a list looked at ahead at the most: several times what an index
// holds.
constexpr std::size_t looks_ahead_most = 8 * static_cast<std::size_t>(max_files);

// Starts the looks ahead at the files of the list read into r (the lines
// are picked out on the looks' own thread).
void look_ahead_at(read_list& r) {
  g->claimed_keys.reserve(g->claimed_keys.size() +
                          static_cast<std::size_t>(std::count(r.text.begin(), r.text.end(), '\n')) + 1);
  // The plain way (no looks ahead) is the one the others are checked against.
  if (dos::plain_io()) return;
  const std::string& text = r.text;
  r.ahead.start(
      [&text] {
        std::vector<std::string_view> names;
        std::string line;
        // (A list longer than an index can hold files is looked at ahead
        // for its start only, which bounds the memory the looks take.)
        for (std::size_t at = 0; at < text.size() && names.size() < looks_ahead_most;) {
          const std::size_t from = at;
          next_list_line(text, at, line);
          if (one_list_name(line) && !has_any(line, '*', '?')) names.emplace_back(text.data() + from, line.size());
        }
        return names;
      },
      std::min(dos::usable_cores(), 8u), 32);
}

// The first list of the command line is read, and its looks started, while
// the run opens the database.  A list that cannot be read then is left to
// process_list, which says why.
void read_list_early(const dos::command_line& cl) {
  for (std::size_t i = 1; i < cl.args.size(); ++i) {
    const std::string& a = cl.args[i];
    if (a.empty() || a[0] != '@') continue;
    auto r = std::make_unique<read_list>();
    if (dos::read_whole_file(a.substr(1), r->text) != 0 || r->text.empty()) return;
    r->arg = a;
    look_ahead_at(*r);
    g->early_list = std::move(r);
    return;
  }
}

void process_list(const std::string& arg) {
  std::unique_ptr<read_list> r;
  if (g->early_list && g->early_list->arg == arg) {
    r = std::move(g->early_list);
  } else {
    std::string list = arg.substr(1);
    int h = dos::open(list, dos::open_mode::read);
    if (h < 1) {
      if (h >= 0) dos::close(h);
      return skipping(list, open_failure());
    }
    dos::close(h);
    r = std::make_unique<read_list>();
    if (dos::read_whole_file(list, r->text) != 0 || r->text.empty()) return skipping(list, "could not process.");
    look_ahead_at(*r);
  }
  const std::string& text = r->text;
  // A line that names an existing file (or directory) as a whole is that one
  // name, spaces and all, as "find ... > list" writes them; any other line
  // holds names separated by white space.
  std::size_t at = 0, looked_ahead = 0;
  std::string line;
  while (at < text.size() && !g->interrupted) {
    next_list_line(text, at, line);
    if (has_any(line, ' ', '\t') &&
        (dos::file_exists(line) || dos::is_directory_path(line))) {
      poll_break();
      if (!g->interrupted) process_pattern(line);
      continue;
    }
    if (one_list_name(line)) {
      poll_break();
      if (g->interrupted) break;
      if (has_any(line, '*', '?')) {
        process_pattern(line);
        continue;
      }
      const dos::dir_stamp* dir = nullptr;
      const dos::ahead_look* look = r->ahead.get(looked_ahead++, &dir);
      process_pattern(line, look, dir);
      continue;
    }
    for (const std::string& word : split_list_words(line)) {
      poll_break();
      if (g->interrupted) break;
      process_pattern(word);
    }
  }
}

// ---- start and finish ------------------------------------------------------------

void load_exclusions() {
  std::string text;
  for (const std::string& place : dos::data_file_places("notindex.fls")) {
    if (dos::read_whole_file(place, text) == 0) {
      g->exclusions = name_pattern_set(split_list_words(text));
      return;
    }
  }
}

[[noreturn]] void cannot_open() {
  std::printf("Could not open index [%s].\n", g->name.c_str());
  // Nothing was written yet but the journal: the files this run began to
  // create go with it.
  if (g->w.wdt >= 0 && (g->created & 1)) dos::close(g->w.wdt);
  if (g->fdt >= 0 && (g->created & 4)) dos::close(g->fdt);
  recover_journal(g->name, nullptr);
  std::fflush(stdout);
  std::exit(1);
}

// Opens a data file of the database for reading and writing.  When it cannot
// be opened it is created with the given header, unless it exists: then it is
// the user's database (read-only, no permission) and is never created over.
// created_bits tell the journal which files this run makes.  True when the
// file was created.
bool open_data_file(const std::string& path, unsigned created_bits, const std::uint8_t* header, long size, int& h) {
  run_state& s = *g;
  h = dos::open(path, dos::open_mode::read_write);
  if (h >= 1) return false;
  if (h >= 0) dos::close(h);
  if (dos::file_exists(path)) cannot_open();
  s.created |= created_bits;
  if (s.journal.mark_creating(s.created) != 0) cannot_open();
  h = dos::create(path);
  if (h < 1) cannot_open();
  if (dos::write_at(h, 0, header, static_cast<std::size_t>(size)) != size) cannot_open();
  return true;
}

[[noreturn]] void damaged(const char* what) {
  std::printf("Could not open index [%s]: the %s is damaged.\n", g->name.c_str(), what);
  std::exit(1);
}

// A keyed index file that cannot be walked, or whose entries point off
// their data file, is one the readers reject: the run refuses it before it
// changes anything, instead of reporting success over it.
struct walk_failed {};
[[noreturn]] void throw_walk_failed(const char*, long) { throw walk_failed{}; }

bool keyed_file_sound(index_handle& h, long data_length, long first, long step) {
  index_fatal_fn saved = index_fatal_hook;
  index_fatal_hook = throw_walk_failed;
  bool sound = true;
  try {
    index_entry e;
    for (int r = index_first(e, h); r == 1 && sound; r = index_next(e, h)) {
      long pos = e.record_position;
      sound = pos >= first && pos + (step ? step : 1) <= data_length && (step == 0 || (pos - first) % step == 0);
    }
  } catch (const walk_failed&) {
    sound = false;
  }
  index_fatal_hook = saved;
  return sound;
}

void check_keyed_files() {
  run_state& s = *g;
  // Files exactly as a run that ended well left them need no walk.
  keyed_files_state now;
  s.keyed_noted = keyed_files_now(s.name, now) && noted_keyed_files(s.name, s.noted) && now == s.noted;
  if (s.keyed_noted) {
    s.wix_identity = dos::file_identity(db_file(s.name, ".wix"));
    s.fix_identity = dos::file_identity(db_file(s.name, ".fix"));
    return;
  }
  const long set_step = (s.w.header.flags & flag_packed) ? 0 : s.w.header.set_size;
  if (!keyed_file_sound(s.fix, fdt_length(), file_header_size, file_record_size)) damaged("file index");
  if (!keyed_file_sound(s.w.wix, s.w.sets.length(), word_header_size, set_step)) damaged("word index");
}

void read_data_header(int h, std::uint8_t* b, long size, const char* what) {
  if (dos::read_at(h, 0, b, static_cast<std::size_t>(size)) != size) damaged(what);
}

void open_word_half() {
  run_state& s = *g;
  word_half& w = s.w;
  const std::string wdt = db_file(s.name, ".wdt"), wix = db_file(s.name, ".wix");
  w.name = s.name;
  w.fast = !dos::plain_io();
  std::uint8_t b[word_header_size];
  const word_data_header fresh = new_word_header(s.have_capacity ? s.capacity_request : -1, s.word_chars);
  encode_word_header(fresh, b);
  if (open_data_file(wdt, 1 | 2, b, word_header_size, w.wdt)) {
    w.header = fresh;
    w.created = true;
    index_create(wix.c_str(), w.wix);
  } else {
    read_data_header(w.wdt, b, word_header_size, "word data file");
    w.header = decode_word_header(b);
    // Plain sets lie back to back after the header.
    const bool torn = !(w.header.flags & flag_packed) && w.header.set_size != 0 &&
                      (dos::file_length(w.wdt) - word_header_size) % w.header.set_size != 0;
    if (w.header.set_size == 0 || w.header.file_capacity != 8L * w.header.set_size || torn) damaged("word data file");
    index_open(wix.c_str(), w.wix, index_access::read_write);
  }
  w.wix_open = true;
  dos::set_held(w.wix.file, true);
  w.sets.attach(w.wdt, w.header.set_size, w.fast);
}

void open_file_half() {
  run_state& s = *g;
  const std::string fdt = db_file(s.name, ".fdt"), fix = db_file(s.name, ".fix");
  std::uint8_t b[file_header_size];
  encode_file_header(file_data_header{}, b);
  if (open_data_file(fdt, 4 | 8, b, file_header_size, s.fdt)) {
    s.fh = file_data_header{};
    index_create(fix.c_str(), s.fix);
  } else {
    read_data_header(s.fdt, b, file_header_size, "file data file");
    s.fh = decode_file_header(b);
    s.fh.file_count &= 0xFFFF;
    // The records on the disk give the next file number, whatever the header
    // says: a count below them would let new bits fall outside their sets.
    long len = dos::file_length(s.fdt);
    long records = len > file_header_size ? (len - file_header_size + file_record_size - 1) / file_record_size : 0;
    if (records > 8L * s.w.header.set_size) {
      std::printf("Could not open index [%s]: the file data file holds more files than the word data file has room for.\n",
                  s.name.c_str());
      // A word half this run created goes again.
      if (s.w.wdt >= 0 && (s.created & 1)) dos::close(s.w.wdt);
      recover_journal(s.name, nullptr);
      std::fflush(stdout);
      std::exit(1);
    }
    if (records > static_cast<long>(s.fh.file_count)) s.fh.file_count = static_cast<std::uint32_t>(records);
    index_open(fix.c_str(), s.fix, index_access::read_write);
  }
  s.fix_open = true;
  dos::set_held(s.fix.file, true);
  dos::set_held(s.fdt, true);
}

// Notes the keyed index files as the run leaves them and the directories
// without case twins, for the next run's start (unless that is what was
// noted before).  Keyed index files this run did not touch need not be read
// again.
void note_run_left() {
  run_state& s = *g;
  const bool untouched = s.keyed_noted && dos::file_identity(db_file(s.name, ".wix")) == s.wix_identity &&
                         dos::file_identity(db_file(s.name, ".fix")) == s.fix_identity;
  keyed_files_state now;
  if (!keyed_files_now(s.name, now, untouched ? &s.noted : nullptr)) return;
  // In the order a reader looks them up in.
  std::vector<std::string> spellings(s.spellings.begin(), s.spellings.end());
  std::sort(spellings.begin(), spellings.end(), [](const std::string& a, const std::string& b) { return dos::folded_less(a, b); });
  if (!(untouched && now == s.noted && s.kept_dirs == s.noted_dirs && spellings == s.noted_spellings))
    note_run(s.name, now, s.kept_dirs, spellings);
}

int finish(int status) {
  run_state& s = *g;
  // A Ctrl-Break after the last file still stops the compression.
  poll_break();
  if (s.stops_loaded) stop_words_free(s.stops);
  if (s.scanning_record >= 0 && s.fdt >= 0) {
    const std::uint8_t no_stamp[4] = {};
    dos::write_at(s.fdt, s.scanning_record, no_stamp, sizeof no_stamp);
  }
  if (s.word_open) {
    bool on_disk = false;
    s.finishing = true;
    try {
      // Headers written and everything on the disk: nothing left to redo.
      // The keyed index files are opened again only for the compression.
      make_consistent(s.compress && !s.interrupted && status == 0);
      s.journal.void_records();
      on_disk = true;
    } catch (const run_end& e) {
      status = e.status;
    }
    if (s.w.wdt >= 0 && !(s.w.header.flags & flag_packed)) {
      long len = s.w.sets.length();
      if (len >= word_header_size)
        s.w.header.word_count = static_cast<std::uint32_t>((len - word_header_size) / s.w.header.set_size);
    }
    if (s.compress && !s.interrupted && status == 0) {
      std::printf("Compressing database...");
      std::fflush(stdout);
      bool ok = s.w.wdt >= 0 && s.w.wix_open && rebuild(rebuild_kind::compress) == 0;
      std::printf(ok ? " compression OK.\n" : " compression FAILED!\n");
    }
    fault_point();
    if (s.w.wix_open) index_close(s.w.wix);
    if (s.fix_open) index_close(s.fix);
    fault_point();
    if (s.w.wdt >= 0) dos::close(s.w.wdt);
    if (s.fdt >= 0) dos::close(s.fdt);
    // A journal whose work could not be put on the disk stays for the next run.
    if (on_disk) s.journal.finish();
    if (on_disk && status == 0) note_run_left();
  }
  scan_buffer_free(s.scan);
  poll_break();
  std::printf(s.interrupted ? "\nIndexing interrupted.\n" : "\nIndexing complete.\n");
  std::printf("%ld bytes in %d files processed in %ld seconds.\n", static_cast<long>(s.counter.bytes_processed),
              s.files_processed, static_cast<long>(std::time(nullptr) - s.start_time));
  std::fflush(stdout);
  if (s.too_long > 0)
    std::fprintf(stderr,
                 "ixmake: %d file%s skipped: the path makes a key longer than 99 characters (run ixmake from the "
                 "top of the tree, with relative paths).\n",
                 s.too_long, s.too_long == 1 ? " was" : "s were");
  return status;
}

int run(const dos::command_line& cl) {
  run_state& s = *g;
  const dos::option* bad_number = nullptr;  // the first number option that is no number
  long value = 0;
  for (const dos::option& o : cl.options) {
    switch (o.letter) {
      case 'F':
        if (!option_number(o, value) && !bad_number) bad_number = &o;
        s.have_capacity = true;
        s.capacity_request = o.number;
        break;
      case 'O':
        if (!option_number(o, value) && !bad_number) bad_number = &o;
        s.description_offset = static_cast<std::int32_t>(o.number);
        break;
      case 'W':
        s.word_chars = o.text;
        break;
      case 'C':
        s.compress = true;
        break;
      case 'S':
        s.statistics = true;
        break;
      default:
        unknown_option("ixmake", o);
        break;
    }
  }
  if (cl.args.size() < 2) {
    usage();
    return 0;
  }
  if (bad_number) {
    if (bad_number->letter == 'F')
      std::printf("Invalid file count /F%s: give a number from 0 to 32767.\n", bad_number->text.c_str());
    else
      std::printf("Invalid description offset /O%s: give a number.\n", bad_number->text.c_str());
    return 1;
  }
  if (s.have_capacity && (s.capacity_request < 0 || static_cast<std::int16_t>(s.capacity_request & 0xFFFF) < 0)) {
    std::printf("Invalid file count /F%ld: give a number from 0 to 32767.\n", s.capacity_request);
    return 1;
  }
  if (s.have_capacity) s.capacity_request &= 0xFFFF;
  if (s.word_chars.size() > static_cast<std::size_t>(max_word_chars)) {
    std::printf("Word characters /W%s are too long: at most %d characters.\n", s.word_chars.c_str(), max_word_chars);
    return 1;
  }
  bool table[256];
  if (!s.word_chars.empty() && build_word_table(s.word_chars.c_str(), table) != 0) {
    std::printf("Invalid word characters /W%s: a range goes from a lower to a higher character (a-z), and \"-\" "
                "or \"\\\" cannot end the text.\n",
                s.word_chars.c_str());
    return 1;
  }
  s.start_time = std::time(nullptr);
  s.name = index_base_name(cl.args[0]);
  if (s.name.empty()) {
    std::printf("Could not open index [%s].\n", cl.args[0].c_str());
    return 1;
  }
  // One run at a time, for the whole run, the repair of a killed run included.
  switch (s.lock.exclusive(s.name + lock_ext, reader_wait_ms)) {
    case dos::lock_taken:
      break;
    case dos::lock_writer:
      std::printf("Could not open index [%s]: another ixmake run is updating it.\n", s.name.c_str());
      return 1;
    case dos::lock_readers:
      std::printf("Could not open index [%s]: it is being read (ixdocs, ixlex or ixseek) and did not come free.\n",
                  s.name.c_str());
      return 1;
    default:
      // Where the lock file cannot be made, neither can the database.
      std::printf("Could not open index [%s].\n", s.name.c_str());
      std::fprintf(stderr, "ixmake: %s%s: %s.\n", s.name.c_str(), lock_ext, dos::error_reason(dos::last_error()));
      return 1;
  }
  s.journal.init(s.name);
  read_list_early(cl);

  // A run that was stopped half-way left its traces: complete them first.
  std::string why;
  int switched = recover_word_files(s.name, &why);
  // A finished switch left new word files made from everything the run
  // held: its journal has nothing left to redo.
  if (switched == 1 && dos::file_exists(s.name + journal_ext)) dos::remove(s.name + journal_ext);
  if (switched < 0 || recover_journal(s.name, &why) != 0) {
    std::printf("Could not repair index [%s]: %s (deleting %s%s gives up the repair).\n", s.name.c_str(),
                why.c_str(), s.name.c_str(), journal_ext);
    return 1;
  }

  // Creating only the missing half would pair an empty half with a full one.
  std::string missing;
  int present = database_files_present(s.name, &missing);
  if (present > 0 && present < 4) {
    std::printf("Could not open index [%s]: %s is missing (the other files of the index are there).\n",
                s.name.c_str(), missing.c_str());
    return 1;
  }

  open_word_half();
  open_file_half();
  check_keyed_files();
  noted_directories(s.name, s.noted_dirs, &s.noted_spellings);
  {
    // While they stand as noted, the noted directories tell the case
    // fallback that a name is not there without a listing (the stop-word
    // and exclusion files sought in the current directory, say).
    auto noted = std::make_shared<dos::twin_free_table>();
    for (const auto& d : s.noted_dirs) noted->add(d.second);
    noted->sort();
    auto dirs = std::make_shared<dos::twin_free_dirs>();
    dirs->trust(std::move(noted));
    dos::use_twin_free(std::move(dirs));
  }
  s.kept_dirs = s.noted_dirs;
  s.spellings.insert(s.noted_spellings.begin(), s.noted_spellings.end());
  load_file_keys();
  s.word_open = true;
  s.journal.void_records();

  try {
    if (scan_buffer_alloc(s.scan) != 0) {
      std::printf("Not enough memory.\n");
      end_run(1);
    }
    s.w.set_buffer.assign(s.w.header.set_size, 0);
    char chars[word_chars_size + 1] = {};
    std::memcpy(chars, s.w.header.word_chars, word_chars_size);
    build_word_table(chars, s.word_table);
    int rc = load_stop_words(s.stops, dos::program_dir(), s.scan, s.word_table, s.counter);
    s.stops_loaded = true;
    if (rc == -2) {
      std::printf("Could not find file [notindex.wds].\n");
      end_run(1);
    }
    if (rc == -1) {
      std::printf("Not enough memory.\n");
      end_run(1);
    }
    if (s.w.header.flags & flag_packed) {
      std::printf("Decompressing database...");
      std::fflush(stdout);
      if (rebuild(rebuild_kind::decompress) != 0) {
        // The sets are still packed: no file may be scanned into them.
        std::printf(" decompression FAILED!\n");
        end_run(1);
      }
      std::printf(" decompression OK.\n");
    }
    load_exclusions();
    for (std::size_t i = 1; i < cl.args.size(); ++i) {
      poll_break();
      if (s.interrupted) break;
      const std::string& a = cl.args[i];
      if (!a.empty() && a[0] == '@')
        process_list(a);
      else
        process_pattern(a);
    }
  } catch (const run_end& e) {
    return finish(e.status);
  }
  return finish(0);
}

}  // namespace

int ixmake_run(int argc, const char* const* argv) {
  // A build fills tens of megabytes of tables (the word cache, the rows of
  // a held growth): in large pages they take a few touches where pages of
  // 4 KiB took thousands (a tenth of a build's time on a virtual machine).
  dos::prefer_large_pages(std::size_t{256} << 20);
  dos::install_break_flag();
  fault_init();
  // The "/W" text may hold a "/" of its own ("/Wa-z/"): it stays an option.
  dos::command_line cl = dos::parse_command_line(argc, argv, "W");
  // The case fallback lists a directory once while it does not change
  // (the index's directory, sought for every file of the index).
  dos::keep_listings(true);
  run_state state;
  g = &state;
  int rc = run(cl);
  std::fflush(stdout);
  g = nullptr;
  dos::use_twin_free(nullptr);
  dos::keep_listings(false);
  return rc;
}
