// Typing and the editing keys, through the key translation and the main
// loop, on small texts.
#include "editor/tests/editing_fixture.h"
#include "editor/typing.h"

namespace {

struct KeyCase {
  const char* name;
  Lines before;
  int line, col;
  bool insert;
  const char* script;
  Lines after;
  int to_line, to_col;
};

class TypingTest : public EditingTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TypingTest, Keys) {
  const KeyCase& k = GetParam();
  wex_params().entry_mode = k.insert ? 1 : 0;
  wex_params().word_wrap = 0;
  wex_params().tab_width = 8;
  text(k.before, k.line, k.col);
  keys(k.script);
  EXPECT_EQ(lines(), k.after);
  EXPECT_EQ(line(), k.to_line);
  EXPECT_EQ(col(), k.to_col);
}

const KeyCase key_cases[] = {
    {"insert_inside", {"abc"}, 0, 1, true, "\"xy\"", {"axybc"}, 0, 3},
    {"typeover_inside", {"abcd"}, 0, 1, false, "\"xy\"", {"axyd"}, 0, 3},
    {"typeover_past_end_pads", {"ab"}, 0, 5, false, "\"xy\"", {"ab   xy"}, 0, 7},
    {"insert_into_empty_text", {}, 2, 3, true, "\"q\"", {"", "", "   q"}, 2, 4},
    {"control_byte_typed", {"ab"}, 0, 1, true, "Ctrl+L", {"a\x0C" "b"}, 0, 2},
    {"tab_inside_text_inserts", {"abcdefghijklmnopqrst"}, 0, 3, true, "Tab Tab",
     {"abc             defghijklmnopqrst"}, 0, 16},
    {"tab_typeover_moves_only", {"abcdefghij"}, 0, 3, false, "Tab", {"abcdefghij"}, 0, 8},
    {"tab_past_end_moves_only", {"ab"}, 0, 3, true, "Tab", {"ab"}, 0, 8},
    {"back_tab_from_9", {"abcdefghijkl"}, 0, 9, true, "Shift+Tab", {"abcdefghjkl"}, 0, 8},
    {"back_tab_from_8", {"abcdefghijkl"}, 0, 8, true, "Shift+Tab", {"ijkl"}, 0, 0},
    {"back_tab_typeover", {"abcdefghijkl"}, 0, 9, false, "Shift+Tab", {"abcdefghijkl"}, 0, 8},
    {"enter_keeps_indent", {"    abcdefghij"}, 0, 10, true, "Enter", {"    abcdef", "    ghij"}, 1, 4},
    {"enter_typeover_moves_only", {"    abcdefghij"}, 0, 10, false, "Enter", {"    abcdefghij"}, 1, 4},
    {"enter_inside_indent", {"    abc"}, 0, 2, true, "Enter", {"", "    abc"}, 1, 2},
    {"enter_at_end_no_spaces", {"  ab", "cd"}, 0, 4, true, "Enter", {"  ab", "", "cd"}, 1, 2},
    {"backspace_inside", {"abcdefg"}, 0, 5, true, "BS", {"abcdfg"}, 0, 4},
    {"backspace_line_0_col_0", {"abc"}, 0, 0, true, "BS", {"abc"}, 0, 0},
    {"backspace_joins", {"abc", "def"}, 1, 0, true, "BS", {"abcdef"}, 0, 3},
    {"backspace_joins_empty_line", {"abc", "", "def"}, 1, 0, true, "BS", {"abc", "def"}, 0, 3},
    {"backspace_typeover_col_0", {"abc", "def"}, 1, 0, false, "BS", {"abc", "def"}, 1, 0},
    {"backspace_typeover_moves", {"abcdef"}, 0, 4, false, "BS", {"abcdef"}, 0, 3},
    {"backspace_past_end", {"abc"}, 0, 6, true, "BS", {"abc"}, 0, 5},
    {"del_inside", {"abcd"}, 0, 1, true, "Del", {"acd"}, 0, 1},
    {"del_past_end_joins_padded", {"abc", "    def"}, 0, 5, true, "Del", {"abc  def"}, 0, 5},
    {"del_at_end_joins_at_cursor", {"abc", "  def"}, 0, 3, true, "Del", {"abcdef"}, 0, 3},
    {"del_at_end_typeover", {"abc", "def"}, 0, 3, false, "Del", {"abc", "def"}, 0, 3},
    {"del_at_end_of_text", {"abc"}, 0, 3, true, "Del", {"abc"}, 0, 3},
    {"del_removes_empty_next", {"abc", "", "x"}, 0, 3, true, "Del", {"abc", "x"}, 0, 3},
    {"alt_w_word_at_cursor", {"one two three"}, 0, 4, true, "Alt+W", {"one three"}, 0, 4},
    {"alt_w_inside_word", {"one two three"}, 0, 5, true, "Alt+W", {"one three"}, 0, 4},
    {"alt_w_last_word", {"one two", "x"}, 0, 5, true, "Alt+W", {"one", "x"}, 0, 4},
    {"alt_w_in_indent", {"    one two"}, 0, 2, true, "Alt+W", {"    one two"}, 0, 2},
    {"alt_b", {"    one two"}, 0, 8, true, "Alt+B", {"    two"}, 0, 4},
    {"alt_b_in_indent", {"    one two"}, 0, 3, true, "Alt+B", {"    one two"}, 0, 3},
    {"alt_e", {"one two", "x"}, 0, 3, true, "Alt+E", {"one", "x"}, 0, 3},
    {"alt_l", {"a", "b", "c"}, 1, 0, true, "Alt+L", {"a", "c"}, 1, 0},
    {"alt_l_last_lines", {"a", "b", "c"}, 1, 0, true, "Alt+L Alt+L", {"a"}, 1, 0},
};

INSTANTIATE_TEST_SUITE_P(Editing, TypingTest, ::testing::ValuesIn(key_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// Counts as the main loop hands them over (key_repeat).
class CountTest : public EditingTest {};

TEST_F(CountTest, BackspaceCountStopsAtColumnZero) {
  text({"abcdefg", "x"}, 0, 3);
  backspace_key(5);
  EXPECT_EQ(lines(), (Lines{"defg", "x"}));
  EXPECT_EQ(col(), 0);
}

TEST_F(CountTest, TabCountAndBackTabCount) {
  wex_params().tab_width = 8;
  text({"abcdefghijklmnopqrstuvwxyz"}, 0, 3);
  tab_key(2);
  EXPECT_EQ(col(), 16);
  EXPECT_EQ(lines()[0], "abc             defghijklmnopqrstuvwxyz");
  back_tab_key(2);
  EXPECT_EQ(col(), 0);
  EXPECT_EQ(lines()[0], "defghijklmnopqrstuvwxyz");
}

TEST_F(CountTest, EnterCountInsertsEmptyLines) {
  text({"  abcdef"}, 0, 5);
  enter_key(3);
  EXPECT_EQ(lines(), (Lines{"  abc", "", "", "  def"}));
  EXPECT_EQ(line(), 3);
  EXPECT_EQ(col(), 2);
}

TEST_F(CountTest, AltDeleteCounts) {
  text({"a b c d", "1", "2", "3", "4"}, 0, 0);
  delete_word(2);
  EXPECT_EQ(lines()[0], "c d");
  at(1, 0);
  delete_line(2);
  EXPECT_EQ(lines(), (Lines{"c d", "3", "4"}));
}

TEST_F(CountTest, DelCountRunsOnAcrossLines) {
  text({"abc", "def"}, 0, 1);
  del_key(3);
  EXPECT_EQ(lines(), (Lines{"adef"}));
}

TEST_F(CountTest, LineNeverPassesTheColumnLimit) {
  std::string long_line(996, 'x');
  text({long_line}, 0, 996);
  keys("{ \"abcd\" }");
  EXPECT_EQ(line_length(cur_ws, 0), max_column);
  EXPECT_GE(beeps(100), 1u);
  // A join that would pass it is refused too.
  text({"abc", long_line}, 0, 3);
  keys("Del");
  EXPECT_EQ(line_count(cur_ws), 2);
}

TEST_F(CountTest, TypedKeysGoInAsOneBatch) {
  // Typed ahead, the keys form one string: one insertion, one redraw.
  text({"ab"}, 0, 1);
  keys("{ \"xyz\" Left \"q\" }");
  EXPECT_EQ(lines()[0], "axyqzb");
}

TEST_F(CountTest, TypingPastTheScreenEdgeShiftsTheViewBy20More) {
  text({std::string(79, 'a')}, 0, 79);
  keys("x");
  EXPECT_EQ(col(), 80);
  EXPECT_EQ(cur_ws->left_col, 80 - 79 + 20);
  keys("Right");
  EXPECT_EQ(cur_ws->left_col, 21) << "a cursor key inside the view moves nothing";
}

TEST_F(CountTest, TypedSpacesAtLineEndLeaveNoTrace) {
  text({"ab", "cd"}, 0, 2);
  keys("\"xy  \" Down");
  EXPECT_EQ(lines(), (Lines{"abxy", "cd"}));
}

// Word wrap at the right margin.
struct WrapCase {
  const char* name;
  Lines before;
  int line, col;
  bool insert;
  const char* typed;
  Lines after;
  int to_line, to_col;
};

// Word wrap on at the given margin, in insert or typeover mode.
void wrap_on(bool insert, int margin) {
  wex_params().entry_mode = insert ? 1 : 0;
  wex_params().word_wrap = 1;
  wex_params().right_margin = std::uint8_t(margin);
}

class WrapTest : public EditingTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTest, AtTheMargin) {
  const WrapCase& k = GetParam();
  wrap_on(k.insert, 20);
  text(k.before, k.line, k.col);
  keys(k.typed);
  EXPECT_EQ(lines(), k.after);
  EXPECT_EQ(line(), k.to_line);
  EXPECT_EQ(col(), k.to_col);
}

const WrapCase wrap_cases[] = {
    {"below_margin", {"aaaa bbbb cccc ddd"}, 0, 18, true, "d", {"aaaa bbbb cccc dddd"}, 0, 19},
    {"last_word_moves", {"aaaa bbbb cccc dddd"}, 0, 19, true, "e", {"aaaa bbbb cccc", "dddde"}, 1, 5},
    {"indent_kept", {"  aaaa bbbb cccc dd"}, 0, 19, true, "d", {"  aaaa bbbb cccc", "  ddd"}, 1, 5},
    {"long_word_broken", {"aaaaaaaaaaaaaaaaaaa"}, 0, 19, true, "b", {"aaaaaaaaaaaaaaaaaaa", "b"}, 1, 1},
    {"typeover_overwrites_next", {"aaaa bbbb cccc dddd", "zzzzzzzz"}, 0, 19, false, "e",
     {"aaaa bbbb cccc", "ddddezzz"}, 1, 5},
    {"inside_line_breaks_after_cursor_word", {"aaaa bbbb cccc dddd"}, 0, 4, true, "x",
     {"aaaax ", "bbbb cccc dddd"}, 0, 5},
    {"typed_space_at_margin_no_wrap", {"aaaa bbbb cccc dddd"}, 0, 19, true, "\" \"",
     {"aaaa bbbb cccc dddd"}, 0, 20},
};

INSTANTIATE_TEST_SUITE_P(Editing, WrapTest, ::testing::ValuesIn(wrap_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WrapTest, ShippedMarginMovesTheLastWordWithItsIndent) {
  wrap_on(true, 65);
  std::string l = "    ";
  while (l.size() < 58) l += "word ";
  l += "abcde";   // 64 characters, the cursor at the end
  ASSERT_EQ(l.size(), 64u);
  text({l}, 0, 64);
  keys("g");
  ASSERT_EQ(line_count(cur_ws), 2);
  EXPECT_EQ(lines()[1], "    abcdeg");
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(col(), 10);
  EXPECT_LT(line_length(cur_ws, 0), 65);
}

// Keys typed ahead go in as batches of up to 64; each batch must end as the
// same keys typed one per wait do, wrapping as often as that would.
struct TypeAheadCase {
  const char* name;
  Lines before;
  int line, col;
  bool insert;
  const char* typed;
};

class TypeAheadTest : public EditingTest, public ::testing::WithParamInterface<TypeAheadCase> {
 protected:
  struct Result {
    Lines text;
    int line, col;
  };
  Result run(const std::string& script) {
    const TypeAheadCase& k = GetParam();
    text(k.before, k.line, k.col);
    keys(script);
    return {lines(), line(), col()};
  }
};

TEST_P(TypeAheadTest, WrapsAsKeyByKey) {
  const TypeAheadCase& k = GetParam();
  wrap_on(k.insert, 20);
  const std::string quoted = std::string("\"") + k.typed + "\"";
  const Result batch = run("{ " + quoted + " }");
  const Result single = run(quoted);
  EXPECT_EQ(batch.text, single.text);
  EXPECT_EQ(batch.line, single.line);
  EXPECT_EQ(batch.col, single.col);
  for (const std::string& l : batch.text) {
    const std::size_t end = l.find_last_not_of(' ');
    EXPECT_LT(end == std::string::npos ? 0 : end + 1, 20u) << "overlong line: " << l;
  }
}

const TypeAheadCase type_ahead_cases[] = {
    {"words_on_empty_line", {}, 0, 0, true,
     "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll"},
    {"paragraph_past_one_batch", {}, 0, 0, true,
     "The quick brown fox jumps over the lazy dog while five boxing wizards jump "
     "quickly and a sphinx of black quartz judges my vow to pack my box."},
    {"ends_mid_word", {"start"}, 0, 5, true, " one two three four five six seve"},
    {"inside_line_with_tail", {"aaaa zzzz yyyy"}, 0, 5, true,
     "bbbb cccc dddd eeee ffff gggg hhhh "},
    {"typeover_existing_text", {"xxxx xxxx xxxx", "yyyy yyyy yyyy yyyy", "zz"}, 0, 0, false,
     "aaaa bbbb cccc dddd eeee ffff gggg hhhh"},
    {"typeover_spaces_over_text", {"abcdefghijklmnopqrs"}, 0, 0, false,
     "x                    yy zz"},
    {"indented_line", {"    start"}, 0, 9, true,
     " of a long indented run of words that wraps more than once"},
    {"indented_typeover", {"    start"}, 0, 9, false,
     " of a long indented run of words that wraps more than once"},
    {"word_longer_than_margin", {}, 0, 0, true, "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop"},
    {"long_word_after_words", {"aa bb"}, 0, 5, true, " abcdefghijklmnopqrstuvwxyzabcdefghij cc"},
    {"long_word_typeover", {"aa bb"}, 0, 5, false, " abcdefghijklmnopqrstuvwxyzabcdefghij cc"},
};

INSTANTIATE_TEST_SUITE_P(Editing, TypeAheadTest, ::testing::ValuesIn(type_ahead_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WrapTest, PastedParagraphWrapsAtTheShippedMargin) {
  wrap_on(true, 65);
  text({}, 0, 0);
  keys("{ \"Word wrap breaks a pasted paragraph at the margin as it goes in, "
       "line after line, never leaving one long line behind it.\" }");
  EXPECT_EQ(lines(), (Lines{"Word wrap breaks a pasted paragraph at the margin as it goes in,",
                            "line after line, never leaving one long line behind it."}));
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(col(), 55);
}

}  // namespace
