// ixseek in a real terminal (tmux): the FILES screen at start, the status
// line, scrolling a list longer than the screen, Alt+X, the usage text and
// the missing-index message.  Skipped when tmux is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "query/tests/query_fixture.h"

namespace {

const std::string ixseek = CORVEL_BIN_DIR "/ixseek";

std::string sh(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

class Session {
 public:
  explicit Session(const std::string& name) : socket_(name + "-" + std::to_string(::getpid())) {}
  ~Session() { sh(cmd("kill-server") + " 2>/dev/null"); }
  std::string cmd(const std::string& args) const { return "tmux -L " + socket_ + " " + args; }
  void start(const std::string& dir, const std::string& args) {
    std::string run = "cd '" + dir + "' && TERM=xterm-256color '" + ixseek + "' " + args +
                      "; echo EXIT=\\$?; sleep 60";
    sh(cmd("-f /dev/null new-session -d -s t -x 80 -y 25 \"" + run + "\""));
  }
  void keys(const std::string& k) { sh(cmd("send-keys -t t " + k)); }
  std::string screen() { return sh(cmd("capture-pane -p -t t 2>/dev/null")); }
  // Polls until the screen holds (or, with present false, no longer holds)
  // the text, for up to ten seconds.
  bool wait_for(const std::string& text, bool present = true) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      if ((screen().find(text) != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string socket_;
};

class IxseekTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sh("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    if (!std::filesystem::exists(ixseek)) GTEST_SKIP() << "ixseek not built";
    dir = ixtest::test_dir(std::string("tmux_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir;
};

TEST_F(IxseekTmux, StartScrollAndAltX) {
  std::vector<ixtest::doc> docs;
  for (int i = 0; i < 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    docs.push_back({name, "entry number " + std::to_string(i) + "\n"});
  }
  ixtest::build_fixture(dir, "idx", docs);
  Session s("corvel-ixseek-main");
  s.start(dir, "idx");
  ASSERT_TRUE(s.wait_for("FILES:")) << s.screen();
  ASSERT_TRUE(s.wait_for("QUERY: (none)")) << s.screen();
  ASSERT_TRUE(s.wait_for("40 Files      40 Selected")) << s.screen();
  std::string first = s.screen();
  EXPECT_EQ(first.rfind("QUERY: (none)", 0), 0u);
  EXPECT_NE(first.find("F00      TXT"), std::string::npos);
  EXPECT_NE(first.find("F20      TXT"), std::string::npos);
  EXPECT_EQ(first.find("F21      TXT"), std::string::npos);
  EXPECT_NE(first.find("idx "), std::string::npos);

  std::string down;
  for (int i = 0; i < 25; ++i) down += " Down";
  s.keys(down);
  ASSERT_TRUE(s.wait_for("F25      TXT")) << s.screen();
  ASSERT_TRUE(s.wait_for("F04      TXT", false)) << s.screen();
  EXPECT_NE(s.screen().find("F05      TXT"), std::string::npos);
  s.keys("End");
  ASSERT_TRUE(s.wait_for("F39      TXT")) << s.screen();

  s.keys("M-x");
  ASSERT_TRUE(s.wait_for("EXIT=0")) << s.screen();
  EXPECT_EQ(s.screen().find("FILES:"), std::string::npos);  // screen cleared, terminal back
}

TEST_F(IxseekTmux, UsageAndMissingIndex) {
  Session s("corvel-ixseek-usage");
  s.start(dir, "");
  ASSERT_TRUE(s.wait_for("EXIT=0")) << s.screen();
  EXPECT_NE(s.screen().find("Usage:   ixseek indexname [/Ld] [/W]"), std::string::npos) << s.screen();
  EXPECT_NE(s.screen().find("Example: ixseek mysource /L2"), std::string::npos);

  Session m("corvel-ixseek-missing");
  m.start(dir, "nosuch.wix");
  ASSERT_TRUE(m.wait_for("EXIT=1")) << m.screen();
  EXPECT_NE(m.screen().find("Could not open index [nosuch]."), std::string::npos) << m.screen();
}

}  // namespace
