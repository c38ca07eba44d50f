// Phrase and proximity scans of files read in 32767-byte chunks, and the
// matching primitives the scans and the viewer share.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/params.h"
#include "index/db/database.h"
#include "platform/dos/file.h"
#include "platform/pc/pc.h"
#include "query/ixseek.h"
#include "query/phrase.h"
#include "query/query.h"
#include "query/tests/query_fixture.h"
#include "screen/screen.h"

namespace {

class Chunks : public ::testing::Test {
 protected:
  void SetUp() override {
    build_word_table(default_word_chars, ix.db.word_table);
    pc::reset(pc::Adapter::vga, 25);
    screen_init_ixseek(ixseek_params(), ixseek_own_error_text);
    dir = ixtest::test_dir("chunks");
    ASSERT_EQ(scan_size(), 32767);
  }
  void query(const char* q) {
    std::snprintf(buf, sizeof buf, "%s", q);
    ASSERT_EQ(parse_query(buf), 0) << q;
  }
  // Scans a file holding text for the chain that starts at word 0.
  int scan(const std::string& text) {
    std::string path = dir + "/t.txt";
    ixtest::write_file(path, text);
    int h = dos::open(path, dos::open_mode::read);
    EXPECT_GT(h, 0);
    return scan_file_chain(h, 0);
  }
  // Filler words "lorem " up to exactly n bytes (blanks at the end).
  static std::string filler(std::size_t n) {
    std::string s;
    while (s.size() + 6 <= n) s += "lorem ";
    s.append(n - s.size(), ' ');
    return s;
  }
  std::string dir;
  char buf[128];
};

TEST_F(Chunks, PhraseFoundWhereverItStraddlesTheChunkEnd) {
  query("\"quick brown fox\"");
  for (std::size_t at = 32767 - 20; at <= 32767 + 5; ++at) {
    SCOPED_TRACE(at);
    EXPECT_EQ(scan(filler(at) + "quick brown fox " + filler(5000)), 1);
    EXPECT_EQ(scan(filler(at) + "quick brown dog " + filler(5000)), 0);
  }
}

TEST_F(Chunks, AFullChunkWithoutWordStartsIsNotTheLast) {
  // The first chunk is one run of word characters: nothing to go back to,
  // but the file goes on.
  query("\"quick brown\"");
  EXPECT_EQ(scan(std::string(40000, 'x') + " quick brown"), 1);
  query("quick .2. brown");
  EXPECT_EQ(scan(std::string(70000, 'y') + " brown x quick"), 1);
}

TEST_F(Chunks, PhraseAtTheStartAndBeforeIt) {
  query("\"quick brown\"");
  EXPECT_EQ(scan("quick brown fox"), 1);
  EXPECT_EQ(scan("quick brown"), 1);  // the last word ends the file
  // The anchor is the longest word but the last ("brown"); the text starts
  // with it, so "ab" would have to precede the start of the file.
  query("\"ab brown fox\"");
  EXPECT_EQ(scan("brown fox ab brown"), 0);
  EXPECT_EQ(scan("x ab brown fox"), 1);
}

TEST_F(Chunks, ThePhraseCatIsNotCategory) {
  query("\"the cat\"");
  EXPECT_EQ(scan("the category"), 0);
  EXPECT_EQ(scan("the category, the Cat."), 1);
  query("\"the cat*\"");
  EXPECT_EQ(scan("THE CATEGORY"), 1);
}

TEST_F(Chunks, ProximityInBothDirections) {
  query("alpha .1. beta");
  EXPECT_EQ(scan("alpha beta"), 1);
  EXPECT_EQ(scan("beta alpha"), 1);
  EXPECT_EQ(scan("alpha x beta"), 0);
  query("alpha .2. beta");
  EXPECT_EQ(scan("alpha x beta"), 1);
  EXPECT_EQ(scan("beta x alpha"), 1);
  EXPECT_EQ(scan("beta x y alpha"), 0);
}

TEST_F(Chunks, ProximityAcrossTheChunkEnd) {
  query("alpha .2. betamax");
  for (std::size_t at = 32767 - 12; at <= 32767 + 2; ++at) {
    SCOPED_TRACE(at);
    EXPECT_EQ(scan(filler(at) + "alpha x betamax " + filler(100)), 1);
  }
}

TEST_F(Chunks, TwoPairsMustMeetInOneChunk) {
  query("alpha .3. beta .3. gamma");
  // Both pairs in the first chunk, at different places.
  EXPECT_EQ(scan("alpha x beta " + filler(20000) + " beta gamma " + filler(20000)), 1);
  // alpha-beta only in the first chunk, beta-gamma only in the second.
  EXPECT_EQ(scan("alpha x beta " + filler(40000) + " beta gamma " + filler(100)), 0);
  // Both in the second chunk.
  EXPECT_EQ(scan(filler(40000) + "alpha x beta y gamma " + filler(100)), 1);
}

TEST_F(Chunks, PhraseThenProximityChain) {
  query("\"new york\" .4. city");
  EXPECT_EQ(scan("new york is a big city"), 1);
  EXPECT_EQ(scan("city new york"), 1);
  EXPECT_EQ(scan("new york is a very big city"), 0);
  EXPECT_EQ(scan("york new city"), 0);
}

TEST_F(Chunks, FindWordKeepsTheBytesAfterTheRegion) {
  query("cat");
  char text[64 + scan_spare] = "a cat; concat cats cat";
  text_region r{text, 0, 18};  // "a cat; concat cats"
  EXPECT_EQ(find_word("cat", r), 2);
  r.start = 3;
  EXPECT_EQ(find_word("cat", r), -1);  // "concat" and "cats" are not the word
  EXPECT_EQ(find_word("CAT*", r), 14);
  EXPECT_STREQ(text, "a cat; concat cats cat");
  r.end = 22;
  EXPECT_EQ(find_word("cat", r), 19);  // the word at the region's end
  EXPECT_EQ(find_word("dog", r), -1);
  EXPECT_STREQ(text, "a cat; concat cats cat");
}

TEST_F(Chunks, WordPositions) {
  const char* t = "one, two three";
  EXPECT_EQ(prev_word_start(t, 5, 0), 0);   // from the blank after "one,"
  EXPECT_EQ(prev_word_start(t, 10, 0), 9);  // from inside "three": its start
  EXPECT_EQ(prev_word_start(t, 9, 0), 5);
  EXPECT_EQ(next_word_start(t, 0, 14), 5);
  EXPECT_EQ(next_word_start(t, 9, 14), 14);
  EXPECT_EQ(word_at("two", t, 5, 14), 1);
  EXPECT_EQ(word_at("tw", t, 5, 14), 0);
  EXPECT_EQ(word_at("tw*", t, 5, 14), 1);
  EXPECT_EQ(word_at("*", t, 5, 14), 1);
  EXPECT_EQ(word_at("three", t, 9, 13), 0);  // runs past the region's end
  EXPECT_EQ(word_at("*", t, 14, 14), 0);     // nothing stands at the end
}

// The fast scan (the chunk pre-filter and the folded substring search) must
// find exactly what the plain byte-by-byte scan finds; every row is also
// checked against the answer it should give, so a pre-filter that drops a
// true match fails here.
TEST_F(Chunks, FastScanAgreesWithThePlainScan) {
  struct row {
    const char* query;
    std::string text;
    int expected;
    const char* word_chars = default_word_chars;
  };
  const std::string edge = filler(32767 - 3);  // "page" cut by the chunk's end
  const std::string row_text[] = {
      "x PAGE TaBlE y",
      "pagetable page-table",
      "the page\r\ntable",
      "Page\tTable",
  };
  const row rows[] = {
      {"\"page table\"", row_text[0], 1},
      {"\"page table\"", row_text[1], 1},  // '-' is no word character
      {"\"page table\"", "pagetable tablepage", 0},
      {"\"page table\"", "page tables", 0},
      {"\"page table\"", row_text[2], 1},
      {"\"page table\"", row_text[3], 1},
      {"\"page table\"", edge + "page table " + filler(100), 1},
      {"\"page table\"", edge + "page tabl " + filler(100), 0},
      {"\"page table\"", filler(32767 - 2) + "TABLE" + filler(40000) + "page table", 1},
      {"\"pag* tab*\"", "PAGES TABLEAU", 1},
      {"\"pag* tab*\"", "apages tableau", 0},
      {"\"* table\"", "any TABLE", 1},
      {"\"* *\"", "two words", 1},
      {"\"* *\"", "one", 0},
      {"page .3. table", "page one two TABLE", 1},
      {"page .3. table", "TABLE one two PAGE", 1},
      {"page .3. table", "page one two three table", 0},
      {"page .2. tab*", edge + "page x " + "Tables", 1},
      // High bytes are no letters: they match only themselves, case and all.
      {"\"caf\x82 au\"", "CAF\x82 AU", 1, "a-zA-Z0-9\x80-\xA5"},
      {"\"caf\x82 au\"", "CAF\x90 AU", 0, "a-zA-Z0-9\x80-\xA5"},
      {"\"caf\x82 au\"", "caf\x82" "au caf\x82 au", 1, "a-zA-Z0-9\x80-\xA5"},
      // The scan looks for the word with the least common letter first
      // (zebra, public), wherever it stands in the phrase.
      {"\"big zebra\"", "zebra big ZEBRA", 1},
      {"\"big zebra\"", "zebra big", 0},
      {"\"big zebra\"", "zebra x", 0},
      {"\"big zebra\"", edge + "big zebra " + filler(100), 1},
      {"\"big zebra\"", filler(32767 - 5) + "big zebra " + filler(100), 1},
      {"\"general public license\"", "a General Public License", 1},
      {"\"general public license\"", "public license general public", 0},
      {"\"big zebra\" .2. cat", "cat big zebra", 1},
      {"\"big zebra\" .2. cat", "cat x big zebra", 0},
      {"\"big zebra\" .2. cat", "big zebra x y cat", 0},
      {"cat .2. \"big zebra\"", "x big zebra cat", 1},
      {"cat .2. \"big zebra\"", "big zebra x y cat", 0},
      // '@' and '`' differ only in the bit that folds letters.
      {"\"a@b c\"", "A`B C a@b c", 1, "a-zA-Z0-9@"},
      {"\"a@b c\"", "A`B C", 0, "a-zA-Z0-9@"},
      // Chunks with no word start to go back to, and files that end just at
      // a chunk's end.
      {"\"quick brown\"", std::string(40000, 'x') + " quick brown", 1},
      {"quick .2. brown", std::string(70000, 'y') + " brown x quick", 1},
      {"\"page table\"", filler(32767 - 10) + "page table", 1},
      {"\"page table\"", filler(2 * 32767 - 10) + "page table", 1},
      {"\"page table\"", filler(2 * 32767), 0},
      {"\"page table\"", "", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.query) + " in " + r.text.substr(r.text.size() > 60 ? r.text.size() - 60 : 0));
    build_word_table(r.word_chars, ix.db.word_table);
    query(r.query);
    set_plain_scan(true);
    int plain = scan(r.text);
    set_plain_scan(false);
    int fast = scan(r.text);
    EXPECT_EQ(plain, r.expected);
    EXPECT_EQ(fast, plain);
  }
  build_word_table(default_word_chars, ix.db.word_table);
}

}  // namespace
