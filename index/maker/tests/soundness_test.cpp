// The note a run leaves of its keyed index files and directories spares the
// next run its walk of them, and its listings, only while every file and
// directory it covers is as it was.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "index/maker/soundness.h"
#include "platform/dos/dirstat.h"

namespace {

using soundness_test = scratch;

TEST_F(soundness_test, noted_files_are_walked_again_when_a_data_file_changed) {
  file("a.txt", "alpha beta gamma");
  file("b.txt", "delta");
  ASSERT_EQ(ixmake("idx a.txt").status, 0);
  ASSERT_FALSE(bytes("idx.ixl").empty());
  const std::string wdt = bytes("idx.wdt"), fdt = bytes("idx.fdt");
  // The keyed index files are those noted; the data files are not.
  struct {
    const char* ext;
    std::string cut;  // the data file one set or one record short
    const char* message;
  } cases[] = {
      {"idx.wdt", wdt.substr(0, wdt.size() - 8), "Could not open index [idx]: the word index is damaged.\n"},
      {"idx.fdt", fdt.substr(0, fdt.size() - 88), "Could not open index [idx]: the file index is damaged.\n"},
  };
  for (const auto& c : cases) {
    write_bytes(dir / c.ext, c.cut);
    run_result r = ixmake("idx b.txt");
    EXPECT_EQ(r.status, 1) << c.ext;
    EXPECT_EQ(r.out, c.message) << c.ext;
    EXPECT_EQ(bytes(c.ext), c.cut) << c.ext;
    write_bytes(dir / "idx.wdt", wdt);
    write_bytes(dir / "idx.fdt", fdt);
  }
  // A note that is no note (torn, or of something else) is only no help.
  for (const std::string& note : {bytes("idx.ixl").substr(0, 20), std::string("x")}) {
    write_bytes(dir / "idx.ixl", note);
    run_result r = ixmake("idx a.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Skipping: [a.txt       ] has not changed.\n"), std::string::npos) << r.out;
  }
}

// A directory noted without case twins is listed again once its entries
// changed, also when its modification time is put back as it was.  (A run
// notes only directories whose change time lies seconds back; the note is
// made here as such a run would make it.)
TEST_F(soundness_test, a_case_twin_that_joins_a_noted_directory_is_found) {
  file("d/foo.txt", "lower");
  const fs::path d = dir / "d";
  ASSERT_EQ(ixmake("idx d/foo.txt").status, 0);
  const std::string name = (dir / "idx").string();
  keyed_files_state keyed;
  ASSERT_TRUE(keyed_files_now(name, keyed));
  dos::directory_handle held;
  held.use(d.string());
  dos::dir_stamp st;
  ASSERT_TRUE(held.stamp(st));
  held.use(d.string());
  dos::dir_note note{st, {}};
  bool distinct = false;
  held.ordinary_names(&distinct, &note.names);
  ASSERT_TRUE(distinct);
  EXPECT_EQ(note.names, std::vector<std::uint32_t>{dos::folded_name_hash("FOO.TXT")});
  note_run(name, keyed, {{"d/", note}}, {"Makefile", "README.Debian"});
  dir_stamps noted;
  std::vector<std::string> spellings;
  ASSERT_TRUE(noted_directories(name, noted, &spellings));
  EXPECT_EQ(noted, (dir_stamps{{"d/", note}}));
  EXPECT_EQ(spellings, (std::vector<std::string>{"Makefile", "README.Debian"}));
  EXPECT_NE(ixmake("idx d/foo.txt").out.find("Skipping: [foo.txt     ] has not changed.\n"), std::string::npos);

  struct stat before;
  ASSERT_EQ(::stat(d.c_str(), &before), 0);
  file("d/FOO.TXT", "upper");
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, d.c_str(), times, 0), 0);
  run_result r = ixmake("idx d/foo.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1),
            "Skipping: [foo.txt     ] same key as [d/FOO.TXT]: the names differ only in letter case.\n");
}

}  // namespace
