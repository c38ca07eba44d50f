// Search, replace all and save through the whole wex program: headless, and
// in a real terminal (tmux); the saved file is compared with sed's output
// for the same replacement.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/pc/testing/headless_run.h"
#include "platform/pc/testing/tmux_session.h"

namespace fs = std::filesystem;

namespace {

const std::string wex = CORVEL_BIN_DIR "/wex";

std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

int count_lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// A real text: the project's README with tabs expanded and trailing spaces
// cut (the editor does both on its own), written into dir as name; sed's
// replacement of every "the" (any case) by "XYZ" as expected.
struct Fixture {
  fs::path dir, file, expected;
};

Fixture make_fixture(const std::string& test) {
  Fixture f;
  f.dir = fs::path(CORVEL_TEST_TMP) / "editing" / test;
  fs::remove_all(f.dir);
  fs::create_directories(f.dir);
  f.file = f.dir / "readme.txt";
  f.expected = f.dir / "expected.txt";
  std::string cmd = "expand '" + std::string(CORVEL_SOURCE_DIR) + "/README.md' | LC_ALL=C sed 's/ *$//' > '" +
                    f.file.string() + "' && LC_ALL=C sed 's/the/XYZ/gI' '" + f.file.string() + "' > '" +
                    f.expected.string() + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return f;
}

TEST(EditingProgram, GlobalReplaceAndSaveMatchSed) {
  Fixture f = make_fixture("headless");
  std::string before = read_file(f.file);
  ASSERT_GT(count_lines(before), 50);
  ASSERT_NE(read_file(f.expected), before);
  pc::HeadlessOptions o;
  o.cwd = f.dir.string();
  pc::HeadlessResult r = pc::headless_run(
      wex, {"readme.txt"}, "F3 p \"the\" Enter r \"XYZ\" Enter g dump:global Esc F1 s F10", o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(f.file), read_file(f.expected));
  const pc::ScreenDump* d = r.dump("global");
  ASSERT_NE(d, nullptr);
  char where[32];
  std::snprintf(where, sizeof where, "Line %5d", count_lines(before) + 1);
  EXPECT_NE(d->line(22).find(where), std::string::npos) << "the cursor after the text: " << d->line(22);
}

TEST(EditingProgram, CountShowsTheNumberOfOccurrences) {
  Fixture f = make_fixture("count");
  std::string text = read_file(f.file);
  long n = 0;
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    std::string w = text.substr(i, 3);
    for (char& c : w) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (w == "the") {
      ++n;
      i += 2;
    }
  }
  pc::HeadlessOptions o;
  o.cwd = f.dir.string();
  pc::HeadlessResult r = pc::headless_run(wex, {"readme.txt"}, "F3 p \"the\" Enter c dump:count x Esc F10", o);
  ASSERT_EQ(r.status, 0) << r.err;
  char want[80];
  std::snprintf(want, sizeof want, "The pattern \"the\" was found %5ld times.", n);
  EXPECT_TRUE(r.dump("count")->contains(want)) << r.dump("count")->all_text();
}

TEST(EditingTmux, SearchReplaceAllSave) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  Fixture f = make_fixture("tmux");
  const int lines = count_lines(read_file(f.file));
  // Opened by its bare name from its directory: the status line shortens a
  // long path, and a build tree may sit anywhere.
  const std::string name = f.file.filename().string();
  pc::TmuxSession t("cd '" + f.dir.string() + "' && " + wex + " " + name + "; sleep 30");
  ASSERT_TRUE(t.wait_text("1 " + name)) << t.capture();
  t.keys("F3");
  ASSERT_TRUE(t.wait_text("PgUp/PgDn Search")) << t.capture();
  t.keys("p");
  ASSERT_TRUE(t.wait_text("Pattern?")) << t.capture();
  t.keys("-l the");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("Pattern=\"the\"")) << t.capture();
  t.keys("PgDn");
  t.keys("r");
  ASSERT_TRUE(t.wait_text("Replacement?")) << t.capture();
  t.keys("-l XYZ");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("Replacement=\"XYZ\"")) << t.capture();
  t.keys("g");
  char where[32];
  std::snprintf(where, sizeof where, "Line %5d", lines + 1);
  ASSERT_TRUE(t.wait_text(where)) << t.capture();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text("F1 File")) << t.capture();
  t.keys("F1");
  ASSERT_TRUE(t.wait_text("File:")) << t.capture();
  t.keys("s");
  const std::string expected = read_file(f.expected);
  EXPECT_TRUE(t.wait_for([&](const std::string&) { return read_file(f.file) == expected; }))
      << t.capture();
  t.keys("F10");
  EXPECT_TRUE(t.wait_for([](const std::string& pane) { return pane.find("F1 File") == std::string::npos; }))
      << t.capture();
}

}  // namespace
