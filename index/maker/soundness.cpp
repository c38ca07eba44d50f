/*
 * Keeps a note in the lock file of what a run left behind: hashes and lengths of the index files,
 * then the directories seen with their stamps and name hashes. note_run writes the two sections
 * one after the other, each closed by its own XXH3 hash, and the noted_ functions read them back
 * and refuse a section that fails its checks. keyed_files_now takes the same measurements from the
 * files on disk, so its result has the form of the noted state. The writer and the readers must
 * agree on field order and widths, because nothing in the bytes describes them.
 */
#include "index/maker/soundness.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

#include "index/db/access.h"
#include "index/db/database.h"
#include "platform/dos/file.h"
#include "platform/dos/mapping.h"

namespace {

constexpr char magic[8] = {'I', 'X', 'S', 'O', 'U', 'N', 'D', '1'};
// Mark, two hashes, four lengths, two 4-byte fields and the closing hash: 8 + 16 + 32 + 8 + 8 = 72
// bytes. A field added to encode must be added here and in noted_keyed_files too.
constexpr std::size_t record_size = 8 + 8 * 2 + 8 * 4 + 4 * 2 + 8;

// A handle for reading the file, or -1.
int open_to_read(const std::string& path) {
  int h = dos::open(path, dos::open_mode::read);
  if (h >= 1) return h;
  // Handle 0 counts as a failure here, but it is open and has to be closed.
  if (h >= 0) dos::close(h);
  return -1;
}

// A file's length and the hash of its bytes.  False when it cannot be read.
bool hash_file(const std::string& path, std::int64_t& length, std::uint64_t& hash) {
  int h = open_to_read(path);
  if (h < 0) return false;
  length = dos::file_length(h);
  bool ok = length >= 0;
  dos::private_mapping view;
  // An empty file takes the reading branch, where the first read returns 0 and the digest is that
  // of no bytes. Both branches give the same hash for the same bytes, so it does not matter which
  // one made a noted value.
  if (ok && length > 0 && view.map_to_read(h, static_cast<std::size_t>(length))) {
    hash = XXH3_64bits(view.data(), static_cast<std::size_t>(length));
  } else if (ok) {
    // Read piece by piece where the file cannot be mapped.
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    // Static, so the 1 MiB is allocated once; calls share it and must not overlap.
    static std::vector<unsigned char> buffer(1 << 20);
    long at = 0, got;
    while ((got = dos::read_at(h, at, buffer.data(), buffer.size())) > 0) {
      XXH3_64bits_update(&state, buffer.data(), static_cast<std::size_t>(got));
      at += got;
    }
    hash = XXH3_64bits_digest(&state);
    // A read error ends the loop with a negative count, and a file that grew or shrank meanwhile
    // ends at another offset; both make the hash unusable.
    ok = got == 0 && length == at;
  }
  dos::close(h);
  return ok;
}

long length_of(const std::string& path) {
  int h = open_to_read(path);
  if (h < 0) return -1;
  long len = dos::file_length(h);
  dos::close(h);
  return len;
}

// Writes the low bytes first whatever the machine's own order, and moves p past them: 0x0102 in 4
// bytes becomes 02 01 00 00. get reverses this.
void put(unsigned char*& p, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *p++ = static_cast<unsigned char>(v >> (8 * i));
}
std::uint64_t get(const unsigned char*& p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(*p++) << (8 * i);
  return v;
}

void encode(const keyed_files_state& s, unsigned char* out) {
  unsigned char* p = out;
  std::memcpy(p, magic, 8);
  p += 8;
  put(p, s.wix_hash, 8);
  put(p, s.fix_hash, 8);
  put(p, static_cast<std::uint64_t>(s.wix_length), 8);
  put(p, static_cast<std::uint64_t>(s.fix_length), 8);
  put(p, static_cast<std::uint64_t>(s.wdt_length), 8);
  put(p, static_cast<std::uint64_t>(s.fdt_length), 8);
  put(p, s.set_size, 4);
  put(p, s.flags, 4);
  // The hash covers the 64 bytes already written, so this has to stay the last field.
  put(p, XXH3_64bits(out, record_size - 8), 8);
}

}  // namespace

// With known given, the hashes and lengths of .wix and .fix are copied from it and those files are
// not opened; only the .wdt header and the lengths of .wdt and .fdt are fresh. Without it both
// index files are read in full. After false, out may be partly filled.
bool keyed_files_now(const std::string& name, keyed_files_state& out, const keyed_files_state* known) {
  out = keyed_files_state{};
  int h = open_to_read(name + ".wdt");
  if (h < 0) return false;
  std::uint8_t b[word_header_size];
  bool ok = dos::read_at(h, 0, b, word_header_size) == word_header_size;
  out.wdt_length = dos::file_length(h);
  dos::close(h);
  if (!ok) return false;
  const word_data_header header = decode_word_header(b);
  out.set_size = header.set_size;
  out.flags = header.flags;
  out.fdt_length = length_of(name + ".fdt");
  if (out.wdt_length < 0 || out.fdt_length < 0) return false;
  if (known) {
    out.wix_hash = known->wix_hash;
    out.wix_length = known->wix_length;
    out.fix_hash = known->fix_hash;
    out.fix_length = known->fix_length;
    return true;
  }
  return hash_file(name + ".wix", out.wix_length, out.wix_hash) && hash_file(name + ".fix", out.fix_length, out.fix_hash);
}

namespace {

constexpr char dirs_magic[8] = {'I', 'X', 'D', 'I', 'R', 'S', '0', '3'};

// The whole lock file, or "" when it cannot be read.
std::string lock_file_bytes(const std::string& name) {
  // Read straight into a string of the file's length (one read).
  std::string bytes;
  int h = open_to_read(name + lock_ext);
  if (h < 0) return bytes;
  const long length = dos::file_length(h);
  if (length > 0) {
    bytes.resize(static_cast<std::size_t>(length));
    // A short read gives the empty string, so callers never see part of a file.
    if (dos::read_at(h, 0, bytes.data(), bytes.size()) != length) bytes.clear();
  }
  dos::close(h);
  return bytes;
}

}  // namespace

bool noted_keyed_files(const std::string& name, keyed_files_state& out) {
  const std::string bytes = lock_file_bytes(name);
  // More bytes than the record are fine, as the directory section follows it.
  if (bytes.size() < record_size) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(b, magic, 8) != 0) return false;
  const unsigned char* p = b + record_size - 8;
  // Checked before out is touched, so a refused record leaves the caller's values as they were.
  if (get(p, 8) != XXH3_64bits(b, record_size - 8)) return false;
  p = b + 8;
  out.wix_hash = get(p, 8);
  out.fix_hash = get(p, 8);
  out.wix_length = static_cast<std::int64_t>(get(p, 8));
  out.fix_length = static_cast<std::int64_t>(get(p, 8));
  out.wdt_length = static_cast<std::int64_t>(get(p, 8));
  out.fdt_length = static_cast<std::int64_t>(get(p, 8));
  out.set_size = static_cast<std::uint32_t>(get(p, 4));
  out.flags = static_cast<std::uint32_t>(get(p, 4));
  return true;
}

namespace {

// Walks the directories of the note: each(dir, stamp, hashes, count) for
// every one, hashes pointing at count hashes of 4 bytes each, checked sorted.
// False when there is no whole note.
template <class Each>
bool walk_noted_directories(const std::string& name, Each each, std::vector<std::string>* spellings) {
  // The views and hash pointers handed to each point into this string and are valid only during
  // the call. The directories are handed out before the rest of the section is checked, so a
  // caller must drop what it gathered when the result is false.
  const std::string bytes = lock_file_bytes(name);
  // The section: its mark, the count, the entries, and the hash of them all.
  if (bytes.size() < record_size + 8 + 4 + 8) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + record_size;
  const std::size_t n = bytes.size() - record_size;
  const unsigned char* p = b + n - 8;
  if (std::memcmp(b, dirs_magic, 8) != 0 || get(p, 8) != XXH3_64bits(b, n - 8)) return false;
  p = b + 8;
  const unsigned char* end = b + n - 8;
  std::uint64_t count = get(p, 4);
  for (; count > 0; --count) {
    if (end - p < 2) return false;
    const std::size_t len = static_cast<std::size_t>(get(p, 2));
    // The 32 bytes are the four stamp fields of 8 bytes that follow the path.
    if (static_cast<std::size_t>(end - p) < len + 32) return false;
    std::string_view dir(reinterpret_cast<const char*>(p), len);
    p += len;
    dos::dir_stamp stamp;
    stamp.device = get(p, 8);
    stamp.inode = get(p, 8);
    stamp.seconds = static_cast<std::int64_t>(get(p, 8));
    stamp.nanoseconds = static_cast<std::int64_t>(get(p, 8));
    if (end - p < 4) return false;
    const std::size_t names = static_cast<std::size_t>(get(p, 4));
    // Dividing the bytes left, instead of multiplying the count, cannot overflow: with 10 bytes
    // left, 2 hashes pass and 3 are refused.
    if (static_cast<std::size_t>(end - p) / 4 < names) return false;
    const unsigned char* hashes = p;
    // Written sorted; a note that is not would answer wrongly.
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < names; ++i) {
      const std::uint32_t h = static_cast<std::uint32_t>(get(p, 4));
      // Equal neighbours are refused as well, so the hashes handed on are strictly ascending.
      if (i > 0 && h <= last) return false;
      last = h;
    }
    each(dir, stamp, hashes, names);
  }
  if (end - p < 4) return false;
  std::uint64_t names = get(p, 4);
  std::vector<std::string> spelt;
  for (; names > 0; --names) {
    if (end - p < 2) return false;
    const std::size_t len = static_cast<std::size_t>(get(p, 2));
    if (static_cast<std::size_t>(end - p) < len) return false;
    spelt.emplace_back(reinterpret_cast<const char*>(p), len);
    p += len;
  }
  // Bytes left over mean the counts do not describe the section, even though its hash was right.
  if (p != end) return false;
  if (spellings) *spellings = std::move(spelt);
  return true;
}

}  // namespace

bool noted_directories(const std::string& name, dir_stamps& out, std::vector<std::string>* spellings) {
  out.clear();
  if (spellings) spellings->clear();
  const bool whole = walk_noted_directories(
      name,
      [&out](std::string_view dir, const dos::dir_stamp& stamp, const unsigned char* hashes, std::size_t count) {
        dos::dir_note& note = out[std::string(dir)];
        note.stamp = stamp;
        note.names.resize(count);
        // hashes is the lambda's own copy of the pointer, so get may advance it.
        for (std::uint32_t& h : note.names) h = static_cast<std::uint32_t>(get(hashes, 4));
      },
      spellings);
  if (!whole) out.clear();
  return whole;
}

bool noted_directory_table(const std::string& name, dos::twin_free_table& out) {
  out = dos::twin_free_table{};
  const bool whole = walk_noted_directories(
      name,
      [&out](std::string_view, const dos::dir_stamp& stamp, const unsigned char* hashes, std::size_t count) {
        // Reserving exactly count each time would copy the whole table for nearly every directory.
        // With 1000 names held and 5000 to come, room is made for 2000 + 5000 + 4096 = 11096.
        if (out.names.capacity() - out.names.size() < count) out.names.reserve(2 * out.names.size() + count + 4096);
        dos::twin_free_table::dir d;
        d.stamp = stamp;
        // An offset and not a pointer, since names may move when it grows.
        d.first = static_cast<std::uint32_t>(out.names.size());
        d.count = static_cast<std::uint32_t>(count);
        for (std::size_t i = 0; i < count; ++i) out.names.push_back(static_cast<std::uint32_t>(get(hashes, 4)));
        out.dirs.push_back(d);
      },
      &out.spellings);
  if (!whole) {
    out = dos::twin_free_table{};
    return false;
  }
  // Written in order; sorted here only for a note that is not.
  const auto by_identity = [](const dos::twin_free_table::dir& a, const dos::twin_free_table::dir& b) {
    return a.stamp.device != b.stamp.device ? a.stamp.device < b.stamp.device : a.stamp.inode < b.stamp.inode;
  };
  if (!std::is_sorted(out.dirs.begin(), out.dirs.end(), by_identity)) out.sort();
  return true;
}

// Each directory's name hashes must come in strictly ascending order: they are written as they
// stand, and the reader refuses the whole section otherwise. Failure is not reported; the run
// simply leaves no new note.
void note_run(const std::string& name, const keyed_files_state& state, const dir_stamps& dirs,
              const std::vector<std::string>& spellings) {
  std::vector<unsigned char> b;
  b.reserve(record_size + 16 + dirs.size() * 64 + spellings.size() * 24);
  b.resize(record_size);
  encode(state, b.data());
  const std::size_t section = b.size();
  b.insert(b.end(), dirs_magic, dirs_magic + 8);
  auto append = [&b](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  // In the order of the directories' identities, which a reader looks
  // them up by.
  std::vector<const dir_stamps::value_type*> order;
  // Paths longer than 65535 bytes do not fit the 2-byte length field. They are dropped before the
  // count is written, so that count and entries agree.
  order.reserve(dirs.size());
  for (const auto& d : dirs)
    if (d.first.size() <= 0xFFFF) order.push_back(&d);
  std::sort(order.begin(), order.end(), [](const dir_stamps::value_type* x_dir, const dir_stamps::value_type* y_dir) {
    const dos::dir_stamp &x = x_dir->second.stamp, &y = y_dir->second.stamp;
    if (x.device != y.device) return x.device < y.device;
    // The path settles equal identities, so the same directories give the same bytes.
    return x.inode != y.inode ? x.inode < y.inode : x_dir->first < y_dir->first;
  });
  append(order.size(), 4);
  for (const dir_stamps::value_type* e : order) {
    const auto& d = *e;
    append(d.first.size(), 2);
    b.insert(b.end(), d.first.begin(), d.first.end());
    append(d.second.stamp.device, 8);
    append(d.second.stamp.inode, 8);
    append(static_cast<std::uint64_t>(d.second.stamp.seconds), 8);
    append(static_cast<std::uint64_t>(d.second.stamp.nanoseconds), 8);
    append(d.second.names.size(), 4);
    for (std::uint32_t h : d.second.names) append(h, 4);
  }
  std::uint64_t spelt = 0;
  // Counts by the same test that the loop below skips by; the two must stay alike.
  for (const std::string& n : spellings) spelt += n.size() <= 0xFFFF;
  append(spelt, 4);
  for (const std::string& n : spellings) {
    if (n.size() > 0xFFFF) continue;
    append(n.size(), 2);
    b.insert(b.end(), n.begin(), n.end());
  }
  // Starts at the section's mark, after the 72 bytes of the record, which has a hash of its own.
  append(XXH3_64bits(b.data() + section, b.size() - section), 8);
  int h = dos::open(name + lock_ext, dos::open_mode::read_write);
  if (h < 1) {
    if (h >= 0) dos::close(h);
    return;
  }
  // A torn note fails its checks and is no note.
  const long size = static_cast<long>(b.size());
  // The reader takes the file's last 8 bytes as the section's hash, so the tail of a longer
  // earlier note has to be cut off. This is done only after a full write.
  if (dos::write_at(h, 0, b.data(), b.size()) == size && dos::seek(h, size, dos::seek_from::start) == size)
    dos::truncate_here(h);
  dos::close(h);
}
