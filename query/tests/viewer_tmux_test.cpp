// ixseek in a real terminal (tmux): search an index, open a file, jump to
// the next keyword and back, leave.  Skipped when tmux is not installed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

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

}  // namespace
