// Word scanning, stop words and name patterns, on small files.
#include <gtest/gtest.h>

#include "harness.h"
#include "index/maker/namepattern.h"
#include "index/maker/wordcache.h"

namespace {

class scan : public scratch {
 protected:
  std::vector<std::string> words(const std::string& text, long read_size = scan_default_size,
                                 const char* chars = default_word_chars) {
    file("t.txt", text);
    bool table[256];
    build_word_table(chars, table);
    std::vector<std::string> out;
    scan_buffer b;
    scan_counter c;
    EXPECT_EQ(scan_buffer_alloc(b, read_size), 0);
    int h = dos::open((dir / "t.txt").string(), dos::open_mode::read);
    while (scan_read_block(b, h, table, c) > 0) {
      char* w;
      int len;
      while ((len = scan_next_word(b, table, &w)) > 0) {
        EXPECT_EQ(static_cast<int>(std::strlen(w)), len);
        out.emplace_back(w, static_cast<std::size_t>(len));
      }
    }
    dos::close(h);
    scan_buffer_free(b);
    return out;
  }
};

TEST_F(scan, splits_at_non_word_characters) {
  EXPECT_EQ(words("Don't-stop"), (std::vector<std::string>{"Don", "t", "stop"}));
  EXPECT_EQ(words("  ,,, ;; \n"), std::vector<std::string>{});
  EXPECT_EQ(words("abc"), std::vector<std::string>{"abc"});
}

TEST_F(scan, long_run_loses_every_hundredth_character) {
  std::string run;
  for (int i = 0; i < 250; ++i) run += static_cast<char>('a' + i % 26);
  auto w = words(run);
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], run.substr(0, 99));
  EXPECT_EQ(w[1], run.substr(100, 99));
  EXPECT_EQ(w[2], run.substr(200, 50));
}

TEST_F(scan, word_cut_by_a_full_block_is_read_whole) {
  // Blocks of 600 bytes: a word running over the first block's end, and one
  // that ends exactly at it (with more word characters in the next block,
  // and with a space after it).
  const long size = 600;
  std::string pad(size - 10, ' ');
  EXPECT_EQ(words(pad + "abcdefghij" + "klm rest", size),
            (std::vector<std::string>{"abcdefghijklm", "rest"}));
  EXPECT_EQ(words(pad + "abcdefghij" + " next", size), (std::vector<std::string>{"abcdefghij", "next"}));
  // A block that is all word characters cannot give anything back.
  std::string all(size, 'x');
  auto w = words(all + " y", size);
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w.back(), "y");
}

TEST_F(scan, word_ending_at_the_real_block_end) {
  std::string pad(scan_default_size - 5, '.');
  auto w = words(pad + "hello" + "world\n");
  EXPECT_EQ(w, std::vector<std::string>{"helloworld"});
}

TEST_F(scan, space_as_word_character_stops_at_the_fill) {
  // The table marks the space: a word may hold spaces, but never the end
  // mark after the last byte of the file.
  EXPECT_EQ(words("ab cd", scan_default_size, "a-z "), std::vector<std::string>{"ab cd"});
  EXPECT_EQ(words("ab cd.  x", scan_default_size, "a-z "), (std::vector<std::string>{"ab cd", "  x"}));
  // And a block end inside a word still gives the word back whole.
  std::string pad(590, '.');
  EXPECT_EQ(words(pad + "abcdefghij klm.", 600, "a-z "), std::vector<std::string>{"abcdefghij klm"});
}

TEST_F(scan, first_block_of_the_run_is_not_counted) {
  file("a.txt", "one two");
  file("b.txt", "three");
  bool table[256];
  build_word_table(default_word_chars, table);
  scan_buffer b;
  scan_counter c;
  scan_buffer_alloc(b);
  for (const char* n : {"a.txt", "b.txt"}) {
    int h = dos::open((dir / n).string(), dos::open_mode::read);
    while (scan_read_block(b, h, table, c) > 0) {
    }
    dos::close(h);
  }
  scan_buffer_free(b);
  EXPECT_EQ(c.bytes_processed, 5u);
}

TEST_F(scan, stop_words_keep_their_case) {
  bool table[256];
  build_word_table(default_word_chars, table);
  file("notindex.wds", "Hello  world\nworld the");
  stop_words s;
  scan_buffer b;
  scan_counter c;
  scan_buffer_alloc(b);
  std::string cwd = fs::current_path().string();
  fs::current_path(dir);
  EXPECT_EQ(load_stop_words(s, "/nonexistent/", b, table, c), 0);
  fs::current_path(cwd);
  EXPECT_EQ(s.count, 3u);
  EXPECT_TRUE(stop_words_contains(s, "Hello"));
  EXPECT_FALSE(stop_words_contains(s, "hello"));
  EXPECT_TRUE(stop_words_contains(s, "the"));
  // The tree is ordered by byte value: "Hello" < "the" < "world".
  ASSERT_NE(s.root, nullptr);
  EXPECT_EQ(s.root->text, "Hello");
  ASSERT_NE(s.root->right, nullptr);
  EXPECT_EQ(s.root->right->text, "world");
  ASSERT_NE(s.root->right->left, nullptr);
  EXPECT_EQ(s.root->right->left->text, "the");
  stop_words_free(s);
  // Found in neither place.
  fs::remove(dir / "notindex.wds");
  fs::current_path(dir);
  EXPECT_EQ(load_stop_words(s, "/nonexistent/", b, table, c), -2);
  // Found in the installed data directory beside the program's bin/.
  fs::create_directories(dir / "prefix" / "bin");
  fs::create_directories(dir / "prefix" / "share" / "corvel");
  file("prefix/share/corvel/notindex.wds", "installed");
  stop_words t;
  EXPECT_EQ(load_stop_words(t, (dir / "prefix" / "bin").string() + "/", b, table, c), 0);
  EXPECT_TRUE(stop_words_contains(t, "installed"));
  stop_words_free(t);
  fs::current_path(cwd);
  scan_buffer_free(b);
}

// The builder's scan (lower-cased 8 bytes at a time, with the head and hash
// of each word) against the plain one (scan_next_word, lower_ascii, hash):
// the same words, heads and hashes, and the word cache finds each word
// entered by the other's text.
TEST_F(scan, lowered_scan_gives_the_plain_words_heads_and_hashes) {
  std::string run(250, 'Q');
  for (int i = 0; i < 250; ++i) run[static_cast<std::size_t>(i)] = static_cast<char>(i % 3 ? 'A' + i % 26 : 'a' + i % 26);
  const struct {
    std::string text;
    long read_size;
    const char* chars;
  } cases[] = {
      {"Don't-stop HELLO wOrLd", scan_default_size, default_word_chars},
      // Lengths around the 8-byte pieces, in capitals.
      {"ABCDEFG ABCDEFGH ABCDEFGHI ABCDEFGHIJKLMNO ABCDEFGHIJKLMNOP ABCDEFGHIJKLMNOPQ X", scan_default_size,
       default_word_chars},
      // Words ending at the block's end, and cut by it.
      {std::string(590, '.') + "AbCdEfGhIjKl" + std::string(5, '.') + "ZZ", 600, default_word_chars},
      {std::string(596, '.') + "ABCD", 600, default_word_chars},
      {std::string(599, ' ') + "Q", 600, default_word_chars},
      // Runs over 99 characters, bytes above 127 as word characters, "@" and "[" beside the capitals.
      {run, scan_default_size, default_word_chars},
      {"\xc4\xd6" "Ab@[Z`z{ \xe9" "T\xc9", scan_default_size, "@-[`-{\x80-\xff"},
      // The space as a word character up to the fill.
      {"Ab Cd.  X", scan_default_size, "a-zA-Z "},
  };
  for (const auto& c : cases) {
    file("t.txt", c.text);
    bool table[256];
    build_word_table(c.chars, table);
    struct word {
      std::string text;
      std::uint64_t head, hash;
      bool operator==(const word&) const = default;
    };
    auto read = [&](bool lowered) {
      std::vector<word> out;
      scan_buffer b;
      scan_counter counter;
      EXPECT_EQ(scan_buffer_alloc(b, c.read_size), 0);
      int h = dos::open((dir / "t.txt").string(), dos::open_mode::read);
      while (scan_read_block(b, h, table, counter) > 0) {
        char* w;
        int len;
        std::uint64_t head = 0;
        while ((len = lowered ? scan_next_lowered(b, &w, &head) : scan_next_word(b, table, &w)) > 0) {
          EXPECT_EQ(static_cast<int>(std::strlen(w)), len);
          if (!lowered) {
            lower_ascii(w, len);
            head = word_cache::head_of(w, len);
          }
          out.push_back({std::string(w, static_cast<std::size_t>(len)), head,
                         lowered ? word_cache::hash_from<true>(w, len, head) : word_cache::hash(w, len)});
        }
      }
      dos::close(h);
      scan_buffer_free(b);
      return out;
    };
    const std::vector<word> plain = read(false), fast = read(true);
    EXPECT_EQ(fast, plain) << c.text;
    EXPECT_FALSE(plain.empty()) << c.text;
    word_cache cache;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const word& w = plain[i];
      const int len = static_cast<int>(w.text.size());
      if (!cache.find_entry(w.text.c_str(), len, w.hash))
        cache.add(w.text.c_str(), len, w.hash, static_cast<std::int32_t>(i));
    }
    for (const word& w : fast) {
      // The padded compare reads the word's 8-byte pieces from a padded copy.
      std::string padded = w.text + std::string(8, 'x');
      const int len = static_cast<int>(w.text.size());
      const word_cache::entry* e = cache.find_scanned(padded.c_str(), len, w.hash, w.head);
      ASSERT_NE(e, nullptr) << w.text;
      EXPECT_EQ(plain[static_cast<std::size_t>(e->value)].text, w.text);
    }
    // A word sharing its first 8 bytes and its length with a known one, but not the rest, is not found.
    std::string other = plain.back().text;
    if (other.size() > 8) {
      other.back() = other.back() == 'q' ? 'r' : 'q';
      other += std::string(8, 'x');
      const int len = static_cast<int>(plain.back().text.size());
      const std::uint64_t h = word_cache::hash(other.c_str(), len);
      EXPECT_EQ(cache.find_scanned(other.c_str(), len, h, word_cache::head_of(other.c_str(), len)), nullptr);
      EXPECT_EQ(cache.find_entry(other.c_str(), len, h), nullptr);
    }
  }
}

TEST(name_pattern, table) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"README", "README.TXT", true},  {"README", "readme1.doc", true}, {"README", "READ.ME", false},
      {"*.WIX", "idx.wix", true},      {"*.WIX", "idx.wixx", true},    {"*.WIX", "idx", false},
      {"*.WIX", "idx.wdt", false},     {"notindex.wds", "NOTINDEX.WDS", true},
      {"a?c.t*", "abc.txt", true},     {"a?c.t*", "ac.txt", false},    {"*", "anything.at.all", true},
      {"x.", "x", true},               {"x.", "x.y", true},            {"abc.d", "ABC.D", true},
  };
  for (const auto& c : cases) EXPECT_EQ(name_pattern_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

// The set sorts "*.X" patterns by their extension's first letter; it must
// answer exactly as trying every pattern in turn.
TEST(name_pattern, set_answers_as_every_pattern_in_turn) {
  const std::vector<std::string> patterns = {"*.WIX", "*.gz", "*.t?t", "*.", "*.*", "README", "a?c.t*", "x.",
                                             "notindex.wds", "*.7z", "*.\xe9t", "?.c", "*.a*"};
  const char* names[] = {"idx.wix", "idx.WIXX", "idx", "a.gzip", "a.GZ", "a.tar.gz", "b.txt", "b.tat", "b.t",
                         "README.TXT", "readme1.doc", "abc.txt", "x", "x.y", "NOTINDEX.WDS", "f.7Z", "f.\xe9tc",
                         "q.c", "qq.c", "z.abc", "z.", ".hidden", "plain"};
  for (std::size_t k = 0; k <= patterns.size(); ++k) {
    // Every prefix of the list, so that each kind of pattern is tried alone too.
    const std::vector<std::string> some(patterns.begin(), patterns.begin() + static_cast<std::ptrdiff_t>(k));
    const name_pattern_set set(some);
    for (const char* n : names) EXPECT_EQ(set.matches(n), name_matches_any(some, n)) << k << " " << n;
  }
}

TEST(list_words, split_at_blanks) {
  EXPECT_EQ(split_list_words(" a.txt\tb.txt\r\n\nc \n"), (std::vector<std::string>{"a.txt", "b.txt", "c"}));
  EXPECT_TRUE(split_list_words(" \r\n").empty());
}

}  // namespace
