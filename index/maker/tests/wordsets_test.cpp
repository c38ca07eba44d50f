// The word sets held in memory against the same calls made on the file one
// set at a time: the bytes written must be the same, also when the
// clearing pass is shared out among threads.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "index/db/database.h"
#include "index/maker/wordsets.h"
#include "platform/dos/file.h"
#include "harness.h"

namespace {

struct step {
  char op;  // 'r' remove_bit(n), 'a' add_bit(set, n), 'e' append_empty, 'f' flush
  long set, n;
};

std::string run_steps(const fs::path& path, const std::string& start, std::uint16_t set_size, bool fast,
                      std::size_t bytes_per_thread, const std::vector<step>& steps) {
  write_bytes(path, start);
  int h = dos::open(path.string(), dos::open_mode::read_write);
  EXPECT_GE(h, 0);
  word_sets w;
  w.attach(h, set_size, fast);
  w.bytes_per_thread = bytes_per_thread;
  for (const step& s : steps) {
    long pos = word_header_size + s.set * set_size;
    switch (s.op) {
      case 'r': EXPECT_EQ(w.remove_bit(s.n), 0); break;
      case 'a':
        if (fast) {
          EXPECT_GE(w.add_bit(pos, s.n), 0);
        } else {
          // The plain mode sets the bit by a read and a write of the set.
          std::vector<std::uint8_t> b(set_size);
          EXPECT_EQ(w.read_set(pos, b.data()), set_size);
          b[s.n / 8] = static_cast<std::uint8_t>(b[s.n / 8] | (0x80 >> (s.n % 8)));
          EXPECT_EQ(w.write_set(pos, b.data()), set_size);
        }
        break;
      case 'e':
        if (fast) {
          w.append_empty();
        } else {
          std::vector<std::uint8_t> b(set_size, 0);
          w.write_set(w.length(), b.data());
        }
        break;
      case 'f': EXPECT_EQ(w.flush(), 0); break;
    }
  }
  EXPECT_EQ(w.flush(), 0);
  w.detach();
  dos::close(h);
  return read_bytes(path);
}

TEST_F(scratch, clearing_on_threads_writes_what_set_by_set_calls_write) {
  const std::uint16_t set_size = 64;  // 512 files
  const long sets = 6000;
  std::mt19937 rng(17);
  std::string start(static_cast<std::size_t>(word_header_size + sets * set_size), '\0');
  // Sparse bits as real word sets have them, and a few dense sets.
  for (std::size_t i = word_header_size; i < start.size(); ++i)
    start[i] = static_cast<char>(rng() % 7 == 0 ? rng() & 0xff : (i % 997 == 0 ? 0xff : 0));
  std::vector<step> steps;
  for (long n : {0L, 7L, 8L, 100L, 101L, 255L, 300L, 511L}) steps.push_back({'r', 0, n});
  // Bits of the cleared files set again, and of files not cleared.
  for (int k = 0; k < 3000; ++k) {
    long n = (k % 3 == 0) ? 100 : static_cast<long>(rng() % 512);
    steps.push_back({'a', static_cast<long>(rng() % sets), n});
  }
  steps.push_back({'e', 0, 0});
  steps.push_back({'a', sets, 7});
  steps.push_back({'r', 0, 300});  // the same file again: the first clearing is done first
  steps.push_back({'r', 0, 42});   // covers the appended set too
  steps.push_back({'a', 10, 42});

  const std::string plain = run_steps(dir / "plain.wdt", start, set_size, false, 0, steps);
  ASSERT_EQ(plain.size(), start.size() + set_size);
  // One thread, and so many threads that each takes a few sets.
  for (std::size_t per_thread : {std::size_t{1} << 30, std::size_t{4096}, std::size_t{1}}) {
    SCOPED_TRACE(per_thread);
    EXPECT_EQ(run_steps(dir / "fast.wdt", start, set_size, true, per_thread, steps), plain);
  }
}

}  // namespace
