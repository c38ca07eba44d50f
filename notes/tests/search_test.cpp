// Search (text forward and backward, descriptions, the comparison rule),
// Order, Clean and Position, and Print.
#include <gtest/gtest.h>

#include <cstdlib>

#include "notes/order.h"
#include "notes/search_match.h"
#include "notes/tests/screen_fixture.h"

using Lines = std::vector<std::string>;

// The pattern alone picks the rule: pattern_exact is true for "World" and false for "world". So
// "world" is found at 6 in "HELLO WORLD", while "World" gives -1 in "Hello WORLD". A pattern
// longer than the text, or an empty text, also gives -1.
TEST(SearchMatch, ACapitalLetterMakesTheComparisonExact) {
  struct Case { const char* text; const char* pattern; int found; };
  const Case cases[] = {
      {"Hello World", "world", 6}, {"HELLO WORLD", "world", 6}, {"Hello World", "World", 6},
      {"Hello WORLD", "World", -1}, {"hello world", "World", -1}, {"ab", "abc", -1},
      {"", "a", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(find_forward(c.text, 0, c.pattern, pattern_exact(c.pattern)), c.found)
        << c.text << " / " << c.pattern;
  // The second argument is where the backward search starts. From 5 it finds the later "abc" at 3,
  // from 2 only the one at 0, and a start of -1 finds nothing.
  EXPECT_EQ(find_backward("abcabc", 5, "abc", false), 3);
  EXPECT_EQ(find_backward("abcabc", 2, "abc", false), 0);
  EXPECT_EQ(find_backward("abcabc", -1, "abc", false), -1);
}

namespace {
// Builds the expected search row with the pattern part centred in 80 columns. Pattern="cat" is 13
// characters, so it starts at column (80 - 13) / 2 = 33. Patterns must stay under 57 characters,
// or the resize would cut into "Search:".
std::string search_line(const std::string& pattern) {
  std::string first = "Pattern=\"" + pattern + "\"";
  std::string line = "Search:";
  line.resize(std::size_t((80 - int(first.size())) / 2), ' ');
  return line + first;
}
}  // namespace

class SearchTest : public ScreenTest {
 protected:
  // Set by pile_of_three and replaced on each call, so they refer to the notes of the latest
  // script.
  Note *a = nullptr, *b = nullptr, *c = nullptr;
  void pile_of_three(const std::string& script) {
    start(script);
    a = add_note({"The Cat sat", "on the mat"}, 20, 8, "Animals");
    b = add_note({"no match here"}, 20, 8, "plants");
    c = add_note({"a cat again", "and a CAT"}, 20, 8, "more animals");
    // add_note makes every new note current, so without this the searches would start in the third
    // note.
    pile_set_current(0);
  }
};

TEST_F(SearchTest, TextForwardAndBackwardThroughThePile) {
  pile_of_three("S p \"cat\" Enter PgDn dump:1 PgDn dump:2 PgDn dump:3 PgDn dump:4 PgUp dump:5 Esc q y");
  browse();
  // The cursor after each search, from the status line's Line and Col.
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_EQ(r.dump("1")->line(23), search_line("cat"));
  struct At { const char* dump; int line, col; };
  const At at[] = {
      {"1", 1, 5},   // "The Cat sat": no capital in the pattern
      {"2", 1, 3},   // "a cat again" in the third note
      {"3", 2, 7},   // "and a CAT"
      {"4", 3, 1},   // no more: behind the last line of the last note
      {"5", 2, 7},   // backward again
  };
  for (const At& x : at) {
    // Row 22 is the status line, with Line in the four columns from 66 and Col in the three from
    // 77; atoi skips the leading blanks.
    const std::string& row = r.dump(x.dump)->text(22);
    EXPECT_EQ(std::atoi(row.substr(66, 4).c_str()), x.line) << x.dump;
    EXPECT_EQ(std::atoi(row.substr(77, 3).c_str()), x.col) << x.dump;
  }
  EXPECT_EQ(pile.current, 2);
}

TEST_F(SearchTest, APatternWithACapitalFindsOnlyThoseCapitals) {
  pile_of_three("S p \"CAT\" Enter PgDn Esc q y");
  browse();
  EXPECT_EQ(pile.current, 2);
  EXPECT_EQ(c->cursor_line, 1);
  EXPECT_EQ(c->cursor_col, 6);
  pile_of_three("S p \"Cat\" Enter PgDn Esc q y");
  a->cursor_col = 5;
  browse();
  EXPECT_EQ(pile.current, 2) << "no other Cat: the search ends behind the last note's text";
  EXPECT_EQ(c->cursor_line, 2);
  EXPECT_EQ(c->cursor_col, 0);
}

TEST_F(SearchTest, BackwardWithoutAMatchEndsAtTheStartOfNoteZero) {
  pile_of_three("S p \"zebra\" Enter PgUp Esc q y");
  // Starting in the last note makes the backward search cross the whole pile before it gives up.
  pile_set_current(2);
  c->cursor_line = 1;
  browse();
  EXPECT_EQ(pile.current, 0);
  EXPECT_EQ(a->cursor_line, 0);
  EXPECT_EQ(a->cursor_col, 0);
}

TEST_F(SearchTest, DescriptionsForwardAndBackward) {
  // Right goes from "Animals" past "plants" to "more animals", and Left comes back. The current
  // note ends where it began, so the dump between the two keys has to show the forward step.
  pile_of_three("S p \"animals\" Enter Right dump:right Left dump:left Esc q y");
  browse();
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_EQ(pile.current, 0);
  EXPECT_NE(r.dump("right")->all_text().find("3"), std::string::npos);
  EXPECT_EQ(r.dump("right")->line(23), search_line("animals"));
}

TEST_F(SearchTest, CtrlPgDnRepeatsTheSearch) {
  pile_of_three("Ctrl+PgDn q y");
  // The pattern is set directly, so the key is tried without the Search menu; TearDown clears it
  // again.
  set_search_pattern("mat");
  browse();
  EXPECT_EQ(pile.current, 0);
  EXPECT_EQ(a->cursor_line, 1);
  EXPECT_EQ(a->cursor_col, 7);
}

TEST_F(ScreenTest, OrderSortsAscendingAndDescending) {
  struct Case { std::string keys; std::vector<int> numbers; };
  const Case cases[] = {
      {"O n a", {1, 2, 3, 4}},
      {"O n d", {4, 3, 2, 1}},
      {"O d a", {4, 2, 3, 1}},          // apple, Banana, cherry, date
      {"O d d", {1, 3, 2, 4}},
      {"O t a", {4, 3, 2, 1}},          // oldest first, also days apart
      {"O t d", {1, 2, 3, 4}},
      {"O c", {3, 1, 4, 2}},            // Clean keeps the order
      {"O n Esc Esc", {3, 1, 4, 2}},    // Escape at the direction goes back
  };
  for (const Case& c : cases) {
    start(c.keys + " q y");
    // Entries at the same index describe one note: number 3 is "cherry", number 4 is "apple" with
    // the oldest stamp. The starting order 3, 1, 4, 2 matches none of the sorted results, so it
    // shows when nothing was sorted. "Banana" between "apple" and "cherry" shows that case is
    // ignored.
    const char* names[] = {"cherry", "date", "apple", "Banana"};
    const int numbers[] = {3, 1, 4, 2};
    const std::uint32_t stamps[] = {946684800, 1700000000, 900000000, 946684800 + 86400 * 3};
    for (int i = 0; i < 4; ++i) add_note({"x"}, 20, 8, names[i], numbers[i])->stamp = stamps[i];
    // Not the last note, which add_note left current, so the Clean check below can tell the two
    // apart.
    pile_set_current(2);
    browse();
    std::vector<int> got;
    for (int i = 0; i < pile_count(); ++i) got.push_back(pile_note(i)->number);
    EXPECT_EQ(got, c.numbers) << c.keys;
    if (c.keys == "O c") {
      EXPECT_EQ(pile.current, 2) << "Clean keeps the current note";
      EXPECT_EQ(window_count(), 1) << "only the current note is left on the desk";
    }
  }
}

TEST_F(ScreenTest, PositionPutsFourTwentyColumnNotesSideBySide) {
  start("");
  for (int i = 0; i < 9; ++i) add_note({"x"}, 20, 8);
  position_notes();
  struct Place { int top, left; };
  // Four 20-column notes fill the 80 columns, so the fifth starts again at the left, five rows
  // down. The notes are 8 high, so each row overlaps the one above.
  const Place want[] = {{0, 0}, {0, 20}, {0, 40}, {0, 60}, {5, 0}, {5, 20}, {5, 40}, {5, 60}, {10, 0}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(pile_note(i)->top, want[i].top) << i;
    EXPECT_EQ(pile_note(i)->left, want[i].left) << i;
  }
}

class PrintTest : public ScreenTest {
 protected:
  // Environment variables outlast a test, so the offline switch is cleared here as well as in
  // TearDown.
  void SetUp() override {
    ScreenTest::SetUp();
    ::setenv("CORVEL_PRINTER_FILE", "printed.txt", 1);
    ::unsetenv("CORVEL_PRINTER_OFFLINE");
  }
  void TearDown() override {
    ::unsetenv("CORVEL_PRINTER_FILE");
    ::unsetenv("CORVEL_PRINTER_OFFLINE");
    ScreenTest::TearDown();
  }
};

TEST_F(PrintTest, LinesWithFormFeedsAfterLines57And115) {
  start("P dump:ask y q y");
  Lines lines;
  for (int i = 1; i <= 120; ++i) lines.push_back("line " + std::to_string(i));
  add_note(lines);
  browse();
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  // The dump stands before the y in the script, so it catches the question while it still waits
  // for an answer.
  EXPECT_EQ(r.dump("ask")->line(24), "                 Press Y if you want to print the current note.");
  std::string want;
  for (int i = 1; i <= 120; ++i) {
    want += "line " + std::to_string(i) + "\r\n";
    // The form feed follows the line's own CR LF. The pages hold 57, 58 and 5 lines, and the last
    // one gets no form feed.
    if (i == 57 || i == 115) want += '\f';
  }
  EXPECT_EQ(read_file("printed.txt"), want) << "no form feed at the end";
}

TEST_F(PrintTest, NothingToPrintPrinterNotReadyAndNo) {
  struct Case { Lines lines; bool offline; const char* keys; const char* message; };
  // In the first two cases the message appears straight after P, before any answer is given. The
  // third answers n and has an empty message, so only the missing output file is checked.
  const Case cases[] = {
      {{}, false, "P dump:m x q", "Nothing to print."},
      {{"text"}, true, "P dump:m x q y", "Printer not ready."},
      {{"text"}, false, "P n dump:m q y", ""},
  };
  for (const Case& c : cases) {
    // Set or cleared for each case, so that the third does not inherit the second's offline
    // printer.
    if (c.offline) ::setenv("CORVEL_PRINTER_OFFLINE", "1", 1);
    else ::unsetenv("CORVEL_PRINTER_OFFLINE");
    start(c.keys);
    add_note(c.lines);
    browse();
    pc::HeadlessResult r = pc::parse_dump_stream(h->output());
    if (*c.message) {
      EXPECT_NE(r.dump("m")->line(23).find(c.message), std::string::npos) << c.message;
    }
    EXPECT_FALSE(std::filesystem::exists("printed.txt")) << c.keys;
  }
}
