// The viewer driven headless through ixseek: marking, keyword jumps, the
// header, word wrap, next and previous file, printing.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "query/tests/commands_fixture.h"

namespace {

using namespace cmdtest;

std::string numbered_text(int count, int needle1, int needle2) {
  std::string s;
  char buf[64];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(buf, sizeof buf, "line %03d%s\r\n", i, i == needle1 || i == needle2 ? " needle here" : "");
    s += buf;
  }
  return s;
}

TEST(ViewerProgram, PhraseIsMarkedWordByWordAcrossRows) {
  SKIP_WITHOUT_IXSEEK();
  // The phrase occurs once inside row 1 and once split over the end of row 2 and the start of row
  // 3. Row 4 has "new" without "york", so a marker that looked at single words would wrongly
  // colour it.
  std::string dir = make_index("phrase", {{"a.txt", "new york is big\nthe city of new\nyork again\na lone new thing\n"},
                                          {"b.txt", "nothing to see\n"}});
  // The escaped inner quotes reach the query itself and make it a phrase; the outer ones only hold
  // the typed text together. The first Enter submits the query, the second opens the selected
  // file.
  auto r = run(dir, R"(q "\"new york\"" Enter Enter dump:view Esc x y)");
  const pc::ScreenDump* d = r.dump("view");
  ASSERT_NE(d, nullptr) << r.err;
  EXPECT_EQ(d->line(1), "new york is big");
  // Turns n cells from column c0 into a string, so one comparison checks both the marked cells and
  // their unmarked neighbours. Any attribute other than the two expected shows up as '?' in the
  // failure text.
  auto attr_run = [&](int row, int c0, int n) {
    std::string a;
    for (int c = c0; c < c0 + n; ++c) a += d->attr(row, c) == active ? 'A' : d->attr(row, c) == normal ? 'n' : '?';
    return a;
  };
  EXPECT_EQ(attr_run(1, 0, 9), "AAAnAAAAn");     // new york
  EXPECT_EQ(attr_run(2, 11, 4), "nAAA");         // ...of new|
  EXPECT_EQ(attr_run(3, 0, 5), "AAAAn");         // |york again
  EXPECT_EQ(attr_run(4, 6, 5), "nnnnn");         // a lone new: not marked
  EXPECT_NE(prompt1(*d).find("VIEW: a.txt"), std::string::npos) << prompt1(*d);
  EXPECT_EQ(prompt1(*d).find("Out of Date"), std::string::npos);
}

// Which words of each row a query marks.
TEST(ViewerProgram, MarkingFollowsProximityAndPrefixes) {
  SKIP_WITHOUT_IXSEEK();
  // In words, row 1 has apple and pie two positions apart, while in row 2 they are four apart. The
  // pie of row 1 and the apple of row 2 are also four apart, so the proximity query must leave row
  // 2 unmarked even when counting across the line end.
  std::string dir = make_index("marks", {{"a.txt",
                                          "apple and pie then more words\n"
                                          "apple one two three pie\n"
                                          "computers compute\n"
                                          "precompute\n"}});
  struct mark_case {
    const char* query;
    std::vector<std::string> rows;  // the marked words of rows 1..4
  };
  // The expected words stand in screen order, not query order: "pie or three" gives "three pie" in
  // row 2. The prefix query must skip "precompute", where the letters occur but do not begin the
  // word.
  const mark_case cases[] = {
      {"apple .2. pie", {"apple pie", "", "", ""}},
      {"comput*", {"", "", "computers compute", ""}},
      {"pie or three", {"pie", "three pie", "", ""}},
  };
  for (const mark_case& c : cases) {
    auto r = run(dir, std::string("q \"") + c.query + "\" Enter Enter dump:view Esc x y");
    const pc::ScreenDump* d = r.dump("view");
    ASSERT_NE(d, nullptr) << c.query << r.err;
    for (int row = 1; row <= 4; ++row) {
      std::string marked, word;
      // The loop goes one column past the screen so that a marked word touching the right edge is
      // still closed and stored. The bounds test comes first in the condition, which keeps attr
      // from being asked for that extra column.
      for (int col = 0; col <= d->cols; ++col) {
        bool on = col < d->cols && d->attr(row, col) == active;
        if (on) word += static_cast<char>(d->ch(row, col));
        if (!on && !word.empty()) {
          marked += (marked.empty() ? "" : " ") + word;
          word.clear();
        }
      }
      EXPECT_EQ(marked, c.rows[row - 1]) << c.query << ", row " << row;
    }
  }
}

// Without word wrap, a keyword right (or left) of the columns shown: Space
// and Backspace move the view sideways to it; one already in view stays.
TEST(ViewerProgram, KeywordJumpsScrollSidewaysToAHitOffTheScreen) {
  SKIP_WITHOUT_IXSEEK();
  std::string text;
  for (int i = 1; i <= 60; ++i) {
    std::string line = "row " + std::to_string(i);
    // "row 30" and the dots fill columns 0 to 155 and a blank follows, so this needle starts at
    // column 157. With it shown at column 10, the view has moved 147 columns right, far past the
    // end of "row 5 needle"; Backspace therefore has to move the view left again.
    if (i == 30) line += std::string(150, '.') + " needle";
    if (i == 5) line += " needle";
    text += line + "\n";
  }
  std::string dir = make_index("sideways", {{"wide.txt", text}});
  auto r = run(dir, "q \"needle\" Enter Enter dump:start Space dump:right BS dump:back Esc x y");
  // The script takes its dumps in order, so checking the last one first shows that the run got
  // through the earlier ones before they are dereferenced.
  ASSERT_NE(r.dump("back"), nullptr) << r.err;
  const pc::ScreenDump* start = r.dump("start");
  EXPECT_EQ(start->line(1), "row 1");
  EXPECT_EQ(start->attr(start->row_of("row 5 needle"), 6), active);
  const pc::ScreenDump* right = r.dump("right");
  // The row of the hit is searched for, not assumed, and the two bottom rows are left out of the
  // search. Reaching that limit means no hit is visible, which the assertion below reports before
  // the column is used.
  int row = 1;
  while (row < right->rows - 2 && right->text(row).find("needle") == std::string::npos) ++row;
  ASSERT_LT(row, right->rows - 2) << right->all_text();
  int col = static_cast<int>(right->text(row).find("needle"));
  EXPECT_EQ(right->attr(row, col), active);
  EXPECT_EQ(col, 10);  // shown with ten columns of what comes before it
  // Back on the first screen, its hit lies left of the columns shown.
  const pc::ScreenDump* back = r.dump("back");
  EXPECT_EQ(back->line(1), "row 1") << back->all_text();
  EXPECT_EQ(back->attr(back->row_of("row 5 needle"), 6), active) << back->all_text();
}

// The first screen's only hit lies right of the columns shown: the view
// opens moved sideways to it, as a keyword jump would, instead of showing
// no mark and passing it over with the next Space.
TEST(ViewerProgram, FirstScreenHitOffTheScreenIsShownOnOpening) {
  SKIP_WITHOUT_IXSEEK();
  std::string text;
  // Row 3 has its needle at column 156: five characters, 150 dots and a blank come before it. No
  // other row of the first screen has one, so an unshifted view would open without a mark.
  for (int i = 1; i <= 60; ++i) text += "row " + std::to_string(i) + (i == 3 ? std::string(150, '.') + " needle" : "") + "\n";
  text += "row 61 needle\n";
  std::string dir = make_index("opening", {{"wide.txt", text}});
  auto r = run(dir, "q \"needle\" Enter Enter dump:open Esc x y");
  const pc::ScreenDump* d = r.dump("open");
  ASSERT_NE(d, nullptr) << r.err;
  // A failed find becomes a negative int here, which the next assertion catches.
  int col = static_cast<int>(d->text(3).find("needle"));
  ASSERT_GE(col, 0) << d->all_text();
  EXPECT_EQ(col, 10);
  EXPECT_EQ(d->attr(3, col), active);
}

TEST(ViewerProgram, KeywordJumpsStopAtTheEnds) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("jumps", {{"long.txt", numbered_text(200, 120, 180)}});
  auto r = run(dir,
               "q \"needle\" Enter Enter dump:start Space dump:k1 Space dump:k2 Space dump:end Space dump:end2 "
               "BS dump:b1 BS dump:b2 BS dump:b3 BS dump:b4 BS dump:b5 Esc x y");
  ASSERT_NE(r.dump("b5"), nullptr) << r.err;
  auto first = [&](const char* label) { return r.dump(label)->line(1); };
  EXPECT_EQ(first("start"), "line 001");
  EXPECT_EQ(first("k1"), "line 101");   // the screen that holds line 120
  EXPECT_EQ(first("k2"), "line 161");   // the screen that holds line 180
  EXPECT_EQ(first("end"), "line 180 needle here");   // no further keyword: the last screen
  EXPECT_EQ(first("end2"), "line 180 needle here");  // Space on the last screen stays
  EXPECT_NE(prompt1(*r.dump("end")).find("(100%)"), std::string::npos) << prompt1(*r.dump("end"));
  // Backspace goes back a screen at a time to the next screen with one.
  EXPECT_EQ(first("b1"), "line 160");
  EXPECT_EQ(first("b2"), "line 120 needle here");
  EXPECT_EQ(first("b3"), "line 100");
  EXPECT_EQ(first("b4"), "line 001");   // none before: the first screen
  EXPECT_EQ(first("b5"), "line 001");   // Backspace on the first screen stays
  // The keyword is marked where it stands.
  const pc::ScreenDump* k1 = r.dump("k1");
  int row = k1->row_of("line 120 needle here");
  ASSERT_GT(row, 0);
  EXPECT_EQ(k1->attr(row, 9), active);
  EXPECT_EQ(k1->attr(row, 0), normal);
}

TEST(ViewerProgram, HeaderPercentageEndsAndCtrlMenu) {
  SKIP_WITHOUT_IXSEEK();
  // Neither needle is wanted, so all lines have the same length of 10 bytes. The first screen ends
  // after 21 of 200 lines, 10.5 percent, which the header shows cut to 10.
  std::string dir = make_index("header", {{"long.txt", numbered_text(200, 0, 0)}});
  // +Ctrl holds the key down and -Ctrl lets it go, so the two dumps catch the menu in both states.
  // Up after End moves the top line from 180 to 179.
  auto r = run(dir, "Enter dump:top Ctrl+End dump:end Home dump:home End Up dump:up +Ctrl dump:ctrl -Ctrl dump:plain "
                    "Esc x y");
  ASSERT_NE(r.dump("plain"), nullptr) << r.err;
  EXPECT_NE(prompt1(*r.dump("top")).find("VIEW: long.txt ( 10%)"), std::string::npos) << prompt1(*r.dump("top"));
  EXPECT_NE(prompt1(*r.dump("end")).find("(100%)"), std::string::npos);
  EXPECT_EQ(r.dump("end")->line(21), "line 200");
  EXPECT_EQ(r.dump("home")->line(1), "line 001");
  EXPECT_EQ(r.dump("up")->line(1), "line 179");
  std::string plain = prompt2(*r.dump("plain"));
  std::string ctrl = prompt2(*r.dump("ctrl"));
  EXPECT_NE(plain.find("PgUp/PgDn Scroll   Space/Bksp Keyword   Print   Esc FILES   Ctrl More..."), std::string::npos)
      << plain;
  EXPECT_NE(ctrl.find("PgUp/PgDn Prev/Next File     Home/End First/Last Screen"), std::string::npos) << ctrl;
  // The arrows of the plain menu are the PC glyphs between highlights.
  const pc::ScreenDump* p = r.dump("plain");
  // The arrow pair must hold the first slash of the menu, ahead of the one in PgUp/PgDn; the cell
  // before it is the left arrow, 0x1B in the PC character set. Without a slash the column would be
  // negative and the assertion stops the test.
  int col = static_cast<int>(plain.find('/')) - 1;
  ASSERT_GE(col, 0);
  EXPECT_EQ(p->ch(24, col), 0x1B);
  EXPECT_EQ(p->attr(24, col), inverse);
}

TEST(ViewerProgram, OutOfDateFileIsMarked) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("ood", {{"a.txt", "unchanged\n"}, {"b.txt", "changed later\n"}});
  auto t = std::filesystem::last_write_time(dir + "/b.txt");
  // The time changes only after the index is built, and it moves backwards with the contents
  // untouched. The mark thus has to come from a time that differs from the indexed one, not just
  // from a newer one.
  std::filesystem::last_write_time(dir + "/b.txt", t - std::chrono::hours(30));
  auto r = run(dir, "Enter dump:a Esc Down Enter dump:b Esc x y");
  ASSERT_NE(r.dump("b"), nullptr) << r.err;
  EXPECT_EQ(prompt1(*r.dump("a")).find("Out of Date"), std::string::npos);
  EXPECT_NE(prompt1(*r.dump("b")).find("VIEW: b.txt (100%) *Out of Date*"), std::string::npos)
      << prompt1(*r.dump("b"));
}

TEST(ViewerProgram, EmptyFileAndControlBytes) {
  SKIP_WITHOUT_IXSEEK();
  // The empty file has no last byte to reach and must still report 100 percent. In the second file
  // the tab takes a single cell, so "here" follows at column 4 without expansion to a tab stop.
  std::string dir = make_index("empty", {{"a.txt", ""}, {"b.txt", "tab\there\r\nend\x1a"}});
  auto r = run(dir, "Enter dump:a Esc Down Enter dump:b Esc x y");
  ASSERT_NE(r.dump("b"), nullptr) << r.err;
  const pc::ScreenDump* a = r.dump("a");
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(a->line(row), "");
  EXPECT_NE(prompt1(*a).find("(100%)"), std::string::npos);
  const pc::ScreenDump* b = r.dump("b");
  EXPECT_EQ(b->line(1), "tab\there");  // a tab is shown as its glyph
  EXPECT_EQ(b->line(2), "end");        // no Ctrl+Z glyph
}

TEST(ViewerProgram, SetupWordWrapAppliesToTheNextView) {
  SKIP_WITHOUT_IXSEEK();
  std::string longline;
  // Ten words of 7 characters and ten of 8, blanks included, make 150 characters. Unwrapped, the
  // row is cut at 80. Wrapped, "wordy11" would start at column 78 and cross the edge, so the break
  // falls on the blank at column 77, and the nine words left fit on row 2 with "next" on row 3.
  for (int i = 0; i < 20; ++i) longline += "wordy" + std::to_string(i) + " ";
  std::string dir = make_index("wrap", {{"a.txt", longline + "\nnext\n"}});
  auto r = run(dir, "Enter dump:nowrap Right dump:right Esc s dump:options w dump:back s dump:options2 Esc Enter dump:wrap Esc x y");
  ASSERT_NE(r.dump("wrap"), nullptr) << r.err;
  const pc::ScreenDump* nw = r.dump("nowrap");
  EXPECT_EQ(nw->line(1), longline.substr(0, 80));
  EXPECT_EQ(nw->line(2), "next");
  EXPECT_EQ(r.dump("right")->line(1), longline.substr(1, 80));
  // The menu names what the key will do, not the present state: it offers On while wrapping is
  // off, and Off once w has switched it on.
  EXPECT_NE(prompt2(*r.dump("options")).find("Fileinfo/Name/Subject Summary Line     Word Wrap On"), std::string::npos)
      << prompt2(*r.dump("options"));
  EXPECT_EQ(prompt1(*r.dump("back")).substr(0, 6), "FILES:");
  EXPECT_NE(prompt2(*r.dump("options2")).find("Word Wrap Off"), std::string::npos);
  const pc::ScreenDump* w = r.dump("wrap");
  EXPECT_LE(w->line(1).size(), 80u);
  EXPECT_EQ(w->line(1).substr(0, 7), "wordy0 ");
  // The last character of the row must equal the one at the same place in the source line, so
  // nothing was dropped or shifted before the break.
  EXPECT_EQ(w->line(1).back(), longline[w->line(1).size() - 1]);
  EXPECT_EQ(w->line(2).substr(0, 5), "wordy");
  EXPECT_EQ(w->line(3), "next");
}

TEST(ViewerProgram, NextAndPreviousFile) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("nextprev", {{"a.txt", "first\n"}, {"b.txt", "second\n"}});
  // Ctrl+PgDn goes from one file to the next without a return to the file list. The second press
  // has no file left to go to.
  auto r = run(dir, "Enter Ctrl+PgDn dump:b Ctrl+PgDn dump:b2 Ctrl+PgUp dump:a Esc x y");
  ASSERT_NE(r.dump("a"), nullptr) << r.err;
  EXPECT_EQ(r.dump("b")->line(1), "second");
  EXPECT_EQ(r.dump("b2")->line(1), "second");  // the last file: shown again, with a beep
  EXPECT_FALSE(r.beeps.empty());
  EXPECT_EQ(r.dump("a")->line(1), "first");
}

TEST(ViewerProgram, PrintingSendsTheBytesAndAFormFeed) {
  SKIP_WITHOUT_IXSEEK();
  // Mixed line ends, a tab and a final Ctrl+Z would each reveal a translation on the way to the
  // printer. The viewer hides that Ctrl+Z on screen, but printing must send it.
  std::string text = "one\r\ntwo\n\tthree\x1a";
  std::string dir = make_index("print", {{"a.txt", text}});
  std::string out = dir + "/printer.out";
  auto r = run(dir, "Enter p dump:confirm y dump:after Esc x y", {{"CORVEL_PRINTER_FILE", out}});
  ASSERT_NE(r.dump("after"), nullptr) << r.err;
  EXPECT_NE(prompt1(*r.dump("confirm")).find("Press Y if you want to print the file"), std::string::npos);
  EXPECT_EQ(ixtest::read_file(out), text + "\f");
  EXPECT_NE(prompt1(*r.dump("after")).find("VIEW: a.txt"), std::string::npos);  // header back

  // Anything but Y prints nothing.
  std::filesystem::remove(out);
  r = run(dir, "Enter p n Esc x y", {{"CORVEL_PRINTER_FILE", out}});
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ViewerProgram, PrinterNotReady) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("noprinter", {{"a.txt", "text\n"}});
  std::string out = dir + "/printer.out";
  // No y follows F4: the message appears without a confirmation. The first Esc dismisses it and
  // the second leaves the view.
  auto r = run(dir, "Enter F4 dump:err Esc Esc x y", {{"CORVEL_PRINTER_FILE", out}, {"CORVEL_PRINTER_OFFLINE", "1"}});
  ASSERT_NE(r.dump("err"), nullptr) << r.err;
  EXPECT_NE(prompt1(*r.dump("err")).find("Printer not ready."), std::string::npos) << prompt1(*r.dump("err"));
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST(ViewerProgram, AFailingPrintCommandSaysPrinterNotReady) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("badprintcmd", {{"a.txt", "text\n"}});
  // The first command reads the whole job before it exits with 3, so only its exit status tells of
  // the failure. The second cannot be started at all. Both must end in the same message.
  for (const char* cmd : {"cat >/dev/null; exit 3", "no-such-print-command-here"}) {
    auto r = run(dir, "Enter p y dump:err Esc Esc x y", {{"CORVEL_PRINTER_CMD", cmd}});
    ASSERT_NE(r.dump("err"), nullptr) << cmd << r.err;
    EXPECT_NE(prompt1(*r.dump("err")).find("Printer not ready."), std::string::npos)
        << cmd << "\n" << prompt1(*r.dump("err"));
  }
  // A command that takes the job shows no message.
  std::string out = dir + "/printed";
  auto r = run(dir, "Enter p y dump:ok Esc x y", {{"CORVEL_PRINTER_CMD", "cat > '" + out + "'"}});
  ASSERT_NE(r.dump("ok"), nullptr) << r.err;
  EXPECT_EQ(prompt1(*r.dump("ok")).find("Printer not ready."), std::string::npos);
  EXPECT_EQ(ixtest::read_file(out), "text\n\f");
}

TEST(ViewerProgram, EscStopsPrintingAndTheFormFeedStillFollows) {
  SKIP_WITHOUT_IXSEEK();
  // The job is large so that Esc arrives while it is still being sent, and it is made of one
  // letter so that any other byte in the output stands out.
  std::string text(100000, 'z');
  std::string dir = make_index("printesc", {{"a.txt", text}});
  std::string out = dir + "/printer.out";
  // The first Esc is taken by the running print job and leaves the viewer open for the dump; the
  // second one closes the view.
  auto r = run(dir, "Enter p y Esc dump:stopped Esc x y", {{"CORVEL_PRINTER_FILE", out}});
  ASSERT_NE(r.dump("stopped"), nullptr) << r.err;
  std::string printed = ixtest::read_file(out);
  // At least the form feed must be there, and back() below needs a string that is not empty.
  ASSERT_GE(printed.size(), 1u);
  EXPECT_LT(printed.size(), text.size());
  EXPECT_EQ(printed.back(), '\f');
  // The first byte that is not z must be the last one, so exactly one form feed was sent and
  // nothing followed it. Output of a form feed alone, stopped before any text, would also pass.
  EXPECT_EQ(printed.find_first_not_of('z'), printed.size() - 1);
}

}  // namespace
