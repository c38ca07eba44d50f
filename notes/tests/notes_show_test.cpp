// The notes screen through the headless front end: notes_show loads a pile
// and draws the desk, the current note, the status line and the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "notes/tests/pile_bytes.h"
#include "platform/pc/testing/headless_run.h"

namespace {

// Each test gets a directory named after it, emptied first and holding demo.jex with the three
// sample notes. run starts the program there on that pile, feeds it the key script and returns its
// exit status and the named screen dumps.
class NotesShowTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    dir = std::string(CORVEL_TEST_TMP) + "/notes_show/" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    write_file(dir + "/demo.jex", pile_bytes(sample_notes(), 9));
  }
  pc::HeadlessResult run(const std::string& script, int rows) {
    pc::HeadlessOptions opt;
    opt.cwd = dir;
    opt.rows = rows;
    // The index prints local times, so the zone is fixed to make the expected date hold on any
    // machine.
    opt.env["TZ"] = "UTC";
    return pc::headless_run(NOTES_SHOW, {"demo"}, script, opt);
  }
};

TEST_F(NotesShowTest, LayoutAtTwentyFiveAndTwentyFourRows) {
  for (int rows : {25, 24}) {
    pc::HeadlessResult r = run("dump:start Tab dump:index Tab Q", rows);
    ASSERT_EQ(r.status, 0) << r.err;
    const pc::ScreenDump* d = r.dump("start");
    ASSERT_NE(d, nullptr);
    SCOPED_TRACE(rows);
    EXPECT_EQ(d->rows, rows);
    // The status line and two menu rows take the bottom three rows: row 22 of 25, or row 21 of 24.
    // The desk ends on the row above.
    int status = rows - 3;
    EXPECT_EQ(d->line(status).substr(0, 9), "demo.jex ");
    EXPECT_EQ(d->line(status).substr(49, 8), "Free 100");
    EXPECT_EQ(d->line(rows - 2).substr(0, 6), "Bottom");
    EXPECT_EQ(d->line(rows - 1).substr(0, 5), "Order");
    EXPECT_EQ(d->attr(status - 1, 0), 0x71);  // the desk's last row
    // The first note is current, with its cursor in it.
    EXPECT_EQ(d->line(2).substr(5, 2), "\xC9\xCD");
    // The sample note has top 2 and left 5, so its frame corner is at row 2, column 5, and its
    // text starts one row down and one column in.
    EXPECT_EQ(d->line(3).substr(6, 4), "milk");
    const pc::ScreenDump* x = r.dump("index");
    EXPECT_EQ(x->line(0).substr(4, 6), "Note #");
    EXPECT_EQ(x->line(1).substr(7, 12), "1  Shopping ");
    EXPECT_EQ(x->line(1).substr(55, 24), "Sat Jan 01 00:00:00 2000");
    EXPECT_EQ(x->line(status - 1).substr(0, 6), "\xC0" "Index");
    EXPECT_TRUE(x->cursor_hidden);
  }
}

TEST_F(NotesShowTest, MenusFollowCtrlAndComeBackWhenItIsReleased) {
  // No other key is pressed while Ctrl is down, so the menu has to change on the held key alone
  // and change back on its release.
  pc::HeadlessResult r = run("+Ctrl wait 2 dump:ctrl -Ctrl wait 2 dump:main Q", 25);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dump("ctrl")->line(23).substr(0, 7), "Cursor:");
  EXPECT_EQ(r.dump("ctrl")->line(24).substr(0, 17), "Back/Next Section");
  EXPECT_EQ(r.dump("main")->line(23).substr(0, 6), "Bottom");
}

TEST_F(NotesShowTest, NoCurrentNoteHidesTheCursor) {
  // The pile has three notes and starts on the first: two presses reach the last, and the third
  // leaves no note current. The double corner searched for below belongs to the current note's
  // frame.
  pc::HeadlessResult r = run("Space Space Space dump:none Q", 25);
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("none");
  EXPECT_TRUE(d->cursor_hidden);
  for (int row = 0; row < 22; ++row) EXPECT_EQ(d->line(row).find('\xC9'), std::string::npos) << row;
}

TEST_F(NotesShowTest, InteractiveLoadOfAMissingPileShowsTheSystemError) {
  pc::HeadlessResult r = run("L \"nothing\" Enter dump:err x Q", 25);
  // The x answers the error message and Q then quits normally, so the status is 0; a pile missing
  // at start-up gives 1 instead.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dump("err")->line(23).substr(0, 6), "ERROR:");
  EXPECT_TRUE(r.dump("err")->contains("File not found."));
}

// Ten notes of ten 60-character lines: 8028 bytes of the pool, which is
// 65520 bytes in expanded memory and 41 KB less 16 without it.
TEST_F(NotesShowTest, ExpandedMemorySettingChoosesThePool) {
  std::vector<TestNote> notes(10);
  for (int i = 0; i < 10; ++i) {
    notes[i].number = i + 1;
    notes[i].lines.assign(10, std::string(60, 'x'));
  }
  write_file(dir + "/big.jex", pile_bytes(notes, 11));
  std::map<std::string, std::string> free_field;
  for (const char* ems : {"1", "0"}) {
    pc::HeadlessOptions opt;
    opt.cwd = dir;
    // The pile file is the same in both runs and this setting alone differs, so the two
    // percentages differ through the size of the pool.
    opt.env["CORVEL_EMS"] = ems;
    pc::HeadlessResult r = pc::headless_run(NOTES_SHOW, {"big"}, "dump:s Q", opt);
    ASSERT_EQ(r.status, 0) << r.err;
    free_field[ems] = r.dump("s")->line(22).substr(49, 9);
  }
  EXPECT_EQ(free_field["1"], "Free  87%");
  EXPECT_EQ(free_field["0"], "Free  77%");
}

TEST_F(NotesShowTest, MissingPileAtStartUpEndsWithStatusOne) {
  pc::HeadlessOptions opt;
  opt.cwd = dir;
  pc::HeadlessResult r = pc::headless_run(NOTES_SHOW, {"absent"}, "Q", opt);
  EXPECT_EQ(r.status, 1);
}

}  // namespace
