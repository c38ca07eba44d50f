// The Text menu: right margin (typed and from the paragraph), word wrap,
// Reformat Paragraph and the line-mode offers of each video method.
#include <string>

#include "editor/textmenu.h"
#include "editor/tests/layout_fixture.h"

namespace {

TEST_F(LayoutTest, MenuTextFollowsWordWrap) {
  wex_params().word_wrap = 1;
  machine("");
  keys("F9 dump:on Esc F9 W F9 dump:off Esc");
  auto trimmed = [](std::string s) { return s.substr(s.find_first_not_of(' ')); };
  EXPECT_EQ(trimmed(dumped("on").line(24)), "Enter/Set Right Margin    Reformat Paragraph    Word Wrap Off");
  EXPECT_EQ(dumped("on").line(23).substr(0, 5), "Text:");
  EXPECT_EQ(trimmed(dumped("off").line(24)), "Enter/Set Right Margin    Reformat Paragraph    Word Wrap On");
  EXPECT_EQ(wex_params().word_wrap, 0);
  // Other keys beep and keep the menu.
  keys("F9 x dump:x Esc");
  EXPECT_EQ(beeps(100), 1u);
  EXPECT_TRUE(dumped("x").line(24).find("Reformat") != std::string::npos);
}

TEST_F(LayoutTest, TypedRightMarginIsTheColumnLessOne) {
  struct Case { const char* typed; int margin; };
  const Case cases[] = {
      {"\"65\"", 64}, {"\"10\"", 20}, {"\"300\"", 250}, {"\"21\"", 20}, {"\"251\"", 250},
      {"", 50}, {"\"0\"", 50},
  };
  for (const Case& c : cases) {
    wex_params().right_margin = 50;
    wex_params().word_wrap = 0;
    machine("");
    keys(std::string("F9 E ") + c.typed + " Enter");
    EXPECT_EQ(wex_params().right_margin, c.margin) << c.typed;
    // Entering nothing still switches word wrap on.
    EXPECT_EQ(wex_params().word_wrap, 1) << c.typed;
  }
}

TEST_F(LayoutTest, MarginMarkerAppearsAtTheNewMargin) {
  wex_params().word_wrap = 0;
  machine("");
  text({"some text"});
  keys("F9 E dump:field \"65\" Enter dump:after");
  EXPECT_EQ(dumped("field").line(23).substr(0, 7), "Column:");
  pc::ScreenDump d = dumped("after");
  // Column 64 of every text row, and no other.
  EXPECT_EQ(d.attr(0, 64), 0x70);
  EXPECT_EQ(d.attr(21, 64), 0x70);
  EXPECT_EQ(d.attr(0, 63), 0x1E);
  EXPECT_EQ(d.attr(0, 65), 0x1E);
  // The typed entry is offered again next time (Up).
  keys("F9 E Up Enter");
  EXPECT_EQ(wex_params().right_margin, 64);
}

TEST_F(LayoutTest, MarginFromParagraph) {
  struct Case { int cursor; int margin; };
  // Lines 1-3 are a paragraph (the longest 45 characters once trimmed);
  // line 0 starts with ".", line 4 is empty, line 5 starts with ":".
  const Lines t = {".this dot line is much longer than any line of the paragraph around it",
                   "first line of it",
                   std::string(45, 'x') + "     ",
                   "third",
                   "",
                   ":colon line",
                   "tiny"};
  const Case cases[] = {{1, 46}, {3, 46}, {0, 70}, {4, 70}, {5, 70}, {6, 20}};
  for (const Case& c : cases) {
    wex_params().right_margin = 70;
    wex_params().word_wrap = 0;
    machine("");
    text(t, c.cursor, 0);
    keys("F9 S");
    EXPECT_EQ(wex_params().right_margin, c.margin) << c.cursor;
    EXPECT_EQ(wex_params().word_wrap, 1);
  }
}

TEST_F(LayoutTest, ReformatParagraph) {
  struct Case { const char* what; Lines before; int cursor; Lines after; };
  const Case cases[] = {
      {"two short lines join with one space", {"one two", "three"}, 1, {"one two three"}},
      {"a sentence end gets two spaces", {"End.", "Next?", "more"}, 0, {"End.  Next?  more"}},
      {"breaks before the word crossing the margin",
       {"The quick brown fox jumps over the lazy dog.", "Next line.", "", "after"}, 0,
       {"The quick brown fox ", "jumps over the lazy ", "dog.  Next line.", "", "after"}},
      {"a line exactly margin long is broken", {"aaaa bbbb cccc ddddd"}, 0, {"aaaa bbbb cccc ", "ddddd"}},
      {"a line one shorter than the margin is not", {"aaaa bbbb cccc dddd"}, 0, {"aaaa bbbb cccc dddd"}},
      {"a word longer than the room is cut at margin - 1",
       {"abcdefghijklmnopqrstuvwxyz0123"}, 0, {"abcdefghijklmnopqrs", "tuvwxyz0123"}},
      {"continuation lines take the second line's indent",
       {"1. First item text that runs long", "   second line"}, 0,
       {"1. First item text ", "   that runs long ", "   second line"}},
      {"lines starting with . or : bound it", {".pp", "short one", "two", ".br", "after", ":x"}, 2,
       {".pp", "short one two", ".br", "after", ":x"}},
      {"the cursor on an empty line changes nothing", {"a", "", "b", "c"}, 1, {"a", "", "b", "c"}},
      {"the cursor on a dot line changes nothing", {".a", "b"}, 0, {".a", "b"}},
      {"leading spaces of a joined line go", {"one", "      two"}, 0, {"one two"}},
      {"from the middle of the paragraph: the whole paragraph", {"", "a", "b", "c", ""}, 3, {"", "a b c"}},
  };
  for (const Case& c : cases) {
    wex_params().right_margin = 20;
    machine("");
    text(c.before, c.cursor, 2);
    keys("F9 R");
    EXPECT_EQ(lines(), c.after) << c.what;
    EXPECT_EQ(line(), c.cursor) << c.what;
    EXPECT_EQ(col(), 2) << c.what;
  }
}

TEST_F(LayoutTest, ReformatShowsItsMessageAndRedraws) {
  wex_params().right_margin = 20;
  machine("");
  text({"one two", "three"});
  keys("F9 R dump:done");
  pc::ScreenDump d = dumped("done");
  EXPECT_EQ(d.line(0), "one two three");
  EXPECT_EQ(d.line(1), "");
  EXPECT_TRUE(cur_ws->altered);
}

// The offers of each video method, on a terminal tall enough for all.
TEST_F(LayoutTest, LineModeOffersOfEachVideoMethod) {
  struct Case {
    int method;
    const char* keys;   // after the start, each key in the Text menu
    int rows;           // text_rows afterwards
    const char* offer;  // the offer in the menu at the end ("" none)
  };
  const Case cases[] = {
      {5, "", 22, "43 Lines"},
      {5, "4", 40, "25 Lines"},
      {5, "4 2", 22, "43 Lines"},
      {5, "5", 22, "43 Lines"},
      {5, "2", 22, "43 Lines"},
      {6, "5", 47, "25 Lines"},
      {6, "5 2", 22, "50 Lines"},
      {6, "4", 22, "50 Lines"},
      {7, "", 25, "50 Lines"},
      {7, "2", 25, "50 Lines"},
      {7, "5", 47, "28 Lines"},
      {7, "5 2", 25, "50 Lines"},
      {3, "", 40, "25 Lines"},
      {4, "", 47, "25 Lines"},
      {0, "2 4 5", 22, ""},
      {1, "4", 22, ""},
      {2, "5", 22, ""},
      {8, "2 4 5", 47, ""},
  };
  for (const Case& c : cases) {
    wex_params().video_method = std::uint8_t(c.method);
    machine("", 50);
    std::string script;
    for (const char* k = c.keys; *k; ++k)
      if (*k != ' ') script += std::string("F9 ") + *k + " Esc ";
    keys(script + "F9 dump:menu Esc");
    std::string what = std::to_string(c.method) + " [" + c.keys + "]";
    EXPECT_EQ(screen_state.text_rows, c.rows) << what;
    // The BIOS rows are those of the line mode (Passive and the 25-line
    // mode: the terminal's).
    EXPECT_EQ(bios_rows(), c.rows == 22 ? 50 : c.rows + 3) << what;
    pc::ScreenDump d = dumped("menu");
    std::string menu = d.line(c.rows + 2);
    if (*c.offer) {
      EXPECT_EQ(menu.substr(menu.size() - 12), std::string("    ") + c.offer) << what;
      // The key's digit is highlighted, the rest not.
      int at = int(menu.size()) - 8;
      EXPECT_EQ(d.attr(c.rows + 2, at), 0x70) << what;
      EXPECT_EQ(d.attr(c.rows + 2, at + 1), 0x1E) << what;
    } else {
      EXPECT_EQ(menu.substr(menu.size() - 7), "Wrap On") << what;
    }
    // Keys the table does not accept are ignored without a beep.
    EXPECT_EQ(beeps(100), 0u) << what;
    // The status line and the prompt lines stand below the text rows.
    EXPECT_EQ(d.line(c.rows).substr(60), "Line     1   Col   1") << what;
  }
}

TEST_F(LayoutTest, ALineModeChangeRedrawsTheScreenUnsplit) {
  wex_params().video_method = 5;
  machine("", 50);
  text({"first", "second"}, 1, 3);
  keys("F8 F9 4 dump:43");
  pc::ScreenDump d = dumped("43");
  EXPECT_FALSE(windows_split);
  EXPECT_EQ(cur_window.height, 40);
  EXPECT_EQ(d.rows, 43);
  EXPECT_EQ(d.line(0), "first");
  EXPECT_EQ(d.line(1), "second");
  EXPECT_EQ(d.line(40).substr(0, 2), "1 ");
  EXPECT_EQ(d.line(40).substr(60), "Line     2   Col   4");
  EXPECT_EQ(d.line(41).substr(0, 7), "F1 File");
  EXPECT_NE(d.line(42).find("F8 Split"), std::string::npos);
  // Insert mode: the block cursor on the cursor cell, the hardware one hidden.
  EXPECT_EQ(d.attr(1, 3), 0x70);
  EXPECT_TRUE(d.cursor_hidden);
}

// A line mode with more rows than the terminal is never offered, and one a
// video method starts in falls back to 25 lines.
TEST_F(LayoutTest, LineModesTallerThanTheTerminalAreRefused) {
  struct Case { int method; int host; int rows; bool offer; };
  const Case cases[] = {
      {5, 25, 22, false}, {5, 43, 22, true}, {6, 43, 22, false}, {6, 50, 22, true},
      {3, 25, 22, false}, {3, 43, 40, true}, {4, 30, 22, false}, {7, 25, 22, false},
      {7, 28, 25, false}, {7, 24, 21, false},
  };
  for (const Case& c : cases) {
    wex_params().video_method = std::uint8_t(c.method);
    machine("", c.host);
    std::string what = std::to_string(c.method) + " on " + std::to_string(c.host);
    EXPECT_EQ(screen_state.text_rows, c.rows) << what;
    EXPECT_EQ(line_mode_offer().key != 0, c.offer) << what;
    if (c.offer) continue;
    keys("F9 4 5 Esc");
    EXPECT_EQ(screen_state.text_rows, c.rows) << what;
    EXPECT_EQ(beeps(100), 0u) << what;
  }
}

TEST_F(LayoutTest, ATerminalThatShrinksBelowTheLineModeGoesBackTo25Lines) {
  wex_params().video_method = 5;
  machine("", 50);
  keys("F9 4");
  ASSERT_EQ(screen_state.text_rows, 40);
  keys("resize 30 x dump:small");
  EXPECT_EQ(screen_state.text_rows, 22);
  pc::ScreenDump d = dumped("small");
  EXPECT_EQ(d.line(0), "x");
  EXPECT_EQ(d.line(22).substr(60), "Line     1   Col   2");
}

TEST_F(LayoutTest, The25LineModeTakesARowLessOnA24RowTerminal) {
  wex_params().video_method = 0;
  machine("", 24);
  EXPECT_EQ(screen_state.text_rows, 21);
  text({"text"});
  keys("F8 resize 30 Right dump:grown");
  EXPECT_EQ(screen_state.text_rows, 22);
  EXPECT_FALSE(windows_split);
  pc::ScreenDump d = dumped("grown");
  EXPECT_EQ(d.line(0), "text");
  EXPECT_EQ(d.line(22).substr(60), "Line     1   Col   2");
  EXPECT_EQ(d.line(23).substr(0, 7), "F1 File");
  keys("resize 24 Left dump:shrunk");
  EXPECT_EQ(screen_state.text_rows, 21);
  EXPECT_EQ(dumped("shrunk").line(22).substr(0, 7), "F1 File");
}

TEST_F(LayoutTest, PassiveRowsFollowTheTerminal) {
  wex_params().video_method = 8;
  machine("", 30);
  EXPECT_EQ(screen_state.text_rows, 27);
  text({"text"});
  keys("resize 40 Right dump:40");
  EXPECT_EQ(screen_state.text_rows, 37);
  pc::ScreenDump d = dumped("40");
  EXPECT_EQ(d.line(0), "text");
  EXPECT_EQ(d.line(37).substr(60), "Line     1   Col   2");
  EXPECT_EQ(d.line(38).substr(0, 7), "F1 File");
  keys("resize 24 Left");
  EXPECT_EQ(screen_state.text_rows, 21);
}

}  // namespace
