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
constexpr std::size_t record_size = 8 + 8 * 2 + 8 * 4 + 4 * 2 + 8;

// A handle for reading the file, or -1.
int open_to_read(const std::string& path) {
  int h = dos::open(path, dos::open_mode::read);
  if (h >= 1) return h;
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
  if (ok && length > 0 && view.map_to_read(h, static_cast<std::size_t>(length))) {
    hash = XXH3_64bits(view.data(), static_cast<std::size_t>(length));
  } else if (ok) {
    // Read piece by piece where the file cannot be mapped.
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    static std::vector<unsigned char> buffer(1 << 20);
    long at = 0, got;
    while ((got = dos::read_at(h, at, buffer.data(), buffer.size())) > 0) {
      XXH3_64bits_update(&state, buffer.data(), static_cast<std::size_t>(got));
      at += got;
    }
    hash = XXH3_64bits_digest(&state);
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
  put(p, XXH3_64bits(out, record_size - 8), 8);
}

}  // namespace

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

constexpr char dirs_magic[8] = {'I', 'X', 'D', 'I', 'R', 'S', '0', '2'};

// The whole lock file, or "" when it cannot be read.
std::string lock_file_bytes(const std::string& name) {
  std::string bytes;
  if (dos::read_whole_file(name + lock_ext, bytes) != 0) bytes.clear();
  return bytes;
}

}  // namespace

bool noted_keyed_files(const std::string& name, keyed_files_state& out) {
  const std::string bytes = lock_file_bytes(name);
  if (bytes.size() < record_size) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (std::memcmp(b, magic, 8) != 0) return false;
  const unsigned char* p = b + record_size - 8;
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

// Walks the directories of the note: each(dir, note) for every one.  False
// when there is no whole note.
template <class Each>
bool walk_noted_directories(const std::string& name, Each each) {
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
    if (static_cast<std::size_t>(end - p) < len + 32) return false;
    std::string_view dir(reinterpret_cast<const char*>(p), len);
    p += len;
    dos::dir_note note;
    note.stamp.device = get(p, 8);
    note.stamp.inode = get(p, 8);
    note.stamp.seconds = static_cast<std::int64_t>(get(p, 8));
    note.stamp.nanoseconds = static_cast<std::int64_t>(get(p, 8));
    if (end - p < 4) return false;
    const std::size_t names = static_cast<std::size_t>(get(p, 4));
    if (static_cast<std::size_t>(end - p) / 4 < names) return false;
    note.names.resize(names);
    for (std::uint32_t& h : note.names) h = static_cast<std::uint32_t>(get(p, 4));
    // Written sorted; a note that is not would answer wrongly.
    if (!std::is_sorted(note.names.begin(), note.names.end())) return false;
    each(dir, std::move(note));
  }
  return p == end;
}

}  // namespace

bool noted_directories(const std::string& name, dir_stamps& out) {
  out.clear();
  const bool whole = walk_noted_directories(
      name, [&out](std::string_view dir, dos::dir_note&& note) { out.emplace(std::string(dir), std::move(note)); });
  if (!whole) out.clear();
  return whole;
}

bool noted_directory_notes(const std::string& name, std::vector<dos::dir_note>& out) {
  out.clear();
  const bool whole =
      walk_noted_directories(name, [&out](std::string_view, dos::dir_note&& note) { out.push_back(std::move(note)); });
  if (!whole) out.clear();
  return whole;
}

void note_run(const std::string& name, const keyed_files_state& state, const dir_stamps& dirs) {
  std::vector<unsigned char> b(record_size);
  encode(state, b.data());
  const std::size_t section = b.size();
  b.insert(b.end(), dirs_magic, dirs_magic + 8);
  auto append = [&b](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  std::uint64_t count = 0;
  for (const auto& d : dirs) count += d.first.size() <= 0xFFFF;
  append(count, 4);
  for (const auto& d : dirs) {
    if (d.first.size() > 0xFFFF) continue;
    append(d.first.size(), 2);
    b.insert(b.end(), d.first.begin(), d.first.end());
    append(d.second.stamp.device, 8);
    append(d.second.stamp.inode, 8);
    append(static_cast<std::uint64_t>(d.second.stamp.seconds), 8);
    append(static_cast<std::uint64_t>(d.second.stamp.nanoseconds), 8);
    append(d.second.names.size(), 4);
    for (std::uint32_t h : d.second.names) append(h, 4);
  }
  append(XXH3_64bits(b.data() + section, b.size() - section), 8);
  int h = dos::open(name + lock_ext, dos::open_mode::read_write);
  if (h < 1) {
    if (h >= 0) dos::close(h);
    return;
  }
  // A torn note fails its checks and is no note.
  const long size = static_cast<long>(b.size());
  if (dos::write_at(h, 0, b.data(), b.size()) == size && dos::seek(h, size, dos::seek_from::start) == size)
    dos::truncate_here(h);
  dos::close(h);
}
