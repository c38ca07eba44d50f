// Cut and Paste through the Copy/Delete buffer in the three styles.
#include <algorithm>

#include "editor/cut.h"
#include "editor/tests/editing_fixture.h"

namespace {

class CutTest : public EditingTest {
 protected:
  // Insert mode, so a paste pushes text aside; the typeover tests set entry_mode to 0 themselves.
  void SetUp() override {
    EditingTest::SetUp();
    wex_params().entry_mode = 1;
  }
  // Marks from (l1, c1) to (l2, c2) as the Cut prompt would.
  void mark_out(int l1, int c1, int l2, int c2, int style) {
    wex_params().cut_style = std::uint8_t(style);
    // The cursor goes to the anchor before marking starts, and the mark is ordered only after the
    // cursor has reached its other end. A mark made backwards thus still gets its start before its
    // end.
    at(l1, c1);
    mark.marking = 1;
    mark.anchor_line = l1;
    mark.anchor_col = c1;
    move_cursor(l2, c2);
    order_mark();
  }
  // Marking must be off before the next mark_out or paste; whoever needs the range's start has to
  // read it before this call.
  void end_mark() {
    mark.marking = 0;
    collapse_mark();
  }
};

// The mark runs from the anchor (l1, c1) to the cursor (l2, c2), and the cell under each belongs
// to it: columns 2 to 5 of "abcdefgh" are "cdef". The anchor may lie after the cursor.
struct CutCase {
  const char* name;
  int style;
  Lines before;
  int l1, c1, l2, c2;
  Lines after_cut, cut;
};

class CutStyleTest : public CutTest, public ::testing::WithParamInterface<CutCase> {};

// Cut takes the marked text out into the buffer; Paste at the range's start
// puts it back; Copy leaves the text as it was and unaltered.
TEST_P(CutStyleTest, CutPasteRoundTrip) {
  const CutCase& k = GetParam();
  text(k.before);
  mark_out(k.l1, k.c1, k.l2, k.c2, k.style);
  // The start is saved now because end_mark collapses the range. For a block the left edge is the
  // smaller column whichever way it was marked: from 9 to 5 gives 5.
  int sl = mark.start_line, sc = k.style == cut_block ? std::min(k.c1, k.c2) : mark.start_col;
  ASSERT_EQ(copy_marked(false), 0);
  end_mark();
  EXPECT_EQ(lines(), k.before);
  EXPECT_EQ(cur_ws->altered, 0);
  EXPECT_EQ(buffer(), k.cut);

  // The same range is marked a second time, since end_mark dropped the first mark.
  mark_out(k.l1, k.c1, k.l2, k.c2, k.style);
  ASSERT_EQ(copy_marked(true), 0);
  end_mark();
  EXPECT_EQ(lines(), k.after_cut);
  EXPECT_EQ(buffer(), k.cut);
  EXPECT_EQ(cur_ws->altered, 1);
  // Filling the Copy/Delete buffer, workspace 0, does not count as altering it, although the cut
  // did alter the source.
  EXPECT_EQ(workspaces[0]->altered, 0);

  // Whole lines go back in at column 0 of their first line; a range or block must return to the
  // column it was taken from.
  at(sl, k.style == cut_lines ? 0 : sc);
  ASSERT_EQ(paste_buffer(), 0);
  EXPECT_EQ(lines(), k.before);
}

const Lines three = {"0123456789abc", "0123456789abc", "0123456789abc"};

// A range joins what is left on both sides: marked from (2, 0) back to (0, 2), "ab" and "hi"
// become "abhi". A range that stops at the last character keeps the line break, so "a" and "def"
// stay apart. Line style ignores the columns, and a block takes columns 5 to 9 from each row.
const CutCase cut_cases[] = {
    {"range_in_one_line", cut_range, {"abcdefgh"}, 0, 2, 0, 5, {"abgh"}, {"cdef"}},
    {"range_over_lines", cut_range, {"abc", "def", "ghi"}, 0, 1, 1, 2, {"a", "ghi"}, {"bc", "def"}},
    {"range_marked_backwards", cut_range, {"abc", "def", "ghi"}, 2, 0, 0, 2, {"abhi"}, {"c", "def", "g"}},
    {"range_to_line_end", cut_range, {"abc", "def"}, 0, 1, 0, 2, {"a", "def"}, {"bc"}},
    {"range_of_whole_lines", cut_range, {"abc", "def", "ghi"}, 1, 0, 2, 0, {"abc", "hi"}, {"def", "g"}},
    {"lines", cut_lines, {"a", "b", "c", "d"}, 1, 1, 2, 0, {"a", "d"}, {"b", "c"}},
    {"lines_with_empty_one", cut_lines, {"a", "", "c", "d"}, 1, 0, 2, 0, {"a", "d"}, {"", "c"}},
    {"block_columns_5_to_9", cut_block, three, 0, 5, 2, 9, {"01234abc", "01234abc", "01234abc"},
     {"56789", "56789", "56789"}},
    {"block_marked_right_to_left", cut_block, three, 0, 9, 2, 5, {"01234abc", "01234abc", "01234abc"},
     {"56789", "56789", "56789"}},
};

INSTANTIATE_TEST_SUITE_P(Editing, CutStyleTest, ::testing::ValuesIn(cut_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// The middle line has nothing in columns 5 to 9. It stays as it is but still puts an empty line
// into the buffer, so the block keeps one buffer line for each row.
TEST_F(CutTest, BlockCutTrimsAndKeepsShortLines) {
  text({"0123456789", "01", "0123456789xy"});
  mark_out(0, 5, 2, 9, cut_block);
  ASSERT_EQ(copy_marked(true), 0);
  EXPECT_EQ(lines(), (Lines{"01234", "01", "01234xy"}));
  EXPECT_EQ(buffer(), (Lines{"56789", "", "56789"}));
}

// The style in force at the paste decides how the same two buffer lines go in. A block inserts
// each at column 3 of its own row, a range splits the line at the cursor, and whole lines go above
// the cursor's line whatever its column.
TEST_F(CutTest, PasteStylesAtACursorInsideAWord) {
  text({"abcdef", "ghijkl"});
  mark_out(0, 0, 1, 1, cut_block);
  copy_marked(false);   // buffer: "ab", "gh"
  end_mark();
  at(0, 3);
  paste_buffer();
  EXPECT_EQ(lines(), (Lines{"abcabdef", "ghighjkl"}));
  wex_params().cut_style = cut_range;
  text({"abcdef"}, 0, 3);
  paste_buffer();
  EXPECT_EQ(lines(), (Lines{"abcab", "ghdef"}));
  EXPECT_EQ(col(), 3) << "the cursor does not move";
  wex_params().cut_style = cut_lines;
  text({"abcdef"}, 0, 3);
  paste_buffer();
  EXPECT_EQ(lines(), (Lines{"ab", "gh", "abcdef"}));
}

// In typeover mode a block covers columns 2 and 3 of both rows. As a range, "ab" still covers
// columns 2 and 3, but the next buffer line starts at column 0 of the next row, giving "cd3456".
TEST_F(CutTest, TypeoverPasteOverwrites) {
  wex_params().entry_mode = 0;
  text({"ab", "cd"});
  mark_out(0, 0, 1, 1, cut_block);
  copy_marked(false);
  end_mark();
  text({"123456", "123456"}, 0, 2);
  paste_buffer();
  EXPECT_EQ(lines(), (Lines{"12ab56", "12cd56"}));
  wex_params().cut_style = cut_range;
  text({"123456", "123456"}, 0, 2);
  paste_buffer();
  EXPECT_EQ(lines(), (Lines{"12ab56", "cd3456"}));
}

// Answering n leaves the text alone. After y the three buffer lines replace the first three lines,
// and "4" stays.
TEST_F(CutTest, TypeoverPasteOfManyLinesAsksFirst) {
  wex_params().entry_mode = 0;
  wex_params().cut_style = cut_lines;
  text({"a", "b", "c"});
  mark_out(0, 0, 2, 0, cut_lines);
  copy_marked(false);
  end_mark();
  text({"1", "2", "3", "4"});
  keys("F6 dump:ask n");
  EXPECT_TRUE(h->output().find("You are about to paste while in typeover mode.") != std::string::npos);
  EXPECT_EQ(lines(), (Lines{"1", "2", "3", "4"}));
  keys("F6 y");
  EXPECT_EQ(lines(), (Lines{"a", "b", "c", "4"}));
}

TEST_F(CutTest, ShiftBlockRightAndBack) {
  text({"01AB z", "01CD y"});
  mark_out(0, 2, 1, 3, cut_block);
  ASSERT_TRUE(shift_marked(1));
  // The shift uses up the blank right of the block and opens one on its left, so z and y keep
  // their column. The mark moves along, from columns 2 and 3 to 3 and 4.
  EXPECT_EQ(lines(), (Lines{"01 ABz", "01 CDy"}));
  EXPECT_EQ(mark.start_col, 3);
  EXPECT_EQ(mark.end_col, 4);
  ASSERT_TRUE(shift_marked(-1));
  EXPECT_EQ(lines(), (Lines{"01AB z", "01CD y"}));
  // Back in columns 2 and 3, the block has the digit 1 directly to its left on both rows.
  EXPECT_FALSE(shift_marked(-1)) << "no space left of the block";
}

// A single row without a blank beside the block refuses the whole shift: the first row has room on
// the right, yet it does not move either.
TEST_F(CutTest, ShiftRefusedWhenTextIsInTheWay) {
  text({"01AB z", "01CDxy"});
  mark_out(0, 2, 1, 3, cut_block);
  EXPECT_FALSE(shift_marked(1));
  EXPECT_EQ(lines(), (Lines{"01AB z", "01CDxy"}));
  text({"0AB", "x1CD"});
  mark_out(0, 1, 1, 2, cut_block);
  EXPECT_FALSE(shift_marked(-1));
}

TEST_F(CutTest, ShiftLinesAndRange) {
  // Shifting lines changes their indent by one column per step, and "c", outside the mark, is not
  // touched.
  text({"  a", "  b", "c"});
  mark_out(0, 0, 1, 0, cut_lines);
  ASSERT_TRUE(shift_marked(-1));
  EXPECT_EQ(lines(), (Lines{" a", " b", "c"}));
  ASSERT_TRUE(shift_marked(1));
  ASSERT_TRUE(shift_marked(1));
  EXPECT_EQ(lines(), (Lines{"   a", "   b", "c"}));
  // A range: its first line from the start column, the text after its end
  // keeps its place.
  text({"ab cd", "ef gh"});
  mark_out(0, 3, 1, 1, cut_range);
  ASSERT_TRUE(shift_marked(1));
  // The blank opens at column 3 before "cd". On the last line "ef" moves right into the blank
  // after it, so "gh" stays in column 3.
  EXPECT_EQ(lines(), (Lines{"ab  cd", " efgh"}));
}

TEST_F(CutTest, CutPromptKeys) {
  wex_params().cut_style = cut_range;
  text({"one two three", "four"});
  at(0, 4);
  keys("F5 dump:prompt Right Right L dump:lines C");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  // Stops the test when the dump is missing, since the next lines use the pointer.
  ASSERT_NE(r.dump("prompt"), nullptr);
  EXPECT_EQ(r.dump("prompt")->line(23).substr(0, 4), "Cut:");
  EXPECT_TRUE(r.dump("prompt")->contains("Move the cursor to mark out a RANGE of text."));
  EXPECT_TRUE(r.dump("prompt")->contains("Block    Line     Range       Copy     Delete     Move     +/- Shift"));
  EXPECT_TRUE(r.dump("lines")->contains("Move the cursor to mark out some LINES of text."));
  EXPECT_EQ(r.dump("lines")->attr(0, 0), 0x70) << "the whole line is marked";
  EXPECT_EQ(buffer(), (Lines{"one two three"}));
  EXPECT_EQ(wex_params().cut_style, cut_lines) << "the style holds for the rest of the run";
  EXPECT_EQ(mark.marking, 0);
  // The cursor is back where F5 was pressed, though the two Rights had moved it to column 6.
  EXPECT_EQ(col(), 4);
  // In the prompt x is no command: it beeps once and is not typed into the text. Esc then leaves
  // the text uncut.
  keys("F5 Down x Esc");
  EXPECT_EQ(beeps(100), 1u);
  EXPECT_EQ(lines(), (Lines{"one two three", "four"}));
  wex_params().cut_style = cut_range;
  // From column 4 three Rights reach column 7, so the range is "two " with its space.
  keys("F5 Right Right Right Del");
  EXPECT_EQ(lines(), (Lines{"one three", "four"})) << "Del cuts like D";
  EXPECT_EQ(buffer(), (Lines{"two "}));
}

TEST_F(CutTest, AFunctionKeyClosesThePromptFirst) {
  wex_params().cut_style = cut_range;
  text({"abc"});
  keys("F5 Right c");   // buffer "ab"
  keys("F5 Right Right F6");
  EXPECT_EQ(mark.marking, 0);
  EXPECT_EQ(lines(), (Lines{"ababc"})) << "F6 pasted after the Cut prompt closed";
  // The range open when F6 came was neither cut nor copied, so the buffer still holds the earlier
  // "ab".
  EXPECT_EQ(buffer(), (Lines{"ab"}));
}

// m cuts line "a" at once; two Downs from "b" reach "d", and Enter pastes above it. With Esc in
// place of Enter the cut stands: the line is gone from the text and remains in the buffer.
TEST_F(CutTest, MoveTakesTheTextWhereTheCursorGoes) {
  wex_params().cut_style = cut_lines;
  text({"a", "b", "c", "d"});
  keys("F5 m Down Down Enter");
  EXPECT_EQ(lines(), (Lines{"b", "c", "a", "d"}));
  keys("F5 m Esc");
  EXPECT_EQ(lines(), (Lines{"b", "c", "d"}));
  EXPECT_EQ(buffer(), (Lines{"a"}));
}

TEST_F(CutTest, CopyDeleteBufferRefusesCutAndPaste) {
  text({"abc"});
  keys("F5 C");
  // Workspace 0 is the Copy/Delete buffer itself, so cutting from it or pasting into it would make
  // it source and target at once.
  select_workspace(0, false);
  keys("F6 dump:paste x F5 dump:cut x");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("paste")->contains("Cannot do that to Copy/Delete buffer."));
  EXPECT_TRUE(r.dump("cut")->contains("Cannot do that to Copy/Delete buffer."));
  EXPECT_EQ(lines(), (Lines{"abc"}));
}

TEST_F(CutTest, CutLeavesTheBufferUnaltered) {
  text({"abc"});
  keys("F5 End D");
  EXPECT_EQ(workspaces[0]->altered, 0);
  EXPECT_EQ(any_altered(), 1);
  cur_ws->altered = 0;
  EXPECT_EQ(any_altered(), 0) << "Quit asks nothing for a buffer filled by Cut";
}

// A memory failure at any allocation of a cut leaves the text and the
// buffer as they were, with error 1; the cut either happens whole or not.
TEST_F(CutTest, MemoryFailureInCutLosesNothing) {
  const Lines before = {"abcdef", "ghijkl", "mnopqr", "stuvwx"};
  for (int style : {cut_range, cut_lines, cut_block}) {
    int failures = 0;
    // Each round allows n allocations. Small limits make the cut fail at a different point each
    // time, larger ones let it finish.
    for (long n = 0; n < 40; ++n) {
      machine("");
      wex_params().entry_mode = 1;
      Workspace* b = workspace_get(0);
      // Known old contents show whether a failed cut had already touched the buffer.
      write_text(b, 0, 0, "old");
      text(before);
      mark_out(0, 2, 2, 3, style);
      // The key is queued beforehand, because the error is shown from within copy_marked.
      feed("x");
      // The limit is set after the setup and lifted before the checks, so that only the cut itself
      // runs short.
      set_allocation_limit(n);
      int r = copy_marked(true);
      set_allocation_limit(-1);
      if (r == 0) {
        EXPECT_NE(lines(), before);
        continue;
      }
      ++failures;
      EXPECT_EQ(lines(), before) << "style " << style << " limit " << n;
      EXPECT_EQ(buffer(), (Lines{"old"})) << "style " << style << " limit " << n;
      EXPECT_EQ(beeps(2000), 1u) << "error 1 shown";
    }
    // Guards against a loop in which no limit was low enough to test anything.
    EXPECT_GT(failures, 0);
  }
}

// A memory failure in a paste keeps every character the text had, in order.
TEST_F(CutTest, MemoryFailureInPasteLosesNothing) {
  const Lines before = {"abcdef", "ghijkl", "mnopqr"};
  auto joined = [](const Lines& ls) {
    std::string s;
    for (const std::string& l : ls) s += l + "\n";
    return s;
  };
  // True when small can be read out of big by skipping characters: "abcXYdef" contains "abcdef",
  // while "abdef" does not. A paste that stopped halfway may have added text but must not have
  // lost or swapped any.
  auto contains_in_order = [](const std::string& big, const std::string& small) {
    std::size_t j = 0;
    for (char c : big)
      if (j < small.size() && c == small[j]) ++j;
    return j == small.size();
  };
  for (int style : {cut_range, cut_lines, cut_block}) {
    bool failed_once = false;
    for (long n = 0; n < 40; ++n) {
      machine("");
      wex_params().entry_mode = 1;
      wex_params().cut_style = std::uint8_t(style);
      Workspace* b = workspace_get(0);
      // Capitals do not occur in the text pasted into, so a pasted letter cannot stand in for a
      // lost one.
      write_text(b, 0, 0, "XY");
      write_text(b, 1, 0, "ZW");
      text(before, 1, 3);
      feed("x x");
      set_allocation_limit(n);
      int r = paste_buffer();
      set_allocation_limit(-1);
      if (r != 0) {
        failed_once = true;
        EXPECT_EQ(beeps(2000), 1u);
      }
      // joined ends each line with a line break, so the original breaks must survive in order too,
      // while added ones do no harm.
      EXPECT_TRUE(contains_in_order(joined(lines()), joined(before)))
          << "style " << style << " limit " << n << ":\n" << joined(lines());
    }
    EXPECT_TRUE(failed_once);
  }
}

}  // namespace
