// ixseek and an index that ixmake works on: refused at start while a run
// changes it or left it to be repaired, opened again after an update during
// the session, and its files found beside it when ixseek runs elsewhere.
#include <filesystem>
#include <string>

#include "platform/dos/lock.h"
#include "query/tests/commands_fixture.h"

namespace {

using namespace cmdtest;

std::vector<ixtest::doc> docs() {
  return {{"a.txt", "the quick brown fox\n"},
          {"b.txt", "brown quick dogs\n"},
          {"c.txt", "quick and brown\n"},
          {"d.txt", "a quick brown hare\n"}};
}

TEST(IxseekIndex, RefusedAtStartWhileARunHoldsItOrLeftIt) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("refused", docs());
  {
    dos::file_lock writer;
    ASSERT_EQ(writer.exclusive(dir + "/idx.ixl", 0), dos::lock_taken);
    auto r = run(dir, "Alt+X");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Index [idx] is being updated by ixmake; try again when the run has finished.\n");
  }
  ixtest::write_file(dir + "/idx.ixj", "x");
  auto r = run(dir, "Alt+X");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Index [idx] needs repair: an ixmake run on it did not finish; the next ixmake run on it repairs it.\n");
  fs::remove(dir + "/idx.ixj");
  fs::rename(dir + "/idx.wdt", dir + "/saved");
  r = run(dir, "Alt+X");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Index [idx] is incomplete: idx.wdt is missing.\n");
  fs::rename(dir + "/saved", dir + "/idx.wdt");
  EXPECT_EQ(run(dir, "Alt+X").status, 0);
}

// ixmake updates the index while ixseek shows it (run here by the print
// command): at the next key the index is opened again, with its new counts
// and the query run again over it; a run left unfinished is said once.
TEST(IxseekIndex, OpenedAgainAfterAnUpdate) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("reopen", docs());
  ixtest::write_file(dir + "/e.txt", "quick brown cows\n");
  std::string cmd = "cd '" + dir + "' && '" + bin("ixmake") + "' idx e.txt > /dev/null; cat > /dev/null";
  auto r = run(dir, "q \"\\\"quick brown\\\"\" Enter dump:before Enter p y Esc Down dump:after x y",
               {{"CORVEL_PRINTER_CMD", cmd}});
  ASSERT_NE(r.dump("after"), nullptr) << r.err;
  EXPECT_EQ(selected(*r.dump("before")), 2);
  EXPECT_NE(r.dump("after")->line(22).find("5 Files"), std::string::npos) << r.dump("after")->line(22);
  EXPECT_EQ(selected(*r.dump("after")), 3);  // the query, run again, finds the new file
  EXPECT_EQ(r.dump("after")->line(0), "QUERY: \"quick brown\"");
  EXPECT_EQ(r.status, 0);

  // A killed run's journal: one box, then the list keys only beep.
  std::string journal = "touch '" + dir + "/idx.ixj'; cat > /dev/null";
  r = run(dir, "Enter p y Esc Down dump:box Esc Down Down dump:quiet x y", {{"CORVEL_PRINTER_CMD", journal}});
  ASSERT_NE(r.dump("quiet"), nullptr) << r.err;
  EXPECT_NE(prompt1(*r.dump("box")).find("An ixmake run on this index did not finish: run ixmake to repair it."),
            std::string::npos)
      << prompt1(*r.dump("box"));
  EXPECT_EQ(prompt1(*r.dump("quiet")).substr(0, 6), "FILES:");
  EXPECT_EQ(r.status, 0);
}

// Keys keep the paths ixmake was given; ixseek run from another directory
// finds them beside the index, so a phrase is confirmed in the right files.
TEST(IxseekIndex, RelativeKeysAreFoundBesideTheIndex) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("beside", docs());
  std::string elsewhere = dir + "/../cmd_beside_elsewhere";
  fs::create_directories(elsewhere);
  auto r = run(elsewhere, "q \"\\\"quick brown\\\"\" Enter dump:result Enter dump:view Esc x y", {},
               "../cmd_beside/idx");
  ASSERT_NE(r.dump("view"), nullptr) << r.err;
  EXPECT_EQ(selected(*r.dump("result")), 2);  // a.txt and d.txt; b.txt and c.txt hold the words apart
  EXPECT_EQ(prompt1(*r.dump("result")).substr(0, 6), "FILES:");
  EXPECT_NE(r.dump("view")->all_text().find("the quick brown fox"), std::string::npos);
  EXPECT_EQ(r.status, 0);
}

TEST(IxseekIndex, OptionValuesThatAreNoNumbersAreRefused) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("options", docs());
  pc::HeadlessOptions opt;
  opt.cwd = dir;
  auto r = pc::headless_run(bin("ixseek"), {"idx", "/Lx"}, "Alt+X", opt);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Invalid option /Lx: give a number.\n");
  r = pc::headless_run(bin("ixseek"), {"idx", "/Q"}, "Alt+X", opt);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("ixseek: unknown option /Q is ignored.\n"), std::string::npos) << r.err;
}

}  // namespace
