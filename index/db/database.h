// The index database: four files sharing one base name.
//   <name>.wix  word index (keyed index file): word -> position of its file set in .wdt
//   <name>.wdt  word data file: 137-byte header, then one file set per word
//   <name>.fix  file index (keyed index file): file key -> position of its record in .fdt
//   <name>.fdt  file data file: 93-byte header, then one 88-byte record per file
// All integers little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "recfile/recfile.h"

constexpr const char* ixd_signature = "Ixd 1.0";  // 7 characters, no terminator
constexpr int word_header_size = 137;
constexpr int file_header_size = 93;
constexpr int file_record_size = 88;
constexpr int description_size = 80;
constexpr int word_chars_size = 120;
constexpr const char* default_word_chars = "a-zA-Z0-9";
constexpr std::uint16_t flag_packed = 0x0001;

// Product banner pieces shared by the index programs' usage texts and screens.
constexpr const char* index_product = "Corvel Index v1.0";
constexpr const char* maker_notice = "(c) Corvel Software";

struct word_data_header {
  char signature[7] = {'I', 'x', 'd', ' ', '1', '.', '0'};
  std::uint16_t flags = 0;
  std::uint32_t word_count = 0;
  std::uint16_t file_capacity = 64;
  std::uint16_t set_size = 8;
  char word_chars[word_chars_size] = {};  // NUL-terminated text, rest zero
};

struct file_data_header {
  char signature[7] = {'I', 'x', 'd', ' ', '1', '.', '0'};
  std::uint32_t file_count = 0;  // written as its low 16 bits, then 0
};

struct file_record {
  std::uint16_t file_time = 0;
  std::uint16_t file_date = 0;
  std::uint32_t file_size = 0;
  char description[description_size] = {};  // space padded, no terminator
};

// Exact byte layouts.
void encode_word_header(const word_data_header& h, std::uint8_t out[word_header_size]);
word_data_header decode_word_header(const std::uint8_t in[word_header_size]);
void encode_file_header(const file_data_header& h, std::uint8_t out[file_header_size]);
file_data_header decode_file_header(const std::uint8_t in[file_header_size]);
void encode_file_record(const file_record& r, std::uint8_t out[file_record_size]);
file_record decode_file_record(const std::uint8_t in[file_record_size]);

// A new database's word header: set_size = capacity_request / 8 + 1 and
// file_capacity = 8 * set_size; a negative request (no "/F") gives 8 and 64.
// word_chars "" gives the default "a-zA-Z0-9"; longer than 119 is cut.
word_data_header new_word_header(long capacity_request, const std::string& word_chars);

// Position of file number n's record in .fdt, and back.
inline long file_record_position(long n) { return file_header_size + file_record_size * n; }
inline long file_number_of(long position) { return (position - file_header_size) / file_record_size; }

// ---- file keys -------------------------------------------------------
// The key of a file: its path in upper case as NAME.EXT;DIR/ ("\" taken as
// "/"); a file given without a directory gives NAME.EXT; .
std::string make_file_key(const std::string& path);
// The path a key names (directory part in front of the name), as stored.
std::string file_key_path(const std::string& key);
// The same path as it exists on this case-sensitive host (case fallback).
std::string file_key_host_path(const std::string& key);

// ---- file sets ---------------------------------------------------------
// Plain sets: file n is bit 0x80 >> (n % 8) of byte n / 8.
inline bool set_has(const std::uint8_t* set, long n) { return (set[n / 8] & (0x80 >> (n % 8))) != 0; }
inline void set_add(std::uint8_t* set, long n) { set[n / 8] |= static_cast<std::uint8_t>(0x80 >> (n % 8)); }
inline void set_remove(std::uint8_t* set, long n) { set[n / 8] &= static_cast<std::uint8_t>(~(0x80 >> (n % 8))); }

// Largest packed form of a set of set_size bytes (what a reader reads).
inline std::size_t packed_max_size(std::size_t set_size) { return set_size / 128 + set_size + 3; }
// Packs set_size bytes into out (at least packed_max_size bytes); returns
// the packed length including the end byte.
std::size_t pack_set(const std::uint8_t* set, std::size_t set_size, std::uint8_t* out);
// Unpacks at most in_len bytes into out (set_size bytes).  Returns the
// packed length consumed (with the end byte), or -1 when the set is
// damaged: it does not decode to exactly set_size bytes, or runs past in_len
// without an end byte.
long unpack_set(const std::uint8_t* in, std::size_t in_len, std::uint8_t* out, std::size_t set_size);

// ---- word characters -----------------------------------------------------
// Builds the 256-flag table from a word_chars text.  Returns 0, or -1 on an
// error (a bad range, a trailing "-" or "\"); the table then keeps the
// characters set up to that point.
int build_word_table(const char* word_chars, bool table[256]);

// ---- index names ---------------------------------------------------------
// The base name of a database: the argument cut at the first "." of its last
// path component ("./idx" and "../docs/idx.wix" keep their directories).
// "" when nothing is left (refused like a missing database).
std::string index_base_name(const std::string& arg);

// ---- reading a database ------------------------------------------------
enum db_result {
  db_ok = 0,
  db_missing = -1,  // a file is missing or cannot be opened
  db_damaged = -2,  // a file is too short or its header makes no sense
};

struct index_database {
  std::string name;  // base name
  index_handle words;
  index_handle files;
  int wdt = -1;
  int fdt = -1;
  word_data_header word_header;
  file_data_header file_header;
  bool word_table[256] = {};
  bool is_open = false;
};

// Opens all four files read-only and reads both headers whole.  The keyed
// index files are checked before they are opened, so a missing or damaged
// file gives a result here instead of ending the program.  On failure
// nothing stays open; *failed_file names the file that failed.
int open_database_read(const std::string& base_name, index_database& db, std::string* failed_file = nullptr);
void close_database(index_database& db);

// Reads file number n's record.  0, or -1 when fewer than 88 bytes come back.
int read_file_record(const index_database& db, long position, file_record& out);

// Reads a word's file set (plain or packed per the header) into out
// (set_size bytes).  0, or -1 when it is short or damaged.
int read_file_set(const index_database& db, long position, std::uint8_t* out);

// Checks that a keyed index file exists and has a sound header (1030 bytes
// or more, root own position 0, used bytes <= 1014, 1..8 levels).
int check_keyed_file(const std::string& path);
