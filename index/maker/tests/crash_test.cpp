// A builder run killed (SIGKILL) at many points of a run that adds, updates,
// grows and compresses: the next run repairs the database, every file whose
// result line came out before the kill is still indexed, and running the
// command again completes the database.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <utility>

#include "corpus.h"
#include "harness.h"

namespace {

class crash : public scratch {
 protected:
  void SetUp() override {
    scratch::SetUp();
    base = dir / "base";
    fs::create_directories(base);
    write_bytes(base / "notindex.wds", "the and of a\n");
    write_bytes(base / "list1", write_corpus(base, 0, 40, 3, 300));
    write_bytes(base / "list2", write_corpus(base, 40, 40, 5, 300));
    fs::path saved = dir;
    dir = base;
    ASSERT_EQ(ixmake("idx @list1").status, 0);
    // Changes for the killed run: some files rewritten, some touched.
    corpus_gen g(99);
    for (int i = 0; i < 40; i += 6) {
      char name[32];
      std::snprintf(name, sizeof name, "f%03d.txt", i);
      if (i % 4 == 0) write_bytes(base / name, g.text(300));
      set_time(base / name, 9000 + i);
    }
    dir = saved;
  }

  // Runs the command killed at point k in a fresh copy; returns its output.
  run_result killed_run(const fs::path& work, long k) {
    fs::remove_all(work);
    fs::copy(base, work, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::path saved = dir;
    dir = work;
    run_result r = ixmake(command, "CORVEL_IXMAKE_KILL_AT=" + std::to_string(k));
    dir = saved;
    return r;
  }

  // Names whose result line ("N words processed.") came out.
  static std::vector<std::string> finished_files(const std::string& out) {
    std::vector<std::string> names;
    static const std::regex line("(?:  Adding|Updating): \\[([^\\]]*?) *\\] \\.\\.\\.[0-9]+ words processed\\.\n");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) names.push_back((*it)[1]);
    return names;
  }

  void check_after_kill(const fs::path& work, long k, const run_result& killed) {
    SCOPED_TRACE("killed at point " + std::to_string(k));
    fs::path saved = dir;
    dir = work;
    // A run that indexes nothing: it only repairs and finishes.
    run_result repair = ixmake("idx nothing-at-all");
    EXPECT_EQ(repair.status, 0) << repair.out;
    EXPECT_TRUE(database_matches_files(work, "idx", true));
    db_content c;
    ASSERT_TRUE(read_db(work / "idx", c));
    std::string fdt = read_bytes(work / "idx.fdt");
    std::set<std::string> indexed;
    for (const auto& [key, pos] : c.files)
      if (le32(fdt, static_cast<std::size_t>(pos)) != 0) indexed.insert(key.substr(0, key.find(';')));
    for (const std::string& name : finished_files(killed.out)) {
      std::string up = name;
      for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_TRUE(indexed.count(up)) << name << " was reported but is not indexed";
    }
    // Every file reported complete is skipped as unchanged now.
    run_result again = ixmake(command);
    EXPECT_EQ(again.status, 0) << again.out;
    for (const std::string& name : finished_files(killed.out)) {
      std::string updated = "[" + name;
      std::size_t at = again.out.find(updated);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(again.out.substr(at - 10, 10), "Skipping: ") << name;
    }
    EXPECT_TRUE(database_matches_files(work, "idx"));
    ASSERT_TRUE(read_db(work / "idx", c));
    EXPECT_EQ(c.fh.file_count, 80u);
    EXPECT_EQ(c.wh.flags, 1);
    dir = saved;
  }

  // The first kill point in [a, b) whose output shows text (b when none).
  long first_point_showing(const fs::path& work, const std::string& text, long a, long b) {
    while (a < b) {
      long mid = (a + b) / 2;
      if (killed_run(work, mid).out.find(text) != std::string::npos)
        b = mid;
      else
        a = mid + 1;
    }
    return a;
  }
  // Runs the command whole in a copy, then killed at points from the first one
  // whose output shows `from` to the end, each time in a fresh copy run again
  // to the end: the database `name` comes out as the whole run wrote it.
  void same_files_after_kills(const std::string& name, const std::string& from) {
    fs::path work = dir / "work", whole = dir / "whole";
    fs::remove_all(whole);
    fs::copy(base, whole, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    {
      fs::path saved = dir;
      dir = whole;
      ASSERT_EQ(ixmake(command).status, 0);
      dir = saved;
    }
    auto first_showing = [&](const std::string& text, long a, long b) { return first_point_showing(work, text, a, b); };
    long hi = 1024;
    while (killed_run(work, hi).out.find("Indexing complete") == std::string::npos) hi *= 2;
    const long start = first_showing(from, 1, hi);
    const long done = first_showing("Indexing complete", start, hi);
    ASSERT_LT(start + 20, done);
    for (long k = start; k < done; k += (done - start) / 12) {
      SCOPED_TRACE("killed at point " + std::to_string(k));
      run_result r = killed_run(work, k);
      ASSERT_EQ(r.status, 128 + SIGKILL) << r.out;
      fs::path saved = dir;
      dir = work;
      run_result again = ixmake(command);
      dir = saved;
      EXPECT_EQ(again.status, 0) << again.out;
      for (const char* ext : {".wdt", ".wix", ".fdt", ".fix"}) {
        std::string a = read_bytes(work / (name + ext)), b = read_bytes(whole / (name + ext));
        if (std::string(ext) == ".fdt") {
          // The copies' time stamps are the moments they were made.
          for (std::string* f : {&a, &b})
            for (std::size_t at = 93; at + 4 <= f->size(); at += 88) f->replace(at, 4, 4, '\0');
        }
        EXPECT_TRUE(a == b) << ext << " differs";
      }
      for (const char* ext : {".ixj", ".twd", ".twi", ".wdk", ".wik"}) EXPECT_FALSE(fs::exists(work / (name + ext))) << ext;
    }
  }
  fs::path base;
  std::string command = "idx @list1 @list2 /C";
};

TEST_F(crash, killed_anywhere_the_next_run_repairs_and_completes) {
  fs::path work = dir / "work";
  // How many points the whole run passes: the first kill point that lets
  // it finish.
  long lo = 1, hi = 1;
  for (;;) {
    run_result r = killed_run(work, hi);
    if (r.status == 0) break;
    ASSERT_EQ(r.status, 128 + SIGKILL) << r.out;
    lo = hi;
    hi *= 2;
  }
  while (hi - lo > 1) {
    long mid = (lo + hi) / 2;
    (killed_run(work, mid).status == 0 ? hi : lo) = mid;
  }
  const long total = lo;  // the last point that still kills
  ASSERT_GT(total, 1000);
  // The first point at which the output shows `text`.
  auto first_showing = [&](const std::string& text) { return first_point_showing(work, text, 1, total + 1); };
  const long grow_start = first_showing("Reorganizing database... ");
  const long grow_end = first_showing("Reorganizing database... OK.");
  ASSERT_LT(grow_start, grow_end);
  // Spread over the run, plus every point of its last part (the finish, the
  // compression and its switch) and the start and the switch of the growth.
  std::set<long> points;
  for (long k = 1; k <= total; k += total / 40) points.insert(k);
  for (long k = total - 60; k <= total; ++k) points.insert(k);
  for (long k = grow_start - 8; k <= grow_start + 3; ++k) points.insert(k);
  for (long k = grow_end - 14; k <= grow_end + 3; ++k) points.insert(k);
  for (long k : points) {
    run_result r = killed_run(work, k);
    ASSERT_EQ(r.status, 128 + SIGKILL) << k << r.out;
    check_after_kill(work, k, r);
    if (HasFatalFailure()) return;
  }
}

// After the growth the run holds the grown word files in memory: a kill
// there is repaired from the journal, and completing the run gives the very
// files of a run that was never stopped.
TEST_F(crash, killed_while_a_growth_is_held_the_files_come_out_the_same) {
  // Without /C: the compression would put every set in key order again.
  command = "idx @list1 @list2";
  same_files_after_kills("idx", "Reorganizing database... OK.");
}

// A new database is held in memory from its first file on (its words as
// rows, the word index made at the end): a run killed anywhere in it, then
// run again, writes the files of a whole run, also when it grows on the way.
TEST_F(crash, killed_while_a_new_database_is_held_the_files_come_out_the_same) {
  for (const char* c : {"new @list1 @list2 /F100", "new @list1 @list2 /F60"}) {
    SCOPED_TRACE(c);
    command = c;
    same_files_after_kills("new", "  Adding: [");
  }
}

TEST_F(crash, killed_at_random_moments) {
  fs::path work = dir / "work";
  corpus_gen g(1234);
  for (int round = 0; round < 6; ++round) {
    fs::remove_all(work);
    fs::copy(base, work, fs::copy_options::recursive);
    int delay_us = 2000 + static_cast<int>(g.next() % 40000);
    std::string cmd = "cd '" + work.string() + "' && ('" + ixmake_bin() + "' " + command +
                      " > out.txt 2>&1 & pid=$!; sleep " + std::to_string(delay_us / 1e6) +
                      "; kill -9 $pid 2>/dev/null; wait $pid; true)";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    run_result r;
    r.out = read_bytes(work / "out.txt");
    fs::remove(work / "out.txt");
    check_after_kill(work, -delay_us, r);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

namespace {

// SIGTERM and SIGHUP stop a run the way Ctrl-Break does: the current file is
// completed, the run finishes with its headers written and status 0.
TEST(stop_signals, term_and_hup_finish_the_run_cleanly) {
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "build" / "stop_signals";
  fs::remove_all(dir);
  fs::create_directories(dir);
  write_bytes(dir / "notindex.wds", "the and of a\n");
  write_bytes(dir / "list", write_corpus(dir, 0, 150, 21, 60000));
  const std::pair<const char*, int> sigs[] = {{"TERM", SIGTERM}, {"HUP", SIGHUP}, {"INT", SIGINT}};
  for (const auto& [sig, signo] : sigs) {
    SCOPED_TRACE(sig);
    for (const char* ext : {".wdt", ".wix", ".fdt", ".fix"}) fs::remove(dir / (std::string("idx") + ext));
    // The signal goes the moment the first result line is read from the
    // run's output (a pipe): a shell loop polling a file could be too slow
    // on a loaded machine, and the run would have ended first.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const std::string bin = ixmake_bin();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(pipe_fds[1], 1);
      ::dup2(pipe_fds[1], 2);
      ::close(pipe_fds[0]);
      ::close(pipe_fds[1]);
      ::execl(bin.c_str(), bin.c_str(), "idx", "@list", "/C", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_fds[1]);
    std::string out;
    bool sent = false;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
      if (!sent && out.find("words processed") != std::string::npos) {
        ::kill(pid, signo);
        sent = true;
      }
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(sent) << out;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << out;
    EXPECT_NE(out.find("\nUser requested indexing be stopped!  Cleaning up...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nIndexing interrupted.\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Compressing"), std::string::npos);
    EXPECT_TRUE(database_matches_files(dir, "idx"));
    db_content c;
    ASSERT_TRUE(read_db(dir / "idx", c));
    EXPECT_GT(c.fh.file_count, 0u);
    EXPECT_LT(c.fh.file_count, 150u);
  }
  fs::remove_all(dir);
}

}  // namespace
