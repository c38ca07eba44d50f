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

constexpr long scan_default_size = 65000;
constexpr int scan_max_word = 99;

// Counts the bytes read for word scanning over a whole run.  The first block
// with data in the run is not counted.
struct scan_counter {
  std::uint32_t bytes_processed = 0;
  bool first_block_seen = false;
};

struct scan_buffer {
  char* data = nullptr;   // read_size + 1 bytes
  long read_size = 0;
  long fill = 0;          // valid bytes
  long pos = 0;           // where the next word search starts
  std::uint8_t table[256] = {};  // the word characters of the last block read, without NUL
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

// Lower-cases "A"-"Z" only.
inline void lower_ascii(char* w, int len) {
  for (int i = 0; i < len; ++i)
    if (w[i] >= 'A' && w[i] <= 'Z') w[i] = static_cast<char>(w[i] + ('a' - 'A'));
}
