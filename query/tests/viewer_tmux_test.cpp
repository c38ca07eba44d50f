// ixseek in a real terminal (tmux): search an index, open a file, jump to
// the next keyword and back, leave.  Skipped when tmux is not installed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "query/tests/commands_fixture.h"
#include "query/tests/ixseek_run.h"

namespace {

using namespace cmdtest;

TEST(ViewerTmux, SearchViewJumpToKeywordAndBack) {
  SKIP_WITHOUT_IXSEEK();
  SKIP_WITHOUT_TMUX();
  std::string text;
  char buf[64];
  for (int i = 1; i <= 120; ++i) {
    std::snprintf(buf, sizeof buf, "row %03d%s\n", i, i == 70 ? " the needle sits here" : "");
    text += buf;
  }
  std::string dir = make_index("tmux", {{"hay.txt", text}, {"other.txt", "no match in here\n"}});

  pc::TmuxSession t(ixtest::ixseek_in(dir, "idx"));
  ASSERT_TRUE(t.wait_text("FILES:")) << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_text("Query?")) << t.capture();
  t.keys("needle Enter");
  ASSERT_TRUE(t.wait_text("1 Selected")) << t.capture();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("VIEW: hay.txt")) << t.capture();
  ASSERT_TRUE(t.wait_text("row 001")) << t.capture();
  t.keys("Space");
  ASSERT_TRUE(t.wait_text("row 070 the needle sits here")) << t.capture();
  EXPECT_EQ(t.capture().find("row 001"), std::string::npos);
  t.keys("BSpace");
  ASSERT_TRUE(t.wait_text("row 001")) << t.capture();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text("FILES:")) << t.capture();
  t.keys("x");
  ASSERT_TRUE(t.wait_text("really want to quit")) << t.capture();
  t.keys("y");
  // The program has ended and given the terminal back; the shell's sleep
  // keeps the pane, so the prompt lines are gone.
  EXPECT_TRUE(ixtest::wait_gone(t, "FILES:")) << t.capture();
}

// The project's own texts and sources, as the demo indexes them: every .md,
// .txt, .wds, .cpp, .h and .sh file outside the build trees and .git.
std::vector<std::string> default_corpus() {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  fs::path root(CORVEL_SOURCE_DIR);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string name = it->path().filename().string();
    if (it->is_directory() && it.depth() == 0 && (name.rfind("build", 0) == 0 || name == ".git")) {
      it.disable_recursion_pending();
      continue;
    }
    std::string ext = it->path().extension().string();
    static const std::set<std::string> kinds{".md", ".txt", ".wds", ".cpp", ".h", ".sh"};
    if (it->is_regular_file() && kinds.count(ext) != 0) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool plain_line(const std::string& l) {
  if (l.empty() || l.size() > 79) return false;
  for (unsigned char c : l)
    if (c < 0x20 || c >= 0x7F) return false;
  return l.find_first_not_of(' ') != std::string::npos;
}

// The runs of letters of a line, lowered.  They hold every occurrence of a
// letters-only word whatever the index's word characters beyond the letters.
std::vector<std::string> letter_words(const std::string& line, bool alnum = false) {
  std::vector<std::string> out;
  std::string w;
  for (char ch : line + " ") {
    if (alnum ? std::isalnum(static_cast<unsigned char>(ch)) != 0 : std::isalpha(static_cast<unsigned char>(ch)) != 0) {
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    } else {
      if (!w.empty()) out.push_back(w);
      w.clear();
    }
  }
  return out;
}

// Searches the default corpus for a word that only one file holds, first
// below that file's first screen, opens the file, jumps to the word with
// Space and comes back to the first screen with Backspace.
TEST(ViewerTmux, DefaultCorpusKeywordJumpAndBack) {
  SKIP_WITHOUT_IXSEEK();
  SKIP_WITHOUT_TMUX();
  std::vector<std::string> files = default_corpus();
  ASSERT_FALSE(files.empty());
  std::set<std::string> stop;
  for (const std::string& w : letter_words(ixtest::read_file(bin("notindex.wds")))) stop.insert(w);

  // Word -> the files holding it; per file its lines.
  std::map<std::string, std::set<std::size_t>> holders;
  std::vector<std::vector<std::string>> lines(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) {
    std::istringstream in(ixtest::read_file(files[f]));
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines[f].push_back(l);
      for (const std::string& w : letter_words(l)) holders[w].insert(f);
    }
  }
  constexpr std::size_t text_rows = 21;
  std::string word, target, first;
  for (std::size_t f = 0; f < files.size() && word.empty(); ++f) {
    const auto& ls = lines[f];
    if (ls.size() <= text_rows || !plain_line(ls[0])) continue;
    // The words of the lines above the one looked at: Space stops at the
    // first screen holding the word, so it must first occur there.
    std::set<std::string> above;
    for (std::size_t i = 0; i < text_rows; ++i)
      for (const std::string& w : letter_words(ls[i])) above.insert(w);
    for (std::size_t i = text_rows; i < ls.size() && word.empty(); ++i) {
      std::vector<std::string> here = letter_words(ls[i]);
      for (const std::string& w : here) {
        if (!plain_line(ls[i])) break;
        if (w.size() < 6 || !std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; })) continue;
        if (stop.count(w) || above.count(w) || holders[w].size() != 1) continue;
        // Here a whole word also for the index's own word characters.
        std::vector<std::string> coarse = letter_words(ls[i], true);
        if (std::find(coarse.begin(), coarse.end(), w) == coarse.end()) continue;
        word = w;
        target = ls[i];
        first = ls[0];
        break;
      }
      above.insert(here.begin(), here.end());
    }
  }
  if (word.empty()) GTEST_SKIP() << "no word of the corpus fits";
  while (!target.empty() && target.back() == ' ') target.pop_back();
  while (!first.empty() && first.back() == ' ') first.pop_back();

  std::string dir = ixtest::test_dir("tmux_corpus");
  std::string list;
  for (const std::string& f : files) list += f + "\n";
  ixtest::write_file(dir + "/files.lst", list);
  std::string make = "cd '" + dir + "' && '" + bin("ixmake") + "' demo @files.lst > ixmake.log 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << ixtest::read_file(dir + "/ixmake.log");

  pc::TmuxSession t(ixtest::ixseek_in(dir, "demo"));
  ASSERT_TRUE(t.wait_text("FILES:")) << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_text("Query?")) << t.capture();
  t.keys(word + " Enter");
  ASSERT_TRUE(t.wait_text("      1 Selected")) << word << "\n" << t.capture();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("VIEW: ")) << t.capture();
  ASSERT_TRUE(t.wait_text(first)) << t.capture();
  t.keys("Space");
  ASSERT_TRUE(t.wait_text(target)) << word << "\n" << t.capture();
  RecordProperty("word", word);
  t.keys("BSpace");
  ASSERT_TRUE(t.wait_text(first)) << t.capture();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text("FILES:")) << t.capture();
  t.keys("M-x");
}

}  // namespace
