// One builder run at a time, and databases a run must not touch: a second
// run while one holds the lock, a database that lost one of its files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "corpus.h"
#include "harness.h"
#include "index/db/access.h"
#include "platform/dos/lock.h"

namespace {

using lock_test = scratch;

std::map<std::string, std::string> database_bytes(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const char* ext : {".wix", ".wdt", ".fix", ".fdt"}) out[ext] = read_bytes(dir / (std::string("idx") + ext));
  return out;
}

TEST_F(lock_test, a_run_while_another_holds_the_lock_is_refused_and_touches_nothing) {
  file("list", write_corpus(dir, 0, 20, 3));
  ASSERT_EQ(ixmake("idx @list").status, 0);
  const auto before = database_bytes(dir);
  for (int i = 0; i < 20; i += 3) set_time(dir / ("f0" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"), 900 + i);
  dos::file_lock other;  // another run's lock
  ASSERT_EQ(other.exclusive((dir / "idx.ixl").string(), 0), dos::lock_taken);
  run_result r = ixmake("idx @list");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open index [idx]: another ixmake run is updating it.\n");
  EXPECT_EQ(database_bytes(dir), before);
  EXPECT_FALSE(exists("idx.ixj"));
  other.release();
  r = ixmake("idx @list");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(database_matches_files(dir, "idx"));
}

// Two runs started together on a fresh database: one builds it, the other
// either finds the lock taken (and says so) or runs after it; the database
// is whole either way.
TEST_F(lock_test, two_runs_started_together_leave_a_whole_database) {
  file("list", write_corpus(dir, 0, 150, 5, 2000));
  std::string cmd = "cd '" + dir.string() + "' && { ('" + ixmake_bin() + "' idx @list > out1 2>&1; echo $? > rc1) & ('" +
                    ixmake_bin() + "' idx @list > out2 2>&1; echo $? > rc2) & wait; }";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int refused = 0;
  for (const char* n : {"1", "2"}) {
    std::string rc = bytes(std::string("rc") + n), out = bytes(std::string("out") + n);
    if (rc == "1\n") {
      ++refused;
      EXPECT_EQ(out, "Could not open index [idx]: another ixmake run is updating it.\n");
    } else {
      EXPECT_EQ(rc, "0\n") << out;
    }
  }
  EXPECT_LE(refused, 1);
  fs::remove(dir / "out1");
  fs::remove(dir / "out2");
  EXPECT_TRUE(database_matches_files(dir, "idx"));
  db_content c;
  ASSERT_TRUE(read_db(dir / "idx", c));
  EXPECT_EQ(c.files.size(), 150u);
}

// With one of the four files gone the run refuses, names the file and
// creates nothing (an empty word half beside a full file half would report
// every file unchanged and answer no query).
TEST_F(lock_test, a_database_missing_one_file_is_refused) {
  file("a.txt", "alpha beta");
  file("b.txt", "beta gamma");
  ASSERT_EQ(ixmake("idx a.txt").status, 0);
  for (const char* ext : {".wdt", ".wix", ".fdt", ".fix"}) {
    SCOPED_TRACE(ext);
    const auto before = database_bytes(dir);
    const fs::path gone = dir / (std::string("idx") + ext);
    fs::rename(gone, dir / "saved");
    run_result r = ixmake("idx a.txt b.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("Could not open index [idx]: idx") + ext +
                         " is missing (the other files of the index are there).\n");
    EXPECT_FALSE(fs::exists(gone));
    fs::rename(dir / "saved", gone);
    EXPECT_EQ(database_bytes(dir), before);
  }
}

TEST(file_lock, readers_share_writers_exclude) {
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "file_lock";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "x.ixl").string();
  dos::file_lock r1, r2, w1, w2;
  EXPECT_EQ(r1.shared(path), dos::lock_none);  // no lock file: nothing to wait for
  ASSERT_EQ(w1.exclusive(path, 0), dos::lock_taken);
  EXPECT_EQ(w2.exclusive(path, 1000), dos::lock_writer);  // another writer is never waited for
  EXPECT_EQ(r1.shared(path), dos::lock_writer);
  w1.release();
  EXPECT_EQ(r1.shared(path), dos::lock_taken);
  EXPECT_EQ(r2.shared(path), dos::lock_taken);
  EXPECT_EQ(w2.exclusive(path, 50), dos::lock_readers);  // readers outlasted the wait
  r1.release();
  r2.release();
  EXPECT_EQ(w2.exclusive(path, 0), dos::lock_taken);
}

}  // namespace
