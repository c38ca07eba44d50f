// The note a run leaves of its keyed index files spares the next run its
// walk of them only while every file it covers is as it was.
#include <gtest/gtest.h>

#include "harness.h"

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

}  // namespace
