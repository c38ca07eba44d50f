/*
 * Loads a file's text into one reusable block and hands out its words in place. A caller allocates
 * the buffer, then takes words until the scan returns 0, reads the next block, and stops when a
 * read returns 0. Each read overwrites the block, so a word pointer lasts only until the next read
 * or free.
 */
#include "index/maker/wordscan.h"

#include <new>

#include "platform/dos/file.h"

int scan_buffer_alloc(scan_buffer& b, long read_size) {
  scan_buffer_free(b);
  long size = read_size;
  // From 65000 the halving reaches 507 as its last try; 253 ends the loop.
  while (size > 500) {
    b.data = new (std::nothrow) char[static_cast<std::size_t>(size) + 1 + scan_slack]();
    if (b.data) {
      b.read_size = size;
      b.fill = 0;
      b.pos = 0;
      b.data[0] = ' ';
      return 0;
    }
    size /= 2;
  }
  return -1;
}

void scan_buffer_free(scan_buffer& b) {
  delete[] b.data;
  b.data = nullptr;
  b.read_size = 0;
  b.fill = 0;
  b.pos = 0;
}

static inline bool is_word(const bool table[256], char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u != 0 && table[u];
}

long scan_read_block(scan_buffer& b, int handle, const bool word_table[256], scan_counter& counter) {
  b.fill = 0;
  b.pos = 0;
  for (int c = 0; c < 256; ++c) {
    b.table[c] = word_table[c] ? 1 : 0;
    b.lowered[c] = word_table[c] ? static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) : 0;
  }
  b.table[0] = 0;
  b.lowered[0] = 0;
  long n = dos::read(handle, b.data, static_cast<std::size_t>(b.read_size));
  if (n <= 0) {
    b.data[0] = ' ';
    return 0;
  }
  if (n == b.read_size) {
    long tail = 0;
    while (tail < n && is_word(word_table, b.data[n - 1 - tail])) ++tail;
    // A full block ending in "foo ba" gives back 2 bytes. When the whole block is word characters
    // nothing is given back, since the next read would fetch the same bytes forever.
    if (tail > 0 && tail < n) {
      dos::seek(handle, -tail, dos::seek_from::current);
      n -= tail;
    }
  }
  b.fill = n;
  b.data[n] = ' ';
  if (counter.first_block_seen)
    counter.bytes_processed += static_cast<std::uint32_t>(n);
  else
    counter.first_block_seen = true;
  return n;
}

int scan_next_word(scan_buffer& b, const bool word_table[256], char** word) {
  (void)word_table;  // the block's own copy (b.table) is used
  unsigned char* start;
  const int len = scan_find_word(b, &start);
  if (len == 0) return 0;
  start[len] = '\0';
  *word = reinterpret_cast<char*>(start);
  return len;
}
