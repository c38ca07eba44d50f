// Editing inside a note, through the edit loop with key scripts.
#include <gtest/gtest.h>

#include "notes/tests/screen_fixture.h"

using Lines = std::vector<std::string>;

// The note is 20 wide, which leaves 18 text columns inside the border. "the quick brown fox" has
// 19 characters, so the x no longer fits and the whole word moves down, leaving 15 characters
// above and the cursor at column 3. A word with no space before it is cut after 18 characters
// instead.
TEST_F(ScreenTest, TypingPastTheWidthWrapsTheLastWord) {
  struct Case {
    const char* name;
    Lines before;
    std::string typed;
    bool nowrap, over;
    Lines after;
    int line, col;
  };
  const Case cases[] = {
      {"last word moves", {}, "the quick brown fox", false, false, {"the quick brown", "fox"}, 1, 3},
      {"with its indent", {"  "}, "the quick brown f", false, false, {"  the quick brown", "  f"}, 1, 3},
      {"a space at the edge", {}, "the quick brown fox j", false, false, {"the quick brown", "fox j"}, 1, 5},
      {"one long word breaks at W - 2", {}, "aaaaaaaaaaaaaaaaaaabb", false, false,
       {"aaaaaaaaaaaaaaaaaa", "abb"}, 1, 3},
      {"typeover writes over the next line", {"", "xxxxxxxx"}, "the quick brown fox", false, true,
       {"the quick brown", "foxxxxxx"}, 1, 3},
      {"Nowrap keeps one line", {}, "the quick brown fox jumps", true, false,
       {"the quick brown fox jumps"}, 0, 25},
  };
  for (const Case& c : cases) {
    start("End \"" + c.typed + "\" dump:check Esc");
    // The mode and the Nowrap flag are set after start() and before edit(), so they hold from the
    // first key.
    if (c.over) typeover();
    Note* n = add_note(c.before);
    if (c.nowrap) n->flags |= note_nowrap;
    edit();
    EXPECT_EQ(text(n), c.after) << c.name;
    // Wrapping changes two lines at once; comparing the window with the note catches a line that
    // was changed but not redrawn.
    expect_window_shows(n, "check", c.name);
    EXPECT_EQ(n->cursor_line, c.line) << c.name;
    EXPECT_EQ(n->cursor_col, c.col) << c.name;
    if (c.nowrap) {
      // That is 7: columns 7 to 24 fill the 18 text columns, and the cursor at 25 stands directly
      // behind them.
      EXPECT_EQ(n->first_col, 25 - 20 + 2) << "the view scrolls sideways";
    }
  }
}

TEST_F(ScreenTest, ARunTypedAheadWrapsAsTheSameKeysTypedOneAtATime) {
  // A run typed ahead goes in as one group; typed one key per wait it must
  // end the same, and no line may be left past the text columns.
  struct Case {
    // No End key is played here, so line and col say where typing starts. "some words here" has 15
    // characters, and its run starts at column 15, behind the text.
    const char* name;
    Lines before;
    int line, col;
    std::string typed;
  };
  const Case cases[] = {
      {"a long run on an empty line", {}, 0, 0,
       "the quick brown fox jumps over the lazy dog and runs far away"},
      {"a run appended to a line with text", {"some words here"}, 0, 15,
       " and then many more words follow on"},
      {"a run ending mid-word", {}, 0, 0, "alpha beta gamma delta epsilon zeta eta thet"},
      {"a run ending in a space", {}, 0, 0, "alpha beta gamma delta epsilon "},
      {"an indented line", {"    "}, 0, 4, "one two three four five six seven eight nine"},
      {"a word longer than the width", {}, 0, 0, "abcdefghijklmnopqrstuvwxyz0123456789abcdefgh end"},
      {"over existing lines", {"", "xxxxxxxxxxxx", "yyyyyyyyyyyyyyy", "zz"}, 0, 0,
       "the quick brown fox jumps over the lazy dog again"},
  };
  // Each case runs in both modes, because typing over existing lines meets old text where
  // inserting pushes it along.
  for (bool over : {false, true}) {
    for (const Case& c : cases) {
      const std::string what = std::string(c.name) + (over ? ", typeover" : ", insert");
      // Indexed by batch: 0 holds the result of single keys, 1 that of the run typed ahead. The
      // first serves as the expected value for the second.
      Lines got[2];
      int cur[2][2];
      for (int batch = 0; batch < 2; ++batch) {
        const std::string keys = "\"" + c.typed + "\"";
        // Braces make the keys arrive together; without them there is a wait before each key. The
        // script is otherwise the same.
        start((batch ? "{ " + keys + " }" : keys) + " dump:check Esc");
        if (over) typeover();
        Note* n = add_note(c.before);
        n->cursor_line = std::int16_t(c.line);
        n->cursor_col = std::int16_t(c.col);
        edit();
        got[batch] = text(n);
        cur[batch][0] = n->cursor_line;
        cur[batch][1] = n->cursor_col;
        expect_window_shows(n, "check", what);
        // Checked for both runs, since two equal results could still both exceed the 18 text
        // columns.
        for (const std::string& l : got[batch])
          EXPECT_LE(l.size(), 18u) << what << (batch ? ", typed ahead: " : ", one by one: ") << l;
      }
      EXPECT_EQ(got[1], got[0]) << what;
      // The text alone is not enough: a run ending in a space can leave the cursor behind the end
      // of its line, where equal lines would hide a difference.
      EXPECT_EQ(cur[1][0], cur[0][0]) << what << ": cursor line";
      EXPECT_EQ(cur[1][1], cur[0][1]) << what << ": cursor column";
    }
  }
}

TEST_F(ScreenTest, KeysTypedAheadAreTypedInTheirOrder) {
  // A run of characters typed ahead goes in at once; the Enter behind it
  // is carried out after them, before the characters that follow it.
  start("{ a b Enter c d } Esc");
  Note* n = add_note({});
  edit();
  // An Enter carried out ahead of the letters would leave an empty first line, and one held back
  // to the end would give "abcd".
  EXPECT_EQ(text(n), (Lines{"ab", "cd"}));
}

TEST_F(ScreenTest, ATrailingSpaceGoesButTheCursorStays) {
  start("\"ab \" dump:typed \"c\" Esc");
  Note* n = add_note({});
  edit();
  // The line is stored as "ab" while the cursor waits at column 3; typing c there fills the gap
  // again, which gives "ab c".
  EXPECT_EQ(text(n), Lines{"ab c"});
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  const pc::ScreenDump* d = r.dump("typed");
  ASSERT_NE(d, nullptr);
  // Screen column of text column 3: the window's left edge at 5, one column of border, then the
  // text column.
  EXPECT_EQ(d->cursor_col, 5 + 1 + 3) << "one column behind the space";
  EXPECT_TRUE(pile.changed);
}

TEST_F(ScreenTest, EditCommandsAtTheCursor) {
  // line and col place the cursor before the keys, cur_line and cur_col are expected after them.
  // The column may lie behind the end of the line, and the missing blanks are filled in when text
  // arrives: Del at column 5 of "abc" joins "def" as "abc  def".
  struct Case {
    const char* name;
    Lines before;
    int line, col;
    std::string keys;
    Lines after;
    int cur_line, cur_col;
  };
  // Some expected values follow from dropped trailing blanks: Alt+E at column 4 of "one two three"
  // leaves "one " and so "one", yet the cursor stays at 4. Ctrl+O moves only the cursor, from
  // column 8 to the indent 4 above. Tab goes to column 6 because the field text begins behind the
  // colon and blank of "Town: ".
  const Case cases[] = {
      {"Enter three times at once", {"hello world"}, 0, 5, "{ Enter Enter Enter }", {"hello", "", "", " world"}, 3, 0},
      {"Enter keeps the indent", {"    hello world"}, 0, 10, "Enter", {"    hello", "    world"}, 1, 4},
      {"Backspace deletes left", {"abcdef"}, 0, 4, "{ BS BS }", {"abef"}, 0, 2},
      {"Backspace in column 0 joins", {"abc", "def"}, 1, 0, "BS", {"abcdef"}, 0, 3},
      {"Backspace at the start does nothing", {"abc"}, 0, 0, "BS", {"abc"}, 0, 0},
      {"Del at the end joins without the indent", {"abc", "   def"}, 0, 5, "Del", {"abc  def"}, 0, 5},
      {"Del deletes at the cursor", {"abc"}, 0, 1, "Del", {"ac"}, 0, 1},
      {"Alt+W the word under the cursor", {"one two three"}, 0, 5, "Alt+W", {"one three"}, 0, 5},
      {"Alt+W in the indent does nothing", {"   one"}, 0, 1, "Alt+W", {"   one"}, 0, 1},
      {"Alt+E to the end", {"one two three"}, 0, 4, "Alt+E", {"one"}, 0, 4},
      {"Alt+B to the indent", {"  one two"}, 0, 6, "Alt+B", {"  two"}, 0, 2},
      {"Alt+L twice", {"a", "b", "c"}, 0, 0, "{ Alt+L Alt+L }", {"c"}, 0, 0},
      {"Down below the text, then typing", {"a"}, 0, 0, "Down Down Down \"x\"", {"a", "", "", "x"}, 3, 1},
      {"Tab to the next field", {"Name: Joe", "Town: Rome"}, 0, 6, "Tab", {"Name: Joe", "Town: Rome"}, 1, 6},
      {"Shift+Tab to the field before", {"Name: Joe", "Town: Rome"}, 1, 6, "Shift+Tab", {"Name: Joe", "Town: Rome"}, 0, 6},
      {"Tab with no field: the next tab stop", {"abc"}, 0, 1, "Tab", {"abc"}, 0, 4},
      {"Outdent to a smaller indent above", {"a", "    b", "        c"}, 2, 8, "Ctrl+O", {"a", "    b", "        c"}, 2, 4},
      {"Home to the indent, then column 0", {"   abc"}, 0, 5, "Home dump:home Home", {"   abc"}, 0, 0},
      {"Ctrl+Right and Ctrl+Left", {"one two", "three"}, 0, 0, "Ctrl+Right Ctrl+Right Ctrl+Left", {"one two", "three"}, 0, 4},
  };
  for (const Case& c : cases) {
    start(c.keys + " dump:check Esc");
    Note* n = add_note(c.before);
    n->cursor_line = std::int16_t(c.line);
    n->cursor_col = std::int16_t(c.col);
    edit();
    EXPECT_EQ(text(n), c.after) << c.name;
    // The check dump is the last key before Esc, so it shows the state that the whole command
    // sequence left on the screen.
    expect_window_shows(n, "check", c.name);
    EXPECT_EQ(n->cursor_line, c.cur_line) << c.name;
    EXPECT_EQ(n->cursor_col, c.cur_col) << c.name;
  }
}

// The number typed counts from 1, so 3 is cursor_line 2. That line is only one character long, and
// column 2 must be kept although it lies behind the end.
TEST_F(ScreenTest, GotoLineKeepsTheColumn) {
  start("Ctrl+G \"3\" Enter Esc");
  Note* n = add_note({"a", "b", "c", "d"});
  n->cursor_col = 2;
  edit();
  EXPECT_EQ(n->cursor_line, 2);
  EXPECT_EQ(n->cursor_col, 2);
}

TEST_F(ScreenTest, ReformatJoinsWithTwoSpacesAfterASentence) {
  // width includes the border, so 14 leaves 12 text columns: "aaa bbb ccc" takes 11 and "ddd" no
  // longer fits. The empty line ends the paragraph, so "next" is not drawn in. In the last case 18
  // columns hold "  one two three", and the next line repeats the indent of two.
  struct Case { Lines before; int width; Lines after; };
  const Case cases[] = {
      {{"One two.", "Three four", "five?", "Six!", "seven"}, 60, {"One two.  Three four five?  Six!  seven"}},
      {{"aaa bbb ccc", "ddd eee fff ggg", "", "next"}, 14, {"aaa bbb ccc", "ddd eee fff", "ggg", "", "next"}},
      {{"  one two three four five"}, 20, {"  one two three", "  four five"}},
  };
  for (const Case& c : cases) {
    start("F9 dump:check Esc");
    Note* n = add_note(c.before, c.width);
    edit();
    EXPECT_EQ(text(n), c.after) << c.before[0];
    expect_window_shows(n, "check", c.before[0]);
  }
}

TEST_F(ScreenTest, CutThenPasteInInsertModeRestoresTheText) {
  // The range ends in front of the cursor. Four steps right from column 6 mark "big " and leave
  // "hello world"; Down from column 0 marks the whole first line with its line end, so one line
  // fewer remains.
  struct Case { Lines before; int line, col; std::string marks; Lines cut; };
  const Case cases[] = {
      {{"hello big world"}, 0, 6, "Right Right Right Right", {"hello world"}},
      {{"abc", "def", "ghi"}, 0, 1, "Down Right", {"af", "ghi"}},
      {{"abc", "def"}, 0, 0, "Down", {"def"}},
  };
  for (const Case& c : cases) {
    // Cut and paste run in one script with nothing in between, so the paste lands where the cut
    // left the cursor.
    start("F5 " + c.marks + " d dump:cut F6 dump:check Esc");
    Note* n = add_note(c.before);
    n->cursor_line = std::int16_t(c.line);
    n->cursor_col = std::int16_t(c.col);
    edit();
    pc::HeadlessResult r = pc::parse_dump_stream(h->output());
    const pc::ScreenDump* d = r.dump("cut");
    ASSERT_NE(d, nullptr);
    // The note already holds the pasted text again by now, so the state after the cut is read from
    // the dump. Text starts at row 3, column 6, and blanks are expected up to column 18 of the
    // text, or remains of the longer old line would go unnoticed.
    for (std::size_t i = 0; i < c.cut.size(); ++i)
      EXPECT_EQ(d->text(3 + int(i)).substr(6, 18), c.cut[i] + std::string(18 - c.cut[i].size(), ' '))
          << "after the cut, " << c.before[0];
    EXPECT_EQ(text(n), c.before) << c.before[0];
    expect_window_shows(n, "check", "pasted back: " + c.before[0]);
    // The cursor is expected at the start of the pasted text, not behind it.
    EXPECT_EQ(n->cursor_line, c.line);
    EXPECT_EQ(n->cursor_col, c.col);
  }
}

TEST_F(ScreenTest, CutRemovesTheRangeAndCopyLeavesTheText) {
  start("F5 Down Right d Esc");
  Note* n = add_note({"abc", "def", "ghi"});
  n->cursor_col = 1;
  edit();
  EXPECT_EQ(text(n), (Lines{"af", "ghi"}));
  EXPECT_EQ(text(cut_buffer()), (Lines{"bc", "de"}));
  EXPECT_TRUE(pile.changed);

  start("F5 Down Right c Esc");
  n = add_note({"abc", "def", "ghi"});
  n->cursor_col = 1;
  // Cleared so that note_changed, tested at the end, could only have been set by the copy.
  n->flags = 0;
  edit();
  EXPECT_EQ(text(n), (Lines{"abc", "def", "ghi"}));
  EXPECT_EQ(text(cut_buffer()), (Lines{"bc", "de"}));
  EXPECT_FALSE(pile.changed) << "a copy does not change the pile";
  EXPECT_FALSE(n->flags & note_changed);
}

TEST_F(ScreenTest, PasteInsideALineSplitsIt) {
  // The range covers columns 0 and 1. End and Left then put the cursor at column 2, in front of
  // the z, so the paste has text on both sides.
  start("F5 Right Right c End Left F6 dump:check Esc");
  Note* n = add_note({"xyz", "12345"});
  edit();
  expect_window_shows(n, "check", "pasted inside a line");
  // Copied "xy"; pasted in front of the last character of "xyz".
  EXPECT_EQ(text(n), (Lines{"xyxyz", "12345"}));
}

TEST_F(ScreenTest, PastingThreeLinesInTypeoverModeAsksFirst) {
  // Three lines copied, then pasted one line lower in typeover mode: the
  // first answer is no, the second yes.
  start("F5 Down Down Right c Down F6 dump:asked n dump:no F6 y Esc");
  typeover();
  Note* n = add_note({"aaaa", "bbbb", "cccc", "dddd"});
  n->cursor_col = 0;
  edit();
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  const pc::ScreenDump* d = r.dump("asked");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(23), "Paste:           You are about to paste while in typeover mode.");
  EXPECT_EQ(d->line(24), "                       Press Y if you still want to paste.");
  EXPECT_TRUE(r.dump("no")->contains("bbbb")) << "no: nothing pasted";
  // The copied lines "aaaa", "bbbb", "c" written over lines 1..3.
  EXPECT_EQ(text(n), (Lines{"aaaa", "aaaa", "bbbb", "cddd"}));
}

TEST_F(ScreenTest, TheMarkedRangeShowsInInverse) {
  // The first Esc ends the marking, and the last one leaves the note. The dump "done" lies between
  // them, so it shows the note still open without its range.
  start("F5 Right Right Down dump:marking Esc dump:done Esc");
  Note* n = add_note({"abcdef", "ghijkl"});
  n->cursor_col = 1;
  edit();
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  const pc::ScreenDump* d = r.dump("marking");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(23), "Cut:" + std::string(14, ' ') + "Move the cursor to mark out a range of text.");
  // (0,1) to (1,3): "bcdef" on the first line, "ghi" on the second.
  EXPECT_EQ(d->attr(3, 6), 0x0E);
  // Text column 1 is screen column 7. The inverse part stops at column 11 with the last character
  // of the line and does not run on to the border.
  for (int c = 7; c <= 11; ++c) EXPECT_EQ(d->attr(3, c), 0x70) << c;
  for (int c = 6; c <= 8; ++c) EXPECT_EQ(d->attr(4, c), 0x70) << c;
  // Text column 3, where the cursor stands, is not part of the range, so a cut here would leave
  // the "j" in place.
  EXPECT_EQ(d->attr(4, 9), 0x0E);
  const pc::ScreenDump* e = r.dump("done");
  EXPECT_EQ(e->attr(3, 7), 0x0E) << "Escape: the range is gone";
  EXPECT_EQ(text(n), (Lines{"abcdef", "ghijkl"}));
  EXPECT_EQ(n->cursor_col, 1) << "back at the range start";
}
