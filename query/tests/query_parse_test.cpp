// The tokenizer and parser: postfix programs, links, error messages and the
// error positions the Query prompt puts its cursor on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "index/db/database.h"
#include "query/ixseek.h"
#include "query/query.h"

namespace {

// Feeds query strings to the tokenizer and parser and checks what they leave in the global ix: the
// postfix program, the words, the links between neighbouring words, or an error message with its
// position. No index is opened; the parser needs only the word table that SetUp builds. Most
// checks go through parse, which hands parse_query a private copy of the query, while the last
// test calls next_token directly to watch it rewrite the buffer.
struct parse_case {
  const char* query;
  const char* program;  // postfix, word numbers and ! & |; "" when rejected
  const char* message;  // "" when accepted
  int position;         // error position
};

std::string program_text() {
  std::string s;
  for (int i = 0; i < ix.program_length; ++i) {
    if (!s.empty()) s += ' ';
    std::uint8_t b = ix.program[i];
    // One byte per item: values below query_max_words are word numbers, the others are operator
    // characters. Bytes 0, 1 and '|' come out as "0 1 |".
    if (b < query_max_words) s += std::to_string(b);
    else s += static_cast<char>(b);
  }
  return s;
}

class QueryParse : public ::testing::Test {
 protected:
  void SetUp() override { build_word_table(default_word_chars, ix.db.word_table); }
  int parse(const char* q) {
    // The copy is needed because parsing changes the text in place, and the table's queries are
    // constants.
    std::snprintf(buf, sizeof buf, "%s", q);
    return parse_query(buf);
  }
  char buf[256];
};

// Positions count from 0: in "a b" the error is at 2, the second word. "and" and "or" rank equally
// and group from the right, so "a and b or c" gives "0 1 2 | &", which joins b and c first. "not"
// covers everything after it, as in "0 1 | !", unless a parenthesis ends it. A phrase becomes its
// words joined by "&".
const parse_case cases[] = {
    {"a b", "", "Not a valid operator.", 2},
    {"a and b", "0 1 &", "", 0},
    {"a & b", "0 1 &", "", 0},
    {"a AND b", "0 1 &", "", 0},
    {"a and b or c", "0 1 2 | &", "", 0},
    {"a or b and c", "0 1 2 & |", "", 0},
    {"not a or b", "0 1 | !", "", 0},
    {"(a or b) and c", "0 1 | 2 &", "", 0},
    {"\"quick brown fox\"", "0 1 2 & &", "", 0},
    {"\"quick * fox\"", "0 1 2 & &", "", 0},
    {"*", "", "Not a valid word.", 0},
    {"a and *", "", "Not a valid word.", 6},
    {"comput*", "0", "", 0},
    {"a .3. b", "0 1 &", "", 0},
    {"a .0. b", "", "Not a valid operator.", 3},
    {"a .x. b", "", "Not a valid operator.", 3},
    {"a .3 b", "", "Not a valid operator.", 2},
    {".3. a", "", "Not a valid word.", 0},
    {"(a or b", "", "Unbalanced parenthesis.", 7},
    {"a)", "", "Unbalanced parenthesis.", 1},
    {"((a))", "0", "", 0},
    {"(not a)", "0 !", "", 0},
    {"(a and not b)", "0 1 ! &", "", 0},
    {"(not not a)", "", "Not a valid expression.", 0},
    {"(a))", "0", "", 0},
    {"(a)) b c", "0", "", 0},
    {"(a b)", "", "Not a valid expression.", 0},
    {"x or (a b)", "", "Not a valid expression.", 5},
    {"\"a b \"", "", "Not a valid expression.", 0},
    {"\"a b", "", "Not a valid expression.", 4},  // the closing quote is missing at the end
    {"fox and \"a b", "", "Not a valid expression.", 12},
    {"(\"a b)", "", "Not a valid expression.", 0},
    {"cat*dog", "", "Not a valid expression.", 0},
    {"a cat*dog", "0", "", 0},
    {"a and", "", "Not a valid expression.", 5},
    // Operators without their operands are refused before evaluation.
    {"and", "", "Not a valid expression.", 0},
    {"a or and", "", "Not a valid expression.", 2},
    {"not", "", "Not a valid expression.", 0},
    {"a and or b", "", "Not a valid operator.", 9},
};

TEST_F(QueryParse, Table) {
  for (const parse_case& c : cases) {
    SCOPED_TRACE(c.query);
    int rc = parse(c.query);
    if (*c.message == 0) {
      // Prints the parser's own message when a query that should pass is refused.
      EXPECT_EQ(rc, 0) << ix.error_message;
      EXPECT_EQ(program_text(), c.program);
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(ix.error_message, c.message);
      EXPECT_EQ(ix.error_position, c.position);
    }
  }
}

TEST_F(QueryParse, PhraseLinksAndWords) {
  ASSERT_EQ(parse("\"quick * fox\" or dog"), 0);
  ASSERT_EQ(ix.query_words, 4);
  EXPECT_STREQ(ix.words[0], "quick");
  EXPECT_STREQ(ix.words[1], "*");
  EXPECT_STREQ(ix.words[2], "fox");
  EXPECT_STREQ(ix.words[3], "dog");
  // links[n] ties word n to the word before it: -1 for the next word of a phrase, 0 for no tie,
  // and a positive number for a proximity distance.
  EXPECT_EQ(ix.links[1], -1);
  EXPECT_EQ(ix.links[2], -1);
  EXPECT_EQ(ix.links[3], 0);
  EXPECT_EQ(program_text(), "0 1 2 & & 3 |");
}

TEST_F(QueryParse, ProximityLinks) {
  ASSERT_EQ(parse("\"new york\" .4. city"), 0);
  EXPECT_EQ(ix.links[1], -1);
  EXPECT_EQ(ix.links[2], 4);
  ASSERT_EQ(parse("a .3. b .12. c"), 0);
  EXPECT_EQ(ix.links[1], 3);
  EXPECT_EQ(ix.links[2], 12);
  // The program is the same as for plain "and"; only the links carry the distances.
  EXPECT_EQ(program_text(), "0 1 2 & &");
  // A new parse clears the links of the last one.
  ASSERT_EQ(parse("a and b"), 0);
  EXPECT_EQ(ix.links[1], 0);
  EXPECT_EQ(ix.links[2], 0);
}

TEST_F(QueryParse, OperatorWordsAreWholeWords) {
  // These words begin with "not" and "and", so a tokenizer that compared only the first letters
  // would split them.
  ASSERT_EQ(parse("nothing or android"), 0);
  EXPECT_STREQ(ix.words[0], "nothing");
  EXPECT_STREQ(ix.words[1], "android");
  ASSERT_EQ(parse("NOT a"), 0);
  EXPECT_EQ(program_text(), "0 !");
}

TEST_F(QueryParse, TooManyWords) {
  std::string q;
  // Builds "w0 or w1 ... or w32", 33 words and one more than is accepted. It is 217 characters
  // long, so it fits buf uncut.
  for (int i = 0; i < 33; ++i) q += (i ? " or w" : "w") + std::to_string(i);
  ASSERT_EQ(parse(q.c_str()), -1);
  EXPECT_EQ(ix.error_message, "Too many words in expression.");
  EXPECT_EQ(ix.error_position, static_cast<int>(q.rfind("w32")));
  // Cutting off the last operator and word leaves 32 words, the largest number that passes.
  q.resize(q.rfind(" or w32"));
  EXPECT_EQ(parse(q.c_str()), 0);
  EXPECT_EQ(ix.query_words, 32);
}

TEST_F(QueryParse, NextTokenRewritesInPlace) {
  std::snprintf(buf, sizeof buf, "%s", "\"a  b\" and c");
  // parse_query is not called here, so the word count and links left by earlier parsing are
  // cleared by hand.
  ix.query_words = 0;
  for (auto& l : ix.links) l = 0;
  // Works like strtok: the first call passes the buffer, later ones pass null to go on from there,
  // and null comes back at the end. The opening quote is returned as a parenthesis, so the phrase
  // is grouped like any bracketed expression.
  char* t = next_token(buf);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t, '(');
  // The first blank of the run became '&', the closing quote ')'.
  EXPECT_EQ(std::string(buf, 6), std::string("(a& b)", 6));
  EXPECT_EQ(ix.links[1], -1);
  t = next_token(nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t, 'a');
  t = next_token(nullptr);
  EXPECT_EQ(*t, '&');
  t = next_token(nullptr);
  EXPECT_EQ(*t, 'b');
  t = next_token(nullptr);
  EXPECT_EQ(*t, ')');
  t = next_token(nullptr);
  EXPECT_EQ(*t, '&');  // "and" rewritten
  t = next_token(nullptr);
  EXPECT_EQ(*t, 'c');
  EXPECT_EQ(next_token(nullptr), nullptr);
}

}  // namespace
