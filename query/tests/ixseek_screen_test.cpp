// ixseek driven headless: the command line, start-up failures, the FILES
// screen and its keys, the Query command's errors, recall and clearing, and
// candidate files that cannot be read during a phrase query.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/testing/headless_run.h"
#include "query/tests/ixseek_run.h"
#include "query/tests/query_fixture.h"

namespace {

const std::string ixseek = CORVEL_BIN_DIR "/ixseek";

const std::vector<ixtest::doc> small_docs = {
    {"a.txt", "The quick brown fox jumps over the lazy dog\n"},
    {"b.txt", "A quick red fox; computers compute\n"},
    {"c.txt", "the category of one cat\n"},
    {"d.txt", "new york is a big city\n"},
    {"e.txt", "alpha beta gamma\n"},
};

// Column of the Query field on the second prompt line: "Query? " and 61
// cells, centred.
constexpr int query_field_col = (80 - 68) / 2 + 7;

class IxseekScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(ixseek)) GTEST_SKIP() << "ixseek not built";
    dir = ixtest::test_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  pc::HeadlessResult run(const std::vector<std::string>& args, const std::string& keys, int rows = 25) {
    pc::HeadlessOptions o;
    o.cwd = dir;
    o.rows = rows;
    o.timeout_seconds = 30;
    return pc::headless_run(ixseek, args, keys, o);
  }
  // File names shown on the list rows of a dump, top to bottom.
  static std::vector<std::string> names(const pc::ScreenDump& d) {
    std::vector<std::string> v;
    for (int r = 1; r < d.rows - 3; ++r) {
      std::string l = d.line(r);
      if (!l.empty()) v.push_back(l.substr(0, l.find(' ')));
    }
    return v;
  }
  std::string dir;
};

TEST_F(IxseekScreen, UsageWithoutIndexName) {
  for (auto args : {std::vector<std::string>{}, std::vector<std::string>{"/L2", "-W"}}) {
    auto r = run(args, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("\nCorvel Index v1.0 ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\nUsage:   ixseek indexname [/Ld] [/W]\n\n"), std::string::npos);
    EXPECT_NE(r.out.find("                       d=2 - Long description only.\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n         /W      Turn WORD-WRAP on when viewing files.  Default is no wrap.\n"),
              std::string::npos);
    EXPECT_NE(r.out.find(" word-wrap will be performed on long lines.\n\n"), std::string::npos);
  }
}

TEST_F(IxseekScreen, MissingIndexAndStopWords) {
  auto r = run({"nosuch.wix"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open index [nosuch].\n");
  r = run({"sub/nosuch.x.y"}, "");
  EXPECT_EQ(r.out, "Could not open index [sub/nosuch].\n");

  // notindex.wds neither in the current directory nor beside the program
  // (a copy of it, away from the shipped stop-word file).
  ixtest::fixture_options opt;
  opt.write_stop_file = false;
  ixtest::build_fixture(dir, "idx", small_docs, opt);
  std::filesystem::create_directories(dir + "/prog");
  std::filesystem::copy_file(ixseek, dir + "/prog/ixseek");
  pc::HeadlessOptions o;
  o.cwd = dir;
  r = pc::headless_run(dir + "/prog/ixseek", {"idx"}, "Alt+X", o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not find file [notindex.wds].\n");
  // Beside the program it is found.
  ixtest::write_file(dir + "/prog/notindex.wds", "the\n");
  r = pc::headless_run(dir + "/prog/ixseek", {"idx"}, "Alt+X", o);
  EXPECT_EQ(r.status, 0);

  // A damaged word data file (header cut short) is refused the same way.
  ixtest::build_fixture(dir, "idx", small_docs);
  std::filesystem::resize_file(dir + "/idx.wdt", 20);
  r = run({"idx"}, "Alt+X");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open index [idx].\n");
}

TEST_F(IxseekScreen, StartScreenAndAltX) {
  ixtest::build_fixture(dir, "idx", small_docs);
  auto r = run({"idx.wdt"}, "dump Alt+X");
  EXPECT_EQ(r.status, 0);
  const pc::ScreenDump* d = r.dump("");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(0), "QUERY: (none)");
  EXPECT_EQ(d->attr(0, 79), 0x70);
  EXPECT_EQ(names(*d), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(d->attr(1, 0), 0x0E);  // the cursor row
  EXPECT_EQ(d->attr(2, 0), 0x1E);
  std::string wdt = ixtest::read_file(dir + "/idx.wdt");
  long words = static_cast<unsigned char>(wdt[9]) | (static_cast<unsigned char>(wdt[10]) << 8);
  char status[96];
  std::snprintf(status, sizeof status, "%-37s%6ld Words  %6ld Files  %6ld Selected", "idx", words, 5L, 5L);
  EXPECT_EQ(d->text(22), status);
  EXPECT_EQ(d->attr(22, 0), 0x70);
  EXPECT_EQ(d->line(23), "FILES:");
  EXPECT_NE(d->text(24).find("PgUp/PgDn Select    Limit    Open    Query"), std::string::npos);
  EXPECT_EQ(d->text(24).find("Clear"), std::string::npos);
  EXPECT_TRUE(d->cursor_hidden);

  // A long index name keeps the counts on the row: it is shown by its end.
  r = run({dir + "/idx"}, "dump Alt+X");
  ASSERT_NE(r.dump(""), nullptr);
  std::string line = r.dump("")->line(22);
  EXPECT_EQ(line.rfind("...", 0), 0u) << line;
  EXPECT_NE(line.find("/idx "), std::string::npos);
  EXPECT_EQ(line.substr(line.size() - 10), "5 Selected");
}

TEST_F(IxseekScreen, BannerStaysAboutThreeSeconds) {
  ixtest::build_fixture(dir, "idx", small_docs);
  // The first key is read after the banner's 54-tick wait; then the status
  // line stands in its place.
  auto r = run({"idx"}, "dump Alt+X");
  const pc::ScreenDump* d = r.dump("");
  ASSERT_NE(d, nullptr);
  EXPECT_GE(d->tick, 55u);
  EXPECT_EQ(d->line(22).rfind("idx ", 0), 0u);
}

TEST_F(IxseekScreen, ScrollingAListLongerThanTheScreen) {
  ixtest::build_fixture(dir, "idx",
                        ixtest::numbered_docs(40, [](int i) { return "word" + std::to_string(i) + "\n"; }));
  std::string keys = "dump:start";
  for (int i = 0; i < 25; ++i) keys += " Down";
  keys += " dump:down25 PgDn dump:pgdn PgDn dump:end Home dump:home End dump:last Up dump:up Alt+X";
  auto r = run({"idx"}, keys);
  ASSERT_EQ(r.status, 0);
  auto row_of_cursor = [](const pc::ScreenDump& d) {
    for (int row = 1; row < 22; ++row)
      if (d.attr(row, 0) == 0x0E) return row;
    return -1;
  };
  const pc::ScreenDump* d = r.dump("start");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(names(*d).front(), "F00");
  EXPECT_EQ(names(*d).size(), 21u);
  d = r.dump("down25");  // cursor 25 on the last row, top 5
  EXPECT_EQ(names(*d).front(), "F05");
  EXPECT_EQ(row_of_cursor(*d), 21);
  EXPECT_EQ(d->line(21).substr(0, 3), "F25");
  d = r.dump("pgdn");  // top 19 at most (40 - 21), cursor 39
  EXPECT_EQ(names(*d).front(), "F19");
  EXPECT_EQ(d->line(row_of_cursor(*d)).substr(0, 3), "F39");
  d = r.dump("end");  // PgDn at the end leaves the cursor on the last file
  EXPECT_EQ(names(*d).front(), "F19");
  EXPECT_EQ(d->line(row_of_cursor(*d)).substr(0, 3), "F39");
  d = r.dump("home");
  EXPECT_EQ(names(*d).front(), "F00");
  EXPECT_EQ(row_of_cursor(*d), 1);
  d = r.dump("last");
  EXPECT_EQ(d->line(row_of_cursor(*d)).substr(0, 3), "F39");
  d = r.dump("up");
  EXPECT_EQ(d->line(row_of_cursor(*d)).substr(0, 3), "F38");
  EXPECT_EQ(names(*d).front(), "F19");
}

TEST_F(IxseekScreen, LayoutFollowsTheRows) {
  ixtest::build_fixture(dir, "idx", small_docs);
  auto r = run({"idx"}, "dump Alt+X", 40);
  const pc::ScreenDump* d = r.dump("");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->rows, 40);
  EXPECT_EQ(d->line(37).rfind("idx ", 0), 0u);
  EXPECT_EQ(d->line(38), "FILES:");
}

struct error_case {
  const char* query;
  const char* message;
  int position;
};

TEST_F(IxseekScreen, QueryErrorsShownInPlace) {
  ixtest::build_fixture(dir, "idx", small_docs);
  const error_case cases[] = {
      {"a b", "Not a valid operator.", 2},
      {"(not not a)", "Not a valid expression.", 0},
      {"(a b)", "Not a valid expression.", 0},
      {"(a or b", "Unbalanced parenthesis.", 7},
      {"a)", "Unbalanced parenthesis.", 1},
      {"a .0. b", "Not a valid operator.", 3},
      {"fox and *", "Not a valid word.", 8},
      {"and", "Not a valid expression.", 0},
      {"zebra", "No files found matching query.", 5},
  };
  // First a query that works, so that the list shows its files.
  std::string keys = "\"q\" \"fox\" Enter";
  for (const error_case& c : cases) {
    std::string q;
    for (char ch : std::string(c.query)) q += ch == '"' ? std::string("\\\"") : std::string(1, ch);
    keys += std::string(" \"q\" \"") + q + "\" Enter dump Esc \"fox\" Enter";
  }
  keys += " Alt+X";
  auto r = run({"idx"}, keys);
  ASSERT_EQ(r.dumps.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const error_case& c = cases[i];
    SCOPED_TRACE(c.query);
    const pc::ScreenDump& d = r.dumps[i];
    EXPECT_EQ(d.line(23).substr(0, 6), "ERROR:");
    EXPECT_NE(d.line(23).find(c.message), std::string::npos) << d.line(23);
    EXPECT_EQ(d.cursor_row, 24);
    EXPECT_EQ(d.cursor_col, query_field_col + c.position);
    EXPECT_NE(d.text(24).find(std::string("Query? ") + c.query), std::string::npos);
    // The list still shows the files of the previous query.
    EXPECT_EQ(names(d), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(d.line(0), std::string("QUERY: ") + c.query);
  }
  // Every error sounds the attention beep.
  int attention = 0;
  for (const pc::Beep& b : r.beeps) attention += b.hz == 2000;
  EXPECT_EQ(attention, static_cast<int>(std::size(cases)));
}

TEST_F(IxseekScreen, HistoryRecallWrapsAndEmptyQueryClears) {
  ixtest::build_fixture(dir, "idx", small_docs);
  auto r = run({"idx"},
               "\"q\" Up dump:empty Enter "
               "\"q\" \"quick\" Enter \"q\" \"fox\" Enter \"q\" \"alpha\" Enter "
               "\"q\" dump:help Up dump:u1 Up dump:u2 Up dump:u3 Up dump:u4 Esc Esc "
               "\"q\" Down dump:d1 Down dump:d2 Enter dump:reused "
               "\"q\" \"QUICK\" Enter dump:same "
               "\"q\" Enter dump:cleared Alt+X");
  ASSERT_EQ(r.status, 0);
  auto field = [&](const char* label) {
    const pc::ScreenDump* d = r.dump(label);
    EXPECT_NE(d, nullptr) << label;
    if (!d) return std::string();
    std::string t = d->text(24);
    std::size_t at = t.find("Query? ");
    std::string f = t.substr(at + 7, 61);
    return f.substr(0, f.find('\xB0'));
  };
  // Up with an empty history does nothing; Enter on the empty field clears.
  EXPECT_EQ(field("empty"), "");
  EXPECT_EQ(r.dump("empty")->line(23), "Query:");
  EXPECT_NE(r.dump("help")->text(23).find("\x18/\x19 Previous/Next Query"), std::string::npos);
  EXPECT_EQ(field("u1"), "alpha");
  EXPECT_EQ(field("u2"), "fox");
  EXPECT_EQ(field("u3"), "quick");
  EXPECT_EQ(field("u4"), "alpha");
  EXPECT_EQ(r.dump("u1")->cursor_col, query_field_col + 5);
  // After the wrap the current slot is the last one again: Down shows it
  // and moves to the first.
  EXPECT_EQ(field("d1"), "fox");
  EXPECT_EQ(field("d2"), "alpha");
  EXPECT_EQ(names(*r.dump("reused")), (std::vector<std::string>{"E"}));
  EXPECT_EQ(names(*r.dump("same")), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(r.dump("same")->line(0), "QUERY: QUICK");
  const pc::ScreenDump* c = r.dump("cleared");
  EXPECT_EQ(c->line(0), "QUERY: (none)");
  EXPECT_EQ(names(*c).size(), small_docs.size());
  EXPECT_EQ(c->text(24).find("Clear"), std::string::npos);
}

TEST_F(IxseekScreen, EscOnEmptyFieldClearsTheQuery) {
  ixtest::build_fixture(dir, "idx", small_docs);
  auto r = run({"idx"}, "\"q\" \"fox\" Enter dump:q \"q\" \"x\" Esc Esc dump:c Alt+X");
  EXPECT_EQ(r.dump("q")->line(0), "QUERY: fox");
  EXPECT_NE(r.dump("q")->text(24).find("Clear"), std::string::npos);
  EXPECT_EQ(r.dump("c")->line(0), "QUERY: (none)");
  EXPECT_EQ(names(*r.dump("c")).size(), small_docs.size());
}

TEST_F(IxseekScreen, QueryFieldHoldsSixtyCharacters) {
  ixtest::build_fixture(dir, "idx", small_docs);
  // 61 characters typed: the field keeps the first 60, which are run.
  const std::string typed = "fox or quick or alpha or beta or gamma or york or city or big";
  ASSERT_EQ(typed.size(), 61u);
  auto r = run({"idx"}, "\"q\" \"" + typed + "\" Enter dump Alt+X");
  ASSERT_EQ(r.status, 0);
  const pc::ScreenDump* d = r.dump("");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(0), "QUERY: " + typed.substr(0, 60));
  EXPECT_EQ(d->line(23), "FILES:");
  EXPECT_EQ(names(*d), (std::vector<std::string>{"A", "B", "D", "E"}));
}

// A candidate that cannot be read is no match: one box for the whole query
// names the first and counts them, and they are left out of the result.
TEST_F(IxseekScreen, MissingCandidateFilesAreLeftOut) {
  std::vector<ixtest::doc> docs = small_docs;
  docs.push_back({"f.txt", "a quick brown fox\n"});
  docs.push_back({"g.txt", "quick brown bears\n"});
  ixtest::build_fixture(dir, "idx", docs);
  std::filesystem::remove(dir + "/a.txt");
  std::filesystem::remove(dir + "/f.txt");
  auto r = run({"idx"}, "\"q\" \"\\\"quick brown\\\"\" Enter dump:box Space dump:after Alt+X");
  ASSERT_EQ(r.status, 0);
  const pc::ScreenDump* d = r.dump("box");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(23).substr(0, 6), "ERROR:");
  EXPECT_NE(d->line(23).find("Cannot read a.txt (2 files left out)."), std::string::npos) << d->line(23);
  EXPECT_EQ(names(*r.dump("after")), (std::vector<std::string>{"G"}));
}

TEST_F(IxseekScreen, EmptyIndexOnlyClamps) {
  ixtest::build_fixture(dir, "idx", {});
  auto r = run({"idx"}, "Enter Down PgDn End Up Home dump Alt+X");
  ASSERT_EQ(r.status, 0);
  const pc::ScreenDump* d = r.dump("");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(names(*d).empty());
  EXPECT_EQ(d->line(23), "FILES:");
}

TEST_F(IxseekScreen, ListStylesFromTheCommandLine) {
  ixtest::build_fixture(dir, "idx", small_docs);
  auto r = run({"idx", "/l1"}, "dump Alt+X");
  const pc::ScreenDump* d = r.dump("");
  ASSERT_NE(d, nullptr);
  char line[96];
  std::snprintf(line, sizeof line, "%-12s   %-65.65s", "A.TXT", "The quick brown fox jumps over the lazy dog");
  EXPECT_EQ(d->text(1), line);
  r = run({"idx", "-L2"}, "dump Alt+X");
  EXPECT_EQ(r.dump("")->line(1), "The quick brown fox jumps over the lazy dog");
}

}  // namespace

namespace {

TEST_F(IxseekScreen, DamagedWordSetGivesAnErrorBox) {
  ixtest::fixture_options opt;
  opt.packed = true;
  ixtest::build_fixture(dir, "idx", small_docs, opt);
  std::filesystem::resize_file(dir + "/idx.wdt", word_header_size + 3);
  auto r = run({"idx"}, "\"q\" \"quick or zebra\" Enter dump:box Space dump:after Esc Esc Alt+X");
  ASSERT_EQ(r.status, 0);
  const pc::ScreenDump* box = r.dump("box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->line(23).substr(0, 6), "ERROR:");
  EXPECT_NE(box->line(23).find("Not a valid Ixd database."), std::string::npos) << box->line(23);
  // The damaged set counts as empty.
  EXPECT_NE(r.dump("after")->line(23).find("No files found matching query."), std::string::npos);
}

TEST_F(IxseekScreen, ShortFileRecordShowsTheNameAndAnErrorBox) {
  ixtest::build_fixture(dir, "idx", small_docs);
  std::filesystem::resize_file(dir + "/idx.fdt", file_header_size + 4 * file_record_size + 10);
  auto r = run({"idx"}, "dump:box Space dump:after Alt+X");
  const pc::ScreenDump* box = r.dump("box");
  ASSERT_NE(box, nullptr);
  EXPECT_NE(box->line(23).find("Not a valid Ixd database."), std::string::npos) << box->line(23);
  const pc::ScreenDump* after = r.dump("after");
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->line(5), "E.TXT");
  EXPECT_EQ(after->line(4).substr(0, 3), "D  ");
  EXPECT_EQ(r.status, 0);
}

TEST_F(IxseekScreen, DamagedKeyedIndexEndsWithItsMessage) {
  std::vector<ixtest::doc> docs;
  for (int i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    docs.push_back({name, "x\n"});
  }
  ixtest::build_fixture(dir, "idx", docs);
  ASSERT_GT(std::filesystem::file_size(dir + "/idx.fix"), 1030u + 1024u);
  // Spoil the own position of every node after the header.
  std::string fix = ixtest::read_file(dir + "/idx.fix");
  for (std::size_t at = 1030; at < fix.size(); at += 1024) fix[at] = 0x55;
  ixtest::write_file(dir + "/idx.fix", fix);
  auto r = run({"idx"}, "Alt+X");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ERROR WHILE READING FILE - Record Number"), std::string::npos) << r.out;
}

}  // namespace

namespace {

TEST_F(IxseekScreen, NextAndPreviousFileFromTheViewer) {
  ixtest::build_fixture(dir, "idx", {{"one.txt", "first file\n"}, {"two.txt", "second file\n"}});
  auto r = run({"idx"},
               "Enter dump:v1 Ctrl+PgDn dump:v2 Ctrl+PgDn dump:v2again Ctrl+PgUp dump:back "
               "Ctrl+PgUp dump:first Esc dump:list Alt+X");
  ASSERT_EQ(r.status, 0);
  auto shown = [&](const char* label) {
    const pc::ScreenDump* d = r.dump(label);
    EXPECT_NE(d, nullptr) << label;
    return d ? d->line(1) : std::string();
  };
  EXPECT_EQ(shown("v1"), "first file");
  EXPECT_EQ(shown("v2"), "second file");
  EXPECT_EQ(shown("v2again"), "second file");
  EXPECT_EQ(shown("back"), "first file");
  EXPECT_EQ(shown("first"), "first file");
  EXPECT_NE(r.dump("v2")->line(23).find("VIEW: two.txt"), std::string::npos) << r.dump("v2")->line(23);
  // Each end of the list gives one error beep.
  int short_beeps = 0;
  for (const pc::Beep& b : r.beeps) short_beeps += b.hz == 100;
  EXPECT_EQ(short_beeps, 2);
  const pc::ScreenDump* l = r.dump("list");
  EXPECT_EQ(l->attr(1, 0), 0x0E);
  EXPECT_EQ(l->attr(2, 0), 0x1E);
}

}  // namespace
