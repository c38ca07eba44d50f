// ixcfg driven headless over a stand-in "ixseek": the choice screen as
// drawn, the question flow, colour pairs, and the failures of the target.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "configure/tests/fixture.h"

namespace {

using namespace cfgtest;

// Runs ixcfg with scripted keys and checks both what its screens show and which bytes of the
// target change. Each test starts with a fresh directory holding a file named ixseek, built around
// the shipped settings. Named dumps capture text and attributes in the middle of a script, and the
// target is read back after the run. An attribute byte has the background in its high hex digit
// and the foreground in its low one, so the shipped 0x1E is Yellow on Blue.
const std::string title =
    " Corvel Index Configuration v1.0                             (c) Corvel Software";

class Ixcfg : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_dir();
    // Named without ".exe", so these runs also depend on find_target's fallback from "ixseek.exe"
    // to the bare name.
    target = dir + "/ixseek";
    IxseekParams p = ixseek_shipped;
    // Kept for comparison after a run. A test that writes a different target and compares against
    // original has to replace this too.
    original = stand_in(p);
    write_file(target, original);
  }
  pc::HeadlessResult run(const std::string& keys) { return run_cfg(dir, "ixcfg", {}, keys); }
  // Reads the file again on each call, so it shows the state after the latest run.
  IxseekParams block() { return block_in<IxseekParams>(read_file(target)); }
  std::string dir, target, original;
};

TEST_F(Ixcfg, ChoiceScreenAsDrawn) {
  auto r = run("dump:video Down dump:snow Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("video");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text(0), title);
  for (int c = 0; c < 80; ++c) EXPECT_EQ(d->attr(0, c), 0x70) << c;
  // The question, centred without its toggles, its bars inverse.
  const std::string q = "    What VIDEO option best suits your hardware?    ";
  // The text is 51 columns wide with its blanks, so it starts at (80 - 51) / 2 = 14. The \1
  // toggles take no column: 14 to 16 are inverse and 17 is back in normal_colour.
  int qc = (80 - int(q.size())) / 2;
  EXPECT_EQ(d->text(2).substr(qc, q.size()), q);
  EXPECT_EQ(d->attr(2, qc), 0x70);
  EXPECT_EQ(d->attr(2, qc + 3), 0x1E);
  EXPECT_EQ(d->attr(2, qc + int(q.size()) - 1), 0x70);
  for (int row : {1, 3, 4, 8, 9, 11, 23}) EXPECT_EQ(d->line(row), "") << row;
  // Names are centred one by one: "Fast" starts at (80 - 4) / 2 = 38 and the 11 letters of
  // "Snowchecked" at 34.
  EXPECT_EQ(d->line(5), std::string(38, ' ') + "Fast");
  EXPECT_EQ(d->line(6), std::string(34, ' ') + "Snowchecked");
  EXPECT_EQ(d->line(7), std::string(38, ' ') + "BIOS");
  EXPECT_EQ(d->attr(5, 38), 0x0E);   // the current choice in active_colour
  // The column before the name stays normal, so the highlight covers the name and not the whole
  // row.
  EXPECT_EQ(d->attr(5, 37), 0x1E);
  EXPECT_EQ(d->attr(6, 34), 0x1E);
  const std::string help = "Updates directly to screen memory.  Fast but there may be snow.";
  // The help line stands two rows below the end of the list: 5 + 3 choices + 2 = row 10.
  EXPECT_EQ(d->line(10), std::string((80 - help.size()) / 2, ' ') + help);
  const std::string hint = "Use \x1b/\x1a to make selection, then press Enter.";
  // The hint has 44 characters, which puts it at column 18. Within it the arrows are at offsets 4
  // and 6, and "Enter" fills 38 to 42.
  EXPECT_EQ(d->line(24), std::string(18, ' ') + hint);
  EXPECT_EQ(d->attr(24, 18 + 3), 0x1E);
  EXPECT_EQ(d->attr(24, 18 + 4), 0x70);   // the arrows and Enter highlighted
  EXPECT_EQ(d->attr(24, 18 + 5), 0x1E);
  EXPECT_EQ(d->attr(24, 18 + 6), 0x70);
  EXPECT_EQ(d->attr(24, 18 + 38), 0x70);
  EXPECT_EQ(d->attr(24, 18 + 43), 0x1E);
  for (int c = 0; c < 80; ++c) EXPECT_EQ(d->attr(12, c), 0x1E) << "cleared rows in normal_colour";
  EXPECT_TRUE(d->cursor_hidden);

  // A move recolours both names and shows the new help line.
  d = r.dump("snow");
  EXPECT_EQ(d->attr(5, 38), 0x1E);
  EXPECT_EQ(d->attr(6, 34), 0x0E);
  // "Snowchecked" runs from column 34 to 44, so 45 must already be back in normal_colour.
  EXPECT_EQ(d->attr(6, 44), 0x0E);
  EXPECT_EQ(d->attr(6, 45), 0x1E);
  EXPECT_EQ(d->line(10), std::string(16, ' ') + "Screen updates will be slower, but without snow.");
  // Esc on the first question: nothing written, the screen cleared.
  EXPECT_EQ(read_file(target), original);
  EXPECT_TRUE(blank(r.dumps.back()));
}

TEST_F(Ixcfg, ShorterScreenKeepsTheHintOnItsLastRow) {
  // A 24-line terminal has no row 24: the hint stands on row 23.
  auto r = run_cfg(dir, "ixcfg", {}, "dump:video Esc", 24);
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("video");
  ASSERT_EQ(d->rows, 24);
  EXPECT_EQ(d->line(23), std::string(18, ' ') + "Use \x1b/\x1a to make selection, then press Enter.");
  EXPECT_EQ(d->line(5), std::string(38, ' ') + "Fast");
}

TEST_F(Ixcfg, QuestionTextsInOrder) {
  // Each dump is taken before the Enter that answers its screen. The tenth Enter accepts the last
  // question and causes the write.
  auto r = run("dump:q1 Enter dump:q2 Enter dump:q3 Enter dump:q4 Enter dump:q5 Enter dump:q6 Enter "
               "dump:q7 Enter dump:q8 Enter dump:q9 Enter dump:q10 Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  const char* texts[] = {
      "What VIDEO option best suits your hardware?",
      "What initial text entry mode do you want?",
      "Choose a FOREGROUND color for NORMAL text.",
      "Choose a BACKGROUND color for NORMAL text.",
      "Choose a FOREGROUND color for INVERSE text.",
      "Choose a BACKGROUND color for INVERSE text.",
      "Choose a FOREGROUND color for ACTIVE text.",
      "Choose a BACKGROUND color for ACTIVE text.",
      "Do you want Ixseek to start up in word wrap mode?",
      "What one line description do you want for indexed files?",
  };
  for (int i = 0; i < 10; ++i) {
    const pc::ScreenDump* d = r.dump("q" + std::to_string(i + 1));
    ASSERT_NE(d, nullptr);
    std::string l = d->line(2);
    EXPECT_EQ(l.substr(l.find_first_not_of(' ')), texts[i]) << i;
  }
  const pc::ScreenDump* d = r.dump("q5");
  // The column is looked up in the untrimmed row so that it can index attributes. c - 1 is the
  // blank before the word and c - 2 the last letter of "for".
  int c = int(d->text(2).find("INVERSE"));
  EXPECT_EQ(d->attr(2, c), 0x70) << "INVERSE highlighted";
  EXPECT_EQ(d->attr(2, c - 2), 0x1E);
  d = r.dump("q7");
  EXPECT_EQ(d->attr(2, int(d->text(2).find("ACTIVE"))), 0x70);
  EXPECT_EQ(choices(*r.dump("q2")), (std::vector<std::string>{"Typeover", "Insert"}));
  EXPECT_EQ(choices(*r.dump("q3")).size(), 16u);
  EXPECT_EQ(choices(*r.dump("q3"))[7], "Light Gray");
  EXPECT_EQ(choices(*r.dump("q4")).size(), 8u);
  EXPECT_EQ(choices(*r.dump("q9")), (std::vector<std::string>{"No", "Yes"}));
  // A two-entry list puts its help on row 5 + 2 + 2 = 9, and the 28 characters of this line start
  // at column 26.
  EXPECT_EQ(r.dump("q9")->line(9).substr(26), "Start up with word wrap OFF.");
  EXPECT_EQ(choices(*r.dump("q10")), (std::vector<std::string>{"Fileinfo", "Name", "Subject"}));
  EXPECT_TRUE(r.dump("q10")->contains("Directory like with short description (default)."));
  // The current choices are the target's settings: Insert, Yellow, Blue.
  EXPECT_EQ(r.dump("q2")->attr(6, 37), 0x0E);
  // The row is 5 plus the colour value: Yellow is 14 and lands on row 19, while the background
  // Blue is 1 and lands on row 6.
  EXPECT_EQ(r.dump("q3")->attr(5 + 14, 37), 0x0E);
  EXPECT_EQ(r.dump("q4")->attr(5 + 1, 38), 0x0E);
  // Colour lists have empty help lines.
  EXPECT_EQ(r.dump("q3")->line(5 + 16 + 2), "");
  // Accepting the current answers still rewrites the file, and the result must be identical byte
  // for byte.
  EXPECT_EQ(read_file(target), original);
}

TEST_F(Ixcfg, EnterOnEveryScreenWritesBackWhatTheTargetHad) {
  // 0x5A and the five inner bytes belong to no question and must survive the rewrite. The colour
  // pairs each have different halves and a background below 8, so Enter alone is accepted on the
  // colour screens.
  IxseekParams p = {0, 2, 0x5A, 0x47, 0x3F, 0x61, {9, 8, 7, 6, 5}, 2, 1};
  original = stand_in(p);
  write_file(target, original);
  // The file is replaced by a newly created one, so an unusual mode shows whether the mode is
  // carried over.
  std::filesystem::permissions(target, std::filesystem::perms(0750));
  auto r = run(enters(10));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(target), original);
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0750));
  EXPECT_TRUE(blank(r.dumps.back())) << "cleared at the end";
  // The screens were drawn in the target's colours.
  r = run("dump:first Esc");
  EXPECT_EQ(r.dump("first")->attr(0, 0), 0x3F);
  EXPECT_EQ(r.dump("first")->attr(1, 0), 0x47);
  EXPECT_EQ(r.dump("first")->attr(7, 38), 0x61) << "BIOS is current, in active_colour";
}

TEST_F(Ixcfg, BackgroundEqualToForegroundIsRefused) {
  // NORMAL: Yellow -> Blue (13 up), then Blue as background is refused until
  // Green is chosen.
  std::string up13;
  // Yellow is 14 and Blue is 1, hence 13 moves. The second Enter after them offers the current
  // background, also Blue, and is refused; Down then gives Green, 2, for an attribute of 0x21.
  for (int i = 0; i < 13; ++i) up13 += "Up ";
  auto r = run("Enter Enter " + up13 + "Enter Enter dump:refused Down Enter dump:next " + enters(6));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.dump("refused")->contains("Choose a BACKGROUND color for NORMAL text."));
  EXPECT_TRUE(r.dump("next")->contains("Choose a FOREGROUND color for INVERSE text."));
  EXPECT_EQ(block().normal_colour, 0x21);
  EXPECT_EQ(read_file(target).size(), original.size());
}

TEST_F(Ixcfg, NewColoursShowOnTheFollowingScreens) {
  // NORMAL White on Red, then the INVERSE questions are drawn in it.
  auto r = run("Enter Enter Down Enter Down Down Down Enter dump:inverse Down Enter dump:bg " + enters(5));
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("inverse");
  EXPECT_EQ(d->attr(1, 0), 0x4F);
  EXPECT_EQ(d->attr(24, 0), 0x4F);
  EXPECT_EQ(d->attr(0, 0), 0x70);
  // INVERSE foreground Blue: the title of the next screen is Blue on Light Gray.
  EXPECT_EQ(r.dump("bg")->attr(0, 0), 0x71);
  IxseekParams p = block();
  EXPECT_EQ(p.normal_colour, 0x4F);
  EXPECT_EQ(p.inverse_colour, 0x71);
  EXPECT_EQ(p.active_colour, 0x0E);
}

TEST_F(Ixcfg, MovesStopAtTheEndsOfTheList) {
  // Up and Left on Fast keep Fast; Down past Subject keeps Subject.
  auto r = run("Up Left dump:top Enter " + enters(8) + "Down Down Down Right Right dump:bottom Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dump("top")->attr(5, 38), 0x0E);
  EXPECT_EQ(r.dump("top")->attr(6, 34), 0x1E);
  EXPECT_EQ(r.dump("bottom")->attr(7, 36), 0x0E);
  EXPECT_TRUE(r.dump("bottom")->contains("Long description only."));
  EXPECT_EQ(block().video_method, 0);
  EXPECT_EQ(block().description_style, 2);
  // Pushing against an end of the list is silent.
  EXPECT_TRUE(r.beeps.empty());
}

TEST_F(Ixcfg, EscOnQuestion3ReturnsToQuestion2WithItsAnswer) {
  // Up changes the shipped Insert to Typeover before going back. After the two later Esc keys the
  // flow is at question 1 again, so all ten questions are answered once more before the write.
  auto r = run("Enter Up Enter Esc dump:back Enter Esc Esc dump:first Down Enter " + enters(9));
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("back");
  EXPECT_TRUE(d->contains("What initial text entry mode do you want?"));
  EXPECT_EQ(d->attr(5, 36), 0x0E) << "Typeover, the answer given, is current";
  EXPECT_TRUE(r.dump("first")->contains("What VIDEO option best suits your hardware?"));
  EXPECT_EQ(block().entry_mode, 0);
  EXPECT_EQ(block().video_method, 1);
}

TEST_F(Ixcfg, OutputFollowsTheVideoMethodBeingEdited) {
  // Snowchecked on a CGA and BIOS both draw the same screens.
  for (const char* keys : {"Down Enter dump:q2 Esc Esc", "Down Down Enter dump:q2 Esc Esc"}) {
    pc::HeadlessOptions o;
    o.cwd = dir;
    o.adapter = "cga";
    auto r = pc::headless_run(configurator_in(dir, "ixcfg"), {}, keys, o);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.dump("q2")->text(0), title);
    EXPECT_EQ(r.dump("q2")->attr(6, 37), 0x0E);
    EXPECT_EQ(read_file(target), original);
  }
}

TEST_F(Ixcfg, MonochromeAdapterShowsTheScreens) {
  pc::HeadlessOptions o;
  o.cwd = dir;
  o.adapter = "mono";
  auto r = pc::headless_run(configurator_in(dir, "ixcfg"), {}, "dump:first Esc", o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dump("first")->mode, 7);
  EXPECT_EQ(r.dump("first")->text(0), title);
  EXPECT_EQ(r.dump("first")->attr(5, 38), 0x0E) << "attributes as stored";
}

TEST_F(Ixcfg, FirstOfTwoMarkersIsPatched) {
  IxseekParams a = ixseek_shipped, b = ixseek_shipped;
  b.normal_colour = 0x07;
  // The second marker and block travel in the tail, with another normal_colour so the two blocks
  // can be told apart.
  std::string bytes = stand_in(a, "middle" + marker() + bytes_of(b) + "end");
  write_file(target, bytes);
  auto r = run("Down Enter " + enters(9));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string now = read_file(target);
  ASSERT_EQ(now.size(), bytes.size());
  EXPECT_EQ(block().video_method, 1);
  // The offset is taken from the old bytes and is valid for the new ones because the sizes were
  // just found equal.
  std::size_t second = bytes.rfind(marker());
  EXPECT_EQ(now.substr(second), bytes.substr(second));
  EXPECT_EQ(now.substr(0, marker_at(bytes) + 11), bytes.substr(0, marker_at(bytes) + 11));
}

TEST_F(Ixcfg, TargetFailures) {
  struct Case {
    const char* what;
    std::string bytes;   // "" with exists false: no file
    bool exists;
    const char* message;
  };
  // The settings take 13 bytes, so the 12 digits after the marker in the third case fall one short
  // of a block.
  const Case cases[] = {
      {"missing", "", false, "IXSEEK could not be found.  Press any key to continue."},
      {"no marker", "just some bytes $$PARMS$$$ and $$$PARMS$$", true, "IXSEEK invalid.  Press any key to continue."},
      {"marker without room for the block", "abc" + marker() + "123456789012", true,
       "IXSEEK invalid.  Press any key to continue."},
      {"empty file", "", true, "IXSEEK invalid.  Press any key to continue."},
  };
  for (const Case& c : cases) {
    // Clears what the previous case left, so the missing case really has no file.
    std::filesystem::remove_all(target);
    if (c.exists) write_file(target, c.bytes);
    // The x is the key that the failure screen waits for before it ends.
    auto r = run("dump:message x");
    EXPECT_EQ(r.status, 1) << c.what << r.err;
    const pc::ScreenDump* d = r.dump("message");
    ASSERT_NE(d, nullptr) << c.what;
    EXPECT_EQ(d->line(0), c.message) << c.what;
    // No target block was loaded, so the message is drawn in the inverse colour of the
    // configurator's own block.
    EXPECT_EQ(d->attr(0, 0), 0x70) << c.what;
    EXPECT_TRUE(blank(r.dumps.back())) << c.what;
    EXPECT_EQ(std::filesystem::exists(target), c.exists) << c.what;
    if (c.exists) {
      EXPECT_EQ(read_file(target), c.bytes) << c.what;
    }
  }
}

TEST_F(Ixcfg, TargetThatIsNoFileIsNotFound) {
  // A pipe is never opened (that would wait for a writer), nor a directory.
  std::filesystem::remove(target);
  // Opening a pipe for reading blocks until a writer appears, so a run that tried it would hang
  // instead of showing the message.
  ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
  auto r = run("dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "IXSEEK could not be found.  Press any key to continue.");
  std::filesystem::remove(target);
  std::filesystem::create_directories(target);
  r = run("dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "IXSEEK could not be found.  Press any key to continue.");
}

TEST_F(Ixcfg, TargetThatCannotBeWrittenIsLeftAsItWas) {
  // The new contents go to a temporary file beside the target first; when
  // it cannot be made (its name is taken by a directory here) nothing is
  // written.
  std::filesystem::create_directories(dir + "/.ixseek.cfgnew");
  // All ten questions are answered first, so the failure comes from the write and not from reading
  // the target.
  auto r = run("Down Enter " + enters(9) + "dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "IXSEEK could not be found.  Press any key to continue.");
  EXPECT_EQ(read_file(target), original);
  EXPECT_TRUE(blank(r.dumps.back()));
}

TEST_F(Ixcfg, TargetBesideTheConfiguratorWhenNotInTheCurrentDirectory) {
  std::string work = dir + "/work";
  std::filesystem::create_directories(work);
  // Creates dir/prog with the program in it, which the rename on the next line needs as its
  // destination.
  configurator_in(dir, "ixcfg");
  std::filesystem::rename(target, dir + "/prog/ixseek");
  pc::HeadlessOptions o;
  o.cwd = work;
  // The working directory is empty, so find_target has to fall through to the directory of the
  // program itself.
  auto r = pc::headless_run(dir + "/prog/ixcfg", {}, "Down Enter " + enters(9), o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(block_in<IxseekParams>(read_file(dir + "/prog/ixseek")).video_method, 1);
  // A copy in the current directory comes first ("ixseek.exe" as named too).
  write_file(work + "/ixseek.exe", original);
  r = pc::headless_run(dir + "/prog/ixcfg", {}, "Down Down Enter " + enters(9), o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(block_in<IxseekParams>(read_file(work + "/ixseek.exe")).video_method, 2);
  // The value from the first run is still there, so the copy beside the program was not touched by
  // the second.
  EXPECT_EQ(block_in<IxseekParams>(read_file(dir + "/prog/ixseek")).video_method, 1);
}

TEST_F(Ixcfg, SymbolicLinkStaysAndItsFileIsPatched) {
  std::filesystem::create_directories(dir + "/real");
  std::filesystem::rename(target, dir + "/real/ixseek-1.0");
  // The link text is relative to the link's own directory. Renaming over the link itself would
  // replace it with a plain file, which is why write_whole resolves the path first.
  std::filesystem::create_symlink("real/ixseek-1.0", target);
  auto r = run("Down Enter " + enters(9));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(target));
  EXPECT_EQ(block_in<IxseekParams>(read_file(dir + "/real/ixseek-1.0")).video_method, 1);
  // The temporary file is made beside the real file and not beside the link, so this is the
  // directory where a leftover would show.
  auto entries = std::distance(std::filesystem::directory_iterator(dir + "/real"),
                               std::filesystem::directory_iterator());
  EXPECT_EQ(entries, 1) << "no temporary file left";
}

}  // namespace
