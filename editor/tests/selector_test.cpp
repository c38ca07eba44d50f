// The file selector: pages of six columns, "more...", the keys, ordinary
// files only, names a screen cannot show.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "editor/files.h"
#include "editor/selector.h"
#include "editor/tests/layout_fixture.h"

namespace fs = std::filesystem;

namespace {

class SelectorTest : public LayoutTest {
 protected:
  fs::path dir, old_cwd;
  void SetUp() override {
    LayoutTest::SetUp();
    dir = fs::path(CORVEL_TEST_TMP) / "selector" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    old_cwd = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    LayoutTest::TearDown();
  }
  static void make(const std::string& name, const std::string& text = "x\n") {
    std::ofstream(name, std::ios::binary) << text;
  }
  static void make_many(int n) {
    for (int i = 0; i < n; ++i) make('f' + std::to_string(1000 + i) + ".txt");
  }
  // The names in the slots of a dumped page, in slot order ("" for empty).
  static std::vector<std::string> slots(const pc::ScreenDump& d, int text_rows = 22) {
    std::vector<std::string> v;
    for (int k = 0; k < text_rows * 6; ++k) {
      std::string s = d.text(k / 6).substr(std::size_t((k % 6) * 13 + 1), 12);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      v.push_back(s);
    }
    return v;
  }
  static int selected(const pc::ScreenDump& d, int text_rows = 22) {
    for (int k = 0; k < text_rows * 6; ++k)
      if (d.attr(k / 6, (k % 6) * 13 + 1) == 0x70) return k;
    return -1;
  }
  std::string run(const std::string& script, const std::string& pattern = "*.*") {
    feed(script);
    return select_file(pattern);
  }
};

TEST_F(SelectorTest, TwoHundredFilesShow131NamesAndMore) {
  make_many(200);
  std::string got = run("dump:first PgDn Enter dump:second Esc");
  EXPECT_EQ(got, "");
  pc::ScreenDump first = dumped("first");
  std::vector<std::string> s = slots(first);
  std::set<std::string> seen;
  for (int k = 0; k < 131; ++k) {
    EXPECT_EQ(s[std::size_t(k)].size(), 9u) << k;
    seen.insert(s[std::size_t(k)]);
  }
  EXPECT_EQ(seen.size(), 131u);
  EXPECT_EQ(s[131], "more...");
  EXPECT_EQ(first.line(21).substr(66), "more...");
  EXPECT_EQ(selected(first), 0);
  // The prompt: the pattern, and how to choose.
  EXPECT_EQ(first.line(23).substr(0, 7), "Select:");
  EXPECT_NE(first.line(23).find("*.*"), std::string::npos);
  EXPECT_NE(first.text(24).find("Use \x1B/\x1A/\x18/\x19 to select a file to load, then press Enter."),
            std::string::npos);
  // The second page: the other 69 names, no "more...".
  std::vector<std::string> s2 = slots(dumped("second"));
  for (int k = 0; k < 69; ++k) {
    EXPECT_FALSE(s2[std::size_t(k)].empty()) << k;
    seen.insert(s2[std::size_t(k)]);
  }
  EXPECT_EQ(s2[69], "");
  EXPECT_EQ(seen.size(), 200u);
}

TEST_F(SelectorTest, MoreOnAPageThatHeldTheLastNames) {
  make_many(131);
  // "more..." stands on the full page; Enter on it beeps and the page
  // stays, still usable.
  std::string got = run("PgDn Enter dump:after Left Enter");
  pc::ScreenDump d = dumped("after");
  EXPECT_EQ(slots(d)[131], "more...");
  EXPECT_EQ(selected(d), 131);
  EXPECT_EQ(beeps(100), 1u);
  EXPECT_EQ(got, slots(d)[130]);
  EXPECT_TRUE(fs::exists(got));
}

TEST_F(SelectorTest, CursorKeys) {
  // 20 names: rows of 6, 6, 6 and 2.
  make_many(20);
  struct Case { const char* keys; int slot; };
  const Case cases[] = {
      {"", 0}, {"Right", 1}, {"Left", 0}, {"Right Right Left", 1},
      {"PgDn", 19}, {"PgDn Right", 19}, {"PgDn PgUp", 0},
      {"Down Down Right Home", 12}, {"Down End", 11}, {"Down Down Down End", 19},
      {"Down", 6}, {"Right Down Down Down", 19},
      // Down from the bottom of a column: the top of the next column.
      {"Right Right Down Down Down", 3},
      // Not from the last column.
      {"End Down Down Down", 17},
      // Up from the top row: the bottom of the column to the left.
      {"Right Right Up", 19}, {"Right Right Right Up", 14}, {"Right Up", 18},
      // Not from the first column.
      {"Up", 0},
      // Ctrl-F and Ctrl-G are PgUp and PgDn while the prompt is held.
      {"Ctrl+G", 19}, {"Ctrl+G Ctrl+F", 0},
      // Other keys do nothing.
      {"a Tab", 0},
  };
  for (const Case& c : cases) {
    machine("");
    std::string got = run(std::string(c.keys) + " dump:sel Enter");
    pc::ScreenDump d = dumped("sel");
    EXPECT_EQ(selected(d), c.slot) << c.keys;
    EXPECT_EQ(got, slots(d)[std::size_t(c.slot)]) << c.keys;
    EXPECT_EQ(beeps(100), 0u) << c.keys;
  }
}

TEST_F(SelectorTest, OrdinaryFilesOnlyInTheDirectoryOfThePattern) {
  make("a.txt");
  make("b.doc");
  make(".hidden.txt");
  fs::create_directories("sub.txt");
  fs::create_directories("docs");
  make("docs/inner.txt");
  std::string got = run("dump:page Enter", "*.txt");
  std::vector<std::string> s = slots(dumped("page"));
  EXPECT_EQ(s[0], "a.txt");
  EXPECT_EQ(s[1], "");
  EXPECT_EQ(got, "a.txt");
  // The pattern's directory goes in front of the chosen name, "\" too.
  EXPECT_EQ(run("Enter", "docs/*.txt"), "docs/inner.txt");
  EXPECT_EQ(run("Enter", "docs\\*"), "docs\\inner.txt");
  // An empty pattern is "*.*".
  feed("dump:all Esc");
  EXPECT_EQ(select_file(""), "");
  std::set<std::string> all;
  for (const std::string& n : slots(dumped("all")))
    if (!n.empty()) all.insert(n);
  EXPECT_EQ(all, (std::set<std::string>{"a.txt", "b.doc"}));
}

TEST_F(SelectorTest, NoMatchGivesThePatternBackAndEscGivesNothing) {
  make("a.txt");
  feed("");
  EXPECT_EQ(select_file("*.none"), "*.none");
  EXPECT_EQ(select_file("missing/*.txt"), "missing/*.txt");
  EXPECT_EQ(run("Right Esc"), "");
}

TEST_F(SelectorTest, TheWindowIsRedrawnAfterwards) {
  make("a.txt");
  machine("");
  text({"text of the workspace"});
  feed("Esc dump:after");
  select_file("*.*");
  try {
    key_get();
  } catch (const pc::ScriptEnded&) {
  }
  pc::ScreenDump d = dumped("after");
  EXPECT_EQ(d.line(0), "text of the workspace");
  EXPECT_EQ(d.line(22).substr(60), "Line     1   Col   1");
  EXPECT_FALSE(prompt_held());
}

TEST_F(SelectorTest, NamesAScreenCannotShow) {
  struct Case { std::string name; std::string shown; };
  const Case cases[] = {
      {"plain.txt", "plain.txt"},
      {"caf\xC3\xA9.txt", "caf\x82.txt"},     // é has a glyph
      {"a\x01" "b", "a?b"},                    // a control character
      {"tab\there", "tab?here"},
      {"bad\xFF.txt", "bad?.txt"},             // no UTF-8
      {"\xE2\x82\xAC.txt", "?.txt"},          // the euro sign has no glyph
      {"cut\xC3", "cut?"},                     // a sequence cut short
      {"a name with spaces", "a name with\xAF"},
      {"exactly12.ab", "exactly12.ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(slot_text(c.name), c.shown) << c.name;
}

TEST_F(SelectorTest, NamesAScreenCannotShowAreSelectedCorrectly) {
  const std::string odd = "odd\x01name \xFF.txt";
  make(odd, "the odd one\n");
  machine("");
  feed("F1 L Enter dump:page Enter");
  try {
    while (run_one_key()) {}
  } catch (const pc::ScriptEnded&) {
  }
  EXPECT_EQ(slots(dumped("page"))[0], "odd?name ?.\xAF");
  EXPECT_EQ(lines(), (Lines{"the odd one"}));
  EXPECT_EQ(std::string(cur_ws->file_name), odd);
}

TEST_F(SelectorTest, LoadWithAPatternOpensTheSelector) {
  make("one.txt", "first\n");
  make("two.doc", "second\n");
  machine("");
  keys("F1 L \"*.doc\" Enter dump:page Enter dump:loaded");
  EXPECT_EQ(dumped("page").line(23).substr(0, 7), "Select:");
  EXPECT_EQ(lines(), (Lines{"second"}));
  pc::ScreenDump d = dumped("loaded");
  EXPECT_EQ(d.line(0), "second");
  EXPECT_EQ(d.line(22).substr(0, 10), "1 two.doc ");
}

TEST_F(SelectorTest, TwentyFourRowsGive126Slots) {
  make_many(130);
  machine("", 24);
  std::string got = run("dump:page PgDn Enter dump:next Esc");
  std::vector<std::string> s = slots(dumped("page"), 21);
  EXPECT_EQ(s[125], "more...");
  EXPECT_FALSE(s[124].empty());
  // The next page: the other 5.
  std::vector<std::string> n = slots(dumped("next"), 21);
  EXPECT_FALSE(n[4].empty());
  EXPECT_TRUE(n[5].empty());
}

}  // namespace
