// ixseek in a real terminal (tmux): search an index, open a file, jump to
// the next keyword and back, leave.  Skipped when tmux is not installed.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "query/tests/commands_fixture.h"

namespace {

using namespace cmdtest;

std::string sh(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

class Tmux {
 public:
  explicit Tmux(std::string socket) : socket_(std::move(socket)) {}
  ~Tmux() { sh(cmd("kill-server") + " 2>/dev/null"); }
  std::string cmd(const std::string& args) const { return "tmux -L " + socket_ + " " + args; }
  void start(const std::string& command) {
    sh(cmd("-f /dev/null new-session -d -s t -x 80 -y 25 \"" + command + "\""));
  }
  void keys(const std::string& k) { sh(cmd("send-keys -t t " + k)); }
  std::string screen() { return sh(cmd("capture-pane -p -t t 2>/dev/null")); }
  // Polls the screen until it holds text, for up to ten seconds.
  bool wait_for(const std::string& text) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST(ViewerTmux, SearchViewJumpToKeywordAndBack) {
  SKIP_WITHOUT_IXSEEK();
  if (sh("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  std::string text;
  char buf[64];
  for (int i = 1; i <= 120; ++i) {
    std::snprintf(buf, sizeof buf, "row %03d%s\n", i, i == 70 ? " the needle sits here" : "");
    text += buf;
  }
  std::string dir = make_index("tmux", {{"hay.txt", text}, {"other.txt", "no match in here\n"}});

  Tmux t("corvel-viewer-" + std::to_string(::getpid()));
  t.start("cd '" + dir + "' && TERM=xterm-256color '" + bin("ixseek") + "' idx; sleep 30");
  ASSERT_TRUE(t.wait_for("FILES:")) << t.screen();
  t.keys("q");
  ASSERT_TRUE(t.wait_for("Query?")) << t.screen();
  t.keys("needle Enter");
  ASSERT_TRUE(t.wait_for("1 Selected")) << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("VIEW: hay.txt")) << t.screen();
  ASSERT_TRUE(t.wait_for("row 001")) << t.screen();
  t.keys("Space");
  ASSERT_TRUE(t.wait_for("row 070 the needle sits here")) << t.screen();
  EXPECT_EQ(t.screen().find("row 001"), std::string::npos);
  t.keys("BSpace");
  ASSERT_TRUE(t.wait_for("row 001")) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("FILES:")) << t.screen();
  t.keys("x");
  ASSERT_TRUE(t.wait_for("really want to quit")) << t.screen();
  t.keys("y");
  // The program has ended and given the terminal back; the shell's sleep
  // keeps the pane, so the prompt lines are gone.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until && t.screen().find("FILES:") != std::string::npos)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(t.screen().find("FILES:"), std::string::npos) << t.screen();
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
  if (sh("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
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

  Tmux t("corvel-corpus-" + std::to_string(::getpid()));
  t.start("cd '" + dir + "' && TERM=xterm-256color '" + bin("ixseek") + "' demo; sleep 30");
  ASSERT_TRUE(t.wait_for("FILES:")) << t.screen();
  t.keys("q");
  ASSERT_TRUE(t.wait_for("Query?")) << t.screen();
  t.keys(word + " Enter");
  ASSERT_TRUE(t.wait_for("      1 Selected")) << word << "\n" << t.screen();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("VIEW: ")) << t.screen();
  ASSERT_TRUE(t.wait_for(first)) << t.screen();
  t.keys("Space");
  ASSERT_TRUE(t.wait_for(target)) << word << "\n" << t.screen();
  RecordProperty("word", word);
  t.keys("BSpace");
  ASSERT_TRUE(t.wait_for(first)) << t.screen();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("FILES:")) << t.screen();
  t.keys("M-x");
}

}  // namespace
