// The terminal front end in a real terminal: the demonstration program runs
// in a detached tmux session; the tests read the pane and send keys.
// Skipped when tmux is not installed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/pc/testing/tmux_session.h"

namespace {

using pc::TmuxSession;
std::string run(const std::string& cmd) { return TmuxSession::run(cmd); }
std::string quote(const std::string& s) { return TmuxSession::quote(s); }

// Fixes the pane at 80 x 25, which the tests rely on when they expect rows=25 or the cursor on row
// 24, counted from 0.
class Tmux : public TmuxSession {
 public:
  explicit Tmux(const std::string& cmd) : TmuxSession(cmd, 80, 25, CORVEL_TEST_TMP) {}
};

std::string demo() { return quote(CORVEL_SCRDEMO); }

// The line of the pane holding s.
std::string line_with(const std::string& pane, const std::string& s) {
  std::size_t p = pane.find(s);
  // An empty result makes the caller's own search fail, so a missing line shows up as a failed
  // check there.
  if (p == std::string::npos) return "";
  std::size_t b = pane.rfind('\n', p);
  // Without a newline before the match it is on the first line, which starts at 0; otherwise the
  // line starts one past the newline.
  b = b == std::string::npos ? 0 : b + 1;
  std::size_t e = pane.find('\n', p);
  return pane.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

}  // namespace

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, and that
// has to be the test itself.
#define REQUIRE_TMUX() \
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed"

TEST(Terminal, DrawsCharactersAndColours) {
  REQUIRE_TMUX();
  Tmux t(demo());
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.capture();
  std::string pane = t.capture();
  EXPECT_NE(pane.find("CORVEL SCREEN DEMO"), std::string::npos);
  EXPECT_NE(pane.find("normal=1E inverse=70 active=0E video=0 entry=1 rows=25"), std::string::npos);
  EXPECT_NE(pane.find("\u2554\u2550\u2550\u2557 \u2591\u2592\u2593\u2588 \u2665\u266B\u2191\u2193 \u00DF\u03C0 caf\u00E9"),
            std::string::npos) << "CP437 glyphs as UTF-8";
  EXPECT_EQ(t.display("#{alternate_on}"), "1");
  EXPECT_EQ(t.display("#{cursor_flag}"), "0") << "the demo hides the cursor";
  // This capture keeps the escape sequences, so that colours can be checked.
  std::string esc = t.capture(true);
  // Yellow on blue for normal_colour, black on light grey for inverse.
  std::string normal = line_with(esc, "normal=1E");
  // Attribute 1E is colour 14 on 1. The PC and ANSI number their colours differently: PC 14,
  // yellow, is SGR 93, and PC 1, blue, is SGR 44. For 70, black on light grey, the pair is 30 and
  // 47.
  EXPECT_NE(normal.find("\x1b[93m"), std::string::npos) << normal;
  EXPECT_NE(normal.find("\x1b[44m"), std::string::npos) << normal;
  std::string title = line_with(esc, "CORVEL SCREEN");
  EXPECT_NE(title.find("\x1b[30m"), std::string::npos) << title;
  EXPECT_NE(title.find("\x1b[47m"), std::string::npos) << title;
  // The colour row: light red (PC 12) and the blinking cells of row 3.
  std::string colours = line_with(esc, "0\x1b[37m ");
  EXPECT_NE(colours.find("\x1b[91mC"), std::string::npos) << colours;
  EXPECT_NE(esc.find("\x1b[5m"), std::string::npos) << "blink bit";
  t.keys("q");
}

TEST(Terminal, KeysArriveAsPcKeyWords) {
  REQUIRE_TMUX();
  Tmux t(demo());
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.capture();
  struct Case { const char* send; const char* want; };
  // The word is the scan code in the high byte and the character in the low byte. Without a
  // character the code is 256 plus the scan code: Alt+X is 2D00, so 256 + 45 = 301. The flags are
  // 02 Shift, 04 Ctrl, 08 Alt and 10 Scroll Lock, and they add up, as in 0C for Ctrl+Alt.
  const Case cases[] = {
    {"M-x", "word=2D00 code=301 flags=08"},       // Alt+X
    {"M-a", "word=1E00 code=286"},                // Alt+A
    {"C-NPage", "word=7600 code=374 flags=04"},   // Ctrl+PgDn
    {"BTab", "word=0F00 code=271 flags=02"},      // Shift+Tab
    {"F10", "word=4400 code=324"},
    {"F1", "word=3B00 code=315"},
    {"C-M-u", "word=1600 code=278 flags=0C"},     // Ctrl+Alt+U
    {"C-Right", "word=7400 code=372 flags=04"},
    {"S-Up", "word=4838 code=56 flags=02"},
    {"Up", "word=4800 code=328"},
    {"Enter", "word=1C0D code=13"},
    {"BSpace", "word=0E08 code=8"},
    {"C-a", "word=1E01 code=1"},
    {"F12", ""},                                  // Scroll Lock on (substitute)
    {"z", "word=2C7A code=634 flags=10"},         // 512 + 'z'
    {"F12", ""},
    {"IC", "word=5200 code=338"},                 // Ins
  };
  for (const Case& c : cases) {
    t.keys(c.send);
    // F12 only switches the Scroll Lock state, so there is no key line to wait for.
    if (!*c.want) continue;
    std::string want = std::string("KEY ") + c.want;
    // Compared at a fixed row and not searched for in the whole pane, so that the line of an
    // earlier key cannot pass for the new one.
    EXPECT_TRUE(t.wait_for([&](const std::string& pane) {
      // The newest key is shown on row 6.
      std::size_t row6 = 0;
      for (int i = 0; i < 6 && row6 != std::string::npos; ++i) row6 = pane.find('\n', row6) + 1;
      return pane.compare(row6, want.size(), want) == 0;
    })) << c.send << "\n" << t.capture();
  }
  t.keys("q");
}

TEST(Terminal, KeysTypedAheadAreReadWithTheirOwnModifiers) {
  REQUIRE_TMUX();
  Tmux t(demo());
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.capture();
  // Sent in one go, so that the keys arrive together: each is read with
  // the shift flags of its own modifiers.
  t.keys("M-x y C-Right z");
  // z was sent last, so once it is shown the three keys before it have been read too. Its flags
  // must be 00 again after the Ctrl of the key before.
  ASSERT_TRUE(t.wait_text("word=2C7A")) << t.capture();
  std::string pane = t.capture();
  EXPECT_NE(pane.find("KEY word=2D00 code=301 flags=08"), std::string::npos) << pane;
  EXPECT_NE(pane.find("KEY word=1579 code=121 flags=00"), std::string::npos) << pane;
  EXPECT_NE(pane.find("KEY word=7400 code=372 flags=04"), std::string::npos) << pane;
  EXPECT_NE(pane.find("KEY word=2C7A code=122 flags=00"), std::string::npos) << pane;
  t.keys("q");
}

TEST(Terminal, UnknownInputIsDropped) {
  REQUIRE_TMUX();
  Tmux t(demo());
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.capture();
  // A mouse report and an unknown CSI, then a plain key.
  std::string bytes;
  for (unsigned char ch : std::string("\x1b[<0;5;5M\x1b[99;99~")) {
    char hex[4];
    // Two digits, a space and the closing zero just fill the four bytes.
    std::snprintf(hex, sizeof hex, "%02x ", ch);
    bytes += hex;
  }
  // With -H tmux takes hex codes and sends them as raw bytes, where it would otherwise look for
  // key names.
  t.keys("-H " + bytes);
  t.keys("k");
  // k follows the unknown sequences, so when it appears they have already been dealt with, and the
  // checks for stray keys below mean something.
  ASSERT_TRUE(t.wait_text("word=256B")) << t.capture();
  std::string pane = t.capture();
  EXPECT_EQ(pane.find("KEY word=1A5B"), std::string::npos) << "no stray '['";
  EXPECT_EQ(pane.find("KEY word=1B00"), std::string::npos) << pane;
  t.keys("q");
}

TEST(Terminal, RestoredAfterNormalEndErrorExitAndSignals) {
  REQUIRE_TMUX();
  struct Case { const char* how; const char* status; };
  // A process ended by a signal is reported by the shell as 128 plus the signal number: TERM is 15
  // and gives 143, HUP 1 gives 129, INT 2 gives 130, and 134 stands for 6, an abort.
  const Case cases[] = {{"q", "EXIT 0"}, {"E", "EXIT 2"}, {"TERM", "EXIT 143"},
                        {"HUP", "EXIT 129"}, {"INT", "EXIT 130"}, {"K", "EXIT 134"}};
  for (const Case& c : cases) {
    // exec puts the demo in the place of the inner shell, so the number written to pid is the
    // demo's own. The terminal modes are saved before and after and compared, and the sleep keeps
    // the pane open while the test reads it.
    std::string cmd = "stty -g > before; (sh -c 'echo $$ > pid; exec " + std::string(CORVEL_SCRDEMO) +
                      "'); echo EXIT $?; stty -g > after; cmp -s before after && echo STTY-SAME; "
                      "sleep 60";
    Tmux t(cmd);
    ASSERT_TRUE(t.wait_text("DEMO:")) << c.how << "\n" << t.capture();
    std::string how = c.how;
    // A single letter is a key for the demo; anything longer is the name of a signal to send from
    // outside.
    if (how.size() == 1) {
      t.keys(how);
    } else {
      std::ifstream in(t.dir() + "/pid");
      int pid = 0;
      in >> pid;
      ASSERT_GT(pid, 0);
      run("kill -" + how + " " + std::to_string(pid));
    }
    EXPECT_TRUE(t.wait_text(c.status)) << c.how << "\n" << t.capture();
    EXPECT_TRUE(t.wait_text("STTY-SAME")) << c.how << ": terminal modes restored\n" << t.capture();
    EXPECT_EQ(t.display("#{alternate_on}"), "0") << c.how;
    EXPECT_EQ(t.display("#{cursor_flag}"), "1") << c.how << ": cursor visible again";
    EXPECT_EQ(t.capture().find("CORVEL SCREEN DEMO"), std::string::npos) << c.how;
  }
}

TEST(Terminal, ResizeUpdatesTheBiosRows) {
  REQUIRE_TMUX();
  Tmux t(demo());
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.capture();
  t.keys("r");
  ASSERT_TRUE(t.wait_text("BIOS rows=25")) << t.capture();
  t.resize(80, 40);
  // The new size must have reached the pane before the next key is sent, or the demo could still
  // answer with the old one.
  ASSERT_TRUE(t.wait_for([&](const std::string&) { return t.display("#{pane_height}") == "40"; }));
  // The row read itself notices the resize, before any redraw has.
  t.keys("r");
  EXPECT_TRUE(t.wait_text("BIOS rows=40")) << t.capture();
  // A terminal smaller than the screen shows its top left part and stays
  // usable.  80 x 24 is the smallest that is not covered by the "too small"
  // notice, which drops keys.
  t.resize(80, 24);
  ASSERT_TRUE(t.wait_for([&](const std::string&) { return t.display("#{pane_height}") == "24"; }));
  t.keys("Home");
  EXPECT_TRUE(t.wait_text("KEY word=4700")) << t.capture();
  t.keys("q");
}

TEST(Terminal, TextPrintedBeforeDrawingStaysVisible) {
  REQUIRE_TMUX();
  // The message must land on the ordinary screen: text written to the alternate screen is gone
  // once the terminal switches back.
  Tmux t(demo() + " fail; echo EXIT $?; sleep 60");
  ASSERT_TRUE(t.wait_text("EXIT 1")) << t.capture();
  EXPECT_NE(t.capture().find("demo: failed before the screen was taken over"), std::string::npos)
      << t.capture();
  EXPECT_EQ(t.display("#{alternate_on}"), "0");
}

TEST(Terminal, SuspendGivesTheTerminalBackForACommand) {
  REQUIRE_TMUX();
  Tmux t(demo() + "; echo EXIT $?; sleep 60");
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.capture();
  t.keys("s");
  t.keys("a");
  // The a is read by the demo only after the command has finished, which shows that keyboard input
  // works again.
  ASSERT_TRUE(t.wait_text("word=1E61")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on}"), "1") << "taken again after the command";
  EXPECT_TRUE(t.wait_text("DEMO:")) << "redrawn";
  t.keys("q");
  ASSERT_TRUE(t.wait_text("EXIT 0")) << t.capture();
  // Read after the demo has ended, because the command's output is on the ordinary screen, hidden
  // while the demo has the alternate one.
  std::string pane = t.capture();
  EXPECT_NE(pane.find("SHELL-RAN"), std::string::npos) << pane;
  EXPECT_NE(pane.find("COOKED"), std::string::npos) << "the command ran in cooked mode\n" << pane;
}

TEST(Terminal, CursorFollowsTheEmulatedCursor) {
  REQUIRE_TMUX();
  Tmux t(demo());
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.capture();
  t.keys("f");
  ASSERT_TRUE(t.wait_text("Name?")) << t.capture();
  // The field of 21 cells after "Name? ", centred: it starts at column 32.
  EXPECT_TRUE(t.wait_for([&](const std::string&) {
    return t.display("#{cursor_flag} #{cursor_x} #{cursor_y}") == "1 32 24";
  })) << t.display("#{cursor_flag} #{cursor_x} #{cursor_y}");
  t.keys("a");
  t.keys("b");
  EXPECT_TRUE(t.wait_for([&](const std::string&) {
    return t.display("#{cursor_flag} #{cursor_x} #{cursor_y}") == "1 34 24";
  })) << t.display("#{cursor_flag} #{cursor_x} #{cursor_y}");
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("FIELD ab")) << t.capture();
  EXPECT_TRUE(t.wait_for([&](const std::string&) { return t.display("#{cursor_flag}") == "0"; }))
      << "hidden again";
  t.keys("q");
}
