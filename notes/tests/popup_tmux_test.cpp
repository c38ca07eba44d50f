// jexrun and jexres in a real terminal (tmux): the command lines and exit
// codes, the notes popped up over a running program and the program's
// screen put back byte for byte, the desk kept between pop-ups, the pile
// never saved at the end, jexres's empty pile and its Save question, the
// notes following the terminal's size from one pop-up to the next.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "platform/pc/testing/tmux_session.h"

namespace {

const std::string bin = CORVEL_BIN_DIR;
const std::string hot_key = "C-M-u";  // ESC Ctrl+U, Ctrl+Alt+U in a terminal
// The browse loop's menu (edit mode has its own): Esc has been handled.
const std::string browse_menu = "Bottom   Copy";

// The command, then its status; the pane stays open.
std::string then_status(const std::string& cmd) { return cmd + "; echo \"status=$?\"; read x"; }

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The pane waits for the test's files: the test writes them, then go().
const std::string after_go = "until [ -e .go ]; do sleep 0.02; done; ";
void go(const pc::TmuxSession& t) { write_file(t.dir() + "/.go", ""); }

// An empty pile: no notes, next number 1, the signature.
std::string empty_pile() {
  std::string p("\0\0\1\0Jex", 7);
  return p + std::string(37, '\0');
}

long file_size(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// The row the status line ("Free") stands on, or -1.
int status_row(const std::string& screen) {
  std::istringstream in(screen);
  std::string line;
  for (int row = 0; std::getline(in, line); ++row)
    if (line.find("Free ") != std::string::npos && line.find("Line") != std::string::npos) return row;
  return -1;
}

// For a program printing its size at each Enter: resizes the pane and
// presses Enter until the program has seen the new size (tmux applies a
// resize to the pane in its own time).
bool resize_seen(const pc::TmuxSession& t, int cols, int rows) {
  t.resize(cols, rows);
  std::string want = std::to_string(rows) + " " + std::to_string(cols);
  for (int i = 0; i < 20; ++i) {
    t.keys("Enter");
    if (t.wait_for([&](const std::string& s) { return s.find(want) != std::string::npos; }, false, 500))
      return true;
  }
  return false;
}

bool notes_shown(const pc::TmuxSession& t) {
  return t.wait_for([](const std::string& s) { return status_row(s) >= 0; });
}

class JexTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

}  // namespace

TEST_F(JexTmux, CommandLinesAndExitCodes) {
  struct Case { std::string args; std::string shown; std::string status; };
  const std::string long_name(65, 'p');
  const Case cases[] = {
      {"work", "Usage:  jexrun <notefile>[.jex] <program>[.exe|.com] [program parms...]", "status=0"},
      {"work printf '<%s>' one 'two words'", "<one><two words>", "status=0"},
      {"work.jex true", "", "status=0"},
      {"nope true", "File [nope.jex] not found.", "status=1"},
      {long_name + " true", "longer than 64 characters", "status=1"},
      {"work false", "Could not run program [false].", "status=1"},
      {"work sh -c 'exit 3'", "Could not run program [sh].", "status=1"},
      {"work no-such-program", "Could not run program [no-such-program].", "status=1"},
  };
  for (const Case& c : cases) {
    pc::TmuxSession t(then_status(after_go + bin + "/jexrun " + c.args));
    write_file(t.dir() + "/work.jex", empty_pile());
    go(t);
    ASSERT_TRUE(t.wait_text("status=")) << c.args << "\n" << t.capture();
    std::string screen = t.capture();
    EXPECT_NE(screen.find(c.status), std::string::npos) << c.args << "\n" << screen;
    EXPECT_NE(screen.find(c.shown), std::string::npos) << c.args << "\n" << screen;
  }
}

TEST_F(JexTmux, NotesOverLessAndTheScreenBackByteForByte) {
  pc::TmuxSession t(then_status(after_go + bin + "/jexrun work less -R text.txt"), 80, 24);
  write_file(t.dir() + "/work.jex", empty_pile());
  std::ostringstream text;
  for (int i = 1; i <= 200; ++i) text << "\x1b[3" << (i % 8) << "mline " << i << "\x1b[0m of the text\n";
  write_file(t.dir() + "/text.txt", text.str());
  go(t);
  ASSERT_TRUE(t.wait_text("line 23 of")) << t.capture();
  t.keys("Space");
  ASSERT_TRUE(t.wait_text("line 40 of")) << t.capture();
  std::string before = t.capture(true);
  std::string cursor = t.display("#{cursor_x},#{cursor_y},#{alternate_on}");

  t.keys(hot_key);
  ASSERT_TRUE(notes_shown(t)) << t.capture();
  EXPECT_EQ(t.capture().find("line 40"), std::string::npos) << "the notes cover the program";
  t.keys("N");
  t.keys("-l 'remember this'");
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text(browse_menu)) << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_text("Changes to notes have not been saved!")) << t.capture();
  t.keys("J");
  ASSERT_TRUE(t.wait_for([&](const std::string& s) { return s == before; }, true)) << t.capture(true);
  EXPECT_EQ(t.display("#{cursor_x},#{cursor_y},#{alternate_on}"), cursor);

  // The program goes on; the next pop-up shows the desk as it was left.
  t.keys("Space");
  ASSERT_TRUE(t.wait_text("line 60 of")) << t.capture();
  t.keys(hot_key);
  ASSERT_TRUE(notes_shown(t)) << t.capture();
  EXPECT_TRUE(t.wait_text("remember this")) << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_text("Changes to notes have not been saved!")) << t.capture();
  t.keys("J");
  ASSERT_TRUE(t.wait_text("line 60 of")) << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_text("status=0")) << t.capture();
  EXPECT_EQ(file_size(t.dir() + "/work.jex"), 44) << "the pile is not saved at the end";
}

TEST_F(JexTmux, JexresEmptyPileAsksANameAtTheFirstSave) {
  struct Case { std::string arg; bool previous; };
  // A name longer than a pile name may be is ignored like a missing one.
  const Case cases[] = {{"", false}, {" later", true}, {" " + std::string(65, 'p'), false}};
  for (const Case& c : cases) {
    pc::TmuxSession t(then_status("SHELL=/bin/sh " + bin + "/jexres" + c.arg));
    ASSERT_TRUE(t.wait_text("#")) << t.capture();
    EXPECT_EQ(t.capture().find_first_not_of(" \n#"), std::string::npos) << "jexres prints nothing\n" << t.capture();
    t.keys(hot_key);
    ASSERT_TRUE(notes_shown(t)) << c.arg << t.capture();
    t.keys("N");
    t.keys("-l abc");
    t.keys("Escape");
    ASSERT_TRUE(t.wait_text(browse_menu)) << t.capture();
    t.keys("F");
    t.keys("S");
    ASSERT_TRUE(t.wait_text("Pilename?")) << c.arg << t.capture();
    EXPECT_EQ(t.capture().find("Previous Pilename") != std::string::npos, c.previous) << c.arg << t.capture();
    if (c.previous) {
      t.keys("Up");
      ASSERT_TRUE(t.wait_text("Pilename? later")) << t.capture();
    } else {
      t.keys("-l later");
    }
    t.keys("Enter");
    ASSERT_TRUE(t.wait_for([&](const std::string&) { return file_size(t.dir() + "/later.jex") > 44; }))
        << t.capture();
    t.keys("q");  // saved: no question
    ASSERT_TRUE(t.wait_for([](const std::string& s) { return status_row(s) < 0; })) << t.capture();
    t.keys("-l 'exit'");
    t.keys("Enter");
    EXPECT_TRUE(t.wait_text("status=0")) << t.capture();
  }
}

TEST_F(JexTmux, NotesFollowTheTerminalSize) {
  pc::TmuxSession t(then_status(after_go + bin + "/jexrun work sh -c 'while read x; do stty size; done'"), 80, 24);
  write_file(t.dir() + "/work.jex", empty_pile());
  go(t);
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("24 80")) << t.capture();
  t.keys(hot_key);
  ASSERT_TRUE(notes_shown(t)) << t.capture();
  EXPECT_EQ(status_row(t.capture()), 21);
  // A resize while the notes are up reaches the program once they are left.
  t.resize(90, 30);
  t.keys("q");
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return status_row(s) < 0; })) << t.capture();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("30 90")) << t.capture();
  // The next pop-up uses the new rows.
  t.keys(hot_key);
  ASSERT_TRUE(notes_shown(t)) << t.capture();
  EXPECT_EQ(status_row(t.capture()), 27) << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return status_row(s) < 0; })) << t.capture();
  // Smaller than 80 x 24: the hot key only beeps.
  ASSERT_TRUE(resize_seen(t, 70, 30)) << t.capture();
  t.keys(hot_key);
  t.keys("-l again");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("again\n30 70")) << t.capture();
  EXPECT_LT(status_row(t.capture()), 0);
}

TEST_F(JexTmux, CommandRunFromTheNotesLeavesTheProgramScreenAlone) {
  pc::TmuxSession t(then_status(after_go + bin + "/jexrun work sh -c 'echo program text; read x'"));
  write_file(t.dir() + "/work.jex", empty_pile());
  go(t);
  ASSERT_TRUE(t.wait_text("program text")) << t.capture();
  std::string before = t.capture(true);
  t.keys(hot_key);
  ASSERT_TRUE(notes_shown(t)) << t.capture();
  // A note that runs a command writing on the screen (Description, then
  // Properties: Execute).
  t.keys("N");
  t.keys("F7");
  ASSERT_TRUE(t.wait_text("Description")) << t.capture();
  t.keys("-l 'echo onscreen && echo x > ran.txt'");  // 35 at most
  t.keys("Enter");
  t.keys("F8");
  ASSERT_TRUE(t.wait_text("Properties:")) << t.capture();
  t.keys("E");
  t.keys("Enter");
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text(browse_menu)) << t.capture();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for([&](const std::string&) { return file_size(t.dir() + "/ran.txt") > 0; }))
      << t.capture();
  // Without Restore Screen the command's output stays in view until a key,
  // which only brings the notes back.
  ASSERT_TRUE(t.wait_text("onscreen")) << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return s.find("onscreen") == std::string::npos; }))
      << t.capture();
  t.keys("q");
  ASSERT_TRUE(t.wait_text("Changes to notes have not been saved!")) << t.capture();
  t.keys("J");
  EXPECT_TRUE(t.wait_for([&](const std::string& s) { return s == before; }, true)) << t.capture(true);
}

TEST_F(JexTmux, NotesLeftFromTheIndexOpenInTheIndexNextTime) {
  pc::TmuxSession t(then_status(after_go + bin + "/jexrun work sh -c 'echo ready; read x'"));
  write_file(t.dir() + "/work.jex", empty_pile());
  go(t);
  ASSERT_TRUE(t.wait_text("ready")) << t.capture();
  t.keys(hot_key);
  ASSERT_TRUE(notes_shown(t)) << t.capture();
  t.keys("N");
  t.keys("-l xyz");
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text(browse_menu)) << t.capture();
  t.keys("M-i");  // Alt+I stands in for Ctrl+I, which a terminal sends as Tab
  ASSERT_TRUE(t.wait_text("Note #")) << t.capture();
  t.keys("M-x");
  ASSERT_TRUE(t.wait_text("Changes to notes have not been saved!")) << t.capture();
  t.keys("J");
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return s.find("Note #") == std::string::npos; }))
      << t.capture();
  t.keys(hot_key);
  EXPECT_TRUE(t.wait_text("Note #")) << "the index again\n" << t.capture();
}
