// Generated text corpora for the builder tests: deterministic, with a word
// list large enough for keyed index files of many nodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

class corpus_gen {
 public:
  explicit corpus_gen(std::uint32_t seed) : state_(seed) {}

  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

  std::string word() {
    // Zipf-like: a few very common words, many rare ones.
    std::uint32_t r = next() % 1000;
    std::uint32_t k = r < 500 ? next() % 40 : r < 850 ? next() % 800 : next() % 8000;
    static const char* stems[] = {"data", "file", "Index", "word", "set", "node", "tree", "page", "text", "line",
                                  "Key",  "disk", "byte", "bit",  "run", "scan", "load", "list", "case", "root"};
    std::string w = stems[k % 20];
    w += std::to_string(k / 20);
    if (k % 7 == 0) w += "_x";
    return w;
  }

  // A text of about `bytes` bytes with some punctuation and line ends.
  std::string text(std::size_t bytes) {
    std::string t;
    while (t.size() < bytes) {
      t += word();
      std::uint32_t p = next() % 20;
      t += p == 0 ? ".\n" : p == 1 ? ", " : p == 2 ? "-" : " ";
    }
    return t;
  }

 private:
  std::uint32_t state_;
};

// Writes files f000.txt ... into dir and returns the list text ("@list").
inline std::string write_corpus(const fs::path& dir, int first, int count, std::uint32_t seed,
                                std::size_t bytes = 600) {
  corpus_gen g(seed);
  std::string list;
  for (int i = first; i < first + count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    std::size_t size = bytes / 2 + g.next() % bytes;
    if (i % 17 == 5) size = 70000;  // more than one block
    write_bytes(dir / name, g.text(size));
    set_time(dir / name, i * 2);
    list += std::string(name) + "\n";
  }
  return list;
}
