// The line store: chunk sizes, each operation's edge rules, the other
// window's view and memory failures.
#include "editor/tests/editor_fixture.h"

using Lines = std::vector<std::string>;

// Capacities count elements, a line's NUL included. Lines grow in steps of 8 and the table in
// steps of 128, and both give room back when the count falls.
TEST_F(EditorTest, ChunksGrowAndShrinkAsTheCountNeeds) {
  Workspace* w = cur_ws;
  EXPECT_EQ(table_capacity(w), 0);
  write_text(w, 0, 0, "abcdefg");            // 7 characters and the NUL: one chunk
  EXPECT_EQ(line_capacity(w, 0), 8);
  EXPECT_EQ(table_capacity(w), 128);
  write_text(w, 0, 7, "h");                   // 9 elements: two chunks
  EXPECT_EQ(line_capacity(w, 0), 16);
  write_text(w, 128, 0, "x");                 // 129 entries
  EXPECT_EQ(table_capacity(w), 256);
  delete_lines(w, 1, 200);
  EXPECT_EQ(line_count(w), 1);
  EXPECT_EQ(table_capacity(w), 128);
  // The only line becomes empty, and empty lines at the end are dropped, so the table itself is
  // released and not kept at 128.
  delete_chars(w, 0, 0, to_line_end);         // all characters: no storage, no lines
  EXPECT_EQ(w->lines, nullptr);
}

// In exact mode the table has its full size from the first write, and a line has just its
// characters and the NUL, 3 + 1 = 4 here. TearDown switches the mode off again for the next test.
TEST_F(EditorTest, ExactChunksTakeTheTableWholeAndLinesExactly) {
  set_exact_chunks(true);
  Workspace* w = cur_ws;
  write_text(w, 0, 0, "abc");
  EXPECT_EQ(table_capacity(w), 16001);
  EXPECT_EQ(line_capacity(w, 0), 4);
}

TEST_F(EditorTest, TableNeverPassesSixteenThousand) {
  Workspace* w = cur_ws;
  // A gap of no characters on the last possible line fills the table without storing any text.
  ASSERT_EQ(open_gap(w, max_table - 1, 0, 0), 0);
  EXPECT_EQ(line_count(w), max_table);
  write_text(w, 0, 0, "a");
  EXPECT_EQ(insert_lines(w, 0, 1), -1);
  EXPECT_EQ(line_count(w), max_table);
  EXPECT_STREQ(line_text(w, 0), "a");
  EXPECT_EQ(open_gap(w, max_table, 0, 1), -1);
}

TEST_F(EditorTest, LineOperations) {
  struct Case {
    const char* what;
    Lines before;
    std::function<void(Workspace*)> op;
    Lines after;
  };
  // Columns past a line's end are padded with spaces: a gap of 2 at column 4 of "ab" gives 2 + 2
  // spaces. A delete that removes something also drops the empty lines left at the end, while one
  // that finds nothing to remove leaves them. In the copy within one line, 30000 is clipped to 6
  // characters, and the source is taken as it was before the write although the two ranges
  // overlap.
  const Case cases[] = {
      {"gap beyond the end pads", {"ab"}, [](Workspace* w) { open_gap(w, 0, 4, 2); }, {"ab    "}},
      {"gap inside", {"abcd"}, [](Workspace* w) { open_gap(w, 0, 1, 2); }, {"a  bcd"}},
      {"gap on an implied line", {"a"}, [](Workspace* w) { open_gap(w, 2, 0, 1); }, {"a", "", " "}},
      {"write pads then overwrites", {"ab"}, [](Workspace* w) { write_text(w, 0, 4, "xy"); }, {"ab  xy"}},
      {"write overwrites", {"abcdef"}, [](Workspace* w) { write_text(w, 0, 1, "XY"); }, {"aXYdef"}},
      {"insert before", {"a", "b"}, [](Workspace* w) { insert_lines(w, 1, 2); }, {"a", "", "", "b"}},
      {"insert at the end does nothing", {"a"}, [](Workspace* w) { insert_lines(w, 1, 3); }, {"a"}},
      {"delete clipped", {"a", "b", "c"}, [](Workspace* w) { delete_lines(w, 1, 99); }, {"a"}},
      {"delete drops trailing empties", {"a", "b", "", ""}, [](Workspace* w) { delete_lines(w, 1, 1); }, {"a"}},
      {"delete chars clipped", {"abcdef"}, [](Workspace* w) { delete_chars(w, 0, 2, to_line_end); }, {"ab"}},
      {"delete chars beyond end", {"ab", ""}, [](Workspace* w) { delete_chars(w, 0, 5, 1); }, {"ab", ""}},
      {"delete last chars drops empties", {"a", "", "x"}, [](Workspace* w) { delete_chars(w, 2, 0, 1); }, {"a"}},
      {"split inside", {"abcd", "z"}, [](Workspace* w) { split_line(w, 0, 1); }, {"a", "bcd", "z"}},
      {"split at the end", {"ab", "z"}, [](Workspace* w) { split_line(w, 0, 5); }, {"ab", "", "z"}},
      {"split the last line", {"abcd"}, [](Workspace* w) { split_line(w, 0, 2); }, {"ab", "cd"}},
      {"join pads", {"ab", "cd", "z"}, [](Workspace* w) { join_lines(w, 0, 4); }, {"ab  cd", "z"}},
      {"join an empty line", {"ab", "", "z"}, [](Workspace* w) { join_lines(w, 0, 2); }, {"ab", "z"}},
      {"write chars from the same line", {"abcdef"}, [](Workspace* w) { write_chars(w, 0, 2, w, 0, 0, 30000); }, {"ababcdef"}},
      {"write chars clipped", {"abc", "xyz"}, [](Workspace* w) { write_chars(w, 0, 1, w, 1, 1, 9); }, {"ayz", "xyz"}},
  };
  for (const Case& c : cases) {
    // The cases share one workspace; set_lines empties it first, so no case depends on the one
    // before.
    Workspace* w = cur_ws;
    set_lines(w, c.before);
    c.op(w);
    EXPECT_EQ(lines(w), c.after) << c.what;
  }
}

TEST_F(EditorTest, TrimKeepsAlteredAndEveryChangeSetsIt) {
  Workspace* w = cur_ws;
  set_lines(w, {"ab   "});
  // Trimming changes the stored text but does not count as an edit, so altered stays at the 0 that
  // set_lines left.
  trim_trailing(w, 0);
  EXPECT_EQ(lines(w), Lines{"ab"});
  EXPECT_EQ(w->altered, 0);
  EXPECT_EQ(leading_spaces(w, 0), 0);
  // The two spaces overwrite "ab", and a line of nothing but spaces counts them all as leading.
  write_text(w, 0, 0, "  ");
  EXPECT_EQ(w->altered, 1);
  EXPECT_EQ(leading_spaces(w, 0), 2);
}

TEST_F(EditorTest, OtherViewOfTheSameWorkspaceFollowsInsertsAndDeletes) {
  Workspace* w = cur_ws;
  set_lines(w, Lines(50, "x"));
  other_ws = current_ws;
  other_view = View{30, 0, 20, 0};
  insert_lines(w, 10, 5);
  EXPECT_EQ(other_view.top_line, 25);
  EXPECT_EQ(other_view.cur_line, 35);
  insert_lines(w, 40, 5);             // below both: nothing moves
  EXPECT_EQ(other_view.top_line, 25);
  delete_lines(w, 0, 10);
  EXPECT_EQ(other_view.top_line, 15);
  EXPECT_EQ(other_view.cur_line, 25);
  delete_lines(w, 10, 10);            // takes the top line with it
  EXPECT_EQ(other_view.top_line, 10);
  EXPECT_EQ(other_view.cur_line, 15);
  other_ws = 2;                       // another workspace: untouched
  insert_lines(w, 0, 5);
  EXPECT_EQ(other_view.top_line, 10);
}

TEST_F(EditorTest, AllocationFailureLeavesTheTextAsItWas) {
  Workspace* w = cur_ws;
  set_lines(w, {"abc", "def"});
  // From here a request for more memory fails. Each operation must get its storage before it
  // touches the text, or a failure would leave a line half changed.
  set_allocation_limit(0);
  EXPECT_EQ(open_gap(w, 0, 1, 20), -1);
  EXPECT_EQ(write_text(w, 5, 0, "new"), -1);     // would extend the table
  EXPECT_EQ(write_text(w, 1, 2, "longer than a chunk"), -1);
  EXPECT_EQ(lines(w), (Lines{"abc", "def"}));
  EXPECT_EQ(line_count(w), 2);
  set_allocation_limit(-1);
}

TEST_F(EditorTest, SplitShowsErrorOneWhenMemoryRunsOut) {
  // split_line puts up an error box itself, and the x is the key that closes it.
  start("x");
  Workspace* w = cur_ws;
  set_lines(w, {"abcdefgh", "z"});
  set_allocation_limit(0);
  EXPECT_EQ(split_line(w, 0, 4), -1);
  set_allocation_limit(-1);
  EXPECT_EQ(lines(w), (Lines{"abcdefgh", "z"}));
  EXPECT_NE(row_text(23).find("Not enough memory to do that."), std::string::npos) << row_text(23);
}

// Loaded lines share a few large pools: growing, shrinking and deleting
// them one by one, across more than one pool, keeps every other line's
// text and the chunk rule's room, in both chunk modes.
TEST_F(EditorTest, LoadedLinesStayIntactWhileTheirNeighboursChange) {
  // Both modes use workspace 2 in turn. It is emptied at the end of each pass, so no line stored
  // under one chunk rule is handled under the other.
  for (bool exact : {false, true}) {
    set_exact_chunks(exact);
    Workspace* w = workspace_get(2);
    Lines want;
    for (int i = 0; i < 700; ++i) {
      // Lengths run from 1 to 900 and differ for all 700 lines, so neighbours seldom need the same
      // room.
      std::string s(std::size_t(1 + (i * 37) % 900), char('a' + i % 26));
      ASSERT_EQ(put_line(w, i, s.data(), int(s.size())), 0);
      want.push_back(s);
    }
    int c = exact ? 1 : 8;
    for (int i = 0; i < 700; i += 3) {
      // The 21 added characters are more than the spare room of a line, at most 7 elements, so
      // each of these lines needs new storage.
      ASSERT_EQ(write_text(w, i, line_length(w, i), "+grown past its room+"), 0);
      want[std::size_t(i)] += "+grown past its room+";
    }
    for (int i = 1; i < 700; i += 3) {
      delete_chars(w, i, 0, int(want[std::size_t(i)].size()) / 2 + 1);
      want[std::size_t(i)].erase(0, want[std::size_t(i)].size() / 2 + 1);
    }
    for (int i = 0; i < 700; ++i) {
      int n = int(want[std::size_t(i)].size()) + 1;
      EXPECT_EQ(line_capacity(w, i), want[std::size_t(i)].empty() ? 0 : (n + c - 1) / c * c) << i;
    }
    delete_lines(w, 100, 400);
    want.erase(want.begin() + 100, want.begin() + 500);
    EXPECT_EQ(lines(w), want) << "exact " << exact;
    delete_lines(w, 0, line_count(w));
    EXPECT_EQ(w->lines, nullptr);
  }
  set_exact_chunks(false);
}

TEST_F(EditorTest, LoadedLineThatCannotGrowIsKept) {
  Workspace* w = cur_ws;
  ASSERT_EQ(put_line(w, 0, "abcdef", 6), 0);
  set_allocation_limit(0);
  EXPECT_EQ(put_line(w, 1, "xyz", 3), -1);
  // The write would need 6 + 21 + 1 = 28 elements where the line has 8. Neither failure may add a
  // line or disturb the loaded one.
  EXPECT_EQ(write_text(w, 0, 6, "longer than its chunk"), -1);
  set_allocation_limit(-1);
  EXPECT_EQ(lines(w), (Lines{"abcdef"}));
}
