// UTF-8 text as PC screen cells.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/utf8_cells.h"

namespace {

// Conversion is all or nothing: one bad byte in the middle leaves the whole text as it was, even
// its valid characters. Only a character cut off at either end is forgiven and dropped, so C3 A9 t
// C3 gives 82 t. A valid character without a glyph becomes FE.
TEST(Utf8Cells, OneCellPerCharacterOrTheBytesUnchanged) {
  // Some literals are split because a hex escape takes in every hex digit after it: an e straight
  // after \x9F would become part of the number.
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"CP437 glyphs", "Gr\xC3\xBC\xC3\x9F" "e \xC3\xA9t\xC3\xA9", "Gr\x81\xE1" "e \x82t\x82"},
      {"box drawing and Greek", "\xE2\x94\x80\xCE\xA3", "\xC4\xE4"},
      {"no CP437 glyph", "5 \xE2\x82\xAC \xF0\x9F\x98\x80!", "5 \xFE \xFE!"},
      {"ASCII only", "plain text", "plain text"},
      {"Latin-1 is not UTF-8", "Gr\xFC\xDF" "e", "Gr\xFC\xDF" "e"},
      {"CP437 bytes are not UTF-8", "\xC9\xCD\xBB", "\xC9\xCD\xBB"},
      {"overlong form", "a\xC0\xAF" "b", "a\xC0\xAF" "b"},
      {"surrogate", "\xED\xA0\x80" "x", "\xED\xA0\x80" "x"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"a character cut off at the end", "\xC3\xA9t\xC3", "\x82t"},
      {"a character cut off at the start", "\xA9t\xC3\xA9", "t\x82"},
      {"a bad byte in the middle", "\xC3\xA9 \xFF \xC3\xA9", "\xC3\xA9 \xFF \xC3\xA9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::utf8_cells(c.in), c.out) << c.what;
  }
}

TEST(Utf8Cells, SequenceLengthsAndCodePoints) {
  char32_t u = 0;
  // The characters take 1, 2, 3 and 4 bytes, so they start at offsets 0, 1, 3 and 6.
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
  const char* p = s.data();
  const char* end = p + s.size();
  EXPECT_EQ(dos::utf8_sequence(p, end, &u), 1);
  EXPECT_EQ(u, U'a');
  EXPECT_EQ(dos::utf8_sequence(p + 1, end, &u), 2);
  EXPECT_EQ(u, U'\u00E9');
  EXPECT_EQ(dos::utf8_sequence(p + 3, end, &u), 3);
  EXPECT_EQ(u, U'\u20AC');
  EXPECT_EQ(dos::utf8_sequence(p + 6, end, &u), 4);
  EXPECT_EQ(u, U'\U0001F600');
  EXPECT_EQ(dos::utf8_sequence(p + 6, end - 1, &u), 0);  // cut off
  EXPECT_EQ(dos::utf8_sequence(p + 2, end, &u), 0);      // a continuation byte
}

}  // namespace
