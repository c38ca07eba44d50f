#include "index/db/keynames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "index/db/database.h"
#include "platform/dos/dirstat.h"

namespace fs = std::filesystem;

namespace {

class KeyPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(CORVEL_TEST_TMP) / ("keynames_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void file(const std::string& name) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name) << name;
  }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  // The note a builder makes of a directory without case twins.
  dos::dir_note note_of(const std::string& d) const {
    dos::directory_handle held;
    held.use(at(d));
    dos::dir_note note;
    EXPECT_TRUE(held.stamp(note.stamp)) << d;
    bool distinct = false;
    held.ordinary_names(&distinct, &note.names);
    EXPECT_TRUE(distinct) << d;
    return note;
  }
  fs::path dir;
};

}  // namespace

// Keys come back as the names the reader opens: the name spelt as the key
// spells it when there is one, else the first ordinary name that matches;
// directories and dot-files are no such name; a relative key not found from
// here is looked for beside the index.
TEST_F(KeyPaths, KeysLeadToTheNamesAReaderOpens) {
  file("Docs/Notes.txt");
  file("Docs/NOTES.TXT");
  file("Docs/readme.md");
  fs::create_directories(dir / "Docs" / "PLAN.TXT");
  file("Docs/plan.txt");
  file("Docs/.hidden");
  file("Tree/Sub/a.c");
  // A directory of DOS names, looked at by name before any listing.
  file("DOSTREE/readme.txt");
  file("DOSTREE/README.TXT");
  file("DOSTREE/notes.txt");
  key_paths paths(at(""));
  struct {
    const char* key;
    std::string want;
  } cases[] = {
      {"NOTES.TXT;DOCS\\", at("Docs/NOTES.TXT")},
      {"README.MD;DOCS\\", at("Docs/readme.md")},
      {"PLAN.TXT;DOCS\\", at("Docs/plan.txt")},
      {".HIDDEN;DOCS\\", ""},
      {"A.C;TREE\\SUB\\", at("Tree/Sub/a.c")},
      {"A.C;NONE\\", ""},
      {"README.TXT;DOSTREE\\", at("DOSTREE/README.TXT")},
      {"NOTES.TXT;DOSTREE\\", at("DOSTREE/notes.txt")},
      {"MISSING.TXT;DOSTREE\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(paths.find(c.key), c.want) << c.key;
}

// Many threads asking at once get what one thread gets, each directory
// listed for all of them.
TEST_F(KeyPaths, ThreadsGetWhatOneThreadGets) {
  std::vector<std::string> keys;
  for (int d = 0; d < 12; ++d)
    for (int f = 0; f < 10; ++f) {
      std::string name = "Dir" + std::to_string(d) + "/File" + std::to_string(f) + (f % 3 ? ".txt" : ".TXT");
      file(name);
      keys.push_back(make_file_key(name));
    }
  keys.push_back("MISSING.TXT;DIR3\\");
  std::vector<std::string> one;
  {
    key_paths paths(at(""));
    for (const std::string& k : keys) one.push_back(paths.find(k));
  }
  // Also with every directory trusted to hold no case twins.
  std::vector<dos::dir_note> stamps{note_of("")};
  for (int d = 0; d < 12; ++d) stamps.push_back(note_of("Dir" + std::to_string(d)));
  for (bool trusted : {false, true}) {
    SCOPED_TRACE(trusted);
    key_paths shared(at(""));
    if (trusted) shared.trust_twin_free(stamps);
    std::vector<std::vector<std::string>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
      threads.emplace_back([&, t] {
        for (std::size_t i = 0; i < keys.size(); ++i) got[t].push_back(shared.find(keys[(i + t * 7) % keys.size()]));
      });
    for (std::thread& t : threads) t.join();
    for (std::size_t t = 0; t < got.size(); ++t)
      for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(got[t][i], one[(i + t * 7) % keys.size()]) << t << " " << i;
  }
  EXPECT_EQ(one.back(), "");
  EXPECT_EQ(one[0], at("Dir0/File0.TXT"));
}

// Directories trusted to hold no case twins (the builder's note) are looked
// in under likely spellings before any listing; what comes back is what the
// listing gives, also for names no guess finds and for a directory whose
// entries changed after its stamp was taken (a twin joined it).
TEST_F(KeyPaths, TrustedDirectoriesGiveWhatListingsGive) {
  const char* files[] = {"docs/notes.txt", "docs/ReadMe.txt", "docs/CHANGES", "docs/Sub/deep.txt",
                         "docs/sub2/x.c",  "late/plan.txt",   "late/Sub/y.txt", "other/Plan.txt"};
  for (const char* f : files) file(f);
  std::vector<dos::dir_note> stamps;
  for (const char* d : {"", "docs", "docs/Sub", "docs/sub2", "late", "late/Sub"}) stamps.push_back(note_of(d));
  // Twins join two trusted directories after their stamps were taken.
  file("late/PLAN.TXT");
  file("late/SUB/y.txt");
  dos::dir_stamp now;
  ASSERT_TRUE(dos::directory_stamp(at("late"), now));
  // A clock that moves in coarse steps gives the same stamp: the builder
  // notes only directories whose stamp lies seconds back for that reason.
  if (now == stamps[4].stamp) GTEST_SKIP() << "change time unchanged";
  const std::vector<std::string> keys = {
      "NOTES.TXT;DOCS\\", "README.TXT;DOCS\\", "CHANGES;DOCS\\", "DEEP.TXT;DOCS\\SUB\\", "X.C;DOCS\\SUB2\\",
      "MISSING;DOCS\\",   "PLAN.TXT;LATE\\",   "Y.TXT;LATE\\SUB\\", "PLAN.TXT;OTHER\\"};
  key_paths listed(at(""));
  key_paths trusted(at(""));
  trusted.trust_twin_free(stamps);
  for (const std::string& k : keys) EXPECT_EQ(trusted.find(k), listed.find(k)) << k;
  EXPECT_EQ(trusted.find("README.TXT;DOCS\\"), at("docs/ReadMe.txt"));
  EXPECT_EQ(trusted.find("PLAN.TXT;LATE\\"), at("late/PLAN.TXT"));
  EXPECT_EQ(trusted.find("MISSING;DOCS\\"), "");
}
