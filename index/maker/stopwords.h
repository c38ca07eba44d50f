// Stop words: the words of "notindex.wds", never indexed and never looked
// up.  They are kept in a binary search tree ordered by byte value (not
// balanced: the tree grows in the order of the file), with a hash table
// beside it so that a lookup does not depend on the tree's shape.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>

#include "index/maker/wordscan.h"

constexpr const char* stop_word_file = "notindex.wds";

struct stop_word_node {
  stop_word_node* left = nullptr;
  stop_word_node* right = nullptr;
  std::string text;
};

struct stop_words {
  stop_word_node* root = nullptr;
  std::size_t count = 0;
  std::unordered_set<std::string_view> lookup;  // views into the nodes' texts
};

// Adds a word unless present.  1 added, 0 present, -1 out of memory.
int stop_words_add(stop_words& s, const char* word, std::size_t len);
bool stop_words_contains(const stop_words& s, const char* word, std::size_t len);
inline bool stop_words_contains(const stop_words& s, const char* word) {
  return stop_words_contains(s, word, std::char_traits<char>::length(word));
}
void stop_words_free(stop_words& s);

// Takes the words of an open file, block by block, with the given table
// and the 99-character limit, without case conversion.  0, or -1 when memory
// ran out.  The blocks count in counter like a scanned file's.
int stop_words_read(stop_words& s, int handle, scan_buffer& b, const bool word_table[256],
                    scan_counter& counter);

// Opens "notindex.wds" in the current directory, else in program_dir, else
// in the installed data directory (program_dir's ../share/corvel/), and
// reads it.  0 loaded; -2 found in neither place; -1 out of memory.
int load_stop_words(stop_words& s, const std::string& program_dir, scan_buffer& b,
                    const bool word_table[256], scan_counter& counter);
