/*
 * Converts the headers and records of an index database to bytes and back, and opens its four
 * files for reading. Numbers are stored low byte first at fixed offsets, independent of the
 * machine's byte order and struct padding. open_database_read checks the files and sets is_open
 * last; read_file_record and read_file_set then read by byte position through the open handles
 * until close_database. The rules for packed sets, file keys, word characters and index names are
 * kept here as well.
 */
#include "index/db/database.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "platform/dos/file.h"
#include "platform/dos/path.h"

namespace {

void put16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t get32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a high p[3] would be shifted into the
  // sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

void encode_word_header(const word_data_header& h, std::uint8_t out[word_header_size]) {
  // The signature takes 7 bytes, which puts the numbers at odd offsets; they are therefore written
  // byte by byte.
  std::memcpy(out, h.signature, 7);
  put16(out + 7, h.flags);
  put32(out + 9, h.word_count);
  put16(out + 13, h.file_capacity);
  put16(out + 15, h.set_size);
  std::memcpy(out + 17, h.word_chars, word_chars_size);
}

word_data_header decode_word_header(const std::uint8_t in[word_header_size]) {
  word_data_header h;
  std::memcpy(h.signature, in, 7);
  h.flags = get16(in + 7);
  h.word_count = get32(in + 9);
  h.file_capacity = get16(in + 13);
  h.set_size = get16(in + 15);
  std::memcpy(h.word_chars, in + 17, word_chars_size);
  return h;
}

void encode_file_header(const file_data_header& h, std::uint8_t out[file_header_size]) {
  std::memset(out, 0, file_header_size);
  std::memcpy(out, h.signature, 7);
  put16(out + 9, static_cast<std::uint16_t>(h.file_count));
}

file_data_header decode_file_header(const std::uint8_t in[file_header_size]) {
  file_data_header h;
  std::memcpy(h.signature, in, 7);
  h.file_count = get32(in + 9);
  return h;
}

void encode_file_record(const file_record& r, std::uint8_t out[file_record_size]) {
  put16(out, r.file_time);
  put16(out + 2, r.file_date);
  put32(out + 4, r.file_size);
  std::memcpy(out + 8, r.description, description_size);
}

file_record decode_file_record(const std::uint8_t in[file_record_size]) {
  file_record r;
  r.file_time = get16(in);
  r.file_date = get16(in + 2);
  r.file_size = get32(in + 4);
  std::memcpy(r.description, in + 8, description_size);
  return r;
}

word_data_header new_word_header(long capacity_request, const std::string& word_chars) {
  word_data_header h;
  if (capacity_request >= 0) {
    // The set holds one bit per file, in whole bytes, with room beyond the request: 100 gives 13
    // bytes and a capacity of 104, and 8 gives 2 bytes and 16. A negative request leaves the
    // header's defaults.
    h.set_size = static_cast<std::uint16_t>(capacity_request / 8 + 1);
    h.file_capacity = static_cast<std::uint16_t>(h.set_size * 8);
  }
  std::string wc = word_chars.empty() ? std::string(default_word_chars) : word_chars;
  // One byte of the field stays free for the closing zero, which open_database_read insists on.
  if (wc.size() > word_chars_size - 1) wc.resize(word_chars_size - 1);
  std::memcpy(h.word_chars, wc.data(), wc.size());
  return h;
}

// ---- file keys ----------------------------------------------------------

std::string make_file_key(const std::string& path) {
  std::string up = dos::host_separators(path);
  // The cast matters for bytes above 127, which toupper must not get as negative values.
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  dos::path_parts p = dos::split_path(up);
  return p.name + p.ext + ";" + p.drive + p.dir;
}

std::string file_key_path(const std::string& key) {
  // Undoes the order of make_file_key: "A.TXT;/DOCS/" becomes "/DOCS/A.TXT". A key without a
  // semicolon comes back unchanged.
  std::size_t semi = key.find(';');
  if (semi == std::string::npos) return key;
  return key.substr(semi + 1) + key.substr(0, semi);
}

std::string file_key_host_path(const std::string& key) { return dos::resolve_path(file_key_path(key)); }

// ---- packed sets -----------------------------------------------------------

std::size_t pack_set(const std::uint8_t* p, std::size_t len, std::uint8_t* out) {
  // A packed set is a series of pieces: 0x80 + n followed by n bytes as they are, or a count from
  // 1 to 127 standing for that many zeros; a 0 byte ends it. The bytes 5 0 0 0 0 7 become 81 05 04
  // 81 07 00 in hex. The room in out is not checked here, so the caller must provide for the worst
  // case.
  std::size_t o = 0;
  std::size_t i = 0;
  auto zero3 = [&](std::size_t k) { return p[k] == 0 && p[k + 1] == 0 && p[k + 2] == 0; };
  while (i < len) {
    // Plain bytes are gathered up to 127 or to the next run of three zeros. One or two zeros stay
    // among them, since a piece of their own would save nothing. If k does not move, a zero run
    // starts at i, so each pass makes progress.
    std::size_t k = i;
    while (k < len && k - i < 127 && !(k + 3 < len && zero3(k))) ++k;
    if (k > i) {
      out[o++] = static_cast<std::uint8_t>(0x80 + (k - i));
      std::memcpy(out + o, p + i, k - i);
      o += k - i;
      i = k;
    }
    if (i + 3 < len && zero3(i)) {
      std::size_t c = 3;
      while (i + c < len && p[i + c] == 0 && c < 127) ++c;
      out[o++] = static_cast<std::uint8_t>(c);
      i += c;
    }
  }
  out[o++] = 0;
  return o;
}

// Returns the number of input bytes used, the end byte included, or -1. The input may run on past
// the set, as it does when read_file_set reads a full buffer.
long unpack_set(const std::uint8_t* in, std::size_t in_len, std::uint8_t* out, std::size_t set_size) {
  std::size_t i = 0;
  std::size_t o = 0;
  while (i < in_len) {
    std::uint8_t b = in[i++];
    // The end byte counts only when exactly set_size bytes have been produced; a shorter set is an
    // error.
    if (b == 0) return o == set_size ? static_cast<long>(i) : -1;
    if (b & 0x80) {
      std::size_t n = b & 0x7F;
      // Both ends are checked before the copy, so a wrong count can neither read past the input
      // nor write past the set.
      if (i + n > in_len || o + n > set_size) return -1;
      std::memcpy(out + o, in + i, n);
      i += n;
      o += n;
    } else {
      if (o + b > set_size) return -1;
      std::memset(out + o, 0, b);
      o += b;
    }
  }
  return -1;  // no end byte
}

// ---- word characters ---------------------------------------------------------

int build_word_table(const char* text, bool table[256]) {
  // The table is cleared first and filled as the text is read, so after a -1 it holds only part of
  // the characters.
  for (int i = 0; i < 256; ++i) table[i] = false;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  std::size_t n = std::strlen(text);
  int prev = -1;  // the character before, for a range
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = s[i];
    if (c == '\\') {
      if (i + 1 >= n) return -1;
      c = s[++i];
      table[c] = true;
      prev = c;
    } else if (c == '-' && i > 0) {
      if (i + 1 >= n) return -1;
      unsigned char y = s[i + 1];
      std::size_t step = 1;
      if (y == '\\') {
        if (i + 2 >= n) return -1;
        y = s[i + 2];
        step = 2;
      }
      // The range must rise, so "a-a" and "z-a" are refused.
      if (prev < 0 || prev >= y) return -1;
      // prev is in the table already, so filling starts one above it. x is an int because an
      // unsigned char could never pass a y of 255.
      for (int x = prev + 1; x <= y; ++x) table[x] = true;
      i += step;
      // The end of a range can start the next: "a-f-k" covers a to k.
      prev = y;
    } else {
      table[c] = true;
      prev = c;
    }
  }
  return 0;
}

// ---- index names ---------------------------------------------------------------

std::string index_base_name(const std::string& arg) {
  std::size_t last = arg.find_last_of("/\\");
  std::size_t start = last == std::string::npos ? 0 : last + 1;
  // The search starts after the last separator, so dots in directory names do not count:
  // "a.b/data.wix" gives "a.b/data". The first dot cuts, so "db.old.wix" gives "db". Nothing after
  // the separator, or a dot right there, gives an empty name.
  std::size_t dot = arg.find('.', start);
  if (dot == std::string::npos) return arg.substr(start).empty() ? std::string() : arg;
  if (dot == start) return {};
  return arg.substr(0, dot);
}

// ---- reading a database ---------------------------------------------------------

int check_keyed_file(const std::string& path) {
  int h = dos::open(path, dos::open_mode::read);
  if (h < 1) {
    // Handle 0 is not accepted, but it is open and has to be closed before the file is reported
    // missing.
    if (h >= 0) dos::close(h);
    return db_missing;
  }
  std::uint8_t head[index_header_size];
  long n = dos::read_at(h, 0, head, sizeof head);
  dos::close(h);
  if (n != index_header_size || !index_header_sound(head)) return db_damaged;
  return db_ok;
}

void close_database(index_database& db) {
  // Makes a second call, or a call after a failed open, do nothing.
  if (!db.is_open) return;
  index_close(db.words);
  index_close(db.files);
  dos::close(db.wdt);
  dos::close(db.fdt);
  db.wdt = db.fdt = -1;
  db.is_open = false;
}

int open_database_read(const std::string& base_name, index_database& db, std::string* failed_file) {
  db.name = base_name;
  // Cleared without closing anything, so a database that is still open must go through
  // close_database first. Until the end of this function the failure paths close hw and hf
  // themselves.
  db.is_open = false;
  auto fail = [&](const std::string& file, int code) {
    if (failed_file) *failed_file = file;
    return code;
  };
  if (base_name.empty()) return fail(base_name, db_missing);
  const std::string wix = base_name + ".wix", wdt = base_name + ".wdt";
  const std::string fix = base_name + ".fix", fdt = base_name + ".fdt";
  for (const std::string* f : {&wix, &fix}) {
    int rc = check_keyed_file(*f);
    if (rc != db_ok) return fail(*f, rc);
  }
  std::uint8_t wh[word_header_size];
  std::uint8_t fh[file_header_size];
  int hw = dos::open(wdt, dos::open_mode::read);
  if (hw < 1) return fail(wdt, db_missing);
  if (dos::read_at(hw, 0, wh, sizeof wh) != word_header_size) {
    dos::close(hw);
    return fail(wdt, db_damaged);
  }
  int hf = dos::open(fdt, dos::open_mode::read);
  if (hf < 1) {
    dos::close(hw);
    return fail(fdt, db_missing);
  }
  if (dos::read_at(hf, 0, fh, sizeof fh) != file_header_size) {
    dos::close(hw);
    dos::close(hf);
    return fail(fdt, db_damaged);
  }
  db.word_header = decode_word_header(wh);
  db.file_header = decode_file_header(fh);
  const word_data_header& w = db.word_header;
  // The capacity must be eight files per set byte, as new_word_header makes it. The zero must be
  // found before build_word_table runs, because that measures the text with strlen.
  if (w.set_size == 0 || w.file_capacity != 8 * w.set_size ||
      std::memchr(w.word_chars, 0, word_chars_size) == nullptr) {
    dos::close(hw);
    dos::close(hf);
    return fail(wdt, db_damaged);
  }
  build_word_table(w.word_chars, db.word_table);
  db.wdt = hw;
  db.fdt = hf;
  index_open(wix.c_str(), db.words, index_access::read_only);
  index_open(fix.c_str(), db.files, index_access::read_only);
  db.is_open = true;
  return db_ok;
}

int read_file_record(const index_database& db, long position, file_record& out) {
  std::uint8_t buf[file_record_size];
  // position is a byte offset in the file; a short read fails and leaves out untouched.
  if (position < 0 || dos::read_at(db.fdt, position, buf, sizeof buf) != file_record_size) return -1;
  out = decode_file_record(buf);
  return 0;
}

int read_file_set(const index_database& db, long position, std::uint8_t* out) {
  std::size_t size = db.word_header.set_size;
  if (position < 0) return -1;
  if (!(db.word_header.flags & flag_packed))
    return dos::read_at(db.wdt, position, out, size) == static_cast<long>(size) ? 0 : -1;
  std::vector<std::uint8_t> packed(packed_max_size(size));
  // A packed set's length is not known beforehand, so the largest possible is read. Near the end
  // of the file fewer bytes may come, which is no error: unpack_set decides whether the set is
  // whole.
  long n = dos::read_at(db.wdt, position, packed.data(), packed.size());
  if (n <= 0) return -1;
  return unpack_set(packed.data(), static_cast<std::size_t>(n), out, size) < 0 ? -1 : 0;
}
