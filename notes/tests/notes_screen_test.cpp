// The notes screen as a program (notes_screen, headless): Execute through
// the command interpreter, and a pile made, saved and loaded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "notes/tests/pile_bytes.h"
#include "platform/pc/testing/headless_run.h"

namespace {
class NotesScreen : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::string(CORVEL_TEST_TMP) + "/notes_screen/" + info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  pc::HeadlessResult run(const std::vector<std::string>& args, const std::string& keys) {
    pc::HeadlessOptions opt;
    opt.cwd = dir;
    opt.env["COMSPEC"] = "/bin/sh";
    return pc::headless_run(NOTES_SCREEN, args, keys, opt);
  }
  std::string file(const std::string& name) const { return dir + "/" + name; }
};
}  // namespace

TEST_F(NotesScreen, ExecuteWithAndWithoutClearAndRestoreScreen) {
  // Without Restore Screen the output stays until a key, which is dropped:
  // the first "q" only brings the notes back.
  struct Case { int flags; bool desk_after; const char* keys; };
  const Case cases[] = {
      {0x02, true, "Enter q dump:after q"},                // Execute: the notes stay on the screen
      {0x02 | 0x40, false, "Enter q dump:after q"},        // Clear Screen: cleared, not redrawn
      {0x02 | 0x40 | 0x80, true, "Enter dump:after q"},    // Clear and Restore Screen: drawn again
  };
  for (const Case& c : cases) {
    TestNote n;
    n.flags = c.flags;
    n.description = "echo ran >> ran.txt; the note's own words";
    n.lines = {"runs a command"};
    write_file(file("x.jex"), pile_bytes({n}, 2));
    std::filesystem::remove(file("ran.txt"));
    pc::HeadlessResult r = run({"x"}, c.keys);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(file("ran.txt")), "ran\n") << "run up to the \";\"";
    const pc::ScreenDump* d = r.dump("after");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ch(0, 0) == 0xB0, c.desk_after) << c.flags;
  }
  // Without the Execute property Enter runs nothing.
  TestNote n;
  n.flags = 0x40 | 0x80;
  n.description = "echo ran >> ran.txt";
  write_file(file("x.jex"), pile_bytes({n}, 2));
  std::filesystem::remove(file("ran.txt"));
  pc::HeadlessResult r = run({"x"}, "Enter q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(file("ran.txt")));
}

TEST_F(NotesScreen, TwoNotesTypedSavedAndLoadedAgain) {
  pc::HeadlessResult r = run({"work"}, "N \"first note\" Esc N \"second\" Enter \"two lines\" Esc "
                                       "F s \"work\" Enter dump:saved q");
  ASSERT_EQ(r.status, 1) << "work.jex did not exist at the start";
  std::string bytes = read_file(file("work.jex"));
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\2\0", 2));
  EXPECT_NE(bytes.find("first note"), std::string::npos);
  EXPECT_NE(bytes.find("two lines"), std::string::npos);
  r = run({"work"}, "dump:loaded Ctrl+I dump:index Esc q");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("loaded");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->contains("second")) << d->all_text();
  EXPECT_TRUE(d->contains("two lines"));
  EXPECT_EQ(d->line(22).substr(0, 8), "work.jex");
  const pc::ScreenDump* ix = r.dump("index");
  ASSERT_NE(ix, nullptr);
  EXPECT_EQ(ix->line(1).substr(4, 4), "   2") << "the second note is first in the pile";
  EXPECT_EQ(ix->line(2).substr(4, 4), "   1");
}
