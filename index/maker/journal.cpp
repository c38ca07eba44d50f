/*
 * Keeps a journal beside an index database while it is being changed, and uses it to bring the
 * database back to a consistent state after an interrupted run. A checkpoint stores copies of the
 * two keyed index files and the lengths of the data files; begin and commit records are then
 * appended after the copies. They use the handle that mark_creating or checkpoint opens, so one of
 * those must come first. On the next start recover_journal parses the journal up to the first torn
 * record, puts the index copies back and replays the commits. If the run had held its word sets in
 * memory, redo_held_growth writes new word files instead and renames them into place.
 */
#include "index/maker/journal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "platform/dos/commit.h"
#include "platform/dos/copy_range.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"
#include "recfile/recfile.h"

namespace {

// The copy of the .wix file starts right behind these 64 bytes, the .fix copy follows it, and the
// records follow that.
constexpr int header_size = 64;
constexpr char magic[4] = {'I', 'X', 'J', '1'};
// Recovery acts on valid (replay the commits) and creating (delete the files just made); with void
// it only drops the journal.
enum : unsigned { state_void = 0, state_valid = 1, state_creating = 2 };

// Least significant byte first, whatever the machine: 0x01020304 is stored as 04 03 02 01. The get
// functions read the same order back.
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  std::uint8_t b[4] = {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8),
                       static_cast<std::uint8_t>(x >> 16), static_cast<std::uint8_t>(x >> 24)};
  v.insert(v.end(), b, b + 4);
}
void put32(std::uint8_t* p, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(x >> (8 * i));
}
void put64(std::uint8_t* p, std::int64_t x) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(x) >> (8 * i));
}
std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::int64_t get64(const std::uint8_t* p) {
  std::uint64_t x = 0;
  for (int i = 7; i >= 0; --i) x = (x << 8) | p[i];
  return static_cast<std::int64_t>(x);
}

// FNV-1a, enough to tell a whole record from a torn one.
std::uint32_t checksum(const std::uint8_t* p, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

// Bounded reading of one record's payload. Once a read runs past the end, ok stays false and later
// reads give zero or an empty string, so a caller can read several fields and test ok once.
struct reader {
  const std::uint8_t* p;
  std::size_t n, at = 0;
  bool ok = true;
  bool need(std::size_t k) {
    if (at + k > n) ok = false;
    return ok;
  }
  std::uint32_t u32() {
    if (!need(4)) return 0;
    std::uint32_t v = get32(p + at);
    at += 4;
    return v;
  }
  std::uint8_t u8() {
    if (!need(1)) return 0;
    return p[at++];
  }
  std::string bytes(std::size_t k) {
    if (!need(k)) return {};
    std::string s(reinterpret_cast<const char*>(p + at), k);
    at += k;
    return s;
  }
};

// Makes the file exactly n bytes long, creating it if it cannot be opened. The truncation matters
// when the old file was longer: its tail would otherwise survive. With n of 0 nothing is written
// and the file is just emptied. A failing close counts as a failed write.
bool write_file_bytes(const std::string& path, const std::uint8_t* data, std::size_t n) {
  int h = dos::open(path, dos::open_mode::read_write);
  if (h < 0) h = dos::create(path);
  if (h < 0) return false;
  bool ok = n == 0 || dos::write_at(h, 0, data, n) == static_cast<long>(n);
  ok = ok && dos::seek(h, static_cast<long>(n), dos::seek_from::start) == static_cast<long>(n) &&
       dos::truncate_here(h) == 0;
  if (dos::close(h) != 0) ok = false;
  return ok;
}

}  // namespace

// The journal is created once and the handle kept; a negative handle_ means not open, which finish
// restores.
int build_journal::open_handle() {
  if (handle_ >= 0) return 0;
  handle_ = dos::create(path_);
  return handle_ < 0 ? -1 : 0;
}

// Fills a zeroed 64-byte block: magic, state, created flags and set size in the first 16 bytes,
// four 64-bit lengths from 16 to 47, and at 60 a checksum of the 60 bytes before it. A torn header
// thus fails the checksum in parse. state_ changes only after the whole block was written.
int build_journal::write_header(unsigned state, unsigned created, long wdt, long fdt, long wix, long fix,
                                unsigned set_size) {
  std::uint8_t h[header_size] = {};
  std::memcpy(h, magic, 4);
  put32(h + 4, state);
  put32(h + 8, created);
  put32(h + 12, set_size);
  put64(h + 16, wdt);
  put64(h + 24, fdt);
  put64(h + 32, wix);
  put64(h + 40, fix);
  put32(h + 60, checksum(h, 60));
  if (dos::write_at(handle_, 0, h, header_size) != header_size) return -1;
  state_ = state;
  return 0;
}

// The flags say which database files this run is creating, one bit per file, and recover_journal
// deletes exactly those if the run stops in this state.
int build_journal::mark_creating(unsigned flags) {
  if (open_handle() != 0) return -1;
  return write_header(state_creating, flags, 0, 0, 0, 0, 0);
}

int build_journal::checkpoint(long wdt_length, long fdt_length, unsigned set_size) {
  if (open_handle() != 0) return -1;
  // Void first: from here until the new header the database itself is the
  // consistent state.
  if (write_header(state_void, 0, 0, 0, 0, 0, 0) != 0) return -1;
  // The copies of the keyed index files, made by the host.
  long at = header_size;
  // Each copy starts where the previous one ended. Their lengths go into the final header, because
  // parse has no other way to find where the records begin.
  const long wix = dos::copy_file_into(name_ + ".wix", handle_, at);
  if (wix < 0) return -1;
  at += wix;
  const long fix = dos::copy_file_into(name_ + ".fix", handle_, at);
  if (fix < 0) return -1;
  at += fix;
  // Cuts off records left from before this checkpoint. Otherwise they could be read as belonging
  // to the new one, since their checksums are still good.
  if (dos::seek(handle_, at, dos::seek_from::start) != at || dos::truncate_here(handle_) != 0) return -1;
  end_ = at;
  record_bytes_ = 0;
  // Written last, so a valid header implies that both copies are complete and that the record area
  // starts empty.
  return write_header(state_valid, 0, wdt_length, fdt_length, wix, fix, set_size);
}

// Without an open journal there is nothing to void, which counts as success.
int build_journal::void_records() {
  if (handle_ < 0) return 0;
  return write_header(state_void, 0, 0, 0, 0, 0, 0);
}

// A record is the type byte, the payload length, the payload and a checksum over all of these,
// nine bytes more than the payload. A begin record has a payload of 9 bytes and so takes 18, with
// the checksum covering the first 14.
int build_journal::append(char type, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> rec;
  rec.reserve(payload.size() + 9);
  rec.push_back(static_cast<std::uint8_t>(type));
  put32(rec, static_cast<std::uint32_t>(payload.size()));
  rec.insert(rec.end(), payload.begin(), payload.end());
  put32(rec, checksum(rec.data(), rec.size()));
  // end_ moves only after a complete write, so a record that failed half way is overwritten by the
  // next append and never lies between good ones.
  if (dos::write_at(handle_, end_, rec.data(), rec.size()) != static_cast<long>(rec.size())) return -1;
  end_ += static_cast<long>(rec.size());
  record_bytes_ += static_cast<long>(rec.size());
  return 0;
}

// Written as a file's indexing starts. A begin without a matching commit is how recovery
// recognises the file that was interrupted. The flag byte is 2 for an update and 1 for a new file.
int build_journal::begin_file(std::uint32_t n, bool update, std::int32_t record_position) {
  std::vector<std::uint8_t> p;
  put32(p, n);
  p.push_back(update ? 2 : 1);
  put32(p, static_cast<std::uint32_t>(record_position));
  return append('B', p);
}

// Holds all that is needed to redo one file without reading it again: its file record, its key,
// the words it introduced and the sets its bit goes into. The field order must stay the same as in
// the 'C' branch of parse.
int build_journal::commit_file(const journal_commit& c) {
  std::vector<std::uint8_t> p;
  p.reserve(120 + c.file_key.size() + c.new_words.size() * 16 + c.set_positions.size() * 4);
  put32(p, c.file_number);
  p.push_back(c.update ? 2 : 1);
  put32(p, static_cast<std::uint32_t>(c.record_position));
  p.insert(p.end(), c.record, c.record + file_record_size);
  // Key and word lengths are stored in a single byte, so neither may exceed 255 bytes.
  p.push_back(static_cast<std::uint8_t>(c.file_key.size()));
  p.insert(p.end(), c.file_key.begin(), c.file_key.end());
  put32(p, static_cast<std::uint32_t>(c.new_words.size()));
  for (const auto& w : c.new_words) {
    put32(p, static_cast<std::uint32_t>(w.first));
    p.push_back(static_cast<std::uint8_t>(w.second.size()));
    p.insert(p.end(), w.second.begin(), w.second.end());
  }
  put32(p, static_cast<std::uint32_t>(c.set_positions.size()));
  for (std::int32_t s : c.set_positions) put32(p, static_cast<std::uint32_t>(s));
  return append('C', p);
}

// Both marks have no payload; their place among the commit records is the information. parse turns
// it into the number of commits that came before.
int build_journal::mark_held_growth() { return append('G', {}); }
int build_journal::mark_held_sets() { return append('H', {}); }

// Ends the journal after a completed run. The handle is closed before the file is removed, and a
// journal that does not exist counts as success.
int build_journal::finish() {
  if (handle_ >= 0) {
    dos::close(handle_);
    handle_ = -1;
  }
  state_ = 0;
  if (dos::file_exists(path_) && dos::remove(path_) != 0) return -1;
  return 0;
}

// ---- recovery ----------------------------------------------------------

namespace {

struct begin_rec {
  std::uint32_t n;
  bool update;
  std::int32_t pos;
};

// The journal in memory. The vectors keep the order of writing, which the replay depends on: words
// get their places and updates replace earlier bits in that order.
struct parsed {
  unsigned state = state_void, created = 0, set_size = 0;
  long wdt = 0, fdt = 0;
  std::string wix, fix;
  std::vector<begin_rec> begins;
  std::vector<journal_commit> commits;
  // Growths held in memory by the run: the number of commits before each.
  // The commits after the first one name rows (words in the order met)
  // instead of set positions.
  std::vector<std::size_t> growths;
  // The number of commits before the word half began to be held without a
  // growth, or none.
  std::size_t held_sets = static_cast<std::size_t>(-1);
  // The first commit that names rows: the word half was held from there on.
  std::size_t held_from() const {
    // The earlier of the two marks wins; the "none" value of held_sets is the largest size_t and
    // so never does. With growths {4} and held_sets 2 the result is 2. With neither mark it is the
    // number of commits, so all of them name set positions.
    std::size_t from = growths.empty() ? commits.size() : growths.front();
    return held_sets < from ? held_sets : from;
  }
  bool held() const { return !growths.empty() || held_sets != static_cast<std::size_t>(-1); }
};

// False when the header is not whole: the run was writing it, and at
// every such moment the database itself was consistent.
bool parse(const std::string& raw, parsed& out) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(raw.data());
  // The size test must come first, as the other two read inside the 64 bytes.
  if (raw.size() < static_cast<std::size_t>(header_size) || std::memcmp(p, magic, 4) != 0 ||
      get32(p + 60) != checksum(p, 60))
    return false;
  out.state = get32(p + 4);
  out.created = get32(p + 8);
  out.set_size = get32(p + 12);
  out.wdt = static_cast<long>(get64(p + 16));
  out.fdt = static_cast<long>(get64(p + 24));
  std::size_t wix_len = static_cast<std::size_t>(get64(p + 32));
  std::size_t fix_len = static_cast<std::size_t>(get64(p + 40));
  // Only a valid journal has index copies and records worth reading; for the other states the
  // header is enough.
  if (out.state != state_valid) return true;
  std::size_t at = header_size;
  if (at + wix_len + fix_len > raw.size()) return false;
  out.wix = raw.substr(at, wix_len);
  at += wix_len;
  out.fix = raw.substr(at, fix_len);
  at += fix_len;
  // Records up to the first one that is not whole.
  while (at + 9 <= raw.size()) {
    std::uint32_t len = get32(p + at + 1);
    // The length is checked against the file before it is used to find the checksum, which would
    // otherwise be read beyond the end.
    if (at + 9 + len > raw.size()) break;
    if (get32(p + at + 5 + len) != checksum(p + at, 5 + len)) break;
    char type = static_cast<char>(p[at]);
    reader r{p + at + 5, len};
    if (type == 'B') {
      begin_rec b;
      b.n = r.u32();
      b.update = r.u8() == 2;
      b.pos = static_cast<std::int32_t>(r.u32());
      if (r.ok) out.begins.push_back(b);
    } else if (type == 'C') {
      journal_commit c;
      c.file_number = r.u32();
      c.update = r.u8() == 2;
      c.record_position = static_cast<std::int32_t>(r.u32());
      std::string rec = r.bytes(file_record_size);
      if (r.ok) std::memcpy(c.record, rec.data(), file_record_size);
      c.file_key = r.bytes(r.u8());
      std::uint32_t nw = r.u32();
      // Testing ok stops the loop as soon as the payload runs out, however large the stored count
      // is.
      for (std::uint32_t i = 0; r.ok && i < nw; ++i) {
        std::int32_t wp = static_cast<std::int32_t>(r.u32());
        std::string w = r.bytes(r.u8());
        c.new_words.emplace_back(wp, w);
      }
      std::uint32_t ns = r.u32();
      for (std::uint32_t i = 0; r.ok && i < ns; ++i) c.set_positions.push_back(static_cast<std::int32_t>(r.u32()));
      if (!r.ok) break;
      out.commits.push_back(std::move(c));
    } else if (type == 'G') {
      out.growths.push_back(out.commits.size());
    } else if (type == 'H') {
      // Only the first such mark counts, since the word half is held from there on.
      if (out.held_sets == static_cast<std::size_t>(-1)) out.held_sets = out.commits.size();
    } else {
      break;
    }
    at += 9 + len;
  }
  return true;
}

int fail(std::string* why, const char* text) {
  if (why) *why = text;
  return -1;
}


// The growths a run held in memory, redone: the sets of the checkpoint with
// the commits before the first growth (image) become rows, the later commits
// add their rows and bits, and the word files are written as the run would
// have written them (the rows known at the last growth in key order, the
// later ones in the order met), through new files and renames.  wix is the
// open word index holding every key of the image.
int redo_held_growth(const std::string& name, const parsed& j, const std::vector<std::uint8_t>& image,
                     index_handle& wix, std::size_t held_from, std::string* why) {
  const std::size_t ss = j.set_size;
  const std::size_t count = image.size() > static_cast<std::size_t>(word_header_size)
                                ? (image.size() - word_header_size) / ss
                                : 0;
  std::vector<std::string> words(count);
  std::vector<std::uint8_t> seen(count, 0);
  std::size_t found = 0;
  bool sound = (image.size() - word_header_size) % ss == 0;
  index_entry e;
  // Rebuilds the word of each row from the index, as the sets themselves hold only bits. Each key
  // must point at the start of a set inside the image and no two at the same one; the count
  // afterwards catches rows without a key.
  for (int r = index_first(e, wix); sound && r == 1; r = index_next(e, wix)) {
    long pos = e.record_position;
    std::size_t row = static_cast<std::size_t>((pos - word_header_size) / static_cast<long>(ss));
    if (pos < word_header_size || (pos - word_header_size) % static_cast<long>(ss) != 0 || row >= count || seen[row]) {
      sound = false;
      break;
    }
    seen[row] = 1;
    words[row] = e.key;
    ++found;
  }
  index_close(wix);
  if (!sound || found != count) return fail(why, "the journal does not match the word files");

  const std::size_t growths = j.growths.size();
  // Every growth makes room for 64 more files, which is 8 bytes per set. With sets of 32 bytes and
  // two growths the new sets have 48 bytes. All rows get the final width at once, with the added
  // bytes zero.
  const std::size_t size = ss + 8 * growths;
  std::vector<std::uint8_t> rows(count * size, 0);
  for (std::size_t r = 0; r < count; ++r) std::memcpy(&rows[r * size], &image[word_header_size + r * ss], ss);
  std::size_t sorted = count;
  // (A growth that began the holding changes nothing here: the rows known
  // then are the image's.)
  std::size_t next_growth = 0;
  // Replays the held commits in order. A growth recorded after k commits takes effect before
  // commit number k, counted from 0, and every word known by then falls into the sorted part.
  for (std::size_t ci = held_from; ci < j.commits.size(); ++ci) {
    while (next_growth < growths && j.growths[next_growth] <= ci) {
      sorted = words.size();
      ++next_growth;
    }
    const journal_commit& c = j.commits[ci];
    for (const auto& w : c.new_words) {
      // In these commits the number beside a word is its row, and rows are handed out one after
      // another. Any gap or repeat means that later row numbers would hit the wrong words.
      if (static_cast<std::size_t>(w.first) != words.size()) return fail(why, "the journal is damaged");
      words.push_back(w.second);
      rows.resize(rows.size() + size, 0);
    }
    const std::size_t byte = c.file_number / 8;
    if (byte >= size) return fail(why, "the journal is damaged");
    for (std::int32_t r : c.set_positions) {
      if (r < 0 || static_cast<std::size_t>(r) >= words.size()) return fail(why, "the journal is damaged");
      // The first file of a byte has the highest bit: file 13 is byte 1, bit 0x80 >> 5, which is
      // 0x04.
      rows[static_cast<std::size_t>(r) * size + byte] |= static_cast<std::uint8_t>(0x80 >> (c.file_number % 8));
    }
  }
  // A growth marked after the last commit is not reached in the loop, yet it too puts all the
  // words known so far in key order.
  if (next_growth < growths) sorted = words.size();

  std::vector<std::uint32_t> order(words.size());
  // order[i] is the old row that goes to place i of the new file. Only the first part is sorted;
  // the rest keeps the order in which the words were met.
  for (std::size_t r = 0; r < order.size(); ++r) order[r] = static_cast<std::uint32_t>(r);
  std::sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(sorted),
            [&](std::uint32_t a, std::uint32_t b) { return std::strcmp(words[a].c_str(), words[b].c_str()) < 0; });

  word_data_header wh = decode_word_header(image.data());
  // Has to grow in step with the set size above: 64 files for every 8 bytes.
  wh.file_capacity = static_cast<std::uint16_t>(wh.file_capacity + 64 * growths);
  wh.set_size = static_cast<std::uint16_t>(size);
  wh.word_count = static_cast<std::uint32_t>(words.size());
  std::vector<std::uint8_t> out(word_header_size + words.size() * size);
  encode_word_header(wh, out.data());
  for (std::size_t i = 0; i < order.size(); ++i)
    std::memcpy(&out[word_header_size + i * size], &rows[order[i] * size], size);

  const std::string wdt = name + ".wdt", wix_name = name + ".wix";
  const std::string twd = name + ".twd", twi = name + ".twi", wdk = name + ".wdk", wik = name + ".wik";
  if (dos::file_exists(twd)) dos::remove(twd);
  int t = dos::create(twd);
  if (t < 1) return fail(why, "cannot write the new word data file");
  // The data must be on the disk before any rename, because a later start may complete the switch
  // using these files.
  bool ok = dos::write(t, out.data(), out.size()) == static_cast<long>(out.size()) && dos::commit(t) == 0;
  if (dos::close(t) != 0) ok = false;
  if (!ok) return fail(why, "cannot write the new word data file");
  if (dos::file_exists(twi)) dos::remove(twi);
  index_handle ti;
  index_create(twi.c_str(), ti);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i == sorted && i > 0) {
      index_close(ti);
      index_open(twi.c_str(), ti, index_access::read_write);
    }
    index_entry ne;
    std::memcpy(ne.key, words[order[i]].data(), words[order[i]].size());
    ne.key[words[order[i]].size()] = 0;
    // The key points at the new place i, not at the old row, so that index and data file agree
    // after the sort.
    ne.record_position = static_cast<std::int32_t>(word_header_size + i * size);
    // Words of the sorted part arrive in key order and can be appended; the later ones may belong
    // anywhere between them and need a real insert.
    if ((i < sorted ? index_append(ne, ti) : index_insert(ne, ti)) != 1) ok = false;
  }
  index_close(ti);
  // Opened again only to get a file handle with which the finished index can be committed to the
  // disk.
  int th = dos::open(twi, dos::open_mode::read);
  if (th < 0 || dos::commit(th) != 0) ok = false;
  if (th >= 0) dos::close(th);
  if (!ok) return fail(why, "cannot write the new word index");
  // The switch of a rebuild: a stop anywhere in it is completed by the next
  // start (the new files are whole on the disk).
  if (dos::file_exists(wdk)) dos::remove(wdk);
  if (dos::file_exists(wik)) dos::remove(wik);
  // The old files are set aside under other names rather than deleted, and the chain stops at the
  // first rename that fails.
  if (dos::rename(wdt, wdk) != 0 || dos::rename(twd, wdt) != 0 || dos::rename(wix_name, wik) != 0 ||
      dos::rename(twi, wix_name) != 0)
    return fail(why, "cannot put the new word files in place");
  dos::commit_directory(dos::split_path(name).dir);
  // The journal goes before the old files do: while they are there, the next
  // start finds a finished switch and drops the journal itself.
  dos::remove(name + journal_ext);
  dos::remove(wdk);
  dos::remove(wik);
  return 0;
}

}  // namespace

// Gives 0 when there was no journal, when it held nothing to redo or when the repair succeeded,
// and -1 with a reason in why otherwise. Every failure returns before the journal is removed, so
// it is still there for another attempt.
int recover_journal(const std::string& name, std::string* why) {
  const std::string path = name + journal_ext;
  if (!dos::file_exists(path)) return 0;
  std::string raw;
  if (dos::read_whole_file(path, raw) != 0) return fail(why, "cannot read the journal");
  parsed j;
  bool whole = parse(raw, j);
  if (whole && j.state == state_creating) {
    const char* exts[4] = {".wdt", ".wix", ".fdt", ".fix"};
    for (int i = 0; i < 4; ++i)
      if ((j.created & (1u << i)) && dos::file_exists(name + exts[i])) dos::remove(name + exts[i]);
  }
  if (!whole || j.state != state_valid || (j.begins.empty() && j.commits.empty())) {
    dos::remove(path);
    return 0;
  }
  // The set size is a divisor and a step width below, so zero cannot be used.
  if (j.set_size == 0) return fail(why, "the journal is damaged");
  // The database itself is gone: nothing is left to repair.
  if (!dos::file_exists(name + ".wdt") && !dos::file_exists(name + ".fdt")) {
    dos::remove(path);
    return 0;
  }

  // The keyed index files as they were at the checkpoint.
  const auto* wb = reinterpret_cast<const std::uint8_t*>(j.wix.data());
  const auto* fb = reinterpret_cast<const std::uint8_t*>(j.fix.data());
  if (!write_file_bytes(name + ".wix", wb, j.wix.size()) || !write_file_bytes(name + ".fix", fb, j.fix.size()))
    return fail(why, "cannot restore the keyed index files");

  // File data: committed records again, the unfinished file dropped.
  int fdt = dos::open(name + ".fdt", dos::open_mode::read_write);
  if (fdt < 1) return fail(why, "cannot open the file data file");
  long fdt_end = j.fdt;
  bool ok = true;
  // fdt_end starts at the checkpoint's length and grows to cover each committed record. The
  // truncation below then removes whatever an unfinished new file had added.
  for (const journal_commit& c : j.commits) {
    ok = ok && dos::write_at(fdt, c.record_position, c.record, file_record_size) == file_record_size;
    if (c.record_position + file_record_size > fdt_end) fdt_end = c.record_position + file_record_size;
  }
  // Files whose bits in the word sets cannot be relied on, because the run may have written some
  // of them. They are all cleared and then set again from the commits alone.
  std::set<std::uint32_t> touched;
  for (const begin_rec& b : j.begins) touched.insert(b.n);
  // (Files after a held growth are new ones beyond the sets of the
  // checkpoint: they have no bits there.)
  for (std::size_t ci = 0; ci < j.commits.size() && ci < j.held_from(); ++ci)
    touched.insert(j.commits[ci].file_number);
  // One begin more than there are commits means the last file was not finished. For a new file the
  // truncation is enough; an updated file has an older record that stays, so that record is marked
  // as out of date.
  if (j.begins.size() > j.commits.size()) {
    const begin_rec& last = j.begins.back();
    if (last.update && last.pos >= file_header_size && last.pos + file_record_size <= fdt_end) {
      std::uint8_t stamp[4] = {0, 0, 0, 0};  // time 0, date 0: indexed again next time
      ok = ok && dos::write_at(fdt, last.pos, stamp, 4) == 4;
    }
  }
  ok = ok && dos::seek(fdt, fdt_end, dos::seek_from::start) == fdt_end && dos::truncate_here(fdt) == 0;
  std::uint8_t fh_bytes[file_header_size];
  file_data_header fh;
  fh.file_count = static_cast<std::uint32_t>((fdt_end - file_header_size) / file_record_size);
  encode_file_header(fh, fh_bytes);
  ok = ok && dos::write_at(fdt, 0, fh_bytes, file_header_size) == file_header_size;
  if (dos::close(fdt) != 0) ok = false;
  if (!ok) return fail(why, "cannot repair the file data file");

  // The committed keys, in the order they were first inserted.
  index_handle wix, fix;
  index_open((name + ".wix").c_str(), wix, index_access::read_write);
  index_open((name + ".fix").c_str(), fix, index_access::read_write);
  long wdt_end = j.wdt;
  const std::size_t held_from = j.held_from();
  for (std::size_t ci = 0; ci < j.commits.size(); ++ci) {
    const journal_commit& c = j.commits[ci];
    // An updated file already has its key in the restored index; only new files need one.
    if (!c.update && !c.file_key.empty()) {
      index_entry e;
      std::memcpy(e.key, c.file_key.data(), c.file_key.size());
      e.key[c.file_key.size()] = 0;
      e.record_position = c.record_position;
      index_insert(e, fix);
    }
    // From here on the commits name rows instead of file positions, so their words cannot go into
    // this index; redo_held_growth adds them.
    if (ci >= held_from) continue;
    for (const auto& w : c.new_words) {
      index_entry e;
      std::memcpy(e.key, w.second.data(), w.second.size());
      e.key[w.second.size()] = 0;
      e.record_position = w.first;
      index_insert(e, wix);
      if (w.first + static_cast<long>(j.set_size) > wdt_end) wdt_end = w.first + static_cast<long>(j.set_size);
    }
  }
  index_close(fix);
  // When the word half was held, the index stays open, because redo_held_growth reads the words of
  // the image from it and closes it.
  if (!j.held()) index_close(wix);

  // Word sets: every bit of the files the journal names, from its commits.
  int wdt = dos::open(name + ".wdt", dos::open_mode::read_write);
  if (wdt < 1) return fail(why, "cannot open the word data file");
  // Only the bytes known at the checkpoint are read from the file. Sets added since then start as
  // zeros and get their bits from the commits.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(wdt_end), 0);
  long keep = j.wdt < wdt_end ? j.wdt : wdt_end;
  if (dos::read_at(wdt, 0, image.data(), static_cast<std::size_t>(keep)) != keep) {
    dos::close(wdt);
    return fail(why, "cannot read the word data file");
  }
  const std::size_t ss = j.set_size;
  // Takes one file's bit out of every set by stepping from set to set at the same byte offset. For
  // file 13 that is byte 1 of each set with the mask 0xFB.
  auto clear_all = [&](std::uint32_t n) {
    std::uint8_t mask = static_cast<std::uint8_t>(~(0x80 >> (n % 8)));
    for (std::size_t p = word_header_size + n / 8; p < image.size(); p += ss) image[p] &= mask;
  };
  for (std::uint32_t n : touched) clear_all(n);
  for (std::size_t ci = 0; ci < held_from; ++ci) {
    const journal_commit& c = j.commits[ci];
    // An update replaces the file's earlier words. If the same file was committed before in this
    // journal, the bits from that commit must go first, or words no longer in the file would
    // remain.
    if (c.update) clear_all(c.file_number);
    for (std::int32_t sp : c.set_positions) {
      std::size_t at = static_cast<std::size_t>(sp) + c.file_number / 8;
      if (sp >= word_header_size && at < image.size())
        image[at] |= static_cast<std::uint8_t>(0x80 >> (c.file_number % 8));
    }
  }
  if (j.held()) {
    // The file has to be closed here because redo_held_growth renames it.
    dos::close(wdt);
    return redo_held_growth(name, j, image, wix, held_from, why);
  }
  word_data_header wh = decode_word_header(image.data());
  // Derived from the final length: each set is one word, so sets added by the commits are counted
  // as well.
  wh.word_count = static_cast<std::uint32_t>((wdt_end - word_header_size) / static_cast<long>(ss));
  encode_word_header(wh, image.data());
  ok = dos::write_at(wdt, 0, image.data(), image.size()) == static_cast<long>(image.size());
  ok = ok && dos::seek(wdt, wdt_end, dos::seek_from::start) == wdt_end && dos::truncate_here(wdt) == 0;
  if (dos::close(wdt) != 0) ok = false;
  if (!ok) return fail(why, "cannot repair the word data file");
  // Removed last. If the repair stops earlier, the next start finds the journal and repeats the
  // work from the same checkpoint copies.
  dos::remove(path);
  return 0;
}
