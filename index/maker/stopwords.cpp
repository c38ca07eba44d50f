/*
 * Fills the tree and its lookup set from a word file, answers lookups from the set alone, and
 * frees both. load_stop_words opens the file, stop_words_read cuts it into words, and
 * stop_words_add stores each one. The set's views point into text the nodes own, so a node must
 * outlive its view. A load that runs out of memory keeps the words already added until
 * stop_words_free.
 */
#include "index/maker/stopwords.h"

#include <cstring>
#include <new>

#include "platform/dos/datadir.h"
#include "platform/dos/file.h"

namespace {

int compare_bytes(const std::string& a, const char* w, std::size_t len) {
  std::size_t n = a.size() < len ? a.size() : len;
  int c = std::memcmp(a.data(), w, n);  // memcmp compares unsigned bytes
  if (c != 0) return c;
  // On a shared prefix the shorter sorts first: "the" against "then" gives -1, so "then" goes
  // right.
  return a.size() < len ? -1 : a.size() > len ? 1 : 0;
}

}  // namespace

int stop_words_add(stop_words& s, const char* word, std::size_t len) {
  stop_word_node** link = &s.root;
  while (*link) {
    int c = compare_bytes((*link)->text, word, len);
    if (c == 0) return 0;
    // The word goes left when it sorts before the node's text.
    link = c > 0 ? &(*link)->left : &(*link)->right;
  }
  stop_word_node* n = new (std::nothrow) stop_word_node;
  if (!n) return -1;
  try {
    n->text.assign(word, len);
    // The view is taken from the node's own copy. If the insert throws, the node is not yet
    // linked, so deleting it leaves tree and set agreeing.
    s.lookup.insert(std::string_view(n->text));
  } catch (const std::bad_alloc&) {
    delete n;
    return -1;
  }
  *link = n;
  ++s.count;
  return 1;
}

bool stop_words_contains(const stop_words& s, const char* word, std::size_t len) {
  if (s.count == 0) return false;
  return s.lookup.find(std::string_view(word, len)) != s.lookup.end();
}

void stop_words_free(stop_words& s) {
  s.lookup.clear();
  // Iterative so that a degenerate (sorted-file) tree cannot overflow the stack.
  stop_word_node* stack = s.root;
  while (stack) {
    stop_word_node* n = stack;
    // Rotates the left child up until none is left: 2 with children 1 and 3 becomes the chain 1,
    // 2, 3, deleted from the top.
    if (n->left) {
      stop_word_node* l = n->left;
      n->left = l->right;
      l->right = n;
      stack = l;
      continue;
    }
    stack = n->right;
    delete n;
  }
  s.root = nullptr;
  s.count = 0;
}

int stop_words_read(stop_words& s, int handle, scan_buffer& b, const bool word_table[256],
                    scan_counter& counter) {
  while (scan_read_block(b, handle, word_table, counter) > 0) {
    char* w = nullptr;
    int len;
    while ((len = scan_next_word(b, word_table, &w)) > 0)
      if (stop_words_add(s, w, static_cast<std::size_t>(len)) < 0) return -1;
  }
  return 0;
}

int load_stop_words(stop_words& s, const std::string& program_dir, scan_buffer& b,
                    const bool word_table[256], scan_counter& counter) {
  // The current directory, the program's, then the installed data directory.
  int h = -1;
  for (const std::string& place : dos::data_file_places(stop_word_file, program_dir)) {
    h = dos::open(place, dos::open_mode::read);
    if (h >= 1) break;
    if (h >= 0) dos::close(h);
  }
  if (h < 1) return -2;
  int rc = stop_words_read(s, h, b, word_table, counter);
  dos::close(h);
  return rc;
}
