// One builder run at a time, and databases a run must not touch: a second
// run while one holds the lock, a database that lost one of its files.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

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

// A file index with a node the readers cannot read ("ERROR WHILE READING
// FILE"): a run that would not have passed that node refuses it all the
// same, instead of ending with "Indexing complete." over it.
TEST_F(lock_test, a_file_index_the_readers_reject_is_refused) {
  file("list", write_corpus(dir, 0, 200, 9, 100));
  ASSERT_EQ(ixmake("idx @list").status, 0);
  std::string fix = bytes("idx.fix");
  ASSERT_GT(fix.size(), 1030u + 2 * 1024u);
  fix.replace(fix.size() - 1024, 1024, std::string(1024, '\xAB'));  // the last node
  write_bytes(dir / "idx.fix", fix);
  const auto before = database_bytes(dir);
  file("aaa.txt", "alpha");
  run_result r = ixmake("idx aaa.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open index [idx]: the file index is damaged.\n");
  EXPECT_EQ(database_bytes(dir), before);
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

namespace {

// The listers on a database they must not show: each refuses with one line
// and status 1 instead of listing a mixture.
class readers : public scratch {
 protected:
  run_result lister(const std::string& args) {
    fs::path out = dir / ".lout";
    // args begins with the program's name.
    std::size_t sp = args.find(' ');
    std::string cmd = "cd '" + dir.string() + "' && '" + std::string(CORVEL_BIN_DIR) + "/" + args.substr(0, sp) + "'" +
          (sp == std::string::npos ? "" : args.substr(sp)) + " > '" + out.string() + "' 2>&1";
    int rc = std::system(cmd.c_str());
    run_result r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = read_bytes(out);
    fs::remove(out);
    return r;
  }
  void build() {
    file("a.txt", "alpha beta");
    file("b.txt", "beta gamma");
    ASSERT_EQ(ixmake("idx a.txt b.txt").status, 0);
  }
};

TEST_F(readers, refuse_a_database_being_written_or_partly_there) {
  build();
  struct {
    const char* what;
    std::function<void()> damage;
    const char* line;
  } cases[] = {
      {"a run holds the lock", [] {}, "Index [idx] is being updated by ixmake; try again when the run has finished.\n"},
      {"journal left", [&] { file("idx.ixj", "x"); },
       "Index [idx] needs repair: an ixmake run on it did not finish; the next ixmake run on it repairs it.\n"},
      {".wdt deleted", [&] { fs::remove(dir / "idx.wdt"); }, "Index [idx] is incomplete: idx.wdt is missing.\n"},
      {".fdt truncated", [&] { write_bytes(dir / "idx.fdt", ""); },
       "Index [idx] is damaged: idx.fdt is shorter than its header.\n"},
  };
  const std::string wdt = bytes("idx.wdt"), fdt = bytes("idx.fdt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dos::file_lock writer;
    if (std::string(c.what) == "a run holds the lock") {
      ASSERT_EQ(writer.exclusive((dir / "idx.ixl").string(), 0), dos::lock_taken);
    }
    c.damage();
    for (const char* prog : {"ixdocs idx", "ixlex idx"}) {
      run_result r = lister(prog);
      EXPECT_EQ(r.status, 1) << prog;
      EXPECT_EQ(r.out, c.line) << prog;
    }
    writer.release();
    fs::remove(dir / "idx.ixj");
    write_bytes(dir / "idx.wdt", wdt);
    write_bytes(dir / "idx.fdt", fdt);
  }
  run_result r = lister("ixdocs idx /L1");
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(readers, option_values_that_are_no_numbers_are_refused) {
  build();
  run_result r = lister("ixdocs idx /Lx");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Invalid line style /Lx: give 0, 1 or 2.\n");
  r = lister("ixlex idx /C4x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "The number of columns must be 1 or more, not [4x].\n");
  r = lister("ixdocs idx /Q2");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("ixdocs: unknown option /Q2 is ignored.\n", 0), 0u) << r.out;
}

// A run killed while it compresses the database at its end leaves the
// journal: the listers send the user to the next run, which repairs it.
TEST_F(readers, after_a_run_killed_in_its_final_rebuild_ask_for_the_repair) {
  file("list", write_corpus(dir, 0, 12, 7));
  ASSERT_EQ(ixmake("idx @list").status, 0);
  for (int i = 0; i < 12; i += 4) set_time(dir / ("f00" + std::to_string(i) + ".txt"), 500 + i);
  const fs::path saved = dir.parent_path() / (dir.filename().string() + ".saved");
  fs::remove_all(saved);
  fs::copy(dir, saved, fs::copy_options::recursive);
  auto killed_at = [&](long k) {
    fs::remove_all(dir);
    fs::copy(saved, dir, fs::copy_options::recursive);
    return ixmake("idx @list /C", "CORVEL_IXMAKE_KILL_AT=" + std::to_string(k));
  };
  auto compressing = [](const run_result& r) { return r.out.find("Compressing database...") != std::string::npos; };
  // The first kill point at which the run is compressing.
  long lo = 0, hi = 1;
  while (!compressing(killed_at(hi))) lo = hi, hi *= 2;
  while (hi - lo > 1) {
    long mid = (lo + hi) / 2;
    (compressing(killed_at(mid)) ? hi : lo) = mid;
  }
  run_result killed = killed_at(hi + 1);
  EXPECT_EQ(killed.out.find("compression OK"), std::string::npos) << killed.out;
  ASSERT_EQ(killed.status, 128 + SIGKILL) << killed.out;
  fs::remove_all(saved);
  for (const char* prog : {"ixdocs idx", "ixlex idx"}) {
    run_result r = lister(prog);
    EXPECT_EQ(r.status, 1) << prog;
    EXPECT_EQ(r.out, "Index [idx] needs repair: an ixmake run on it did not finish; the next ixmake run on it "
                     "repairs it.\n")
        << prog;
  }
  EXPECT_EQ(ixmake("idx nothing-at-all").status, 0);
  run_result r = lister("ixdocs idx");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("There were [12] files"), std::string::npos) << r.out;
}

}  // namespace
