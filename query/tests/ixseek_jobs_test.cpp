// ixseek as a terminal program: laying the screen out again after a resize,
// the "too small" notice, stopping and continuing (Ctrl-Z, SIGTSTP), and the
// terminal given back on signals that end the program.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

#include "platform/pc/testing/headless_run.h"
#include "query/tests/ixseek_run.h"
#include "query/tests/query_fixture.h"

namespace {

const std::string ixseek = CORVEL_BIN_DIR "/ixseek";

class IxseekJobs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(ixseek)) GTEST_SKIP() << "ixseek not built";
    dir = ixtest::test_dir("jobs");
    ixtest::build_fixture(dir, "idx", ixtest::numbered_docs(60, [](int i) {
                            return "entry number " + std::to_string(i) + "\n";
                          }));
  }
  // The file name on the one list row in a colour of its own (the cursor).
  static std::string cursor_file(const pc::ScreenDump& d) {
    std::map<int, int> count;
    for (int r = 1; r < d.rows - 3; ++r) ++count[d.attr(r, 0)];
    for (int r = 1; r < d.rows - 3; ++r)
      if (count[d.attr(r, 0)] == 1) return d.line(r).substr(0, d.line(r).find(' '));
    return "";
  }
  // A shell command that runs ixseek on idx with its pid in ixseek.pid, then
  // tells its status and whether the terminal modes are as before.
  std::string guarded_run() const {
    return "cd " + pc::TmuxSession::quote(dir) +
           " && S=$(stty -g); TERM=xterm-256color sh -c 'echo $$ > ixseek.pid; exec \"$0\" idx' " +
           pc::TmuxSession::quote(ixseek) +
           "; echo EXIT=$?; [ \"$(stty -g)\" = \"$S\" ] && echo MODES=SAME; sleep 60";
  }
  pid_t ixseek_pid() const {
    pid_t pid = 0;
    for (int i = 0; i < 500 && pid == 0; ++i) {
      std::ifstream f(dir + "/ixseek.pid");
      if (!(f >> pid)) {
        pid = 0;
        ::usleep(10000);
      }
    }
    return pid;
  }
  std::string dir;
};

TEST_F(IxseekJobs, ResizeLaysTheScreenOutAgainKeepingTheCursorsFile) {
  pc::HeadlessOptions o;
  o.cwd = dir;
  o.rows = 25;
  auto r = pc::headless_run(ixseek, {"idx"},
                            "wait 60 End Up dump:before resize 40 Up dump:tall resize 60 Down dump:huge "
                            "resize 24 Up dump:short Alt+X",
                            o);
  ASSERT_EQ(r.status, 0) << r.err;
  struct Want { const char* label; int rows; const char* file; const char* top; };
  for (const Want& w : {Want{"before", 25, "F58", "F39"}, Want{"tall", 40, "F57", "F24"},
                        Want{"huge", 50, "F58", "F14"}, Want{"short", 24, "F57", "F39"}}) {
    const pc::ScreenDump* d = r.dump(w.label);
    ASSERT_TRUE(d) << w.label;
    EXPECT_EQ(d->rows, w.rows) << w.label;
    EXPECT_EQ(d->line(0).rfind("QUERY: (none)", 0), 0u) << w.label;
    EXPECT_NE(d->line(w.rows - 3).find("60 Selected"), std::string::npos) << w.label << "\n" << d->all_text();
    EXPECT_EQ(d->line(w.rows - 2).rfind("FILES:", 0), 0u) << w.label;
    EXPECT_EQ(cursor_file(*d), w.file) << w.label << "\n" << d->all_text();
    EXPECT_EQ(d->line(1).substr(0, 3), w.top) << w.label << "\n" << d->all_text();
  }
}

TEST_F(IxseekJobs, ResizeInTheViewerGivesItTheNewRows) {
  std::string text;
  for (int i = 1; i <= 100; ++i) text += "line " + std::to_string(i) + "\n";
  std::string vdir = ixtest::test_dir("viewer");
  ixtest::build_fixture(vdir, "idx", {{"long.txt", text}});
  pc::HeadlessOptions o;
  o.cwd = vdir;
  auto r = pc::headless_run(ixseek, {"idx"}, "wait 60 Enter dump:v25 resize 40 Down dump:v40 Esc dump:list Alt+X", o);
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* v25 = r.dump("v25");
  const pc::ScreenDump* v40 = r.dump("v40");
  ASSERT_TRUE(v25 && v40 && r.dump("list"));
  EXPECT_EQ(v25->line(21), "line 21");
  EXPECT_EQ(v40->rows, 40);
  EXPECT_EQ(v40->line(1), "line 2");
  EXPECT_EQ(v40->line(36), "line 37") << v40->all_text();
  EXPECT_EQ(v40->line(38).rfind("VIEW: long.txt", 0), 0u) << v40->all_text();
  EXPECT_EQ(r.dump("list")->line(38).rfind("FILES:", 0), 0u) << r.dump("list")->all_text();
}

TEST_F(IxseekJobs, TooSmallTerminalShowsANoticeAndDropsKeys) {
  SKIP_WITHOUT_TMUX();
  pc::TmuxSession s(ixtest::ixseek_in(dir, "idx"));
  ASSERT_TRUE(s.wait_text("60 Selected")) << s.capture();
  s.resize(60, 20);
  ASSERT_TRUE(s.wait_text("The terminal is too small: 60 x 20.")) << s.capture();
  EXPECT_NE(s.capture().find("It needs at least 80 x 24."), std::string::npos);
  EXPECT_EQ(s.capture().find("FILES:"), std::string::npos);
  s.keys("q");  // would open the Query prompt unseen
  s.resize(80, 30);
  ASSERT_TRUE(s.wait_text("FILES:")) << s.capture();
  EXPECT_EQ(s.capture().find("too small"), std::string::npos);
  EXPECT_EQ(s.capture().find("Query?"), std::string::npos) << s.capture();
  // The next key lays the list out for 30 rows.
  s.keys("Down");
  ASSERT_TRUE(s.wait_text("F25      TXT")) << s.capture();
  s.keys("M-x");
  ASSERT_TRUE(s.wait_text("EXIT=0")) << s.capture();
}

TEST_F(IxseekJobs, CtrlZAndSigtstpGiveTheTerminalBackAndFgTakesItAgain) {
  SKIP_WITHOUT_TMUX();
  pc::TmuxSession s("PS1='$ ' exec bash --norc --noprofile -i");
  ASSERT_TRUE(s.wait_text("$")) << s.capture();
  s.keys("-l " + pc::TmuxSession::quote(
                     "cd " + dir + " && S=$(stty -g); TERM=xterm-256color sh -c 'echo $$ > ixseek.pid; exec \"$0\" idx' " +
                     ixseek));
  s.keys("Enter");
  ASSERT_TRUE(s.wait_text("60 Selected")) << s.capture();
  pid_t pid = ixseek_pid();
  ASSERT_GT(pid, 0);

  auto stopped_and_back = [&](const char* how) {
    ASSERT_TRUE(s.wait_text("Stopped")) << how << "\n" << s.capture();
    EXPECT_EQ(s.display("#{alternate_on}"), "0") << how;
    EXPECT_EQ(s.display("#{cursor_flag}"), "1") << how;
    s.keys("-l " + pc::TmuxSession::quote("[ \"$(stty -g)\" = \"$S\" ] && echo MODES=SAME"));
    s.keys("Enter");
    ASSERT_TRUE(s.wait_text("MODES=SAME")) << how << "\n" << s.capture();
    s.keys("-l " + pc::TmuxSession::quote("clear; fg"));
    s.keys("Enter");
    ASSERT_TRUE(s.wait_text("60 Selected")) << how << "\n" << s.capture();
    EXPECT_EQ(s.display("#{alternate_on}"), "1") << how;
    EXPECT_EQ(s.capture().find("MODES=SAME"), std::string::npos) << how;
  };

  s.keys("C-z");
  stopped_and_back("Ctrl-Z");
  // Raw again: one key acts at once, with no echo.
  s.keys("End");
  ASSERT_TRUE(s.wait_text("F59      TXT")) << s.capture();

  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  stopped_and_back("SIGTSTP");
  s.keys("Home");
  ASSERT_TRUE(s.wait_text("F00      TXT")) << s.capture();
  s.keys("M-x");
  ASSERT_TRUE(ixtest::wait_gone(s, "60 Selected")) << s.capture();
}

TEST_F(IxseekJobs, EverySignalThatEndsTheProgramRestoresTheTerminal) {
  SKIP_WITHOUT_TMUX();
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGTERM, SIGHUP, SIGQUIT, SIGRTMIN}) {
    std::filesystem::remove(dir + "/ixseek.pid");
    pc::TmuxSession s(guarded_run());
    ASSERT_TRUE(s.wait_text("FILES:")) << sig << "\n" << s.capture();
    pid_t pid = ixseek_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    ASSERT_TRUE(s.wait_text("EXIT=" + std::to_string(128 + sig))) << sig << "\n" << s.capture();
    EXPECT_TRUE(s.wait_text("MODES=SAME")) << sig << "\n" << s.capture();
    EXPECT_EQ(s.display("#{alternate_on}"), "0") << sig;
    EXPECT_EQ(s.display("#{cursor_flag}"), "1") << sig;
  }
}

}  // namespace
