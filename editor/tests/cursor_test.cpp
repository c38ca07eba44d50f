// The cursor commands and the words they move by.
#include "editor/cursor.h"
#include "editor/tests/editing_fixture.h"
#include "editor/words.h"

namespace {

// A starting text and cursor, the keys to play, and the cursor expected after them. Lines and
// columns count from 0.
struct MoveCase {
  const char* name;
  Lines before;
  int line, col;
  const char* script;
  int to_line, to_col;
};

class CursorTest : public EditingTest, public ::testing::WithParamInterface<MoveCase> {};

// The text is compared with k.before again at the end, so a motion key that trimmed or added a
// line would fail here even with the cursor in the right place.
TEST_P(CursorTest, Moves) {
  const MoveCase& k = GetParam();
  text(k.before, k.line, k.col);
  keys(k.script);
  EXPECT_EQ(line(), k.to_line);
  EXPECT_EQ(col(), k.to_col);
  EXPECT_EQ(lines(), k.before) << "cursor keys change no text";
}

const Lines words = {"one two  three", "", "   four", "five"};

const MoveCase move_cases[] = {
    {"up_down_left_right", {"abc", "def"}, 0, 0, "Down Right Right Right Right Up", 0, 4},
    {"up_at_top_stays", {"abc"}, 0, 2, "Up", 0, 2},
    {"left_at_column_0_stays", {"abc"}, 0, 0, "Left", 0, 0},
    {"word_right_in_line", words, 0, 0, "Ctrl+Right", 0, 4},
    {"word_right_from_space", words, 0, 7, "Ctrl+Right", 0, 9},
    {"word_right_across_lines", words, 0, 9, "Ctrl+Right", 2, 3},
    {"word_right_twice_across_lines", words, 0, 9, "Ctrl+Right Ctrl+Right", 3, 0},
    {"word_right_at_end_of_text", words, 3, 1, "Ctrl+Right", 4, 0},
    {"word_left_in_word", words, 0, 11, "Ctrl+Left", 0, 9},
    {"word_left_at_word_start", words, 0, 9, "Ctrl+Left", 0, 4},
    {"word_left_across_lines", words, 2, 3, "Ctrl+Left", 0, 9},
    {"word_left_to_start", words, 0, 2, "Ctrl+Left Ctrl+Left", 0, 0},
    {"word_left_from_below_text", words, 6, 0, "Ctrl+Left", 3, 0},
    {"home_to_first_character", {"    abc"}, 0, 6, "Home", 0, 4},
    {"home_again_to_column_0", {"    abc"}, 0, 6, "Home wait 1 Home", 0, 0},
    {"home_from_column_0", {"    abc"}, 0, 0, "Home", 0, 4},
    {"home_inside_indent", {"    abc"}, 0, 2, "Home", 0, 0},
    {"end", {"abc", "defgh"}, 0, 0, "Down End", 1, 5},
    {"file_start", {"abc", "def"}, 1, 2, "Ctrl+Home", 0, 0},
    {"file_end_after_text", {"abc", "def"}, 0, 2, "Ctrl+End", 2, 0},
    {"outdent_to_smaller_indent", {"  a", "      b", "        c"}, 2, 8, "Ctrl+O", 2, 6},
    {"outdent_skips_empty_lines", {"  a", "", "        c"}, 2, 8, "Ctrl+O", 2, 2},
    {"outdent_none_gives_0", {"    a"}, 0, 3, "Ctrl+O", 0, 0},
    {"goto_line", {"a", "b", "c", "d"}, 0, 0, "Ctrl+G \"3\" Enter", 2, 0},
    {"goto_nothing", {"a", "b"}, 1, 0, "Ctrl+G Enter", 1, 0},
};

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Editing, CursorTest, ::testing::ValuesIn(move_cases),
                         [](const auto& p) { return std::string(p.param.name); });

class BurstTest : public EditingTest {};

TEST_F(BurstTest, PageDownMovesLineAndView) {
  Lines many;
  for (int i = 0; i < 100; ++i) many.push_back("line " + std::to_string(i));
  text(many, 5, 0);
  keys("PgDn");
  const int rows = cur_window.height;
  EXPECT_EQ(line(), 5 + rows);
  EXPECT_EQ(cur_ws->top_line, rows);
  keys("Ctrl+End");
  EXPECT_EQ(line(), 100);
  EXPECT_EQ(cur_ws->top_line, 100 + 2 - rows);
  keys("PgUp");
  EXPECT_EQ(line(), 100 - rows);
}

TEST_F(BurstTest, TypedAheadKeysMoveOnceAndStopAtOtherKeys) {
  text({"abcdef", "ghijkl"}, 0, 0);
  // The cursor keys run as one burst; the letter after them is typed where
  // the burst ended.
  keys("{ Right Right Down Right x }");
  EXPECT_EQ(lines(), (Lines{"abcdef", "ghixjkl"}));
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(col(), 4);
}

TEST_F(BurstTest, NextAndBackWorkspace) {
  text({"one"});
  keys("Ctrl+N");
  EXPECT_EQ(current_ws, 2);
  // From workspace 2 the three steps back go to 1, 0 and then round to 9.
  keys("Ctrl+B Ctrl+B Ctrl+B");
  EXPECT_EQ(current_ws, 9);
}

TEST_F(BurstTest, CtrlMenuShowsThePattern) {
  text({"one"});
  show_cursor_menu();
  pc::ScreenDump d = screen();
  // With no pattern set the title stands alone on its row; the search hint joins it only after
  // set_pattern.
  EXPECT_EQ(d.line(23), "Cursor:");
  EXPECT_TRUE(d.line(24).find("Word  Flip  Goto Line   Outdent   Back/Next Workspace   Home/End File") !=
              std::string::npos) << d.line(24);
  set_pattern("two");
  show_cursor_menu();
  d = screen();
  EXPECT_TRUE(d.line(23).find("PgUp/PgDn Search for \"two\"") != std::string::npos) << d.line(23);
  EXPECT_EQ(d.line(23).substr(0, 7), "Cursor:");
}

// The dumps are taken while the key is held down, since releasing it brings the main menu back, as
// the last dump shows.
TEST_F(BurstTest, MenusFollowTheShiftKeys) {
  text({"one"});
  keys("+Ctrl dump:ctrl -Ctrl +Alt dump:alt -Alt dump:none");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("alt"), nullptr);
  EXPECT_EQ(r.dump("ctrl")->line(23), "Cursor:");
  EXPECT_EQ(r.dump("alt")->line(23), "Delete:");
  EXPECT_TRUE(r.dump("alt")->contains("Word     Beginning of Line     End of Line     Line"));
  EXPECT_EQ(r.dump("alt")->attr(24, r.dump("alt")->text(24).find("Word")), 0x70);
  EXPECT_EQ(r.dump("none")->line(23).substr(0, 7), "F1 File");
}

TEST_F(BurstTest, WordMotionAtTheTextEdges) {
  text({"ab"});
  EXPECT_EQ(word_left(cur_ws, {0, 0}).col, 0);
  TextPos end = word_right(cur_ws, {0, 0});
  EXPECT_EQ(end.line, 1);
  EXPECT_EQ(end.col, 0);
  text({});
  end = word_right(cur_ws, {0, 0});
  EXPECT_EQ(end.line, 0);
}

}  // namespace
