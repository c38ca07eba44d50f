// Queries evaluated over a fixture index: the file sets of words, prefixes
// and stop words, the operators, and phrases and proximity confirmed by
// rescanning the candidate files; the history.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/params.h"
#include "platform/pc/pc.h"
#include "query/ixseek.h"
#include "query/phrase.h"
#include "query/query.h"
#include "query/tests/query_fixture.h"
#include "query/tests/query_session.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

// Runs whole queries through the parser and the evaluator and compares the files left in
// ix.result_set with sets worked out by hand from these texts. A file's number is its place in
// this list, so adding or moving an entry changes the expected sets. The tests run over four
// databases with the same contents, made in different ways, and must get the same answers from
// each. All state is in the global ix: SetUp opens a session on it, TearDown closes it, and each
// test clears the history first, so that no stored result stands in for an evaluation.
const std::vector<ixtest::doc> docs = {
    {"a.txt", "The quick brown fox jumps over the lazy dog\n"},
    {"b.txt", "A quick red fox; computers compute\n"},
    {"c.txt", "the category of one cat\n"},
    {"d.txt", "new york is a big city\n"},
    {"e.txt", "york new city\n"},
    {"f.txt", "alpha beta gamma\n"},
    {"g.txt", "alpha x beta\n"},
    {"h.txt", "beta alpha\n"},
    {"i.txt", "the cat sat\n"},
};

std::set<int> result_files() {
  std::set<int> s;
  // Stops at file_count, so bits of the set past the last file are not reported.
  for (long n = 0; n < ix.file_count; ++n)
    if (set_has(ix.result_set.data(), n)) s.insert(static_cast<int>(n));
  return s;
}

// Runs a query as the Query command does after the field is accepted.
int run(const char* q) {
  std::snprintf(ix.query_text, sizeof ix.query_text, "%s", q);
  // parse_query rewrites the buffer it is given, so it gets a copy and query_text keeps the query
  // as typed.
  std::snprintf(ix.parse_buffer, sizeof ix.parse_buffer, "%s", q);
  // -2 tells a query the parser refused from the -1 expected when no file matches.
  if (parse_query(ix.parse_buffer) < 0) return -2;
  return execute_query();
}

// How the fixture database is made: straight through the libraries with
// plain or packed sets, or by ixmake itself (with /C: packed).
enum class made_by { plain, packed, ixmake, ixmake_packed };

class QueryEval : public ::testing::TestWithParam<made_by> {
 protected:
  void SetUp() override {
    // Indexed by the value of made_by, so the order must follow the enum.
    static const char* const names[] = {"eval_plain", "eval_packed", "eval_ixmake", "eval_ixmake_c"};
    dir = ixtest::test_dir(names[static_cast<int>(GetParam())]);
    ixtest::fixture_options opt;
    opt.packed = GetParam() == made_by::packed;
    opt.stop_words = {"the", "of", "is"};
    if (GetParam() == made_by::plain || GetParam() == made_by::packed) {
      ixtest::build_fixture(dir, "idx", docs, opt);
    } else {
      std::string ixmake = CORVEL_BIN_DIR "/ixmake";
      if (!std::filesystem::exists(ixmake)) GTEST_SKIP() << "ixmake not built";
      // build_fixture writes the stop word file itself; here it must be in place before ixmake
      // runs, with the same words as opt.stop_words.
      ixtest::write_file(dir + "/notindex.wds", "the of is\n");
      std::string cmd = "cd '" + dir + "' && '" + ixmake + "' idx";
      for (const auto& d : docs) {
        ixtest::write_file(dir + "/" + d.name, d.text);
        // The names are passed in the order of docs, the order by which the expected sets number
        // the files.
        cmd += " " + d.name;
      }
      if (GetParam() == made_by::ixmake_packed) cmd += " /C";
      cmd += " > ixmake.log 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << ixtest::read_file(dir + "/ixmake.log");
      std::string wdt = ixtest::read_file(dir + "/idx.wdt");
      ASSERT_GE(wdt.size(), 9u);
      // Bit 0 of byte 7 must be set just when /C was given; otherwise both ixmake variants could
      // run on the same form of set unnoticed.
      ASSERT_EQ(wdt[7] & 1, GetParam() == made_by::ixmake_packed ? 1 : 0);
    }
    // The session opens idx.wix by a relative name and the files are keyed by name alone, so the
    // directory is entered before opening.
    cwd = std::make_unique<ixtest::in_dir>(dir);
    ASSERT_NO_FATAL_FAILURE(ixtest::open_query_session());
    // DOS dates hold the year from 1980 in the top 7 bits, then 4 bits of month and 5 of day.
    // These limits run from 1 January 1980 to 31 December 2107, so no valid date is cut.
    ix.earliest = {0, (0 << 9) | (1 << 5) | 1};
    ix.latest = {0, static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31)};
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp skipped or failed; without cwd no session was opened
    // and there is nothing to close.
    if (!cwd) return;
    ixtest::close_query_session();
    cwd.reset();
  }
  std::string dir;
  std::unique_ptr<ixtest::in_dir> cwd;
};

struct eval_case {
  const char* query;
  std::set<int> files;  // empty: "No files found matching query."
};

// Operators group from the right: "brown and dog or red" is brown and (dog or red), {0} with {0,
// 1}, giving {0}; from the left it would give {0, 1}. "not" takes in all that follows it. A stop
// word alone matches every file, but in a phrase its place counts: "the cat" finds only file 8.
// Proximity counts words in either direction, so "alpha .1. beta" also finds "beta alpha" in file
// 7. In file 3 "city" is the fourth word after "york", so .4. matches and .3. does not.
const eval_case eval_cases[] = {
    {"quick and fox", {0, 1}},
    {"quick & fox", {0, 1}},
    {"QUICK AND FOX", {0, 1}},
    {"quick and brown or red", {0, 1}},
    {"fox or cat and quick", {0, 1}},
    {"brown and dog or red", {0}},
    {"not quick or fox", {2, 3, 4, 5, 6, 7, 8}},
    {"not a", {0, 2, 4, 5, 6, 7, 8}},
    {"\"quick brown fox\"", {0}},
    {"\"quick * fox\"", {0, 1}},
    {"\"brown * jumps\"", {0}},
    {"\"brown * over\"", {}},
    {"comput*", {1}},
    {"Comput*", {1}},
    {"cat*", {2, 8}},
    {"\"the cat\"", {8}},
    {"\"the cat*\"", {2, 8}},
    {"alpha .1. beta", {5, 7}},
    {"alpha .2. beta", {5, 6, 7}},
    {"beta .1. gamma", {5}},
    {"\"new york\" .4. city", {3}},
    {"\"new york\" .3. city", {}},
    {"the", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"THE", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
    {"zebra", {}},
    {"quick or zebra", {0, 1}},
};

TEST_P(QueryEval, Table) {
  for (const eval_case& c : eval_cases) {
    SCOPED_TRACE(c.query);
    // Without this, "QUICK AND FOX" would be answered from the result stored for "quick and fox"
    // and not evaluated.
    clear_history();
    int rc = run(c.query);
    if (c.files.empty()) {
      EXPECT_EQ(rc, -1);
    } else {
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(result_files(), c.files);
      EXPECT_EQ(ix.selected, static_cast<long>(c.files.size()));
    }
  }
}

// The star stands for exactly one word: "york new city" matches, while "york is a big city" has
// three words between.
TEST_P(QueryEval, LoneStarInPhraseIsAnyWordAndPrefixOfNothingIsEmpty) {
  clear_history();
  ASSERT_EQ(run("\"york * city\""), 0);
  EXPECT_EQ(result_files(), (std::set<int>{4}));
  ASSERT_EQ(run("\"big *\""), 0);
  EXPECT_EQ(result_files(), (std::set<int>{3}));
  EXPECT_EQ(run("zz*"), -1);
}

TEST_P(QueryEval, ResultIsCutByTheLimitMask) {
  clear_history();
  std::fill(ix.limit_mask.begin(), ix.limit_mask.end(), 0);
  set_add(ix.limit_mask.data(), 1);
  ASSERT_EQ(run("quick"), 0);
  EXPECT_EQ(result_files(), (std::set<int>{1}));
  std::fill(ix.limit_mask.begin(), ix.limit_mask.end(), 0xFF);
}

TEST_P(QueryEval, HistoryReusesStoredResultsIgnoringCase) {
  clear_history();
  ASSERT_EQ(run("quick and fox"), 0);
  EXPECT_EQ(ix.history_count, 1);
  // Limit to file 1 only: a fresh evaluation would give {1}, the stored
  // result still gives {0, 1}.
  std::fill(ix.limit_mask.begin(), ix.limit_mask.end(), 0);
  set_add(ix.limit_mask.data(), 1);
  ASSERT_EQ(run("Quick AND Fox"), 0);
  EXPECT_EQ(ix.history_count, 1);
  EXPECT_EQ(ix.history_current, 0);
  EXPECT_EQ(result_files(), (std::set<int>{0, 1}));
  std::fill(ix.limit_mask.begin(), ix.limit_mask.end(), 0xFF);

  // No result, nothing stored.
  EXPECT_EQ(run("zebra"), -1);
  EXPECT_EQ(ix.history_count, 1);

  // The ring keeps the last ten.
  const char* more[] = {"quick", "fox", "dog", "red", "brown", "lazy", "jumps", "over", "alpha", "beta", "gamma"};
  // Slot 0 holds "quick and fox". The first nine queries fill slots 1 to 9, then "beta" takes slot
  // 0 and "gamma" slot 1, which leaves "fox" in slot 2 as the oldest entry and the next to be
  // replaced.
  for (const char* q : more) ASSERT_EQ(run(q), 0) << q;
  EXPECT_EQ(ix.history_count, 10);
  EXPECT_EQ(ix.history_next, 2);
  EXPECT_EQ(ix.history_current, 1);
  EXPECT_STREQ(ix.history[1].text, "gamma");
  EXPECT_STREQ(ix.history[2].text, "fox");
}

TEST_P(QueryEval, ClearQueryShowsTheLimitMask) {
  clear_history();
  ASSERT_EQ(run("quick"), 0);
  EXPECT_EQ(ix.selected, 2);
  clear_query();
  EXPECT_FALSE(query_active());
  EXPECT_EQ(ix.selected, static_cast<long>(docs.size()));
  std::uint8_t cells[160];
  read_cells(0, 0, cells, 80);
  std::string line;
  // A cell is two bytes, the character and then its attribute, so the text is in the even bytes.
  for (int i = 0; i < 80; ++i) line += static_cast<char>(cells[2 * i]);
  EXPECT_EQ(line.substr(0, 13), "QUERY: (none)");
  EXPECT_EQ(cells[1], 0x70);
}

TEST_P(QueryEval, ProgressMessagesNameEachRun) {
  clear_history();
  ASSERT_EQ(run("\"new york\" .4. city"), 0);
  std::uint8_t cells[160];
  read_cells(ix.rows - 2, 0, cells, 80);
  std::string line;
  for (int i = 0; i < 80; ++i) line += static_cast<char>(cells[2 * i]);
  EXPECT_EQ(line.substr(0, 6), "Query:");
  // The phrase and the proximity are separate runs, and the message of the last one stays on the
  // row. It names "york", the phrase's last word, from which the distance is counted.
  EXPECT_NE(line.find("Processing proximity: york.4.city"), std::string::npos) << line;
  // A candidate without the phrase stops at the first run.
  clear_history();
  ASSERT_EQ(run("\"york new\""), 0);
  read_cells(ix.rows - 2, 0, cells, 80);
  line.clear();
  for (int i = 0; i < 80; ++i) line += static_cast<char>(cells[2 * i]);
  EXPECT_NE(line.find("Processing phrase: york new"), std::string::npos) << line;
}

std::string set_form(const ::testing::TestParamInfo<made_by>& p) {
  // In enum order too. gtest accepts only letters, digits and underscores in these names.
  static const char* const names[] = {"Plain", "Packed", "Ixmake", "IxmakeCompressed"};
  return names[static_cast<int>(p.param)];
}

INSTANTIATE_TEST_SUITE_P(Sets, QueryEval,
                         ::testing::Values(made_by::plain, made_by::packed, made_by::ixmake, made_by::ixmake_packed),
                         set_form);

}  // namespace
