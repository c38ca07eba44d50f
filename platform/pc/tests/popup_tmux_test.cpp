// The pseudo-terminal host in a real terminal (tmux), with the stand-in
// notes of testing/popup_standin.cpp: programs run with their arguments and
// their exit status, the pop-up over full-screen and line programs, the
// screen put back byte for byte, the pop-up waiting for a busy program's
// output, resizes, a terminal too small, signals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/pc/testing/tmux_session.h"

namespace {

const std::string standin = CORVEL_BIN_DIR "/../tests/popup_standin";
const std::string hot_key = "C-M-u";  // ESC Ctrl+U in one write

// Runs cmd under the host, then shows the host's status and keeps the pane.
std::string hosted(const std::string& cmd) {
  return standin + " " + cmd + "; echo \"status=$?\"; read x";
}

// The pane waits for the test's files: the test writes them, then go().
const std::string after_go = "until [ -e .go ]; do sleep 0.02; done; ";

bool popped(const pc::TmuxSession& t, int n = 1) {
  return t.wait_text("STAND-IN NOTES " + std::to_string(n));
}

class PopupTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}
void go(const pc::TmuxSession& t) { write_file(t.dir() + "/.go", ""); }

}  // namespace

TEST_F(PopupTmux, ProgramRunsWithItsArgumentsAndExitStatus) {
  struct Case { std::string cmd; std::string shown; std::string status; };
  const Case cases[] = {
      {"printf '<%s>' one 'two words'", "<one><two words>", "status=0"},
      {"false", "Could not run program [false].", "status=1"},
      {"sh -c 'kill -9 $$'", "Could not run program [sh].", "status=1"},
      {"no-such-program-here", "Could not run program [no-such-program-here].", "status=1"},
      // Handles that are not the terminal stay the program's.
      {"cat < in.txt", "from a file", "status=0"},
      {"sh -c 'echo to a file; echo to the screen > /dev/tty' > out.txt; cat out.txt", "to a file", "status=0"},
  };
  for (const Case& c : cases) {
    pc::TmuxSession t(after_go + hosted(c.cmd));
    write_file(t.dir() + "/in.txt", "from a file\n");
    go(t);
    EXPECT_TRUE(t.wait_text(c.status)) << c.cmd << "\n" << t.capture();
    EXPECT_NE(t.capture().find(c.shown), std::string::npos) << c.cmd << "\n" << t.capture();
  }
}

TEST_F(PopupTmux, NotesOverLessPutTheScreenBackByteForByte) {
  pc::TmuxSession t(after_go + hosted("less -R lines.txt"), 80, 24);
  std::ostringstream text;
  for (int i = 1; i <= 300; ++i) text << "line \x1b[1;3" << (i % 8) << "m" << i << "\x1b[0m of the file\n";
  write_file(t.dir() + "/lines.txt", text.str());
  go(t);
  ASSERT_TRUE(t.wait_text("lines.txt")) << t.capture();
  t.keys("Space");
  ASSERT_TRUE(t.wait_text("line 30 of")) << t.capture();
  std::string before = t.capture(true);
  std::string cursor = t.display("#{cursor_x},#{cursor_y},#{alternate_on}");
  t.keys(hot_key);
  ASSERT_TRUE(popped(t)) << t.capture();
  t.keys("a");
  EXPECT_TRUE(t.wait_text("key 'a'")) << "keys go to the notes";
  t.keys(hot_key);
  EXPECT_TRUE(t.wait_text("key Alt+u")) << "a hot key while popped up goes to the notes\n" << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_for([&](const std::string& s) { return s == before; }, true)) << t.capture(true);
  EXPECT_EQ(t.display("#{cursor_x},#{cursor_y},#{alternate_on}"), cursor);
  // The program carries on, and pops up again.
  t.keys("Space");
  EXPECT_TRUE(t.wait_text("line 60 of")) << t.capture();
  t.keys(hot_key);
  EXPECT_TRUE(popped(t, 2)) << t.capture();
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text("line 60 of")) << t.capture();
  t.keys("q");
  EXPECT_TRUE(t.wait_text("status=0")) << t.capture();
}

TEST_F(PopupTmux, NotesOverALineProgramKeepTheScreenAndThePen) {
  // A terminal with an alternate screen puts the program's screen back
  // itself; on one without (vt100) the saved screen is painted.
  for (std::string term : {"", "TERM=vt100 "}) {
    pc::TmuxSession t("printf '\\033[H\\033[2Jolder text\\n'; " + term +
                      hosted("sh -c 'echo first; printf \"\\033[31mred \"; read a; echo \"got $a\"'"));
    ASSERT_TRUE(t.wait_text("red")) << term << t.capture();
    std::string before = t.capture(true);
    if (!term.empty()) {
      // The emulator knows only what the host has seen.
      std::size_t at = before.find("older text");
      ASSERT_NE(at, std::string::npos);
      before.replace(at, 10, "");
    }
    t.keys(hot_key);
    ASSERT_TRUE(popped(t)) << term << t.capture();
    t.keys("q");
    ASSERT_TRUE(t.wait_for([&](const std::string& s) { return s == before; }, true))
        << term << "\n" << t.capture(true) << "\nwanted\n" << before;
    t.keys("-l typed");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_text("got typed")) << t.capture();
    EXPECT_NE(t.capture(true).find("\x1b[31mred typed"), std::string::npos)
        << "the text goes on in the program's colour, at its place\n" << t.capture(true);
  }
}

TEST_F(PopupTmux, BusyProgramPopsUpOnceItsOutputIsPassedOn) {
  // Many coloured lines; the hot key comes while they are printed.  The
  // notes are drawn whole, and afterwards the screen is what the program
  // gives without a pop-up.
  // The program ends only once the test has released it, so that on a
  // loaded machine it is still running when the hot key arrives.
  const std::string prog =
      "awk 'BEGIN { for (i = 0; i < 40000; i++) printf \"\\033[3%dmline %d\\033[0m\\n\", i % 8, i }'\n"
      "until [ -e released ]; do sleep 0.02; done\n"
      "echo done\n";
  pc::TmuxSession ref(after_go + hosted("sh busy.sh"));
  write_file(ref.dir() + "/busy.sh", prog);
  write_file(ref.dir() + "/released", "");
  go(ref);
  ASSERT_TRUE(ref.wait_text("status=0")) << ref.capture();
  std::string want = ref.capture(true);

  pc::TmuxSession t(after_go + hosted("sh busy.sh"));
  write_file(t.dir() + "/busy.sh", prog);
  go(t);
  ASSERT_TRUE(t.wait_text("line ")) << t.capture();
  t.keys(hot_key);
  ASSERT_TRUE(popped(t)) << t.capture();
  std::string notes = t.capture();
  EXPECT_EQ(notes.find("line"), std::string::npos) << "no program output over the notes\n" << notes;
  t.keys("q");
  write_file(t.dir() + "/released", "");
  ASSERT_TRUE(t.wait_text("status=0")) << t.capture();
  EXPECT_EQ(t.capture(true), want);
}

TEST_F(PopupTmux, OutputWrittenWhileTheNotesAreUpComesAfterThem) {
  pc::TmuxSession t(hosted("sh -c 'echo ready; until [ -e up ]; do sleep 0.02; done; "
                           "echo written while up; touch written; read x'"));
  ASSERT_TRUE(t.wait_text("ready")) << t.capture();
  t.keys(hot_key);
  ASSERT_TRUE(popped(t)) << t.capture();
  write_file(t.dir() + "/up", "");
  ASSERT_TRUE(t.wait_for([&](const std::string&) { return std::ifstream(t.dir() + "/written").good(); }));
  EXPECT_EQ(t.capture().find("written while up"), std::string::npos) << "not over the notes";
  t.keys("q");
  EXPECT_TRUE(t.wait_text("ready\nwritten while up")) << t.capture();
}

TEST_F(PopupTmux, ProgramStoppedInASequenceDoesNotHoldTheNotesBack) {
  pc::TmuxSession t(hosted("sh -c 'printf \"ready \\033[3\"; read x; echo \"got $x\"'"));
  ASSERT_TRUE(t.wait_text("ready")) << t.capture();
  t.keys(hot_key);
  ASSERT_TRUE(popped(t)) << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_text("ready")) << t.capture();
  t.keys("-l abc");
  t.keys("Enter");
  EXPECT_TRUE(t.wait_text("got abc")) << t.capture();
}

TEST_F(PopupTmux, ResizeReachesTheProgramWhileRunningAndAfterThePopUp) {
  pc::TmuxSession t(hosted("sh -c 'while read x; do stty size; done'"), 80, 24);
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("24 80")) << t.capture();
  t.resize(90, 30);
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("30 90")) << t.capture();
  t.keys(hot_key);
  ASSERT_TRUE(popped(t)) << t.capture();
  EXPECT_TRUE(t.wait_text("size 30x80")) << t.capture();
  t.resize(100, 35);
  // The stand-in reads the size at its next key; the resize may come after it.
  bool followed = false;
  for (int i = 0; i < 20 && !followed; ++i) {
    t.keys("x");
    followed = t.wait_for([](const std::string& s) { return s.find("size 35x80") != std::string::npos; },
                          false, 500);
  }
  EXPECT_TRUE(followed) << "the notes follow the terminal\n" << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_text("30 90")) << t.capture();
  t.keys("Enter");
  EXPECT_TRUE(t.wait_text("35 100")) << t.capture();
}

TEST_F(PopupTmux, TooSmallTerminalOnlyBeeps) {
  pc::TmuxSession t(hosted("sh -c 'read a; echo \"got $a\"'"), 70, 24);
  t.keys(hot_key);
  t.keys("-l abc");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("got abc")) << t.capture();
  EXPECT_EQ(t.capture().find("STAND-IN"), std::string::npos);
}

TEST_F(PopupTmux, CtrlCAndPasteReachTheProgram) {
  pc::TmuxSession t(hosted("sh -c 'trap \"echo interrupted\" INT; echo ready; read a'"));
  ASSERT_TRUE(t.wait_text("ready")) << t.capture();
  t.keys("C-c");
  EXPECT_TRUE(t.wait_text("interrupted")) << t.capture();
  // A paste with the hot key's bytes inside arrives whole (read raw: in a
  // line Ctrl+U would erase it).
  pc::TmuxSession p(hosted("sh -c 'printf \"\\033[?2004h\"; stty raw -echo; echo ready; "
                           "head -c 16 | od -An -c; stty sane'"));
  ASSERT_TRUE(p.wait_text("ready")) << p.capture();
  p.keys("-H 1b 5b 32 30 30 7e 70 1b 15 71 1b 5b 32 30 31 7e");
  EXPECT_TRUE(p.wait_text("p 033 025   q")) << p.capture();
  EXPECT_EQ(p.capture().find("STAND-IN"), std::string::npos);
}

TEST_F(PopupTmux, EndedBySignalTheProgramGetsHangUpAndTheTerminalComesBack) {
  pc::TmuxSession t(after_go + standin + " sh prog.sh & echo $! > host.pid; wait $!; echo \"status=$?\"; read x");
  write_file(t.dir() + "/prog.sh",
             "trap 'echo hup > hup.txt; exit 0' HUP\n"
             "printf '\\033[?1049h\\033[?1000h\\033[?25lALT'\n"
             "while :; do sleep 0.1; done\n");
  go(t);
  ASSERT_TRUE(t.wait_text("ALT")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on},#{mouse_any_flag},#{cursor_flag}"), "1,1,0");
  std::string pid;
  std::ifstream(t.dir() + "/host.pid") >> pid;
  ASSERT_FALSE(pid.empty());
  pc::TmuxSession::run("kill -TERM " + pid);
  ASSERT_TRUE(t.wait_text("status=143")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on},#{mouse_any_flag},#{cursor_flag}"), "0,0,1");
  EXPECT_TRUE(t.wait_for([&](const std::string&) { return std::ifstream(t.dir() + "/hup.txt").good(); }))
      << "the program was hung up";
}

TEST_F(PopupTmux, TerminalGoneTheProgramGetsHangUp) {
  std::string marker;
  {
    pc::TmuxSession t(after_go + hosted("sh prog.sh"));
    // Beside the scratch directory, which goes with the session.
    marker = t.dir().substr(0, t.dir().rfind('/')) + "/hup-" + std::to_string(::getpid());
    write_file(t.dir() + "/prog.sh",
               "trap 'echo hup > " + marker + "; exit 0' HUP\n"
               "echo running\n"
               "while :; do sleep 0.1; done\n");
    go(t);
    ASSERT_TRUE(t.wait_text("running")) << t.capture();
    pc::TmuxSession::run(t.tmux() + " kill-server");
  }
  bool hung_up = false;
  for (int i = 0; i < 1500 && !hung_up; ++i) {  // 30 s at most
    hung_up = std::ifstream(marker).good();
    if (!hung_up) ::usleep(20000);
  }
  EXPECT_TRUE(hung_up) << "the program was hung up when the terminal went away";
  std::remove(marker.c_str());
}

TEST_F(PopupTmux, ProgramKilledInTheMiddleLeavesNoModesBehind) {
  pc::TmuxSession t(hosted("sh -c 'printf \"\\033[?1049h\\033[?1000h\\033[?25l\\033[?2004h\\033[1;31mALT\"; kill -9 $$'"));
  ASSERT_TRUE(t.wait_text("status=1")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on},#{mouse_any_flag},#{cursor_flag}"), "0,0,1");
  t.keys("-l plain");
  EXPECT_TRUE(t.wait_text("plain")) << t.capture();
  EXPECT_EQ(t.capture(true).find("\x1b[1;31m"), std::string::npos) << "the colour was reset\n" << t.capture(true);
}

TEST_F(PopupTmux, StoppedAndContinuedTheProgramGetsItsScreenBack) {
  if (std::system("bash --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "bash is not installed";
  pc::TmuxSession t("PS1='$ ' bash --norc -i");
  write_file(t.dir() + "/lines.txt", "first line\nsecond line\n");
  ASSERT_TRUE(t.wait_text("$")) << t.capture();
  t.keys("-l '" + standin + " less lines.txt & echo $! > host.pid; fg'");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("(END)")) << t.capture();
  std::string before = t.capture(true);
  std::string pid;
  std::ifstream(t.dir() + "/host.pid") >> pid;
  ASSERT_FALSE(pid.empty());
  pc::TmuxSession::run("kill -TSTP " + pid);
  ASSERT_TRUE(t.wait_for([&](const std::string&) { return t.display("#{alternate_on}") == "0"; }))
      << "stopped, the terminal is the shell's again\n" << t.capture();
  // The shell has seen the stop and reads its terminal again.
  ASSERT_TRUE(t.wait_text("Stopped")) << t.capture();
  t.keys("-l fg");
  t.keys("Enter");
  EXPECT_TRUE(t.wait_for([&](const std::string& s) { return s == before; }, true)) << t.capture(true);
  t.keys(hot_key);
  EXPECT_TRUE(popped(t)) << t.capture();
}
