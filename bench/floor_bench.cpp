// The floor of a fresh ixmake build: the work no builder can skip.  Reads
// every file of a list (one path a line), splits its words and hashes each
// one exactly as ixmake's scan does (the same block reads, word splitting,
// lower-casing and word-cache hash), then writes a file of the given size
// from memory, as the word file is written.
//   floor_bench LIST OUT BYTES
// Prints the word count and a checksum of the hashes (so that nothing is
// optimised away).  Built and run by bench/build.sh; not part of the tests.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "index/db/database.h"
#include "index/maker/wordcache.h"
#include "index/maker/wordscan.h"
#include "platform/dos/file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor_bench LIST OUT BYTES\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  const long bytes = std::atol(argv[3]);
  bool table[256];
  build_word_table(default_word_chars, table);
  scan_buffer b;
  if (scan_buffer_alloc(b) != 0) return 1;
  scan_counter counter;
  std::uint64_t sum = 0, words = 0;
  std::string path;
  while (std::getline(list, path)) {
    int h = dos::open(path, dos::open_mode::read);
    if (h < 1) continue;
    while (scan_read_block(b, h, table, counter) > 0) {
      char* w;
      std::uint64_t head;
      int len;
      while ((len = scan_next_lowered(b, &w, &head)) > 0) {
        sum += word_cache::hash_from<true>(w, len, head);
        ++words;
      }
    }
    dos::close(h);
  }
  scan_buffer_free(b);
  int out = dos::create(argv[2]);
  if (out < 1) return 1;
  std::vector<std::uint8_t> buf(std::size_t{4} << 20, 0);
  for (long left = bytes; left > 0;) {
    const std::size_t n = left < static_cast<long>(buf.size()) ? static_cast<std::size_t>(left) : buf.size();
    if (dos::write(out, buf.data(), n) != static_cast<long>(n)) return 1;
    left -= static_cast<long>(n);
  }
  dos::close(out);
  std::printf("%llu words, checksum %016llx\n", static_cast<unsigned long long>(words),
              static_cast<unsigned long long>(sum));
  return 0;
}
