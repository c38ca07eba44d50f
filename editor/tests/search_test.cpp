// Search, Fix, Count and Global on small texts.
#include "editor/search.h"
#include "editor/tests/editing_fixture.h"

namespace {

// Adds nothing to EditingTest; it names the suite of the plain tests and is the common base of the
// two parameterized fixtures.
class SearchTest : public EditingTest {};

// Both count from 0. A line equal to the number of text lines is the place after the text, where a
// forward search without a match ends: {3, 0} for three lines.
struct Hit { int line, col; };

struct SearchCase {
  const char* name;
  const char* pattern;
  Lines text;
  int line, col;
  bool forward;
  std::vector<Hit> hits;   // successive cursor positions
};

class SearchCaseTest : public SearchTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(SearchCaseTest, Positions) {
  const SearchCase& k = GetParam();
  text(k.text, k.line, k.col);
  set_pattern(k.pattern);
  // The cursor is not reset between hits, so each search starts where the one before stopped.
  for (const Hit& want : k.hits) {
    if (k.forward) search_forward();
    else search_backward();
    EXPECT_EQ(line(), want.line);
    EXPECT_EQ(col(), want.col);
  }
}

// Must stay above the table: globals in one file are initialized in order, and the table copies
// these lines. "the" in any case stands at 0,2 of no line but at (0,0), (1,2), (2,1) and (2,6).
const Lines mixed = {"The cat", "bathe", "other THE"};

// A pattern in small letters matches any case; one capital makes the comparison exact. A forward
// search begins one column past the cursor, so "the" from (0,0) skips "The" there and first stops
// at (1,2). Matches may overlap: "aa" in "aaaa" is found from column 0 at 1 and then 2.
const SearchCase search_cases[] = {
    {"small_letters_find_any_case", "the", mixed, 0, 0, true, {{1, 2}, {2, 1}, {2, 6}, {3, 0}}},
    {"capital_finds_exact_spelling", "THE", mixed, 0, 0, true, {{2, 6}, {3, 0}}},
    {"capital_in_the_middle", "tHe", mixed, 0, 0, true, {{3, 0}}},
    {"backward_any_case", "the", mixed, 3, 0, false, {{2, 6}, {2, 1}, {1, 2}, {0, 0}}},
    {"backward_none_goes_to_start", "dog", mixed, 2, 4, false, {{0, 0}}},
    {"forward_none_goes_after_text", "dog", mixed, 0, 0, true, {{3, 0}}},
    {"never_across_a_line_end", "atb", mixed, 0, 0, true, {{3, 0}}},
    {"last_line_wraps_to_after_text", "the", mixed, 2, 6, true, {{3, 0}}},
    {"same_line_from_next_column", "aa", {"aaaa"}, 0, 0, true, {{0, 1}, {0, 2}, {1, 0}}},
    {"pattern_at_line_end", "at", {"cat", "hat"}, 0, 0, true, {{0, 1}, {1, 1}}},
    {"from_below_the_text", "cat", {"cat", ""}, 5, 0, false, {{0, 0}}},
    {"bytes_above_127_compare_exactly", "\x84x", {"\x8Ex", "\x84X"}, 0, 0, true, {{1, 0}}},
};

// The case name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Editing, SearchCaseTest, ::testing::ValuesIn(search_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SearchTest, MatchAtCursorNeedsTheWholePatternOnTheLine) {
  text({"ab", "cd"}, 0, 1);
  set_pattern("b");
  EXPECT_EQ(match_at_cursor(), 1);
  // end_col is the last column of the match, not the one after it: "ab" at column 0 also gives 1.
  EXPECT_EQ(mark.end_col, 1);
  set_pattern("bc");
  EXPECT_EQ(match_at_cursor(), 0);
  set_pattern("");
  EXPECT_EQ(match_at_cursor(), 0);
  set_pattern("ab");
  at(0, 0);
  EXPECT_EQ(match_at_cursor(), 1);
  EXPECT_EQ(mark.end_col, 1) << "the match is the marked range";
}

TEST_F(SearchTest, FixReplacesOnlyAMatchAtTheCursor) {
  text({"the cat sat"}, 0, 4);
  set_pattern("cat");
  set_replacement("lion");
  // The cursor is on "cat", but fix goes by the result of match_at_cursor, which has not run yet.
  // Callers must run it first, and again after moving the cursor.
  EXPECT_EQ(fix(), fix_no_match) << "found is only set by match_at_cursor";
  match_at_cursor();
  EXPECT_EQ(fix(), fix_done);
  EXPECT_EQ(lines(), (Lines{"the lion sat"}));
  EXPECT_EQ(col(), 4);
  at(0, 0);
  match_at_cursor();
  EXPECT_EQ(fix(), fix_no_match);
  EXPECT_EQ(lines(), (Lines{"the lion sat"}));
  set_pattern("lion");
  set_replacement("");
  at(0, 4);
  match_at_cursor();
  EXPECT_EQ(fix(), fix_done);
  // Both spaces around the deleted word stay.
  EXPECT_EQ(lines(), (Lines{"the  sat"}));
}

TEST_F(SearchTest, CountWithoutOverlap) {
  text({"aaaaa", "xaax", "aa"}, 1, 2);
  set_pattern("aa");
  // Preset to true so that the check below proves the call clears it.
  bool interrupted = true;
  // The count covers the whole text, not just what follows the cursor, and goes on after the end
  // of each match: 2 in "aaaaa" (columns 0 and 2), then 1 and 1, in all 4.
  EXPECT_EQ(count_occurrences(&interrupted), 4);
  EXPECT_FALSE(interrupted);
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(col(), 2) << "the cursor is put back";
  set_pattern("zz");
  EXPECT_EQ(count_occurrences(&interrupted), 0);
}

struct GlobalCase {
  const char* name;
  const char* pattern;
  const char* replacement;
  Lines before, after;
  long replaced;
};

class GlobalTest : public SearchTest, public ::testing::WithParamInterface<GlobalCase> {};

TEST_P(GlobalTest, ReplacesEveryOccurrence) {
  const GlobalCase& k = GetParam();
  text(k.before, 1, 0);
  set_pattern(k.pattern);
  set_replacement(k.replacement);
  GlobalResult r = global_replace();
  EXPECT_EQ(lines(), k.after);
  EXPECT_EQ(r.replaced, k.replaced);
  EXPECT_EQ(r.skipped, 0);
  EXPECT_EQ(line(), line_count(cur_ws)) << "the cursor ends after the text";
}

// The walk goes on behind the inserted text, so "a" to "aa" turns "aaa" into six letters with 3
// replacements and ends, and "concat" is not searched again. Unlike a forward search, Global must
// also take a match at (0,0). Lines emptied at the end of the text do not appear in the result.
const GlobalCase global_cases[] = {
    {"letter_doubled", "a", "aa", {"aaa"}, {"aaaaaa"}, 3},
    {"empty_replacement_deletes", "the ", "", {"the cat the dog", "THE end", "other"}, {"cat dog", "end", "other"}, 3},
    {"empty_replacement_empties_lines", "ab", "", {"x", "abab", "ab"}, {"x"}, 3},
    {"replacement_holding_the_pattern", "cat", "concat", {"cat cat"}, {"concat concat"}, 2},
    {"exact_with_a_capital", "Cat", "dog", {"Cat cat CAT Cat"}, {"dog cat CAT dog"}, 2},
    {"first_occurrence_at_0_0", "x", "y", {"xx", "x"}, {"yy", "y"}, 3},
};

INSTANTIATE_TEST_SUITE_P(Editing, GlobalTest, ::testing::ValuesIn(global_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SearchTest, GlobalSkipsWhatWouldMakeALineTooLong) {
  std::string l;
  for (int i = 0; i < 10; ++i) l += "ab";
  // 20 + 970 makes 990 characters. Each replacement adds 2, so four reach 998 and the other six on
  // this line are skipped; the walk still goes on to the next line.
  l += std::string(970, 'x');
  text({l, "ab"});
  set_pattern("ab");
  set_replacement("abcd");
  GlobalResult r = global_replace();
  EXPECT_EQ(r.replaced, 5);   // four on the long line, one on the short one
  EXPECT_EQ(r.skipped, 6);
  EXPECT_EQ(line_length(cur_ws, 0), max_column);
  EXPECT_EQ(lines()[1], "abcd");
}

// In a full table "after the text" is clamped back to the last cursor
// line; Count and Global still end.
TEST_F(SearchTest, FullTableEndsTheWalk) {
  Lines many(max_table, "x");
  // The match is on the line where the cursor is clamped. A walk that ended just on passing the
  // text would meet it again and again, and "cats" still holds the pattern, so the count of 1
  // matters.
  many[max_line] = "cat";
  text(many);
  set_pattern("cat");
  bool interrupted = false;
  EXPECT_EQ(count_occurrences(&interrupted), 1);
  set_replacement("cats");
  GlobalResult r = global_replace();
  EXPECT_EQ(r.replaced, 1);
  EXPECT_EQ(lines()[max_line], "cats");
}

TEST_F(SearchTest, GlobalMemoryFailureKeepsTheReplacementsMade) {
  text({"a a a a a a a a a a"});
  set_pattern("a");
  set_replacement("bbbbbbbbbbbbbbbb");
  // Lets the work begin and then fail partway; -1 lifts the limit again.
  set_allocation_limit(3);
  GlobalResult r = global_replace();
  set_allocation_limit(-1);
  EXPECT_TRUE(r.out_of_memory);
  std::string want;
  // The point of failure is not fixed, so the expected line is built from r.replaced: that many
  // words from the left are new, the rest still "a".
  for (int i = 0; i < 10; ++i) want += std::string(i < r.replaced ? "bbbbbbbbbbbbbbbb" : "a") + (i < 9 ? " " : "");
  EXPECT_EQ(lines()[0], want);
  EXPECT_GT(r.replaced, 0);
  EXPECT_LT(r.replaced, 10);
}

// Count and Global stop when a key is pressed, taking the key.
TEST_F(SearchTest, AKeyEndsCountAndGlobal) {
  // 12,000 matches, enough work for the waiting key to be noticed before the end.
  Lines many(300, std::string(40, 'a'));
  text(many, 7, 3);
  // The braces have the keys typed together, so x is already waiting when the count starts.
  keys("{ F3 p \"a\" Enter c x } dump:after");
  EXPECT_EQ(line(), 7);
  EXPECT_EQ(col(), 3) << "the cursor is back in place";
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("after"), nullptr);
  EXPECT_FALSE(r.dump("after")->contains("Count:")) << "no message";
  EXPECT_EQ(r.dump("after")->line(23).substr(0, 7), "Search:") << "the key was taken";
  EXPECT_EQ(lines(), many);

  set_replacement("b");
  // The first script ended inside the search prompt, without Esc; it is released before F3 opens
  // it anew. The pattern "a" is still set.
  prompt_release();
  keys("{ F3 g x }");
  // How far Global gets is not fixed, so just the bounds are checked.
  int left = 0;
  for (const std::string& l : lines()) left += int(std::count(l.begin(), l.end(), 'a'));
  EXPECT_GT(left, 0) << "stopped before the end";
  EXPECT_LT(left, 300 * 40) << "replaced from the start";
}

TEST_F(SearchTest, SearchPromptTextsAndCountMessage) {
  // "then" counts as well, since a match need not be a whole word: 3 in all.
  text({"the cat", "the dog", "then"});
  keys("F3 dump:empty p \"the\" Enter r \"a\" Enter dump:set c dump:count x Esc");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  const pc::ScreenDump* d = r.dump("empty");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(23), "Search:");
  EXPECT_TRUE(d->contains("Count    Fix    Global    Pattern    Replacement    PgUp/PgDn Search"));
  d = r.dump("set");
  EXPECT_EQ(d->line(23).substr(0, 7), "Search:");
  EXPECT_TRUE(d->contains("Pattern=\"the\"   Replacement=\"a\""));
  EXPECT_EQ(d->attr(0, 0), 0x70) << "the match at the cursor is shown";
  EXPECT_EQ(d->attr(0, 2), 0x70);
  EXPECT_EQ(d->attr(0, 3), 0x1E);
  d = r.dump("count");
  int row = d->row_of("The pattern \"the\" was found     3 times.");
  ASSERT_EQ(row, 24) << d->all_text();
  EXPECT_EQ(d->line(23), "Count:");
  // The number is right-aligned in five columns, and its leading blanks are highlighted with it;
  // the column before is the ordinary space after "found".
  int at = int(d->text(row).find("    3"));
  for (int c = at; c < at + 5; ++c) EXPECT_EQ(d->attr(row, c), 0x70) << c;
  EXPECT_EQ(d->attr(row, at - 1), 0x1E);
  EXPECT_EQ(lines(), (Lines{"the cat", "the dog", "then"}));
  EXPECT_EQ(mark.end_col, mark.start_col) << "Esc takes the match highlight away";
}

TEST_F(SearchTest, LongPatternsLeaveNoRoomForTheTitle) {
  text({"x"});
  keys("F3 p \"abcdefghijklm\" Enter r \"nopqrstuvw\" Enter dump:long Esc");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  // The title gives way to the long texts, leaving its seven columns blank.
  EXPECT_EQ(r.dump("long")->text(23).substr(0, 7), "       ");
}

TEST_F(SearchTest, NotFoundMessageAndFixKey) {
  text({"one two"});
  // Here f finds no match at the cursor and must leave the text alone.
  keys("F3 p \"zz\" Enter c dump:none x r \"y\" Enter f Esc");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("none")->contains("The pattern \"zz\" was not found."));
  EXPECT_EQ(lines(), (Lines{"one two"}));
  // The replacement "y" is kept from the first script; PgDn moves to "two" at column 4, where f
  // can replace it.
  keys("F3 p \"two\" Enter PgDn f Esc");
  EXPECT_EQ(lines(), (Lines{"one y"}));
  EXPECT_EQ(col(), 4);
}

TEST_F(SearchTest, GlobalThroughThePrompt) {
  text({"the cat", "The end"});
  keys("F3 p \"the\" Enter r \"a\" Enter g Esc");
  EXPECT_EQ(lines(), (Lines{"a cat", "a end"}));
  EXPECT_EQ(line(), 2);
}

TEST_F(SearchTest, GlobalTooLongMessage) {
  // 2 + 996 is exactly 998 characters, so the one letter more in "abc" is already too much.
  std::string l = "ab" + std::string(996, 'x');
  text({l});
  keys("F3 p \"ab\" Enter r \"abc\" Enter g dump:skipped x Esc");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("skipped")->contains("1 not replaced: line would pass 998 characters."))
      << r.dump("skipped")->all_text();
  EXPECT_EQ(lines()[0], l);
}

TEST_F(SearchTest, FixTooLongAndOutOfMemoryAreSaid) {
  std::string l = "ab" + std::string(996, 'x');
  text({l, "ab"});
  keys("F3 p \"ab\" Enter r \"abc\" Enter f dump:long x Esc");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("long")->contains("Not replaced: line would pass 998 characters."));
  EXPECT_EQ(lines()[0], l);
  at(1, 0);
  // Growing the line from 2 to 16 characters needs memory, and with a limit of 0 that fails; the
  // line must stay as it was.
  set_replacement("abcdefghijklmnop");
  set_allocation_limit(0);
  keys("F3 f dump:memory x Esc");
  set_allocation_limit(-1);
  r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("memory")->contains("Not enough memory to do that."));
  EXPECT_EQ(lines()[1], "ab");
}

TEST_F(SearchTest, RepeatsOutsideThePrompt) {
  text({"a cat", "cat", "the cat"}, 0, 0);
  set_pattern("cat");
  // The stops are (0,2), (1,0), (2,4) and, going back, (1,0).
  keys("Ctrl+PgDn dump:first Ctrl+PgDn Ctrl+PgDn Ctrl+PgUp");
  EXPECT_EQ(line(), 1);
  EXPECT_EQ(col(), 0);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  const pc::ScreenDump* d = r.dump("first");
  EXPECT_EQ(d->attr(0, 2), 0x70);
  EXPECT_EQ(d->attr(0, 4), 0x70) << "the match is shown";
  keys("Ctrl+PgDn Ctrl+PgDn");
  EXPECT_EQ(line(), 3) << "after the text";
}

}  // namespace
