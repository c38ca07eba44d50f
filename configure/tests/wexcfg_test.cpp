// wexcfg driven headless over stand-in "wex" programs: its screens, the
// right margin, "wex.cfg", the options S and R, and the failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configure/tests/fixture.h"

namespace {

using namespace cfgtest;

class Wexcfg : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test_dir();
    original = stand_in(wex_shipped);
    write_file(dir + "/wex", original);
  }
  pc::HeadlessResult run(const std::vector<std::string>& args, const std::string& keys) {
    return run_cfg(dir, "wexcfg", args, keys);
  }
  WexParams block(const std::string& path) { return block_in<WexParams>(read_file(path)); }
  std::string dir, original;
};

TEST_F(Wexcfg, ScreensAndTheCopyInWexCfg) {
  // Two Enters pass the video and entry mode questions, which brings up the cut styles; nine more
  // answer the rest, eleven in all.
  auto r = run({}, "dump:video " + enters(2) + "dump:cut " + enters(9));
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("video");
  EXPECT_EQ(d->text(0), " Corvel Editor Configuration v1.9d                           (c) Corvel Software");
  EXPECT_EQ(choices(*d), (std::vector<std::string>{"Fast", "Snowchecked", "BIOS", "EGA 43/CGA 25", "VGA 50/CGA 25",
                                                   "CGA 25/EGA 43", "CGA 25/VGA 50", "VGA 28/VGA 50", "Passive"}));
  // The current choice (Passive) in inverse_colour: the editor's block has
  // no active colour.
  EXPECT_EQ(d->attr(13, 36), 0x70);
  // The row above holds a choice that is not current, in yellow on blue. Choices are centred: 13
  // characters start at (80 - 13) / 2 = 33, the 7 of "Passive" at 36.
  EXPECT_EQ(d->attr(12, 33), 0x1E);
  EXPECT_EQ(d->line(16), std::string(17, ' ') + "Use the video mode in effect when Wex is run.");
  // 0x1B and 0x1A are the left and right arrows of the PC character set.
  EXPECT_EQ(d->line(24), std::string(18, ' ') + "Use \x1b/\x1a to make selection, then press Enter.");
  d = r.dump("cut");
  EXPECT_TRUE(d->contains("What initial Cut style do you want?"));
  EXPECT_EQ(choices(*d), (std::vector<std::string>{"Range", "Line", "Block"}));
  EXPECT_TRUE(d->contains("Cut whole lines of text only."));
  // Enter on every screen: wex as it was, wex.cfg its marker and block.
  EXPECT_EQ(read_file(dir + "/wex"), original);
  // The settings file is the marker followed directly by the parameters, with nothing before or
  // after.
  EXPECT_EQ(read_file(dir + "/wex.cfg"), marker() + bytes_of(wex_shipped));
  EXPECT_TRUE(blank(r.dumps.back()));
}

TEST_F(Wexcfg, RightMarginAndWordWrap) {
  WexParams p = wex_shipped;
  p.right_margin = 72;
  write_file(dir + "/wex", stand_in(p));
  // Video, entry, cut, two colour pairs, backups, TAB stops: 9 screens.
  auto r = run({}, enters(9) + "dump:margin Esc \"19\" Enter dump:again Esc \"65\" Enter dump:wrap Down Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  // The field is centred as a whole: 28 for the label, 2 for "? " and 3 digits give column 23. The
  // 34 characters compared include one blank after the digits.
  const int col = (80 - 28 - 2 - 3) / 2;
  EXPECT_EQ(r.dump("margin")->text(5).substr(col, 34), "Right Margin Column (20-250)? 072 ");
  // 19 is below the minimum of 20, so Enter keeps the same question up; 65 is then accepted.
  EXPECT_TRUE(r.dump("again")->contains("What column do you initially want words to wrap at?"));
  EXPECT_TRUE(r.dump("wrap")->contains("Do you want Wex to start up in word wrap mode?"));
  WexParams now = block(dir + "/wex");
  EXPECT_EQ(now.right_margin, 65);
  EXPECT_EQ(now.word_wrap, 1);
  EXPECT_EQ(read_file(dir + "/wex.cfg"), marker() + bytes_of(now));
}

TEST_F(Wexcfg, BackupsAndColours) {
  // NORMAL White on Black, INVERSE as it was, backups No.
  auto r = run({}, enters(3) + repeat("Down", 2) + "Enter dump:bg " + repeat("Up", 5) + "Enter dump:inv " + enters(2) +
                       "dump:backups Up Enter " + enters(3));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dump("bg")->attr(1, 0), 0x1F) << "Down twice from Yellow stops at White";
  // The high digit of an attribute is the background: five Ups from Blue (1) stop at Black (0),
  // turning 0x1F into 0x0F.
  EXPECT_EQ(r.dump("inv")->attr(1, 0), 0x0F);
  EXPECT_TRUE(r.dump("backups")->contains("Create a backup file (.bak) every time a file is saved."));
  WexParams now = block(dir + "/wex");
  EXPECT_EQ(now.normal_colour, 0x0F);
  EXPECT_EQ(now.inverse_colour, 0x70);
  EXPECT_EQ(now.make_backups, 0);
}

// The two runs also differ in prefix and letter case, "/S" and "-r", which the option parser
// treats alike.
TEST_F(Wexcfg, SaveAndRestoreBetweenTwoCopies) {
  // Copy A is configured and saved; copy B, elsewhere, is restored from it.
  WexParams a = {0, 120, 2, 4, 2, 0x4F, 0x1E, 0, 1};
  write_file(dir + "/wex", stand_in(a));
  auto r = run({"/S"}, "");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.dumps.empty()) << "no screen";
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir + "/wex.cfg"), marker() + bytes_of(a));
  EXPECT_EQ(read_file(dir + "/wex"), stand_in(a));

  std::string other = dir + "/b";
  std::filesystem::create_directories(other);
  // This program has other contents than A's, so a restore that carried over more than the
  // settings would show in the comparisons below.
  std::string b_bytes = stand_in(wex_shipped, std::string(70000, 'q'));
  write_file(other + "/wex", b_bytes);
  std::filesystem::copy_file(dir + "/wex.cfg", other + "/wex.cfg");
  pc::HeadlessOptions o;
  o.cwd = other;
  // The working directory is now the second one, and it decides which "wex" and "wex.cfg" are
  // used.
  r = pc::headless_run(configurator_in(dir, "wexcfg"), {"-r"}, "", o);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.dumps.empty());
  std::string now = read_file(other + "/wex");
  ASSERT_EQ(now.size(), b_bytes.size());
  EXPECT_EQ(bytes_of(block(other + "/wex")), bytes_of(a));
  // A block is 20 bytes, 11 of marker and 9 of parameters: at is the first byte after it and at -
  // 9 the first parameter. The marker thus falls in the part that must stay the same.
  std::size_t at = marker_at(b_bytes) + 20;
  EXPECT_EQ(now.substr(at), b_bytes.substr(at));
  EXPECT_EQ(now.substr(0, at - 9), b_bytes.substr(0, at - 9));
}

TEST_F(Wexcfg, SaveAndRestoreFailuresAreOneLineAndStatusOne) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string wex;       // "" none
    std::string cfg;       // "" none; "dir" a directory
    const char* out;
  };
  // 20 bytes. The cases below cut it to 19, extend it to 21, and replace it by 20 bytes without a
  // marker, so length and marker are each tested alone.
  const std::string good_cfg = marker() + bytes_of(wex_shipped);
  const Case cases[] = {
      {"S without wex", {"/s"}, "", "", "Wex not in current directory.\n"},
      {"R without wex", {"/R"}, "", good_cfg, "Wex not in current directory.\n"},
      {"S, wex without marker", {"-S"}, "no block here", "", "Error reading Wex.\n"},
      {"S, wex.cfg cannot be made", {"/S"}, original, "dir", "Could not write wex.cfg.\n"},
      {"R without wex.cfg", {"/r"}, original, "", "Could not open wex.cfg.\n"},
      {"R, wex.cfg short", {"/R"}, original, good_cfg.substr(0, 19), "wex.cfg is not a Wex settings file.\n"},
      {"R, wex.cfg long", {"/R"}, original, good_cfg + "x", "wex.cfg is not a Wex settings file.\n"},
      {"R, wex.cfg without marker", {"/R"}, original, std::string(20, 'a'), "wex.cfg is not a Wex settings file.\n"},
  };
  for (const Case& c : cases) {
    // The previous case may have left a directory under the name wex.cfg, hence remove_all; the
    // first pass also removes the program SetUp wrote.
    std::filesystem::remove_all(dir + "/wex");
    std::filesystem::remove_all(dir + "/wex.cfg");
    if (!c.wex.empty()) write_file(dir + "/wex", c.wex);
    if (c.cfg == "dir") std::filesystem::create_directories(dir + "/wex.cfg");
    else if (!c.cfg.empty()) write_file(dir + "/wex.cfg", c.cfg);
    auto r = run(c.args, "");
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_TRUE(r.dumps.empty()) << c.what;
    // A refused restore must leave the program as it was, not half changed.
    if (!c.wex.empty()) {
      EXPECT_EQ(read_file(dir + "/wex"), c.wex) << c.what;
    }
  }
}

TEST_F(Wexcfg, WexThatCannotBeWrittenIsReported) {
  // No temporary copy can be made beside wex (a directory has its name).
  std::filesystem::create_directories(dir + "/.wex.cfgnew");
  // Eleven Enters finish the questions, so the program gets as far as writing; x is the key the
  // message waits for.
  auto r = run({}, "Down Enter " + enters(10) + "dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "Error writing Wex.  Press any key to continue.");
  EXPECT_EQ(read_file(dir + "/wex"), original);
  // wex.cfg is written only after the program itself was, so the two cannot disagree after this
  // failure.
  EXPECT_FALSE(std::filesystem::exists(dir + "/wex.cfg"));
  // R reports it too, instead of ending as if it had worked.
  WexParams other = wex_shipped;
  // One setting differs from the program's, otherwise a restore that did write would go unnoticed
  // in the last comparison.
  other.tab_width = 3;
  write_file(dir + "/wex.cfg", marker() + bytes_of(other));
  r = run({"/R"}, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Error writing Wex.\n");
  EXPECT_EQ(read_file(dir + "/wex"), original);
}

TEST_F(Wexcfg, OtherOptionsAreIgnored) {
  // Only the first argument is examined, so the S behind an unknown option does not count and the
  // questions appear. Esc at the first one ends with status 0 and writes nothing.
  auto r = run({"/X", "/S"}, "dump:first Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.dump("first")->contains("What VIDEO option best suits your hardware?"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/wex.cfg"));
}

TEST_F(Wexcfg, Failures) {
  std::filesystem::remove(dir + "/wex");
  auto r = run({}, "dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "Wex not in current directory.  Press any key to continue.");
  // The last column is coloured too: the message bar spans the whole row, beyond its text.
  EXPECT_EQ(r.dump("message")->attr(0, 79), 0x70);
  // A marker with 8 bytes behind it, one fewer than the 9 parameters, is refused as unreadable.
  write_file(dir + "/wex.exe", "$$$PARMS$$$12345678");
  r = run({}, "dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "Error reading Wex.  Press any key to continue.");
  EXPECT_EQ(read_file(dir + "/wex.exe"), "$$$PARMS$$$12345678");
}

}  // namespace
