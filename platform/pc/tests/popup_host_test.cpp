// The pieces of the pseudo-terminal host: hot keys taken out of terminal
// input, terminal modes read from a program's output, and its screen saved
// and painted back.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "platform/pc/hot_keys.h"
#include "platform/pc/term_modes.h"
#include "platform/pc/vterm_screen.h"

namespace {

struct Filtered {
  std::string pass;
  int hot = 0;
};

// Feeds the pieces in order, then gives up what is still held.
Filtered filter(std::initializer_list<std::string> pieces) {
  pc::HotKeyFilter f;
  Filtered out;
  for (const std::string& p : pieces) {
    pc::HotKeyFilter::Result r = f.feed(p.data(), p.size());
    out.pass += r.pass;
    out.hot += r.hot_keys;
  }
  out.pass += f.release();
  return out;
}

}  // namespace

TEST(HotKeys, TakenOutInEveryTerminalForm) {
  struct Case { const char* what; std::string in; std::string pass; int hot; };
  const Case cases[] = {
      {"ESC Ctrl+U", "ab\x1b\x15" "cd", "abcd", 1},
      {"ESC Ctrl+N", "\x1b\x0e", "", 1},
      {"kitty press", "x\x1b[117;7u", "x", 1},
      {"kitty with event type and text", "\x1b[110;7:1;110u", "", 1},
      {"kitty release is swallowed, not counted", "\x1b[117;7:3u", "", 0},
      {"kitty with Shift too", "\x1b[117;8u", "", 1},
      {"kitty with an alternate key", "\x1b[117:85;7u", "", 1},
      {"modifyOtherKeys", "\x1b[27;7;117~", "", 1},
      {"Ctrl+U alone passes", "\x15", "\x15", 0},
      {"Alt+U passes", "\x1bu", "\x1bu", 0},
      {"Ctrl+Alt+V passes", "\x1b\x16", "\x1b\x16", 0},
      {"kitty Ctrl+U passes", "\x1b[117;5u", "\x1b[117;5u", 0},
      {"kitty Ctrl+Alt+Super+U passes", "\x1b[117;15u", "\x1b[117;15u", 0},
      {"arrow keys pass", "\x1b[A\x1bOB\x1b[1;5C", "\x1b[A\x1bOB\x1b[1;5C", 0},
      {"Esc then the hot key", "\x1b\x1b\x15", "\x1b", 1},
      {"two hot keys", "\x1b\x15\x1b\x0e", "", 2},
      {"mouse report passes", "\x1b[<0;10;5M", "\x1b[<0;10;5M", 0},
  };
  for (const Case& c : cases) {
    Filtered f = filter({c.in});
    EXPECT_EQ(f.pass, c.pass) << c.what;
    EXPECT_EQ(f.hot, c.hot) << c.what;
  }
}

TEST(HotKeys, SplitAcrossReads) {
  Filtered a = filter({"ab\x1b", "\x15" "c"});
  EXPECT_EQ(a.pass, "abc");
  EXPECT_EQ(a.hot, 1);
  Filtered b = filter({"\x1b[117", ";7u"});
  EXPECT_EQ(b.pass, "");
  EXPECT_EQ(b.hot, 1);
  // A lone ESC is held, then given up as the Esc key.
  pc::HotKeyFilter f;
  pc::HotKeyFilter::Result r = f.feed("\x1b", 1);
  EXPECT_EQ(r.pass, "");
  EXPECT_TRUE(f.holding());
  EXPECT_EQ(f.release(), "\x1b");
  EXPECT_FALSE(f.holding());
}

TEST(HotKeys, PastedTextPassesWhole) {
  std::string paste = "\x1b[200~one\x1b\x15two\x1b[117;7u\x1b[201~";
  Filtered f = filter({paste + "\x1b\x15"});
  EXPECT_EQ(f.pass, paste);
  EXPECT_EQ(f.hot, 1) << "after the paste the hot key counts again";
  // The end mark split over two reads.
  Filtered g = filter({"\x1b[200~a\x1b\x15\x1b[20", "1~\x1b\x15"});
  EXPECT_EQ(g.pass, "\x1b[200~a\x1b\x15\x1b[201~");
  EXPECT_EQ(g.hot, 1);
}

namespace {
pc::TermModes modes_of(const std::string& out) {
  pc::TermModes m;
  m.feed(out.data(), out.size());
  return m;
}
}  // namespace

TEST(TermModes, ReadsModesFromOutput) {
  pc::TermModes m = modes_of("\x1b[?1049h\x1b[?1h\x1b=\x1b[?1000;1006h\x1b[?2004h\x1b[?25l\x1b[3;20r");
  EXPECT_TRUE(m.alternate());
  EXPECT_EQ(m.alternate_mode(), 1049);
  EXPECT_EQ(m.dec_mode(1), 1);
  EXPECT_EQ(m.dec_mode(1000), 1);
  EXPECT_EQ(m.dec_mode(1006), 1);
  EXPECT_FALSE(m.cursor_visible());
  EXPECT_EQ(m.region_top(), 3);
  EXPECT_EQ(m.region_bottom(), 20);
  // Plain state for the notes: mouse and paste off, nothing else touched.
  EXPECT_EQ(m.plain_bytes(), "\x1b[?1000l\x1b[?2004l");
  // Afterwards everything comes back, the cursor left where it is.
  std::string back = m.restore_bytes();
  EXPECT_EQ(back.substr(0, 11), "\x1b" "7\x1b[3;20r\x1b" "8");
  for (const char* s : {"\x1b[?1h", "\x1b[?1000h", "\x1b[?1006h", "\x1b[?2004h", "\x1b[?25l", "\x1b="})
    EXPECT_NE(back.find(s), std::string::npos) << s;
  EXPECT_EQ(back.find("1049"), std::string::npos) << "the screen switch is the host's";
  // At the end: the alternate screen left, the modes undone.
  std::string reset = m.reset_bytes();
  for (const char* s : {"\x1b[?1049l", "\x1b[?1l", "\x1b[?1000l", "\x1b[?2004l", "\x1b[?25h", "\x1b>"})
    EXPECT_NE(reset.find(s), std::string::npos) << s;
}

TEST(TermModes, ProgramThatCleansUpLeavesNothingToUndo) {
  pc::TermModes m = modes_of("\x1b[?1049h\x1b[?1h\x1b=hello\x1b[?1l\x1b>\x1b[?1049l");
  EXPECT_FALSE(m.alternate());
  EXPECT_EQ(m.reset_bytes(), "");
  EXPECT_EQ(m.plain_bytes(), "");
}

TEST(TermModes, SequenceBoundaries) {
  struct Case { std::string out; bool boundary; };
  const Case cases[] = {
      {"text", true},          {"\x1b", false},           {"\x1b[3", false},
      {"\x1b[31m", true},      {"\x1b]0;title", false},   {"\x1b]0;title\x07", true},
      {"\x1bP1$r", false},     {"\x1bPq#0\x1b\\", true},  {"\xe2\x94", false},
      {"\xe2\x94\x80", true},  {"\x1b(", false},          {"\x1b(0", true},
      {"\x1b[3\x18", true},  // CAN cancels
  };
  for (const Case& c : cases) EXPECT_EQ(modes_of(c.out).at_boundary(), c.boundary) << c.out;
  // Split anywhere, the same modes come out.
  std::string out = "\x1b[?1049h\x1b]2;t\x1b\\\x1b(0q\x1b[?2004h\xe2\x94\x80";
  for (std::size_t cut = 0; cut <= out.size(); ++cut) {
    pc::TermModes m;
    m.feed(out.data(), cut);
    m.feed(out.data() + cut, out.size() - cut);
    EXPECT_TRUE(m.alternate()) << cut;
    EXPECT_EQ(m.dec_mode(2004), 1) << cut;
    EXPECT_TRUE(m.at_boundary()) << cut;
  }
}

TEST(TermModes, CharsetsKittyAndResets) {
  pc::TermModes m = modes_of("\x1b(0\x0e\x1b[>1u\x1b[>4;2m\x1b[4h\x1b[?6h\x1b[5 q");
  EXPECT_EQ(m.kitty_flags(), 1);
  std::string plain = m.plain_bytes();
  for (const char* s : {"\x1b(B\x0f", "\x1b[>0u", "\x1b[>4m", "\x1b[4l", "\x1b[?6l"})
    EXPECT_NE(plain.find(s), std::string::npos) << s;
  std::string back = m.restore_bytes();
  for (const char* s : {"\x1b(0", "\x0e", "\x1b[<u", "\x1b[>4;2m", "\x1b[4h", "\x1b[?6h", "\x1b[5 q"})
    EXPECT_NE(back.find(s), std::string::npos) << s;
  // The alternate screen has its own kitty flags.
  pc::TermModes k = modes_of("\x1b[>1u\x1b[?1049h");
  EXPECT_EQ(k.kitty_flags(), 0);
  // A full reset forgets everything.
  EXPECT_EQ(modes_of("\x1b[?1049h\x1b[?1000h\x1b(0\x1b" "c").reset_bytes(), "");
}

TEST(TermModes, PenFollowsSgr) {
  struct Case { std::string out; std::string pen; };
  const Case cases[] = {
      {"", "\x1b[0m"},
      {"\x1b[1;31m", "\x1b[0;1;31m"},
      {"\x1b[1;31m\x1b[m", "\x1b[0m"},
      {"\x1b[2m\x1b[1m", "\x1b[0;2;1m"},
      {"\x1b[1;2m\x1b[22m", "\x1b[0m"},
      {"\x1b[38;5;200;48;2;1;2;3m", "\x1b[0;38;5;200;48;2;1;2;3m"},
      {"\x1b[38:2::1:2:3m", "\x1b[0;38:2::1:2:3m"},
      {"\x1b[4:3;58;5;4m\x1b[24m", "\x1b[0;58;5;4m"},
      {"\x1b[7;9;3;5m\x1b[27;29m", "\x1b[0;3;5m"},
      {"\x1b[92;104m\x1b[39m", "\x1b[0;104m"},
      {"\x1b[31m\x1b[!p", "\x1b[0m"},
  };
  for (const Case& c : cases) EXPECT_EQ(modes_of(c.out).pen(), c.pen) << c.out;
}

TEST(TermModes, CursorMovesAsInATerminal) {
  // The emulator is the reference: the tracker must put the cursor where it does.
  const std::string cases[] = {
      "hello",
      "hello\r\nworld\n",
      std::string(79, 'x'),
      std::string(80, 'x'),
      std::string(81, 'x'),
      std::string(80, 'x') + "\r",
      std::string(80, 'x') + "\x08",
      std::string(250, 'y'),
      "\x1b[?7l" + std::string(100, 'z'),
      "a\tb\t\tc",
      "\x1b[10;20Hmid\x1b[2A\x1b[3D\x1b[5C",
      "\x1b[5;10r\x1b[9;1H\n\n\n\n",
      "\x1b[5;10r\x1b[6;1H\x1bM\x1bM\x1bM",
      "\x1b[5;10r\x1b[?6h\x1b[2;3Hin",
      "\x1b[24;1H\n\n\nbottom",
      "\x1b[3;4H\x1b" "7\x1b[20;20H\x1b" "8kept",
      "\x1b[12d\x1b[30G\x1b[2E\x1b[F\x1b[7`",
      "wide \xe6\xbc\xa2\xe5\xad\x97 e\xcc\x81 end",
      std::string(79, 'w') + "\xe6\xbc\xa2",
      "\x1b]0;title\x07text\x1b[31mred",
      "\x1b[5;5H\x1b[?1049h\x1b[2;2Halt\x1b[?1049l",
      "\x1b[5;5H\x1b" "c",
      // Scroll regions a terminal does not take as given (one was a fuzzer's find).
      "\x1b[12;1;1;1;1r\x1b[?6h\x1b[3;4Hx\n\n",
      "\x1b[30;40r\x1b[?6h\x1b[2;2Hy\x1bM",
      "\x1b[20;40r\x1b[?6h\x1b[9;1H\n\n\n\n\n\n",
      "\x1b[5;0r\x1b[3;3Hz",
      "\x1b[0;5r\x1b[?6h\x1b[9;1H\n\n\n\n\n\n",
      "\x1b[7;7r\x1b[?6h\x1b[2;1H",
      "\x1b[1;24r\x1b[?6h\x1b[30;1H",
      // Tab counts far past the line end at once (one was a fuzzer's find).
      "a\x1b[1999999999Ib\x1b[1999999999Zc",
  };
  for (const std::string& out : cases) {
    pc::ProgramScreen emu(24, 80);
    emu.feed(out.data(), out.size());
    pc::ScreenSnapshot s = emu.snapshot();
    pc::TermModes m;
    m.set_size(24, 80);
    m.feed(out.data(), out.size());
    EXPECT_EQ(m.cursor_row(), s.cursor_row) << out;
    EXPECT_EQ(m.cursor_col(), s.cursor_col) << out;
  }
}

namespace {

// Paints program a's snapshot into a fresh emulator and compares the two.
void expect_paints_back(const std::string& output, int rows = 10, int cols = 30) {
  pc::ProgramScreen a(rows, cols);
  a.feed(output.data(), output.size());
  pc::ScreenSnapshot s = a.snapshot();
  pc::ProgramScreen b(rows, cols);
  std::string junk = "\x1b[44mjunk all over\x1b[5;5Hmore junk";
  b.feed(junk.data(), junk.size());
  std::string paint = pc::paint_bytes(s, rows, cols) + pc::restore_state_bytes(s);
  b.feed(paint.data(), paint.size());
  pc::ScreenSnapshot t = b.snapshot();
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const pc::ScreenCell &x = s.at(r, c), &y = t.at(r, c);
      if (x.blank() && y.blank()) continue;
      EXPECT_EQ(x.chars, y.chars) << "row " << r << " col " << c;
      EXPECT_EQ(x.sgr, y.sgr) << "row " << r << " col " << c;
      EXPECT_EQ(x.wide_tail, y.wide_tail) << "row " << r << " col " << c;
    }
  }
  EXPECT_EQ(t.cursor_row, s.cursor_row);
  EXPECT_EQ(t.cursor_col, s.cursor_col);
  EXPECT_EQ(t.pen, s.pen) << "the program's next text keeps its colour";
}

}  // namespace

TEST(ProgramScreen, PaintsTheSavedScreenBack) {
  expect_paints_back("plain\r\n\x1b[1;31mbold red\x1b[0m \x1b[4munder\x1b[24m\r\n"
                     "\x1b[38;5;200mpalette\x1b[48;2;1;2;3mrgb\x1b[0m\r\n"
                     "\x1b[7mreverse\x1b[27m \x1b[3;9mitalic struck\x1b[0m\r\n"
                     "wide \xe6\xbc\xa2\xe5\xad\x97 e\xcc\x81\r\n"
                     "\x1b[42m\x1b[K\x1b[0m\r\n"  // a line erased in green
                     "\x1b[92mbright\x1b[8;12Hhere\x1b[33m");
}

TEST(ProgramScreen, OriginModeCursorComesBackInTheRegion) {
  expect_paints_back("\x1b[3;8r\x1b[?6h\x1b[2;4Hin region");
}

TEST(ProgramScreen, WithoutTheWholeStreamTheAlternateScreenIsKept) {
  // Only what is written on the alternate screen reaches the emulator, with
  // the pen the program had when it switched.
  pc::ProgramScreen a(5, 20, false);
  auto feed = [&](const std::string& out) {
    for (char ch : out) a.feed(&ch, 1);  // a byte at a time: the switch found wherever it falls
  };
  feed("normal text\x1b[32m\x1b[?1049h\x1b[Hgreen");
  EXPECT_EQ(a.row_text(0), "green");
  pc::ScreenSnapshot s = a.snapshot();
  EXPECT_EQ(s.at(0, 0).sgr, "\x1b[0;32m");
  EXPECT_EQ(s.pen, "\x1b[0;32m");
  feed("\x1b[?1049lmore normal\x1b[0m\x1b[?1049h\x1b[2;1Hagain");
  EXPECT_EQ(a.row_text(0), "") << "entering it again clears it";
  EXPECT_EQ(a.row_text(1), "again");
  EXPECT_EQ(a.snapshot().at(1, 0).sgr, "\x1b[0m");
  // Text on the alternate screen begins where the cursor stood on the
  // normal one (less does not place it for a short file).
  pc::ProgramScreen b(5, 20, false);
  std::string where = "one\r\ntwo\r\nthree\r\n\x1b[?1049hshort";
  b.feed(where.data(), where.size());
  EXPECT_EQ(b.row_text(3), "short");
}

TEST(ProgramScreen, AlternateScreenIsWhatIsSaved) {
  pc::ProgramScreen a(5, 20);
  std::string out = "normal\x1b[?1049h\x1b[Halt text";
  a.feed(out.data(), out.size());
  EXPECT_EQ(a.row_text(0), "alt text");
  EXPECT_TRUE(a.snapshot().modes.alternate());
  std::string back = "\x1b[?1049l";
  a.feed(back.data(), back.size());
  EXPECT_EQ(a.row_text(0), "normal");
}

namespace {

// Every cell's characters and attributes and the cursor, as one text.
std::string screen_dump(const pc::ProgramScreen& p) {
  pc::ScreenSnapshot s = p.snapshot();
  std::string out;
  for (int r = 0; r < s.rows; ++r) {
    for (int c = 0; c < s.cols; ++c) {
      const pc::ScreenCell& cell = s.at(r, c);
      for (char32_t u : cell.chars) out += std::to_string(std::uint32_t(u)) + ",";
      out += cell.sgr + (cell.wide_tail ? "w" : "") + "|";
    }
    out += "\n";
  }
  return out + std::to_string(s.cursor_row) + ";" + std::to_string(s.cursor_col);
}

// A program's output and the first two rows it leaves on a screen of 4 rows.
struct StreamCase {
  const char* what;
  std::string out;
  const char* row0;
  const char* row1;
};

// Each case fed whole gives its rows, and fed a byte at a time, each in a
// buffer of its own, the same screen.
void expect_rows(std::span<const StreamCase> cases, int cols) {
  for (const StreamCase& c : cases) {
    pc::ProgramScreen whole(4, cols);
    whole.feed(c.out.data(), c.out.size());
    EXPECT_EQ(whole.row_text(0), c.row0) << c.what;
    EXPECT_EQ(whole.row_text(1), c.row1) << c.what;
    pc::ProgramScreen bytes(4, cols);
    for (char ch : c.out) {
      std::string one(1, ch);
      bytes.feed(one.data(), 1);
    }
    EXPECT_EQ(screen_dump(bytes), screen_dump(whole)) << c.what;
  }
}

}  // namespace

TEST(ProgramScreen, ControlStringsClosedByEscBackslashInAnyPieces) {
  // The emulator miscounted a string closed by ESC \ when the two bytes came
  // in different writes or a control byte stood between them, and read past
  // the buffer (seen under ASan). The first case is a fuzzer's find.
  const StreamCase cases[] = {
      {"found by the fuzzer", std::string("\0\0" "2\x07\0\0\x03\x1b][\x1b\x13\0\\J", 15), "2J", ""},
      {"title, then text", "\x1b]0;title\x1b\\text", "text", ""},
      {"NUL before the backslash", std::string("\x1b]0;t\x1b\0\\ok", 10), "ok", ""},
      {"DEL and BEL before it", "\x1b]2;t\x1b\x7f\x07\\ok", "ok", ""},
      {"a line feed between still moves the cursor", "ab\x1b]0;t\x1b\n\\x", "ab", "  x"},
      {"an unknown status request, a carriage return in it", "abc\x1bP$q m\x1b\r\\x", "xbc", ""},
      {"a status request for the pen", "\x1b[1mab\x1bP$qm\x1b\\c", "abc", ""},
      {"ESC and another sequence leave the string", "\x1b]0;t\x1b[2Cx", "  x", ""},
      {"ESC ESC leaves it too", "\x1b]0;t\x1b\x1b[1Cx", " x", ""},
      {"CAN after the ESC cancels", "\x1b]0;t\x1b\x18x", "x", ""},
      {"a string that starts another", "\x1b]0;t\x1b]0;u\x07y", "y", ""},
      {"BEL ends a string", "\x1b]0;t\x07z", "z", ""},
      {"ESC inside a CSI is no string", "\x1b[\x1b" "7a\x1b" "8b", "b", ""},
      {"DCS after an intermediate", "\x1b(P junk\x1b\\ok", "ok", ""},
  };
  expect_rows(cases, 20);
}

TEST(ProgramScreen, CsiWithManyParameters) {
  // The emulator keeps 16 parameters and wrote the rest past its array.
  std::string many;
  for (int i = 0; i < 40; ++i) many += "\x1b[" + std::string(std::size_t(i), ';') + "1m" + char('a' + i % 26);
  many += "\x1b[2;5;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24Hz";
  pc::ProgramScreen p(4, 60);
  p.feed(many.data(), many.size());
  EXPECT_EQ(p.row_text(0), "abcdefghijklmnopqrstuvwxyzabcdefghijklmn");
  EXPECT_EQ(p.row_text(1), "    z");
  pc::ProgramScreen q(4, 60);
  std::string plain = "\x1b[1;4;0;0;0;0;0;0;0;0;0;0;0;0;0;31mred";
  q.feed(plain.data(), plain.size());
  EXPECT_EQ(q.row_text(0), "red");
  EXPECT_EQ(q.snapshot().at(0, 0).sgr, "\x1b[0;31m") << "all 16 parameters taken";
}

TEST(ProgramScreen, RepeatRequestsAndC1Controls) {
  // The emulator looped for ever repeating a character of no width, wrote
  // past the row repeating a wide one at the last column, and moved the
  // cursor left for a C1 control in UTF-8.
  const StreamCase cases[] = {
      {"the last character, that many times", "ab\x1b[3bc", "abbbbc", ""},
      {"once without a count", "x\x1b[b\x1b[0by", "xxxy", ""},
      {"wrapping at the margin", "12345678\x1b[4bX", "1234567888", "88X"},
      {"after the cursor moved", "a\r\x1b[2b", "aa", ""},
      {"a wide character", "\xe6\xbc\xa2\x1b[2b", "\xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2", ""},
      {"a wide character from an odd column", " \xe6\xbc\xa2\x1b[5b", " \xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2\xe6\xbc\xa2",
       "\xe6\xbc\xa2\xe6\xbc\xa2"},
      {"a combining mark with nothing to join", "\xcc\x81\x1b[5bok", "ok", ""},
      {"nothing written yet", "\x1b[5bx", "x", ""},
      {"with a leader it is no repeat", "a\x1b[?5bx", "ax", ""},
      {"with an intermediate neither", "a\x1b[5 bx", "ax", ""},
      {"a C1 control in UTF-8 is left out", "ab\xc2\x85\xc2\x9b" "cd\xc2\xa0" "e", "abcd\xc2\xa0" "e", ""},
  };
  expect_rows(cases, 10);
  // A count far beyond the screen fills it and ends.
  pc::ProgramScreen p(4, 10);
  std::string out = "z\x1b[2000000000b";
  p.feed(out.data(), out.size());
  EXPECT_EQ(p.row_text(0), "zzzzzzzzzz");
}

TEST(ProgramScreen, LongOutputInOneFeed) {
  // Megabytes in one feed (the emulator needs stack in proportion to each
  // write, so it is given them in pieces), with strings across the pieces.
  std::string out;
  for (int i = 0; i < 150000; ++i) out += "line " + std::to_string(i) + "\x1b]0;t\x1b\\\r\n";
  out += "\x1b[31mlast";
  pc::ProgramScreen p(5, 30);
  p.feed(out.data(), out.size());
  EXPECT_EQ(p.row_text(3), "line 149999");
  EXPECT_EQ(p.row_text(4), "last");
  EXPECT_EQ(p.snapshot().at(4, 0).sgr, "\x1b[0;31m");
}
