// Columns of names: characters of UTF-8, bytes of anything else.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/utf8.h"

TEST(Utf8, TextColumns) {
  struct Case {
    std::string text;
    std::size_t columns;
  } cases[] = {
      {"plain.txt", 9},
      {"Gr\xC3\xBC\xC3\x9F" "e.txt", 9},
      {"\xE2\x82\xAC" "uro", 4},
      {"\xF0\x9F\x98\x80", 1},
      {"Gr\xFC\xDF" "e", 5},       // Latin-1: a byte each
      {"a\xC0\xAF", 3},            // an overlong form is no UTF-8
      {"\xC3\xA9\xC3", 3},         // cut off: no UTF-8 as a whole name
      {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::text_columns(c.text), c.columns) << c.text;
}
