/*
 * Checks that key_list::read returns the same entries as a walk with index_first and index_next,
 * and that it refuses damaged files on which that walk fails. The fixture builds a real index file
 * in a directory of its own for each test, so one file serves both readers. For the damage cases,
 * the file's bytes are loaded, altered in memory and written back before both readers try them.
 */
#include "index/db/keylist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct fatal_error {};
void throwing_hook(const char*, long) { throw fatal_error{}; }

struct walked {
  std::string key;
  std::int32_t record_position;
  std::int32_t child;
  // Compares all three fields, so a list with the right keys but a wrong child link still fails.
  bool operator==(const walked&) const = default;
};

class KeyList : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hook is global to the process: throwing from it lets a test catch a fatal index error,
    // and TearDown must put the default back for later tests.
    index_fatal_hook = throwing_hook;
    dir = fs::path(CORVEL_TEST_TMP) / ("keylist_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "idx.fix").string();
  }
  void TearDown() override { index_fatal_hook = index_fatal_default; }

  // A file index of n keys of varied lengths, inserted in a shuffled order.
  void make(int n) {
    std::vector<std::string> keys;
    // The key numbers stay distinct for i below 100003, since that modulus is prime: i = 1 gives
    // F7919X.TXT;DIR1/ and i = 13 wraps to F2944 with 13 X's.
    for (int i = 0; i < n; ++i)
      keys.push_back('F' + std::to_string(i * 7919 % 100003) + std::string(static_cast<std::size_t>(i % 40), 'X') +
                     ".TXT;DIR" + std::to_string(i % 13) + "/");
    // The fixed seed repeats the same insertion order on each run, so a failure can be reproduced.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(7));
    index_handle h;
    index_create(path.c_str(), h);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      index_entry e;
      std::strcpy(e.key, keys[i].c_str());
      // Positions run 93, 181, 269 and so on, one per key, so a record paired with the wrong key
      // shows up.
      e.record_position = static_cast<std::int32_t>(93 + 88 * i);
      index_insert(e, h);
    }
    index_close(h);
  }

  // What index_first and index_next give.
  std::vector<walked> walk(index_handle& h) {
    std::vector<walked> out;
    index_entry e;
    for (int r = index_first(e, h); r == 1; r = index_next(e, h)) out.push_back({e.key, e.record_position, e.child});
    return out;
  }

  static std::vector<walked> listed(const key_list& list) {
    std::vector<walked> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      index_entry e;
      list.copy_out(i, e);
      EXPECT_STREQ(e.key, list.key(i));
      EXPECT_EQ(e.record_position, list.record_position(i));
      out.push_back({e.key, e.record_position, e.child});
    }
    return out;
  }

  std::vector<char> bytes() {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void put(const std::vector<char>& b) {
    // Truncating matters for the shortened image, which would otherwise keep the old tail.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
  }

  fs::path dir;
  std::string path;
};

// Reads the low byte first: 06 04 00 00 gives 1030. The unsigned char cast keeps bytes above 7F
// from spreading their sign into the result.
std::int32_t get32(const std::vector<char>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return static_cast<std::int32_t>(v);
}
void put32(std::vector<char>& b, std::size_t at, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
}

}  // namespace

// Read whole, the entries come out as the node-by-node walk gives them, for
// an empty file, a root alone and trees of two and three levels.
TEST_F(KeyList, GivesWhatTheWalkGives) {
  for (int n : {0, 5, 300, 6000}) {
    make(n);
    index_handle h;
    index_open(path.c_str(), h);
    key_list list;
    ASSERT_TRUE(list.read(h)) << n;
    std::vector<walked> want = walk(h);
    // Ties the walk to the number inserted, so two equally incomplete readings cannot pass.
    EXPECT_EQ(want.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(listed(list), want) << n;
    // Makes sure the largest size really reaches three levels; the damage test below depends on
    // that depth too.
    if (n == 6000) {
      EXPECT_GE(index_level_count(h), 3);
    }
    index_close(h);
  }
}

// A damaged file is refused, with nothing listed, exactly where the walk
// ends the program: the caller's walk then reports it as it always has.
TEST_F(KeyList, RefusesWhatTheWalkRefuses) {
  make(6000);
  const std::vector<char> good = bytes();
  const std::size_t first = static_cast<std::size_t>(get32(good, 6));  // the root's first child
  const std::size_t leaf = static_cast<std::size_t>(get32(good, first + 6));
  // Each case spoils one thing. The used count F7 03 is 1015, low byte first, and the '~' sorts
  // after every character that make puts in a key.
  struct damage {
    const char* what;
    std::function<void(std::vector<char>&)> apply;
  } cases[] = {
      {"a node that names another position", [&](std::vector<char>& b) { put32(b, leaf, 1030 + 1024 * 3); }},
      {"used bytes past the node", [&](std::vector<char>& b) { b[leaf + 4] = static_cast<char>(0xF7); b[leaf + 5] = 3; }},
      {"a child that is the root", [&](std::vector<char>& b) { put32(b, first + 6, 0); }},
      {"a child on its own path", [&](std::vector<char>& b) { put32(b, first + 6, static_cast<std::int32_t>(first)); }},
      {"a child past the end", [&](std::vector<char>& b) { put32(b, first + 6, 1030 + 1024 * 5000); }},
      {"a child off the node grid", [&](std::vector<char>& b) { put32(b, first + 6, static_cast<std::int32_t>(leaf + 1)); }},
      {"keys out of order", [&](std::vector<char>& b) { b[leaf + 10 + 8] = '~'; }},
      {"the last node cut short", [&](std::vector<char>& b) { b.resize(b.size() - 100); }},
  };
  for (const damage& d : cases) {
    // Starts from the good image each time, so damage does not add up.
    std::vector<char> b = good;
    d.apply(b);
    put(b);
    index_handle h;
    index_open(path.c_str(), h);
    key_list list;
    EXPECT_FALSE(list.read(h)) << d.what;
    EXPECT_TRUE(list.empty()) << d.what;
    EXPECT_THROW(walk(h), fatal_error) << d.what;
    index_discard(h);
  }
}
