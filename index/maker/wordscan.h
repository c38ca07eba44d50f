// Word scanning: the text of a file read in large blocks and split into
// words by the word-character table.
//
// A block holds up to read_size bytes of text plus one spare byte, where a
// space marks the end of the valid bytes.  A word cut by the end of a full
// block is given back to the file (the file position moves back) so that the
// next block reads it whole.  Words are at most 99 characters; the byte after
// a word is overwritten by a NUL, so the 100th character of a longer run is
// lost and the next word starts with the 101st.
#pragma once

#include <cstdint>
#include <cstring>

constexpr long scan_default_size = 65000;
constexpr int scan_max_word = 99;
// Bytes the block has beyond its end mark, so that a word near the end can
// be read 8 bytes at a time.
constexpr int scan_slack = 16;

// Counts the bytes read for word scanning over a whole run.  The first block
// with data in the run is not counted.
struct scan_counter {
  std::uint32_t bytes_processed = 0;
  bool first_block_seen = false;
};

struct scan_buffer {
  char* data = nullptr;   // read_size + 1 bytes, then scan_slack bytes
  long read_size = 0;
  long fill = 0;          // valid bytes
  long pos = 0;           // where the next word search starts
  std::uint8_t table[256] = {};  // the word characters of the last block read, without NUL
  // The same characters, each as the scan enters it ("A"-"Z" lower-cased),
  // 0 for the others.
  std::uint8_t lowered[256] = {};
};

// Takes the block: read_size bytes, halved as often as needed while the
// allocation fails and the size is above 500.  0, or -1 when no block of
// more than 500 bytes could be had.
int scan_buffer_alloc(scan_buffer& b, long read_size = scan_default_size);
void scan_buffer_free(scan_buffer& b);

// Reads the next block of the file at its current position.  Returns the
// fill (> 0), or 0 at the end of the file or on a read error.
long scan_read_block(scan_buffer& b, int handle, const bool word_table[256], scan_counter& counter);

// The next word of the block: its first character in *word (NUL-terminated
// in place) and its length, or 0 when the block has no more words.  The
// word characters are those the block was read with (word_table must be
// that table).
//
// The byte 0 never counts as a word character here (it is the terminator),
// and a word never reaches past the fill, even when the table marks the
// space that ends the block.
int scan_next_word(scan_buffer& b, const bool word_table[256], char** word);

// The next word of the block without its NUL: its first character in
// *start and its length (b.pos on the byte after it), or 0 when the block
// has no more words.  The word ends at most at the fill, so its NUL
// overwrites at most the end mark.
inline int scan_find_word(scan_buffer& b, unsigned char** start) {
  const std::uint8_t* t = b.table;
  auto* d = reinterpret_cast<unsigned char*>(b.data);
  unsigned char* p = d + b.pos;
  unsigned char* end = d + b.fill;
  while (p < end && !t[*p]) ++p;
  if (p >= end) {
    b.pos = b.fill;
    return 0;
  }
  *start = p;
  unsigned char* limit = end - p > scan_max_word ? p + scan_max_word : end;
  while (p < limit && t[*p]) ++p;
  b.pos = p - d;
  return static_cast<int>(p - *start);
}

// "A"-"Z" of 8 bytes lower-cased at once (no other byte changes).
inline std::uint64_t lower_ascii8(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
  const std::uint64_t low7 = x & ~high;
  const std::uint64_t from_a = low7 + ones * (0x80 - 'A');     // bit 7: at least "A"
  const std::uint64_t past_z = low7 + ones * (0x80 - 'Z' - 1);  // bit 7: beyond "Z"
  const std::uint64_t upper = from_a & ~past_z & ~x & high;
  return x | (upper >> 2);  // bit 7 down to bit 5: + 0x20
}

// scan_next_word and lower_ascii in one pass: the next word of the block,
// "A"-"Z" lower-cased in place.  The word's first 8 bytes (zero past its
// end) are in *head.  The word is lower-cased and given its NUL 8 bytes at
// a time (the bytes after it in each piece are stored back as they were),
// so that reading it again in 8-byte pieces takes the stored values whole.
inline int scan_next_lowered(scan_buffer& b, char** word, std::uint64_t* head) {
  unsigned char* start;
  const int len = scan_find_word(b, &start);
  if (len == 0) return 0;
  unsigned char* p = start + len;
  // The slack after the end mark keeps every 8-byte piece inside the block.
  *word = reinterpret_cast<char*>(start);
  for (int i = 0; i < len; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, start + i, 8);
    std::uint64_t lx = lower_ascii8(x);
    const int rest = len - i;
    if (rest < 8) {
      const std::uint64_t word_bytes = (std::uint64_t{1} << (8 * rest)) - 1;
      const std::uint64_t kept = rest == 7 ? 0 : ~((std::uint64_t{1} << (8 * (rest + 1))) - 1);
      lx = (lx & word_bytes) | (x & kept);
    }
    std::memcpy(start + i, &lx, 8);
    if (i == 0) *head = rest < 8 ? lx & ((std::uint64_t{1} << (8 * rest)) - 1) : lx;
  }
  if (len % 8 == 0) *p = '\0';
  return len;
}

// Lower-cases "A"-"Z" only.
inline void lower_ascii(char* w, int len) {
  for (int i = 0; i < len; ++i)
    if (w[i] >= 'A' && w[i] <= 'Z') w[i] = static_cast<char>(w[i] + ('a' - 'A'));
}
