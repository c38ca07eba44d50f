// Phrase and proximity verification over many candidate files: the
// candidates are scanned on several threads, and the results, the screen
// and the box naming unreadable candidates must be those of a scan of one
// candidate after another.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/params.h"
#include "platform/pc/pc.h"
#include "platform/pc/testing/headless_run.h"
#include "query/ixseek.h"
#include "query/phrase.h"
#include "query/query.h"
#include "query/tests/ixseek_run.h"
#include "query/tests/query_fixture.h"
#include "query/tests/query_session.h"
#include "screen/screen.h"

namespace {

// Filler words up to exactly n bytes.
std::string filler(std::size_t n) {
  std::string s;
  while (s.size() + 6 <= n) s += "lorem ";
  s.append(n - s.size(), ' ');
  return s;
}

constexpr int verify_files = 96;

// 96 files (enough for three threads), each holding "page" and "table" (so
// each is a candidate of the phrase), some in the phrase's arrangement.
std::vector<ixtest::doc> verify_docs() {
  const std::string texts[] = {
      "the page table entry\n",
      "a table of the page\n",
      "PAGE\r\nTABLE entry\n",
      "page tables and a table page\n",
      filler(32767 - 3) + "page table " + filler(200),
      filler(32767 - 3) + "page tab " + filler(200) + " table\n",
      "page one two entry table\n",
      "Page-Table\n",
  };
  std::vector<ixtest::doc> docs;
  for (int i = 0; i < verify_files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "d%02d.txt", i);
    docs.push_back({name, texts[i % 8]});
  }
  return docs;
}
const std::set<int> gone = {3, 10, 17, 29, 40, 77};

std::set<int> result_files() {
  std::set<int> s;
  for (long n = 0; n < ix.file_count; ++n)
    if (set_has(ix.result_set.data(), n)) s.insert(static_cast<int>(n));
  return s;
}

std::string screen_text() {
  std::string all;
  std::uint8_t cells[160];
  for (int r = 0; r < ix.rows; ++r) {
    read_cells(r, 0, cells, 80);
    all.append(reinterpret_cast<const char*>(cells), sizeof cells);
  }
  return all;
}

class Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ixtest::test_dir("verify_threads");
    ixtest::build_fixture(dir, "idx", verify_docs());
    cwd = std::make_unique<ixtest::in_dir>(dir);
    ASSERT_NO_FATAL_FAILURE(ixtest::open_query_session());
  }
  void TearDown() override {
    set_sequential_verify(false);
    if (!cwd) return;
    ixtest::close_query_session();
    cwd.reset();
  }
  // Runs a query as the Query command does; the box naming unreadable
  // candidates is answered with a key.
  int run(const char* q) {
    clear_history();
    // A blank screen first: what the query leaves is its own.
    std::uint8_t blank[160];
    for (int i = 0; i < 160; i += 2) {
      blank[i] = ' ';
      blank[i + 1] = 0x07;
    }
    for (int r = 0; r < ix.rows; ++r) write_cells(r, 0, blank, 80);
    pc::put_key(0x3920);
    std::snprintf(ix.query_text, sizeof ix.query_text, "%s", q);
    std::snprintf(ix.parse_buffer, sizeof ix.parse_buffer, "%s", q);
    if (parse_query(ix.parse_buffer) < 0) return -2;
    return execute_query();
  }
  std::string dir;
  std::unique_ptr<ixtest::in_dir> cwd;
};

TEST_F(Verify, ThreadsGiveWhatOneCandidateAfterAnotherGives) {
  struct query_case {
    const char* query;
    std::vector<int> kinds;  // the texts (by index in verify_docs) that match
  };
  const query_case cases[] = {
      {"\"page table\"", {0, 2, 4, 7}},
      {"\"page tab*\"", {0, 2, 3, 4, 5, 7}},
      {"\"* table\"", {0, 1, 2, 3, 4, 5, 6, 7}},
      {"page .2. table", {0, 2, 3, 4, 7}},
      {"\"page table\" .1. entry", {0, 2}},
  };
  // First with every file there (the progress line is left on the screen),
  // then with some gone (the box about them takes its place).
  for (bool removed : {false, true}) {
   if (removed)
     for (int n : gone) std::filesystem::remove(dir + "/" + verify_docs()[static_cast<std::size_t>(n)].name);
   for (const query_case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + (removed ? " with files gone" : ""));
    std::set<int> expected;
    for (int i = 0; i < verify_files; ++i)
      for (int k : c.kinds)
        if (i % 8 == k && !(removed && gone.count(i))) expected.insert(i);
    set_sequential_verify(true);
    ASSERT_EQ(run(c.query), 0);
    std::set<int> one_by_one = result_files();
    std::string one_by_one_screen = screen_text();
    set_sequential_verify(false);
    ASSERT_EQ(run(c.query), 0);
    EXPECT_EQ(one_by_one, expected);
    EXPECT_EQ(result_files(), one_by_one);
    EXPECT_EQ(screen_text(), one_by_one_screen);
   }
  }
}

// The whole program: the box names the first unreadable candidate in the
// order of the file index and counts them all.
TEST(VerifyProgram, UnreadableCandidatesOfManyAreNamedInOrder) {
  const std::string ixseek = CORVEL_BIN_DIR "/ixseek";
  if (!std::filesystem::exists(ixseek)) GTEST_SKIP() << "ixseek not built";
  std::string dir = ixtest::test_dir("verify_threads_program");
  ixtest::build_fixture(dir, "idx", verify_docs());
  for (int n : gone) std::filesystem::remove(dir + "/" + verify_docs()[static_cast<std::size_t>(n)].name);
  pc::HeadlessOptions o;
  o.cwd = dir;
  o.timeout_seconds = 30;
  auto r = pc::headless_run(ixseek, {"idx"}, "\"q\" \"page .3. table\" Enter dump:box Space dump Alt+X", o);
  ASSERT_EQ(r.status, 0);
  const pc::ScreenDump* d = r.dump("box");
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->line(23).find("Cannot read d03.txt (6 files left out)."), std::string::npos) << d->line(23);
}

}  // namespace
