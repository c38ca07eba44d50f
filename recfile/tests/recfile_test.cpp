#include "recfile/recfile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct fatal_error {
  std::string message;
  long record;
};

void throwing_hook(const char* message, long record) { throw fatal_error{message, record}; }

class Recfile : public ::testing::Test {
 protected:
  void SetUp() override {
    index_fatal_hook = throwing_hook;
    dir = fs::path(CORVEL_TEST_TMP) / ("recfile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { index_fatal_hook = index_fatal_default; }
  std::string file(const std::string& name) const { return (dir / name).string(); }

  fs::path dir;
};

index_entry make(const std::string& key, std::int32_t rp = 0) {
  index_entry e;
  std::strncpy(e.key, key.c_str(), sizeof e.key - 1);
  e.record_position = rp;
  return e;
}

std::vector<std::string> walk_forward(index_handle& h) {
  std::vector<std::string> out;
  index_entry e;
  for (int r = index_first(e, h); r == 1; r = index_next(e, h)) out.push_back(e.key);
  return out;
}

std::vector<std::string> walk_backward(index_handle& h) {
  std::vector<std::string> out;
  index_entry e;
  for (int r = index_last(e, h); r == 1; r = index_prev(e, h)) out.push_back(e.key);
  return out;
}

std::vector<unsigned char> bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

std::int32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24));
}
int le16(const std::vector<unsigned char>& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// A key of exactly `len` characters, distinct by its prefix.
std::string key_of(int n, int len) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "k%05d", n);
  std::string k = buf;
  k.resize(static_cast<std::size_t>(len), 'x');
  return k;
}

}  // namespace

TEST_F(Recfile, NewFileIsEmptyHeaderOnly) {
  index_handle h;
  EXPECT_EQ(index_create(file("a.wix").c_str(), h), 1);
  index_entry e;
  EXPECT_EQ(index_first(e, h), -2);
  EXPECT_EQ(index_last(e, h), -2);
  EXPECT_EQ(index_next(e, h), -2);
  EXPECT_EQ(index_prev(e, h), -2);
  e = make("x");
  EXPECT_EQ(index_seek(e, h), -2);
  EXPECT_EQ(index_find(e, h), 0);
  EXPECT_EQ(index_close(h), 1);
  auto b = bytes_of(file("a.wix"));
  ASSERT_EQ(b.size(), 1030u);
  EXPECT_EQ(le32(b, 0), 0);
  EXPECT_EQ(le16(b, 4), 0);
  EXPECT_EQ(le32(b, 6), -1);
  EXPECT_EQ(le32(b, 1024), -1);
  EXPECT_EQ(le16(b, 1028), 1);
}

TEST_F(Recfile, EntriesPackedInRootWithExactLayout) {
  index_handle h;
  index_create(file("a.wix").c_str(), h);
  auto e1 = make("beta", 0x01020304);
  auto e2 = make("Alpha", -1);
  EXPECT_EQ(index_insert(e1, h), 1);
  EXPECT_EQ(index_insert(e2, h), 1);
  EXPECT_EQ(e2.child, -1);
  index_close(h);
  auto b = bytes_of(file("a.wix"));
  ASSERT_EQ(b.size(), 1030u);
  EXPECT_EQ(le16(b, 4), 14 + 13);
  // "Alpha" sorts before "beta": capitals first.
  EXPECT_EQ(le32(b, 10), -1);
  EXPECT_EQ(le32(b, 14), -1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[18])), "Alpha");
  EXPECT_EQ(le32(b, 24), -1);
  EXPECT_EQ(le32(b, 28), 0x01020304);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[32])), "beta");
}

TEST_F(Recfile, DuplicateInsertChangesNothing) {
  index_handle h;
  index_create(file("a.wix").c_str(), h);
  auto e = make("word", 7);
  ASSERT_EQ(index_insert(e, h), 1);
  auto again = make("word", 99);
  EXPECT_EQ(index_insert(again, h), 0);
  auto f = make("word");
  ASSERT_EQ(index_find(f, h), 1);
  EXPECT_EQ(f.record_position, 7);
  index_close(h);
  index_open(file("a.wix").c_str(), h);
  f = make("word");
  ASSERT_EQ(index_find(f, h), 1);
  EXPECT_EQ(f.record_position, 7);
  index_close(h);
}

TEST_F(Recfile, KeyOrderIsByteOrder) {
  index_handle h;
  index_create(file("a.wix").c_str(), h);
  for (const char* k : {"b", "ab", "a", "B", "Zed", "0", "\xE9t\xE9", "a b"}) {
    auto e = make(k);
    ASSERT_EQ(index_insert(e, h), 1);
  }
  std::vector<std::string> want{"0", "B", "Zed", "a", "a b", "ab", "b", "\xE9t\xE9"};
  EXPECT_EQ(walk_forward(h), want);
  index_close(h);
}

TEST_F(Recfile, UsedBytes1014FitsAnd1015Splits) {
  // 13 entries of 78 bytes (key 69) = 1014 bytes.
  for (int extra : {0, 1}) {
    index_handle h;
    std::string name = file("fit" + std::to_string(extra) + ".wix");
    index_create(name.c_str(), h);
    for (int i = 0; i < 12; ++i) {
      auto e = make(key_of(i, 69), i);
      ASSERT_EQ(index_insert(e, h), 1);
    }
    auto last = make(key_of(12, 69 + extra), 12);
    ASSERT_EQ(index_insert(last, h), 1);
    EXPECT_EQ(index_level_count(h), 1 + extra);
    index_close(h);
    auto b = bytes_of(name);
    if (extra == 0) {
      EXPECT_EQ(b.size(), 1030u);
      EXPECT_EQ(le16(b, 4), 1014);
    } else {
      EXPECT_EQ(b.size(), 1030u + 2 * 1024u);
      EXPECT_EQ(le16(b, 1028), 2);
    }
  }
}

TEST_F(Recfile, FirstRootSplitLayout) {
  // 13 entries of 78 bytes, then one more: U = 1014 + 79 would not fit.
  index_handle h;
  index_create(file("s.wix").c_str(), h);
  for (int i = 0; i < 14; ++i) {
    auto e = make(key_of(i, 69 + (i == 13)), i);
    ASSERT_EQ(index_insert(e, h), 1);
  }
  index_close(h);
  auto b = bytes_of(file("s.wix"));
  ASSERT_EQ(b.size(), 1030u + 2048u);
  // Right node first at 1030, then the old root's left half at 2054.
  EXPECT_EQ(le32(b, 1030), 1030);
  EXPECT_EQ(le32(b, 2054), 2054);
  EXPECT_EQ(le16(b, 1028), 2);
  // The root holds the middle entry alone: first child = left, child = right.
  EXPECT_EQ(le32(b, 6), 2054);
  EXPECT_EQ(le16(b, 4), 78);
  EXPECT_EQ(le32(b, 10), 1030);
  // U = 1014, U/2 + 4 = 511: the last entry starting before 511 is at 468
  // (entry 6), so the left keeps 0..5 and the right gets 7..13.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[18])), key_of(6, 69));
  EXPECT_EQ(le16(b, 2054 + 4), 6 * 78);
  EXPECT_EQ(le16(b, 1030 + 4), 6 * 78 + 79);
  EXPECT_EQ(le32(b, 1030 + 6), -1);
  EXPECT_EQ(le32(b, 2054 + 6), -1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[1030 + 18])), key_of(7, 69));

  index_open(file("s.wix").c_str(), h);
  auto fwd = walk_forward(h);
  ASSERT_EQ(fwd.size(), 14u);
  EXPECT_EQ(fwd[13], key_of(13, 70));
  index_close(h);
}

TEST_F(Recfile, SeekBetweenAndBeyondKeys) {
  index_handle h;
  index_create(file("a.wix").c_str(), h);
  for (const char* k : {"apple", "cherry", "melon"}) {
    auto e = make(k, static_cast<std::int32_t>(std::strlen(k)));
    index_insert(e, h);
  }
  struct {
    const char* key;
    int result;
    const char* got;
  } cases[] = {{"cherry", 1, "cherry"}, {"banana", 0, "cherry"}, {"a", 0, "apple"},
               {"cherryx", 0, "melon"}, {"zebra", -2, nullptr}, {"melon", 1, "melon"}};
  for (const auto& c : cases) {
    auto e = make(c.key);
    EXPECT_EQ(index_seek(e, h), c.result) << c.key;
    if (c.got) {
      EXPECT_STREQ(e.key, c.got) << c.key;
    }
  }
  // After seeking between keys, next and prev continue from the found key.
  auto e = make("banana");
  ASSERT_EQ(index_seek(e, h), 0);
  ASSERT_EQ(index_next(e, h), 1);
  EXPECT_STREQ(e.key, "melon");
  e = make("banana");
  index_seek(e, h);
  ASSERT_EQ(index_prev(e, h), 1);
  EXPECT_STREQ(e.key, "apple");
  index_close(h);
}

TEST_F(Recfile, NextAfterEndKeepsReturningEnd) {
  index_handle h;
  index_create(file("a.wix").c_str(), h);
  for (int i = 0; i < 500; ++i) {
    auto e = make(key_of(i, 30), i);
    index_insert(e, h);
  }
  index_entry e;
  ASSERT_EQ(index_last(e, h), 1);
  EXPECT_EQ(index_next(e, h), -2);
  EXPECT_EQ(index_next(e, h), -2);
  EXPECT_EQ(index_next(e, h), -2);
  ASSERT_EQ(index_first(e, h), 1);
  EXPECT_EQ(index_prev(e, h), -2);
  EXPECT_EQ(index_prev(e, h), -2);  // and stays at the start
  ASSERT_EQ(index_next(e, h), 1);
  EXPECT_EQ(std::string(e.key), key_of(0, 30));
  index_close(h);
  // Right after opening, the cursor stands before the first entry.
  index_open(file("a.wix").c_str(), h);
  ASSERT_GE(index_level_count(h), 2);
  EXPECT_EQ(index_prev(e, h), -2);
  ASSERT_EQ(index_next(e, h), 1);
  EXPECT_EQ(std::string(e.key), key_of(0, 30));
  index_close(h);
}

TEST_F(Recfile, NextAfterInsertGivesFollowingKey) {
  index_handle h;
  index_create(file("a.wix").c_str(), h);
  std::mt19937 rng(5);
  std::set<std::string> keys;
  for (int i = 0; i < 3000; ++i) {
    std::string k = key_of(static_cast<int>(rng() % 100000), 10 + static_cast<int>(rng() % 60));
    auto e = make(k, i);
    int r = index_insert(e, h);
    ASSERT_EQ(r, keys.insert(k).second ? 1 : 0);
    if (r != 1) continue;
    auto it = keys.upper_bound(k);
    index_entry n;
    int rn = index_next(n, h);
    if (it == keys.end()) {
      EXPECT_EQ(rn, -2);
    } else {
      ASSERT_EQ(rn, 1);
      EXPECT_EQ(n.key, *it);
    }
  }
  index_close(h);
}

TEST_F(Recfile, KeyLongerThan99IsRefused) {
  index_handle h;
  index_create(file("a.wix").c_str(), h);
  index_entry e;
  std::memset(e.key, 'q', sizeof e.key);  // no terminator at all
  EXPECT_EQ(index_insert(e, h), -1);
  auto ok = make(std::string(99, 'q'), 3);
  EXPECT_EQ(index_insert(ok, h), 1);
  index_close(h);
  EXPECT_EQ(fs::file_size(file("a.wix")), 1030u);
  index_open(file("a.wix").c_str(), h);
  EXPECT_EQ(walk_forward(h), std::vector<std::string>{std::string(99, 'q')});
  index_close(h);
}

TEST_F(Recfile, RandomInsertsWalkBothWaysAndSurviveReopen) {
  std::mt19937 rng(12345);
  std::set<std::string> keys;
  std::vector<std::string> order;
  while (keys.size() < 40000) {
    int len = 1 + static_cast<int>(rng() % 40);
    if (rng() % 50 == 0) len = 60 + static_cast<int>(rng() % 40);
    std::string k;
    for (int i = 0; i < len; ++i) k += static_cast<char>('0' + rng() % 75);
    if (keys.insert(k).second) order.push_back(k);
  }
  std::vector<std::string> sorted(keys.begin(), keys.end());

  index_handle h;
  index_create(file("big.wix").c_str(), h);
  for (std::size_t i = 0; i < order.size(); ++i) {
    auto e = make(order[i], static_cast<std::int32_t>(i));
    ASSERT_EQ(index_insert(e, h), 1) << order[i];
  }
  EXPECT_EQ(walk_forward(h), sorted);
  EXPECT_GE(index_level_count(h), 3);
  index_close(h);

  auto size = fs::file_size(file("big.wix"));
  EXPECT_EQ((size - 1030) % 1024, 0u);

  index_open(file("big.wix").c_str(), h);
  EXPECT_EQ(walk_forward(h), sorted);
  std::vector<std::string> rev(sorted.rbegin(), sorted.rend());
  EXPECT_EQ(walk_backward(h), rev);
  for (std::size_t i = 0; i < order.size(); i += 97) {
    auto e = make(order[i]);
    ASSERT_EQ(index_find(e, h), 1);
    EXPECT_EQ(e.record_position, static_cast<std::int32_t>(i));
  }
  auto absent = make("~~~~");
  EXPECT_EQ(index_find(absent, h), 0);
  index_close(h);

  // Reopened read/write, more keys go in and the order holds.
  index_open(file("big.wix").c_str(), h, index_access::read_write);
  for (int i = 0; i < 2000; ++i) {
    std::string k = "zz" + std::to_string(rng());
    auto e = make(k);
    if (index_insert(e, h) == 1) keys.insert(k);
  }
  index_close(h);
  index_open(file("big.wix").c_str(), h);
  EXPECT_EQ(walk_forward(h), std::vector<std::string>(keys.begin(), keys.end()));
  index_close(h);
}

// A walk that inserts as it goes (the cursor moves to each new key, nodes
// split under it) goes on from the new key in key order.
TEST_F(Recfile, WalkGoesOnInKeyOrderAcrossInsertions) {
  index_handle h;
  index_create(file("walk.wix").c_str(), h);
  std::set<std::string> model;
  char k[16];
  for (int i = 0; i < 6000; i += 2) {
    std::snprintf(k, sizeof k, "key%05d", i);
    auto e = make(k);
    ASSERT_EQ(index_insert(e, h), 1);
    model.insert(k);
  }
  index_entry e;
  ASSERT_EQ(index_first(e, h), 1);
  std::string at = e.key;
  for (int step = 1;; ++step) {
    if (step % 7 == 0) {
      // An odd key just after the cursor's: the cursor is left on it.
      std::snprintf(k, sizeof k, "key%05d", std::atoi(at.c_str() + 3) + 1);
      if (!model.count(k)) {
        auto n = make(k);
        ASSERT_EQ(index_insert(n, h), 1) << k;
        model.insert(k);
        at = k;
      }
    }
    auto next = model.upper_bound(at);
    int r = index_next(e, h);
    if (next == model.end()) {
      EXPECT_EQ(r, -2);
      break;
    }
    ASSERT_EQ(r, 1) << "after " << at;
    ASSERT_EQ(std::string(e.key), *next) << "after " << at;
    at = e.key;
  }
  EXPECT_GE(index_level_count(h), 2);
  index_close(h);
}

TEST_F(Recfile, TwoFilesShareTheCache) {
  index_handle a, b;
  index_create(file("a.wix").c_str(), a);
  index_create(file("b.wix").c_str(), b);
  std::set<std::string> ka, kb;
  for (int i = 0; i < 5000; ++i) {
    auto e = make(key_of(i * 7919 % 10007, 40));
    auto f = make(key_of(i * 104729 % 10009, 50));
    if (index_insert(e, a) == 1) ka.insert(e.key);
    if (index_insert(f, b) == 1) kb.insert(f.key);
  }
  index_close(a);
  index_close(b);
  index_open(file("a.wix").c_str(), a);
  index_open(file("b.wix").c_str(), b);
  EXPECT_EQ(walk_forward(a), std::vector<std::string>(ka.begin(), ka.end()));
  EXPECT_EQ(walk_forward(b), std::vector<std::string>(kb.begin(), kb.end()));
  index_close(a);
  index_close(b);
}

// ---- failures -------------------------------------------------------------

TEST_F(Recfile, OpenOfMissingFileIsFatal) {
  index_handle h;
  try {
    index_open(file("none.wix").c_str(), h);
    FAIL() << "no fatal error";
  } catch (const fatal_error& f) {
    EXPECT_EQ(f.message, "ERROR - CANNOT OPEN/CLOSE FILE");
    EXPECT_EQ(f.record, 0);
  }
}

TEST_F(Recfile, DefaultFatalPrintsAndExits) {
  index_fatal_hook = index_fatal_default;
  // The message goes to standard output; the child sends it to stderr so
  // the death test can see it.
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        index_handle h;
        index_open(file("none.wix").c_str(), h);
      },
      ::testing::ExitedWithCode(1), "\n  ERROR - CANNOT OPEN/CLOSE FILE - Record Number 0\n");
  std::string path = file("short.wix");
  write_bytes(path, std::vector<unsigned char>(1030 + 100, 0));
  EXPECT_EXIT(
      {
        ::dup2(2, 1);
        index_handle h;
        index_open(path.c_str(), h);
      },
      ::testing::ExitedWithCode(1), "ERROR WHILE READING FILE - Record Number 0\n");
}

// A failed host call adds its reason on standard error; a short read at the
// end of a file (no host failure) adds none.
TEST_F(Recfile, HostFailuresGiveTheirReason) {
  index_fatal_hook = index_fatal_default;
  EXPECT_EXIT(
      {
        index_handle h;
        index_open(file("none.wix").c_str(), h);
      },
      ::testing::ExitedWithCode(1), "^  Reason: No such file or directory.\n$");
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EXIT(
        {
          index_handle h;
          index_create("/dev/full", h);
        },
        ::testing::ExitedWithCode(1), "^  Reason: No space left on device.\n$");
  }
  std::string path = file("short.wix");
  write_bytes(path, std::vector<unsigned char>(1030 + 100, 0));
  EXPECT_EXIT(
      {
        index_handle h;
        index_open(path.c_str(), h);
      },
      ::testing::ExitedWithCode(1), "^$");
}

namespace {

// Builds a 3-level file and returns its bytes.
std::vector<unsigned char> deep_file(const std::string& path) {
  index_handle h;
  index_create(path.c_str(), h);
  for (int i = 0; i < 3000; ++i) {
    auto e = make(key_of(i, 60), i);
    index_insert(e, h);
  }
  index_close(h);
  return bytes_of(path);
}

// Runs a full walk both ways on a file and reports the fatal error, if any.
bool walk_fails(const std::string& path, fatal_error& err) {
  index_handle h;
  try {
    index_open(path.c_str(), h);
    walk_forward(h);
    walk_backward(h);
    auto e = make(key_of(1234, 60));
    index_find(e, h);
    index_close(h);
    return false;
  } catch (const fatal_error& f) {
    err = f;
    index_discard(h);
    return true;
  }
}

}  // namespace

TEST_F(Recfile, DamagedFilesEndWithReadError) {
  std::string good = file("good.wix");
  auto base = deep_file(good);
  ASSERT_GE(le16(base, 1028), 3);
  std::int32_t child = le32(base, 6);  // root's first child
  struct damage {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> apply;
    long record;
  };
  std::vector<damage> cases = {
      {"own position wrong", [&](auto& b) { b[static_cast<std::size_t>(child)] ^= 1; }, child},
      {"used bytes above 1014", [&](auto& b) { b[static_cast<std::size_t>(child) + 4] = 0xF7; b[static_cast<std::size_t>(child) + 5] = 3; }, child},
      {"child outside the file", [&](auto& b) { auto p = static_cast<std::int32_t>(b.size()) + 1024; std::memcpy(&b[6], &p, 4); }, static_cast<long>(base.size()) + 1024},
      {"child points at the root", [&](auto& b) { std::int32_t z = 0; std::memcpy(&b[6], &z, 4); }, 0},
      {"child misaligned", [&](auto& b) { std::int32_t p = 1031; std::memcpy(&b[6], &p, 4); }, 1031},
      {"truncated file", [&](auto& b) { b.resize(b.size() - 500); }, -1},
      {"root used above 1014", [&](auto& b) { b[4] = 0xFF; b[5] = 0x03; }, 0},
      {"level count 0", [&](auto& b) { b[1028] = 0; b[1029] = 0; }, 0},
      {"level count 9", [&](auto& b) { b[1028] = 9; }, 0},
      {"header short", [&](auto& b) { b.resize(1000); }, 0},
      {"key without terminator", [&](auto& b) { std::memset(&b[static_cast<std::size_t>(child) + 10], 'x', 1014); }, child},
  };
  // A child of the first child that points back at it.
  std::int32_t grandchild_field = child + 6;
  cases.push_back({"child points back up the path",
                   [&](auto& b) { std::memcpy(&b[static_cast<std::size_t>(grandchild_field)], &child, 4); }, child});
  // Level count 2 on a 3-level tree: descending further is refused.
  cases.push_back({"deeper than the level count", [&](auto& b) { b[1028] = 2; }, -1});
  for (const auto& c : cases) {
    auto b = base;
    c.apply(b);
    std::string path = file("bad.wix");
    write_bytes(path, b);
    fatal_error err;
    ASSERT_TRUE(walk_fails(path, err)) << c.what;
    EXPECT_EQ(err.message, "ERROR WHILE READING FILE") << c.what;
    if (c.record >= 0) {
      EXPECT_EQ(err.record, c.record) << c.what;
    }
  }
}

TEST_F(Recfile, DeepTreeRefusesNinthLevel) {
  // Keys of 99 characters give 9 entries per node; the refusal guard must
  // leave the file sound.  Only the guard's condition is checked here, on a
  // crafted header claiming 8 levels with a full root.
  index_handle h;
  index_create(file("d.wix").c_str(), h);
  for (int i = 0; i < 9; ++i) {
    auto e = make(key_of(i, 99));
    ASSERT_EQ(index_insert(e, h), 1);
  }
  h.header[1028] = 8;  // pretend
  auto e = make(key_of(50, 99));
  EXPECT_EQ(index_insert(e, h), -1);
  h.header[1028] = 1;
  index_close(h);
}

TEST_F(Recfile, NodeReachedTwiceStopsTheWalk) {
  // Point the root's single child pointer of the second entry at the same
  // node as the first child: every key of that node would come round again.
  std::string path = file("dag.wix");
  index_handle h;
  index_create(path.c_str(), h);
  for (int i = 0; i < 40; ++i) {
    auto e = make(key_of(i, 60), i);
    index_insert(e, h);
  }
  index_close(h);
  auto b = bytes_of(path);
  ASSERT_EQ(le16(b, 1028), 2);
  std::int32_t first = le32(b, 6);
  // Entry 0 of the root sits at offset 10: child(4) rp(4) key(61).  Entry 1
  // starts at 10 + 69.
  std::memcpy(&b[10 + 69], &first, 4);
  write_bytes(path, b);
  fatal_error err;
  ASSERT_TRUE(walk_fails(path, err));
  EXPECT_EQ(err.message, "ERROR WHILE READING FILE");
}

TEST_F(Recfile, ChangedNodesReachTheDiskAtEvictionOrClose) {
  // File A: two levels; file B: two levels with more than 32 leaves, so a
  // walk over B reads a new leaf (a cache miss) at every leaf change.
  auto build = [&](const std::string& path, int count, int len) {
    index_handle h;
    index_create(path.c_str(), h);
    for (int i = 0; i < count; ++i) {
      auto e = make(key_of(i * 10, len), i);
      index_insert(e, h);
    }
    EXPECT_EQ(index_level_count(h), 2);
    index_close(h);
  };
  std::string a_path = file("a.wix"), b_path = file("b.wix");
  build(a_path, 100, 40);
  build(b_path, 1000, 10);
  const auto before = bytes_of(a_path);

  index_handle a, b;
  index_open(a_path.c_str(), a, index_access::read_write);
  index_open(b_path.c_str(), b);
  auto added = make(key_of(1, 40), 1);
  ASSERT_EQ(index_insert(added, a), 1);  // into the leftmost leaf, no split
  ASSERT_EQ(index_level_count(a), 2);
  EXPECT_EQ(bytes_of(a_path), before);  // lazy: nothing written yet

  // 31 misses leave the changed slot alone; the 32nd takes its slot
  // round-robin and writes it back first; the header is not touched.
  index_entry e;
  int misses = 0;
  std::int32_t leaf = -1;
  for (int r = index_first(e, b); r == 1 && misses < 32; r = index_next(e, b)) {
    if (b.path[1].position == leaf) continue;
    leaf = b.path[1].position;
    ++misses;
    if (misses == 31) {
      EXPECT_EQ(bytes_of(a_path), before) << "written too early";
    }
  }
  ASSERT_EQ(misses, 32);
  auto after = bytes_of(a_path);
  EXPECT_NE(after, before);
  EXPECT_EQ(std::vector<unsigned char>(after.begin(), after.begin() + 1030),
            std::vector<unsigned char>(before.begin(), before.begin() + 1030));
  index_close(b);
  index_close(a);
  index_open(a_path.c_str(), a);
  auto f = make(key_of(1, 40));
  EXPECT_EQ(index_find(f, a), 1);
  EXPECT_EQ(f.record_position, 1);
  index_close(a);
}

TEST_F(Recfile, FreeListNamingANodeInUseIsRefused) {
  // Nothing releases nodes, so a free list only comes from a damaged file.
  // Its head must never hand out a node that is already in use.
  std::string path = file("free.wix");
  index_handle h;
  index_create(path.c_str(), h);
  for (int i = 0; i < 14; ++i) {
    auto e = make(key_of(i, 69), i);
    index_insert(e, h);
  }
  index_close(h);
  auto b = bytes_of(path);
  std::int32_t in_use = 1030;  // the right node of the first split
  std::memcpy(&b[1024], &in_use, 4);
  write_bytes(path, b);
  try {
    index_open(path.c_str(), h, index_access::read_write);
    for (int i = 100; i < 200; ++i) {
      auto e = make(key_of(i, 69), i);
      index_insert(e, h);
    }
    FAIL() << "no fatal error";
  } catch (const fatal_error& f) {
    EXPECT_EQ(f.message, "ERROR WHILE READING FILE");
    EXPECT_EQ(f.record, 1030);
    index_discard(h);
  }
}

namespace {

// The insertion algorithm transcribed step by step over an in-memory image
// of the file: no cache, every node addressed by its position, new nodes
// appended zero-filled.  The library's files must come out byte for byte
// the same, whatever its cache did in between.
class model_tree {
 public:
  model_tree() : f(1030, 0) {
    p32(6, -1);
    p32(1024, -1);
    p16(1028, 1);
  }

  int insert(const std::string& key, std::int32_t rp) {
    if (search(key)) return 0;
    std::vector<std::uint8_t> n(key.size() + 9);
    std::int32_t none = -1;
    std::memcpy(n.data(), &none, 4);
    std::memcpy(n.data() + 4, &rp, 4);
    std::memcpy(n.data() + 8, key.c_str(), key.size() + 1);
    int lvl = level;
    for (;;) {
      long p = pos[lvl];
      int o = off[lvl];
      int b = o == -1 ? 0 : o + size_at(p, o);
      off[lvl] = b;
      if (used(p) + static_cast<int>(n.size()) <= 1014) {
        put_entry(p, b, n);
        return 1;
      }
      n = split(lvl, p, n, b);
      if (--lvl < 0) {
        new_root(n);
        return 1;
      }
    }
  }

  std::vector<std::uint8_t> f;

 private:
  long pos[8] = {};
  int off[8] = {};
  int level = 0;

  std::int32_t g32(long at) const {
    std::int32_t v;
    std::memcpy(&v, &f[static_cast<std::size_t>(at)], 4);
    return v;
  }
  int g16(long at) const { return f[static_cast<std::size_t>(at)] | (f[static_cast<std::size_t>(at) + 1] << 8); }
  void p32(long at, std::int32_t v) { std::memcpy(&f[static_cast<std::size_t>(at)], &v, 4); }
  void p16(long at, int v) {
    f[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(v);
    f[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  int used(long p) const { return g16(p + 4); }
  long entry(long p, int o) const { return p + 10 + o; }
  const char* key_at(long p, int o) const { return reinterpret_cast<const char*>(&f[static_cast<std::size_t>(entry(p, o) + 8)]); }
  int size_at(long p, int o) const { return static_cast<int>(std::strlen(key_at(p, o))) + 9; }

  static int compare(const char* a, const char* b) {
    for (;; ++a, ++b) {
      unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
      if (x != y) return x < y ? -1 : 1;
      if (!x) return 0;
    }
  }

  // The insertion search: always down to a leaf; true when the key was met.
  bool search(const std::string& key) {
    long p = 0;
    bool met = false;
    for (int lvl = 0;; ++lvl) {
      int o = 0, last = -1;
      while (o < used(p)) {
        int c = compare(key.c_str(), key_at(p, o));
        if (c == 0) {
          met = true;
          last = o;
          break;
        }
        if (c < 0) break;
        last = o;
        o += size_at(p, o);
      }
      pos[lvl] = p;
      off[lvl] = last;
      std::int32_t child = last == -1 ? g32(p + 6) : g32(entry(p, last));
      if (child == -1) {
        level = lvl;
        return met;
      }
      p = child;
    }
  }

  void put_entry(long p, int b, const std::vector<std::uint8_t>& n) {
    int u = used(p);
    std::uint8_t* e = &f[static_cast<std::size_t>(entry(p, 0))];
    std::memmove(e + b + n.size(), e + b, static_cast<std::size_t>(u - b));
    std::memcpy(e + b, n.data(), n.size());
    p16(p + 4, u + static_cast<int>(n.size()));
  }

  std::vector<std::uint8_t> split(int lvl, long p, const std::vector<std::uint8_t>& n, int b) {
    int u = used(p);
    int m = -1;
    for (int o = 0; o < u / 2 + 4 && o < u; o += size_at(p, o)) m = o;
    std::vector<std::uint8_t> mid;
    if (m == b) {
      mid = n;
    } else {
      int ms = size_at(p, m);
      const std::uint8_t* e = &f[static_cast<std::size_t>(entry(p, m))];
      mid.assign(e, e + ms);
      std::memmove(&f[static_cast<std::size_t>(entry(p, m))], e + ms, static_cast<std::size_t>(u - m - ms));
      u -= ms;
      p16(p + 4, u);
    }
    long r = static_cast<long>(f.size());
    f.resize(f.size() + 1024, 0);
    p32(r, static_cast<std::int32_t>(r));
    std::memcpy(&f[static_cast<std::size_t>(entry(r, 0))], &f[static_cast<std::size_t>(entry(p, m))],
                static_cast<std::size_t>(u - m));
    p16(r + 4, u - m);
    std::memcpy(&f[static_cast<std::size_t>(r + 6)], mid.data(), 4);
    p16(p + 4, m);
    std::int32_t rr = static_cast<std::int32_t>(r);
    std::memcpy(mid.data(), &rr, 4);
    if (b < m) {
      put_entry(p, b, n);
    } else if (b > m) {
      put_entry(r, b - m - static_cast<int>(mid.size()), n);
      pos[lvl] = r;
    }
    return mid;
  }

  void new_root(const std::vector<std::uint8_t>& mid) {
    for (int k = 7; k > 0; --k) {
      pos[k] = pos[k - 1];
      off[k] = off[k - 1];
    }
    long l = static_cast<long>(f.size());
    f.resize(f.size() + 1024, 0);
    std::memcpy(&f[static_cast<std::size_t>(l)], &f[0], 1024);
    p32(l, static_cast<std::int32_t>(l));
    p32(6, static_cast<std::int32_t>(l));
    std::memcpy(&f[10], mid.data(), mid.size());
    p16(4, static_cast<int>(mid.size()));
    p16(1028, g16(1028) + 1);
    pos[0] = 0;
    off[0] = 0;
    level = 0;
  }
};

}  // namespace

TEST_F(Recfile, FilesMatchTheAlgorithmByteForByte) {
  std::mt19937 rng(2024);
  auto random_key = [&] {
    int len = 1 + static_cast<int>(rng() % 30);
    if (rng() % 20 == 0) len = 60 + static_cast<int>(rng() % 40);  // up to 99
    std::string k;
    for (int i = 0; i < len; ++i) k += static_cast<char>(1 + rng() % 255);
    return k;
  };
  // Random order through index_insert, with a close and reopen on the way;
  // ascending runs with strays through index_append; each through the node
  // cache and with the nodes held in memory.
  for (int run = 0; run < 4; ++run) {
    const bool append = run % 2 == 1, hold = run >= 2;
    SCOPED_TRACE(hold ? "nodes held" : "node cache");
    std::vector<std::string> keys;
    for (int i = 0; i < 25000; ++i) keys.push_back(random_key());
    if (append) {
      std::sort(keys.begin(), keys.end());
      for (std::size_t i = 0; i < keys.size(); i += 53) keys[i] = random_key();
      for (std::size_t i = 7; i < keys.size(); i += 101) keys[i] = keys[i - 7];  // present already
    }
    model_tree model;
    std::string path = file(std::string(append ? "append" : "insert") + (hold ? "-held" : "") + ".wix");
    index_handle h;
    index_create(path.c_str(), h);
    if (hold) {
      ASSERT_EQ(index_hold_nodes(h), 1);
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto e = make(keys[i], static_cast<std::int32_t>(i));
      int want = model.insert(keys[i], static_cast<std::int32_t>(i));
      ASSERT_EQ(append ? index_append(e, h) : index_insert(e, h), want) << i;
      if (!append && i == keys.size() / 2) {
        index_close(h);
        ASSERT_EQ(bytes_of(path), model.f) << "at the reopen";
        index_open(path.c_str(), h, index_access::read_write);
        if (hold) {
          ASSERT_EQ(index_hold_nodes(h), 1);
        }
      }
    }
    EXPECT_GE(index_level_count(h), 3);
    index_close(h);
    EXPECT_EQ(bytes_of(path), model.f) << (append ? "append" : "insert");
  }
}

// Held files filled on threads of their own, while the main thread works a
// file through the node cache: each file comes out as the algorithm makes
// it alone.
TEST_F(Recfile, HeldFilesFillOnThreadsOfTheirOwn) {
  constexpr int files = 3;  // two held, on threads; the last through the cache
  std::vector<std::vector<std::string>> keys(files);
  std::vector<model_tree> models(files);
  std::mt19937 rng(99);
  for (int f = 0; f < files; ++f)
    for (int i = 0; i < 12000; ++i) {
      std::string k;
      for (int n = 1 + static_cast<int>(rng() % 24); n > 0; --n) k += static_cast<char>('a' + rng() % 26);
      keys[f].push_back(k);
      models[f].insert(k, i);
    }
  std::vector<index_handle> h(files);
  for (int f = 0; f < files; ++f) {
    index_create(file("t" + std::to_string(f) + ".wix").c_str(), h[f]);
    if (f + 1 < files) {
      ASSERT_EQ(index_hold_nodes(h[f]), 1);
    }
  }
  std::vector<int> refused(files, 0);
  auto fill = [&](int f) {
    for (std::size_t i = 0; i < keys[f].size(); ++i) {
      auto e = make(keys[f][i], static_cast<std::int32_t>(i));
      if (index_insert(e, h[f]) < 0) ++refused[f];
    }
  };
  std::vector<std::thread> threads;
  for (int f = 0; f + 1 < files; ++f) threads.emplace_back(fill, f);
  fill(files - 1);
  for (std::thread& t : threads) t.join();
  for (int f = 0; f < files; ++f) {
    index_close(h[f]);
    EXPECT_EQ(refused[f], 0);
    EXPECT_EQ(bytes_of(file("t" + std::to_string(f) + ".wix")), models[f].f) << "file " << f;
  }
}

// Eight files may be held at once; a ninth is refused and works through
// the node cache as any other.
TEST_F(Recfile, NinthHeldFileIsRefusedAndStillWorks) {
  std::vector<index_handle> h(9);
  const char* const names[9] = {"h0.wix", "h1.wix", "h2.wix", "h3.wix", "h4.wix",
                                "h5.wix", "h6.wix", "h7.wix", "h8.wix"};
  for (int f = 0; f < 9; ++f) {
    index_create(file(names[f]).c_str(), h[f]);
    EXPECT_EQ(index_hold_nodes(h[f]), f < 8 ? 1 : 0) << f;
  }
  model_tree model;
  for (int i = 0; i < 3000; ++i) {
    const std::string k = key_of(i * 7919 % 3000, 12);
    auto e = make(k, i);
    ASSERT_EQ(index_insert(e, h[8]), model.insert(k, i));
  }
  for (index_handle& x : h) index_close(x);
  EXPECT_EQ(bytes_of(file("h8.wix")), model.f);
  // Closing gave the slots back.
  index_handle again;
  index_create(file("again.wix").c_str(), again);
  EXPECT_EQ(index_hold_nodes(again), 1);
  index_close(again);
}

TEST_F(Recfile, AppendOnEmptiedRightLeafKeepsTheOrder) {
  // A damaged file whose rightmost leaf is empty: a key below the root's
  // entry must not be appended there, out of order.
  std::string path = file("empty_leaf.wix");
  index_handle h;
  index_create(path.c_str(), h);
  for (int i = 0; i < 14; ++i) {
    auto e = make(key_of(i, 69 + (i == 13)), i);
    ASSERT_EQ(index_insert(e, h), 1);
  }
  index_close(h);
  auto b = bytes_of(path);
  ASSERT_EQ(le32(b, 10), 1030);  // the root's one entry leads to the right leaf
  b[1030 + 4] = b[1030 + 5] = 0;
  write_bytes(path, b);
  index_open(path.c_str(), h, index_access::read_write);
  auto e = make(key_of(3, 70), 99);
  ASSERT_EQ(index_append(e, h), 1);
  std::vector<std::string> want;
  for (int i = 0; i < 7; ++i) {
    want.push_back(key_of(i, 69));
    if (i == 3) want.push_back(key_of(3, 70));
  }
  EXPECT_EQ(walk_forward(h), want);
  index_close(h);
}

// A file opened for writing is searched by halving each node's entries, a
// read-only one entry by entry: both find and seek alike, also right after
// insertions changed the nodes in the cache.
TEST_F(Recfile, HalvingSearchAnswersAsTheWalk) {
  std::mt19937 rng(77);
  auto random_key = [&] {
    std::string k;
    for (int i = 0, len = 1 + static_cast<int>(rng() % 12); i < len; ++i) k += static_cast<char>('a' + rng() % 6);
    return k;
  };
  std::string path = file("h.wix");
  index_handle w;
  index_create(path.c_str(), w);
  std::vector<std::string> probes;
  std::set<std::string> inserted;
  for (int i = 0; i < 6000; ++i) {
    auto e = make(random_key(), i);
    inserted.insert(e.key);
    index_insert(e, w);
    probes.push_back(random_key());
    if (i % 500 == 0) {
      // Lookups between insertions, through nodes whose tables changed.
      for (const std::string& p : probes) {
        auto a = make(p);
        EXPECT_EQ(index_find(a, w) == 1, inserted.count(p) == 1) << p;
      }
    }
  }
  index_close(w);
  index_open(path.c_str(), w, index_access::read_write);
  index_handle r;
  index_open(path.c_str(), r, index_access::read_only);
  probes.push_back("");
  probes.push_back("zzz");
  for (const std::string& p : probes) {
    auto a = make(p), b = make(p);
    ASSERT_EQ(index_find(a, w), index_find(b, r)) << p;
    EXPECT_STREQ(a.key, b.key);
    EXPECT_EQ(a.record_position, b.record_position);
    auto c = make(p), d = make(p);
    ASSERT_EQ(index_seek(c, w), index_seek(d, r)) << p;
    EXPECT_STREQ(c.key, d.key);
    EXPECT_EQ(c.record_position, d.record_position);
    auto x = make(""), y = make("");
    ASSERT_EQ(index_next(x, w), index_next(y, r)) << p;
    EXPECT_STREQ(x.key, y.key);
  }
  index_close(r);
  index_close(w);
}
