/*
 * Tests the growable arrays and the text lines of a note. The fixture adds one empty note to the
 * pool fixture; the tests edit it by line and column, then read back its text, line count, changed
 * marks and pool use. A line without text is a null pointer, which text_of turns into an empty
 * string, so line_text is asked where that difference matters. The last test covers note numbers
 * and prepares the machine, pool and pile itself.
 */
#include <string>
#include <vector>

#include "notes/tests/pool_fixture.h"

namespace {
std::string text_of(const Note* n, int i) {
  const char* t = line_text(n, i);
  return t ? std::string(t, std::size_t(line_length(n, i))) : std::string();
}
}  // namespace

class LinesTest : public PoolTest {
 protected:
  Note* n = nullptr;
  void SetUp() override {
    PoolTest::SetUp();
    n = new_note_record();
    ASSERT_NE(n, nullptr);
  }
};

TEST_F(LinesTest, GrowableArrayKeepsItsCountBeforeTheElementsAndGrowsInSteps) {
  far_ptr a;
  ASSERT_EQ(array_insert(a, 1, 0, 8), 0);
  EXPECT_EQ(array_count(a), 8);
  // The count sits in the two bytes before the elements, so the block is looked up from there.
  // Eight one-byte elements fill the first step of 8 exactly; the ninth moves the array to 16.
  EXPECT_EQ(pool_block_size(a.as<std::uint8_t>() - 2), 2u + 2u + 8u);
  ASSERT_EQ(array_insert(a, 1, 8, 1), 0);
  EXPECT_EQ(pool_block_size(a.as<std::uint8_t>() - 2), 2u + 2u + 16u);
  far_ptr w;
  ASSERT_EQ(array_insert(w, 4, 3, 1), 0);  // grows to 3 first
  EXPECT_EQ(array_count(w), 4);
  EXPECT_EQ(pool_block_size(w.as<std::uint8_t>() - 2), 2u + 2u + 64u);
  array_delete(w, 4, 0, 4);
  EXPECT_FALSE(w);
}

TEST_F(LinesTest, ArrayInsertAndDeleteMoveTheElements) {
  far_ptr a;
  ASSERT_EQ(array_insert(a, 1, 0, 5), 0);
  std::memcpy(a.as<char>(), "abcde", 5);
  ASSERT_EQ(array_insert(a, 1, 2, 2), 0);
  EXPECT_EQ(std::string(a.as<char>(), 7), std::string("ab\0\0cde", 7));
  array_delete(a, 1, 1, 100);  // clipped to the count
  EXPECT_EQ(array_count(a), 1);
  // The three elements added after "a" are zero, and array_trim drops zero elements from the end,
  // so the count goes from 4 back to 1.
  ASSERT_EQ(array_insert(a, 1, 1, 3), 0);
  array_trim(a, 1);
  EXPECT_EQ(array_count(a), 1);
}

TEST_F(LinesTest, InsertTextCreatesMissingLinesAndMarksTheNote) {
  ASSERT_EQ(insert_text(n, 2, 3, "xyz"), 0);
  EXPECT_EQ(line_count(n), 3);
  EXPECT_EQ(line_text(n, 0), nullptr);
  EXPECT_EQ(text_of(n, 2), "   xyz");
  EXPECT_EQ(line_text(n, 2)[6], '\0');
  EXPECT_TRUE(n->flags & note_changed);
  EXPECT_TRUE(pile.changed);
}

TEST_F(LinesTest, InsertSpacesPadsAShortLine) {
  ASSERT_EQ(insert_text(n, 0, 0, "ab"), 0);
  ASSERT_EQ(insert_spaces(n, 0, 5, 2), 0);
  // Column 5 lies past "ab": three spaces fill columns 2 to 4, then the two asked for follow,
  // seven characters in all.
  EXPECT_EQ(text_of(n, 0), "ab     ");
  ASSERT_EQ(insert_spaces(n, 0, 1, 1), 0);
  EXPECT_EQ(text_of(n, 0), "a b     ");
}

TEST_F(LinesTest, DeletingTheLastCharacterFreesTheLineAndTheLastLineLeavesLinesNull) {
  ASSERT_EQ(insert_text(n, 0, 0, "keep"), 0);
  ASSERT_EQ(insert_text(n, 1, 0, "x"), 0);
  long used = pool_info().used;
  ASSERT_EQ(delete_chars(n, 1, 0, 5), 0);
  EXPECT_EQ(line_text(n, 1), nullptr);
  EXPECT_EQ(line_count(n), 1);  // the empty line at the end is trimmed
  // One character takes the smallest step. The array of lines keeps its own block although its
  // count fell, so the difference is the text block alone.
  EXPECT_EQ(used - pool_info().used, 2 + 2 + 8);  // the line's block
  ASSERT_EQ(delete_lines(n, 0, 1), 0);
  EXPECT_FALSE(n->lines);
}

TEST_F(LinesTest, DeleteLinesTrimsEmptyLinesAtTheEnd) {
  insert_text(n, 0, 0, "a");
  insert_text(n, 3, 0, "d");
  delete_lines(n, 3, 1);
  EXPECT_EQ(line_count(n), 1);
}

TEST_F(LinesTest, InsertLinesPastTheEndDoesNothing) {
  insert_text(n, 0, 0, "a");
  pile.changed = false;
  n->flags = 0;
  EXPECT_EQ(insert_lines(n, 5, 2), 0);
  EXPECT_EQ(line_count(n), 1);
  EXPECT_FALSE(pile.changed);
  EXPECT_EQ(insert_lines(n, 1, 2), 0);
  EXPECT_EQ(line_count(n), 3);
}

TEST_F(LinesTest, CopyCharsClipsToTheSourceAndMayCopyWithinOneLine) {
  insert_text(n, 0, 0, "hello");
  // From column 1 "hello" has four characters left, so 100 becomes 4; columns 5 and 6 are filled
  // with spaces first.
  ASSERT_EQ(copy_chars(n, 0, 7, n, 0, 1, 100), 0);
  EXPECT_EQ(text_of(n, 0), "hello  ello");
  Note* m = new_note_record();
  ASSERT_EQ(copy_chars(m, 1, 0, n, 0, 0, 2), 0);
  EXPECT_EQ(text_of(m, 1), "he");
  EXPECT_EQ(copy_chars(m, 0, 0, n, 4, 0, 2), 0);  // missing source line
  EXPECT_EQ(line_text(m, 0), nullptr);
}

TEST_F(LinesTest, FullPoolLeavesTheTextAsItWas) {
  insert_text(n, 0, 0, "first line");
  insert_text(n, 1, 0, "second");
  while (pool_alloc(64)) {}
  // Uses up the remainders too small for 64 bytes, so that no later request can be met.
  while (pool_alloc(1)) {}
  EXPECT_EQ(insert_text(n, 5, 0, "a long text that needs a new block"), -1);
  EXPECT_EQ(insert_spaces(n, 0, 3, 40), -1);
  EXPECT_EQ(line_count(n), 2);
  EXPECT_EQ(text_of(n, 0), "first line");
  EXPECT_EQ(text_of(n, 1), "second");
}

TEST_F(LinesTest, FreeNoteGivesEverythingBack) {
  pool_mark_full();
  Note* m = new_note_record();
  set_description(m, "a description");
  for (int i = 0; i < 40; ++i) insert_text(m, i, 0, "some text on the line");
  free_note(m);
  EXPECT_EQ(free_percent(), 100);
  EXPECT_EQ(pool_info().used, 0);
}

TEST(NoteNumbers, SkipNumbersInUseAndWrapAfter9999) {
  pc::set_ems_present(false);
  pc::reset(pc::Adapter::vga, 25);
  pool_reset();
  pile = Pile{};
  for (int num : {9999, 1, 2}) {
    Note* n = new_note_record();
    n->number = std::int16_t(num);
    ASSERT_EQ(pile_insert(pile_count(), n), 0);
  }
  pile.next_number = 9998;
  EXPECT_EQ(new_note_number(), 9998);
  // 9999 is in use, the search wraps to 1, and 1 and 2 are in use as well, which leaves 3.
  EXPECT_EQ(new_note_number(), 3);
  EXPECT_EQ(pile.next_number, 4);
  pile = Pile{};
  pool_reset();
  pc::set_ems_present(true);
}
