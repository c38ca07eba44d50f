// Inputs that used to be taken wrongly or silently: names that differ only
// in letter case, a rewrite within the two seconds of a time stamp, and
// arguments that give no file.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using inputs_test = scratch;

// Foo.txt and foo.txt share the key FOO.TXT;: only the one a reader opens
// for the key is indexed, the other is skipped by name, on every run, in
// whatever order they are named.
TEST_F(inputs_test, case_twins_share_a_key_and_only_one_is_indexed) {
  file("Foo.txt", "upper");
  file("foo.txt", "lower");
  const std::string owner = fs::path(dos::resolve_path((dir / "FOO.TXT").string())).filename().string();
  const std::string other = owner == "Foo.txt" ? "foo.txt" : "Foo.txt";
  const std::string skip = "Skipping: [" + other + "     ] same key as [" + owner +
                           "]: the names differ only in letter case.\n";
  for (const char* args : {"idx *.txt", "idx *.txt", "idx foo.txt Foo.txt", "idx Foo.txt foo.txt"}) {
    SCOPED_TRACE(args);
    run_result r = ixmake(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(skip), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Updating"), std::string::npos) << r.out;
    db_content c;
    ASSERT_TRUE(read_db(dir / "idx", c));
    ASSERT_EQ(c.files.size(), 1u);
    std::set<std::string> words;
    for (const auto& [w, set] : c.words)
      if (set[0] & 0x80) words.insert(w);
    EXPECT_EQ(words, (std::set<std::string>{owner == "Foo.txt" ? "upper" : "lower"}));
  }
}

// Directories that differ only in case give one key too: the first file
// met keeps it, the other is skipped by name.
TEST_F(inputs_test, directories_that_differ_in_case_share_keys) {
  file("Docs/a.txt", "upper");
  file("docs/a.txt", "lower");
  run_result r = ixmake("idx Docs/a.txt docs/a.txt");
  EXPECT_EQ(r.out,
            "  Adding: [a.txt       ] ...1 words processed.\n"
            "Skipping: [a.txt       ] same key as [Docs/a.txt]: the names differ only in letter case.\n"
            "\nIndexing complete.\n5 bytes in 1 files processed in 0 seconds.\n");
}

// The stamp counts in two-second steps: a rewrite within one step that
// changes the length is indexed again; same stamp and length is unchanged.
TEST_F(inputs_test, a_rewrite_within_the_stamp_step_is_seen_by_its_length) {
  file("a.txt", "alpha beta");
  set_time(dir / "a.txt", 100);
  ASSERT_EQ(ixmake("idx a.txt").status, 0);
  file("a.txt", "gamma delta epsilon");
  set_time(dir / "a.txt", 101);  // the same two-second step
  run_result r = ixmake("idx a.txt");
  EXPECT_EQ(r.out.rfind("Updating: [a.txt       ] ...3 words processed.\n", 0), 0u) << r.out;
  EXPECT_TRUE(database_matches_files(dir, "idx"));
  file("a.txt", "gamma delta omicron");  // same length, same step
  set_time(dir / "a.txt", 100);
  r = ixmake("idx a.txt");
  EXPECT_EQ(r.out.rfind("Skipping: [a.txt       ] has not changed.\n", 0), 0u) << r.out;
}

// What gives no file is said on standard error; standard output keeps the
// run's lines as they were.
TEST_F(inputs_test, arguments_that_give_no_file_are_named) {
  file("a.txt", "alpha");
  file(".hidden", "secret");
  file("docs/b.txt", "beta");
  fs::create_directories(dir / "empty");
  struct {
    const char* arg;
    const char* why;
  } cases[] = {
      {"a.txtt", "no such file"},
      {"*.zzz", "no file matches"},
      {"nodir/a.txt", "no such directory"},
      {"d*/b.txt", "wildcards in a directory part are not expanded"},
      {"empty", "no files under this directory"},
      {".hidden", "hidden file (its name begins with \".\"), not indexed"},
  };
  std::string args = "idx a.txt";
  std::string expected;
  for (const auto& c : cases) {
    args += std::string(" '") + c.arg + "'";
    expected += std::string("ixmake: ") + c.arg + ": " + c.why + ".\n";
  }
  file("list", "a.txtt\n");
  run_result r = ixmake(args + " @list /X");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "  Adding: [a.txt       ] ...1 words processed.\n"
            "\nIndexing complete.\n5 bytes in 1 files processed in 0 seconds.\n");
  EXPECT_EQ(r.err, "ixmake: unknown option /X is ignored.\n" + expected + "ixmake: a.txtt: no such file.\n");
}

}  // namespace
