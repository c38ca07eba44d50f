// The buffered and skipping builder writes exactly the bytes and lines of
// the plain one (every occurrence looked up, read and written at once).
#include <gtest/gtest.h>

#include <regex>

#include "corpus.h"
#include "harness.h"

namespace {

class sameness : public scratch {};

TEST_F(sameness, fast_and_plain_runs_write_the_same_files) {
  fs::path fast = dir / "fast", plain = dir / "plain";
  for (const fs::path& d : {fast, plain}) {
    fs::create_directories(d);
    write_bytes(d / "notindex.wds", "the and of a data0 file0\n");
    write_bytes(d / "list1", write_corpus(d, 0, 90, 7));
    write_bytes(d / "list2", write_corpus(d, 90, 60, 11));
  }
  auto run_in = [&](const fs::path& d, const std::string& args, bool plain_io) {
    fs::path saved = dir;
    dir = d;
    run_result r = ixmake(args, plain_io ? "CORVEL_PLAIN_IO=1" : "");
    dir = saved;
    return r;
  };
  auto same_files = [&](const char* step) {
    for (const char* ext : {".wdt", ".wix", ".fdt", ".fix"}) {
      std::string a = read_bytes(fast / (std::string("idx") + ext)), b = read_bytes(plain / (std::string("idx") + ext));
      EXPECT_EQ(a.size(), b.size()) << step << ext;
      EXPECT_TRUE(a == b) << step << " " << ext << " differs";
    }
  };
  // A fresh build growing twice, statistics on.
  struct step {
    const char* args;
    const char* name;
  } steps[] = {
      {"idx @list1 /S", "build"},
      {"idx @list1", "unchanged"},
      {"idx @list1 @list2 /C", "update, add and compress"},
      {"idx @list2 f000.txt", "decompress and update"},
  };
  for (const step& s : steps) {
    if (std::string(s.name) == "update, add and compress" || std::string(s.name) == "decompress and update") {
      // Change some files, touch others.
      for (const fs::path& d : {fast, plain}) {
        corpus_gen g(std::string(s.name).size());
        bool last = std::string(s.name) == "decompress and update";
        for (int i = 0; i < 150; i += 9) {
          if (last && i != 0 && i < 90) continue;  // only files this step indexes again
          char name[32];
          std::snprintf(name, sizeof name, "f%03d.txt", i);
          if (i % 2) write_bytes(d / name, g.text(400));
          set_time(d / name, 5000 + i + static_cast<int>(std::string(s.name).size()));
        }
      }
    }
    run_result a = run_in(fast, s.args, false);
    run_result b = run_in(plain, s.args, true);
    EXPECT_EQ(a.status, 0) << s.name;
    EXPECT_EQ(b.status, 0) << s.name;
    // Seconds may differ between two runs; everything else may not.
    static const std::regex secs("[0-9]+ seconds");
    EXPECT_EQ(std::regex_replace(a.out, secs, "N seconds"), std::regex_replace(b.out, secs, "N seconds")) << s.name;
    same_files(s.name);
    EXPECT_TRUE(database_matches_files(fast, "idx")) << s.name;
  }
  db_content c;
  ASSERT_TRUE(read_db(fast / "idx", c));
  EXPECT_EQ(c.fh.file_count, 150u);
  EXPECT_EQ(c.wh.set_size, 24);
  EXPECT_GT(c.words.size(), 3000u);
}

// With the files announced (/F) the word index of a new database is filled
// on a thread of its own as the words are met; a growth on the way (more
// files than announced) gives that up.  Either way the files are the plain
// run's, and nothing is left beside them.
TEST_F(sameness, announced_builds_write_the_plain_files) {
  for (const char* args : {"idx @list1 /F200", "idx @list1 /F40", "idx @list1 /F90"}) {
    SCOPED_TRACE(args);
    fs::path fast = dir / "fast", plain = dir / "plain";
    for (const fs::path& d : {fast, plain}) {
      fs::remove_all(d);
      fs::create_directories(d);
      write_bytes(d / "notindex.wds", "the and of a\n");
      write_bytes(d / "list1", write_corpus(d, 0, 90, 5));
    }
    for (const fs::path& d : {fast, plain}) {
      fs::path saved = dir;
      dir = d;
      run_result r = ixmake(args, d == plain ? "CORVEL_PLAIN_IO=1" : "");
      dir = saved;
      EXPECT_EQ(r.status, 0) << r.out;
    }
    for (const char* ext : {".wdt", ".wix", ".fdt", ".fix"})
      EXPECT_TRUE(read_bytes(fast / (std::string("idx") + ext)) == read_bytes(plain / (std::string("idx") + ext)))
          << ext << " differs";
    for (const char* ext : {".twd", ".twi", ".wdk", ".wik", ".ixj"}) EXPECT_FALSE(fs::exists(fast / (std::string("idx") + ext))) << ext;
  }
}

}  // namespace
