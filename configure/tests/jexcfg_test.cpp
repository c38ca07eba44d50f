// jexcfg driven headless over stand-in notes programs: the typed screen and
// its answers, the version question, several targets, and their failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "configure/tests/fixture.h"

namespace {

using namespace cfgtest;

// Screens before the TAB stops question: video, entry mode, three colour
// pairs, backups.
constexpr int before_tab = 9;

NotesParams with_pile(NotesParams p, const char* pile) {
  std::strncpy(p.default_pile, pile, sizeof p.default_pile - 1);
  return p;
}

class Jexcfg : public ::testing::Test {
 protected:
  void SetUp() override { dir = test_dir(); }
  void put(const std::string& name, const NotesParams& p) { write_file(dir + "/" + name, stand_in(p)); }
  NotesParams block(const std::string& name) { return block_in<NotesParams>(read_file(dir + "/" + name)); }
  pc::HeadlessResult run(const std::vector<std::string>& args, const std::string& keys) {
    return run_cfg(dir, "jexcfg", args, keys);
  }
  std::string dir;
};

TEST_F(Jexcfg, TypedScreenAsDrawn) {
  put("jexrun", notes_shipped);
  auto r = run({"jexrun"}, enters(before_tab) + "dump:tab \"1\" dump:typed Esc dump:cleared Esc dump:q9 Esc "
                                                "Esc Esc Esc Esc Esc Esc Esc Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("tab");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->text(0), " Corvel Notes Configuration v1.4                             (c) Corvel Software");
  EXPECT_EQ(d->line(2).substr(d->line(2).find_first_not_of(' ')), "How many spaces between TAB stops do you want?");
  // "TAB Stops (2-80)? " then the field of 2, then one space, centred.
  const int col = (80 - 16 - 2 - 2) / 2;
  EXPECT_EQ(d->text(5).substr(col, 21), "TAB Stops (2-80)? 4\xB0 ");
  EXPECT_EQ(d->attr(5, col + 19), 0x70) << "the input position";
  EXPECT_EQ(d->attr(5, col + 18), 0x1E);
  EXPECT_EQ(d->attr(5, col + 20), 0x1E);
  for (int row : {1, 3, 4, 6, 12, 23}) EXPECT_EQ(d->line(row), "") << row;
  EXPECT_EQ(d->line(24), std::string(20, ' ') + "Type in your response, then press Enter.");
  EXPECT_EQ(d->attr(24, 20 + 34), 0x70);
  EXPECT_EQ(d->attr(24, 20 + 39), 0x1E);
  // A full field puts the input position on the space after it.
  EXPECT_EQ(r.dump("typed")->text(5).substr(col, 21), "TAB Stops (2-80)? 41 ");
  EXPECT_EQ(r.dump("typed")->attr(5, col + 20), 0x70);
  // Esc clears the text, Esc on the empty text goes back.
  EXPECT_EQ(r.dump("cleared")->text(5).substr(col, 21), "TAB Stops (2-80)? \xB0\xB0 ");
  EXPECT_EQ(r.dump("cleared")->attr(5, col + 18), 0x70);
  EXPECT_TRUE(r.dump("q9")->contains("Do you want to create backup files when saving?"));
  EXPECT_EQ(read_file(dir + "/jexrun"), stand_in(notes_shipped));
}

TEST_F(Jexcfg, TabStopAnswers) {
  struct Case {
    const char* typed;
    bool accepted;
    int stored;
  };
  const Case cases[] = {{"1", false, 9}, {"81", false, 9}, {"7x", false, 9}, {"x", false, 9},
                        {"2", true, 2},  {"80", true, 80}, {"08", true, 8}};
  for (const Case& c : cases) {
    put("jexrun", notes_shipped);
    // A refused answer asks again showing it; 9 is typed then.
    auto r = run({"jexrun"}, enters(before_tab) + "Esc \"" + c.typed + "\" Enter dump:after Esc \"9\" Enter " +
                                 enters(5));
    ASSERT_EQ(r.status, 0) << c.typed << r.err;
    EXPECT_EQ(block("jexrun").tab_width, c.stored) << c.typed;
    const pc::ScreenDump* d = r.dump("after");
    ASSERT_NE(d, nullptr);
    if (c.accepted) {
      EXPECT_TRUE(d->contains("How wide do you want new notes to be?")) << c.typed;
    } else {
      EXPECT_TRUE(d->contains("How many spaces between TAB stops do you want?")) << c.typed;
      EXPECT_NE(d->text(5).find(std::string("? ") + c.typed), std::string::npos) << c.typed;
    }
  }
}

TEST_F(Jexcfg, NumberAnswers) {
  struct Case {
    const char* width;   // typed over the note width 020
    const char* height;  // typed over the note height 011
    int width_stored, height_stored;
  };
  // Reading stops at the first non-digit; out of range asks again (and then
  // 30 / 12 are typed).
  const Case cases[] = {
      {"8", "3", 8, 3},       {"080", "22", 80, 22},  {"7", "2", 30, 12},
      {"81", "23", 30, 12},   {"abc", "0", 30, 12},   {"12x", "5.9", 12, 5},
  };
  for (const Case& c : cases) {
    put("jexrun", notes_shipped);
    bool w_ok = c.width_stored != 30, h_ok = c.height_stored != 12;
    std::string keys = enters(before_tab + 1) + "dump:width Esc \"" + c.width + "\" Enter ";
    if (!w_ok) keys += "Esc \"30\" Enter ";
    keys += "Esc \"" + std::string(c.height) + "\" Enter ";
    if (!h_ok) keys += "Esc \"12\" Enter ";
    keys += enters(2);
    auto r = run({"jexrun"}, keys);
    ASSERT_EQ(r.status, 0) << c.width << r.err;
    EXPECT_NE(r.dump("width")->text(5).find("New Note Width (8-80)? 020 "), std::string::npos);
    EXPECT_EQ(block("jexrun").note_width, c.width_stored) << c.width;
    EXPECT_EQ(block("jexrun").note_height, c.height_stored) << c.height;
  }
}

TEST_F(Jexcfg, MemoryAnswers) {
  put("jexrun", notes_shipped);
  // 60 is taken as 55 and stored as 64.
  auto r = run({"jexrun"}, enters(before_tab + 4) + "dump:memory Esc \"60\" Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.dump("memory")->text(5).find("JEXRES Memory Size (1-55K)? 32 "), std::string::npos);
  EXPECT_EQ(block("jexrun").pile_memory_k, 64);
  r = run({"jexrun"}, enters(before_tab + 4) + "dump:memory Enter");
  EXPECT_NE(r.dump("memory")->text(5).find("? 55 "), std::string::npos);
  EXPECT_EQ(block("jexrun").pile_memory_k, 64);

  // 0, an empty answer and a letter go back to the pile name; a negative
  // number is asked again.
  for (const char* back : {"\"0\" Enter", "Enter", "\"k\" Enter"}) {
    r = run({"jexrun"}, enters(before_tab + 4) + "Esc " + back + " dump:back Enter \"1\" Enter");
    ASSERT_EQ(r.status, 0) << back << r.err;
    EXPECT_TRUE(r.dump("back")->contains("What do you want for a default pile name?")) << back;
  }
  r = run({"jexrun"}, enters(before_tab + 4) + "Esc \"-5\" Enter dump:again Esc \"1\" Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.dump("again")->contains("How much memory do you want JEXRES to use for piles?"));
  EXPECT_NE(r.dump("again")->text(5).find("? -5 "), std::string::npos);
  EXPECT_EQ(block("jexrun").pile_memory_k, 10);
}

TEST_F(Jexcfg, DefaultPileName) {
  put("jexrun", with_pile(notes_shipped, "work"));
  // The name is shown, replaced and stored NUL-terminated.
  auto r = run({"jexrun"}, enters(before_tab + 3) + "dump:pile BS BS BS BS \"todo.jex\" Enter Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.dump("pile")->text(5).find("Default Pile Name? work\xB0"), std::string::npos);
  EXPECT_STREQ(block("jexrun").default_pile, "todo.jex");
  // Emptied and ended with Enter: an empty name is stored.
  r = run({"jexrun"}, enters(before_tab + 3) + "Esc Enter Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_STREQ(block("jexrun").default_pile, "");
  // Esc on the empty field goes back to the note height.
  r = run({"jexrun"}, enters(before_tab + 3) + "Esc dump:height " + repeat("Esc", 20));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.dump("height")->contains("How high do you want new notes to be?"));
  // 59 characters fill the field; more are not taken.
  std::string long_name(70, 'n');
  r = run({"jexrun"}, enters(before_tab + 3) + "\"" + long_name + "\" Enter Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::string(block("jexrun").default_pile), std::string(59, 'n'));
}

TEST_F(Jexcfg, EnterOnEveryScreenKeepsTheTargetByteIdentical) {
  NotesParams p = with_pile({0, 2, 1, 0x47, 0x3F, 0x61, 7, 33, 9, 20, {}}, "piles/main.jex");
  p.default_pile[40] = 'x';   // bytes after the name stay as they were
  write_file(dir + "/jexres", stand_in(p));
  auto r = run({"jexres.com"}, enters(14));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir + "/jexres"), stand_in(p));
}

TEST_F(Jexcfg, ArgumentNamesTheProgram) {
  // jex.com is "jex.exe", which is "jex" here.
  put("jex", notes_shipped);
  put("jexrun", notes_shipped);
  auto r = run({"jex.com"}, "dump:first Up Enter " + enters(13));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.dump("first")->contains("What VIDEO option best suits your hardware?")) << "no version question";
  EXPECT_EQ(block("jex").video_method, 2);
  EXPECT_EQ(block("jexrun").video_method, 3);
  // Esc on the first question ends jexcfg without writing.
  r = run({"jex"}, "Down Esc");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(block("jex").video_method, 2);
  // "jex.exe" as named comes before "jex".
  put("jex.exe", notes_shipped);
  r = run({"jex.com"}, "Up Up Enter " + enters(13));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(block("jex.exe").video_method, 1);
  EXPECT_EQ(block("jex").video_method, 2);
  // A name that is not there.
  r = run({"nosuch.com"}, "dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "JEX(RES) could not be found.  Press any key to continue.");
}

TEST_F(Jexcfg, VersionQuestion) {
  put("jexres", notes_shipped);
  put("jexrun", notes_shipped);
  auto r = run({}, "dump:versions Down Down Enter dump:q1 Esc");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("versions");
  EXPECT_TRUE(d->contains("What version of Corvel Notes do you want to configure?"));
  EXPECT_EQ(choices(*d), (std::vector<std::string>{"JexRes", "Jex", "JexRun", "All"}));
  EXPECT_TRUE(d->contains("Configure resident version of Corvel Notes."));
  // The working copy's own colours before a target is read.
  EXPECT_EQ(d->attr(5, 37), 0x0E);
  EXPECT_EQ(choices(*r.dump("q1")), (std::vector<std::string>{"Fast", "Snowchecked", "BIOS", "Passive"}));
  EXPECT_EQ(r.dump("q1")->attr(8, 36), 0x0E) << "jexrun's Passive is current";
  // Back from the first question ends jexcfg: it does not return to the versions.
  EXPECT_TRUE(blank(r.dumps.back()));
  EXPECT_EQ(read_file(dir + "/jexrun"), stand_in(notes_shipped));

  r = run({}, "Esc");
  EXPECT_EQ(r.status, 0);
  // JexRun alone is written; JexRes is not touched.
  r = run({}, "Down Down Enter Up Enter " + enters(13));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(block("jexrun").video_method, 2);
  EXPECT_EQ(block("jexres").video_method, 3);
  // Jex by itself must be there.
  r = run({}, "Down Enter dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "JEX(RES) could not be found.  Press any key to continue.");
}

TEST_F(Jexcfg, AllAsksOnceAndWritesTheSameSeventyBytesIntoEach) {
  NotesParams first = with_pile(notes_shipped, "first.jex");
  NotesParams other = with_pile({0, 0, 1, 0x07, 0x70, 0x0F, 2, 30, 5, 15, {}}, "other");
  write_file(dir + "/jexres", stand_in(first, "short tail"));
  write_file(dir + "/jexrun", stand_in(other, std::string(5000, 'z')));
  std::size_t res_size = read_file(dir + "/jexres").size(), run_size = read_file(dir + "/jexrun").size();
  // All; Passive -> BIOS, the rest as jexres had them.  jex is missing.
  auto r = run({}, "Down Down Down Enter Up Enter " + enters(13));
  ASSERT_EQ(r.status, 0) << r.err;
  NotesParams want = first;
  want.video_method = 2;
  EXPECT_EQ(bytes_of(block("jexres")), bytes_of(want));
  EXPECT_EQ(bytes_of(block("jexrun")), bytes_of(want));
  EXPECT_EQ(read_file(dir + "/jexres").size(), res_size);
  EXPECT_EQ(read_file(dir + "/jexrun").size(), run_size);
  EXPECT_FALSE(std::filesystem::exists(dir + "/jex"));
  EXPECT_EQ(read_file(dir + "/jexrun").substr(run_size - 5000), std::string(5000, 'z'));

  // None of the three there.
  std::filesystem::remove(dir + "/jexres");
  std::filesystem::remove(dir + "/jexrun");
  r = run({}, "Down Down Down Enter dump:message x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.dump("message")->line(0), "JEX(RES) could not be found.  Press any key to continue.");
}

TEST_F(Jexcfg, FailureStopsTheRunAndKeepsWhatWasWritten) {
  put("jexres", notes_shipped);
  write_file(dir + "/jex", "not a notes program");
  put("jexrun", notes_shipped);
  auto r = run({}, "Down Down Down Enter Up Enter " + enters(13) + "dump:message x");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.dump("message")->line(0), "Error reading JEX(RES).  Press any key to continue.");
  EXPECT_EQ(block("jexres").video_method, 2);
  EXPECT_EQ(read_file(dir + "/jexrun"), stand_in(notes_shipped));

  // jexrun cannot be written: jexres keeps its new settings.
  std::filesystem::remove(dir + "/jex");
  std::filesystem::create_directories(dir + "/.jexrun.cfgnew");
  r = run({}, "Down Down Down Enter Up Enter " + enters(13) + "dump:message x");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.dump("message")->line(0), "Error writing JEX(RES).  Press any key to continue.");
  EXPECT_EQ(block("jexres").video_method, 1);
  EXPECT_EQ(read_file(dir + "/jexrun"), stand_in(notes_shipped));
}

}  // namespace
