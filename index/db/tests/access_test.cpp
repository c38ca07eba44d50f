#include "index/db/access.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "index/db/database.h"
#include "platform/dos/lock.h"
#include "platform/dos/path.h"

namespace fs = std::filesystem;

namespace {

// The reader's check runs with the listings kept (as ixseek runs it) and
// without (as the listers and ixmake do).
class ReaderCheck : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    dos::keep_listings(GetParam());
    dir = fs::path(CORVEL_TEST_TMP) / ("access_" + std::to_string(GetParam()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { dos::keep_listings(false); }
  void file(const std::string& name, std::size_t size) { std::ofstream(dir / name) << std::string(size, 'x'); }
  void whole_database() {
    file("idx.wix", 1030);
    file("idx.wdt", word_header_size);
    file("idx.fix", 1030);
    file("idx.fdt", file_header_size);
  }
  // The directory as a long-settled one, so that a kept listing of it is
  // given again until it changes.
  void settle() {
    fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  }
  reader_state check(std::string* message, std::string* identity = nullptr) {
    return check_while_locked(name(), message, identity);
  }
  std::string name() const { return (dir / "idx").string(); }
  fs::path dir;
};

}  // namespace

// Each case makes the database, spells or cuts one file, and looks for the
// state and message the check gives; names are found without regard to case.
TEST_P(ReaderCheck, StatesAndMessages) {
  struct spoil {
    const char* what;
    void (*apply)(const fs::path& dir);
    reader_state state;
    const char* message;  // after "Index [<name>]"; "" none
  };
  const spoil cases[] = {
      {"whole", [](const fs::path&) {}, reader_state::ok, ""},
      {"journal", [](const fs::path& d) { std::ofstream(d / "idx.ixj") << "x"; }, reader_state::pending,
       " needs repair: an ixmake run on it did not finish; the next ixmake run on it repairs it."},
      {"journal in capitals", [](const fs::path& d) { std::ofstream(d / "IDX.IXJ") << "x"; }, reader_state::pending,
       " needs repair: an ixmake run on it did not finish; the next ixmake run on it repairs it."},
      {"old words of a switch", [](const fs::path& d) { std::ofstream(d / "Idx.Wik") << "x"; },
       reader_state::pending,
       " needs repair: an ixmake run on it did not finish; the next ixmake run on it repairs it."},
      {"a directory named as the journal", [](const fs::path& d) { fs::create_directory(d / "idx.ixj"); },
       reader_state::ok, ""},
      {"word file in capitals", [](const fs::path& d) { fs::rename(d / "idx.wdt", d / "IDX.WDT"); },
       reader_state::ok, ""},
      {"file data missing", [](const fs::path& d) { fs::remove(d / "idx.fdt"); }, reader_state::incomplete,
       " is incomplete: <dir>/idx.fdt is missing."},
      {"file data a directory",
       [](const fs::path& d) {
         fs::remove(d / "idx.fdt");
         fs::create_directory(d / "idx.fdt");
       },
       reader_state::incomplete, " is incomplete: <dir>/idx.fdt is missing."},
      {"word data short",
       [](const fs::path& d) { fs::resize_file(d / "idx.wdt", word_header_size - 1); }, reader_state::damaged,
       " is damaged: <dir>/idx.wdt is shorter than its header."},
      {"file data short in capitals",
       [](const fs::path& d) {
         fs::rename(d / "idx.fdt", d / "IDX.FDT");
         fs::resize_file(d / "IDX.FDT", 10);
       },
       reader_state::damaged, " is damaged: <dir>/idx.fdt is shorter than its header."},
      {"nothing there",
       [](const fs::path& d) {
         for (const char* e : database_exts) fs::remove(d / (std::string("idx") + e));
       },
       reader_state::no_database, ""},
  };
  for (const spoil& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir);
    fs::create_directories(dir);
    whole_database();
    c.apply(dir);
    settle();
    std::string message;
    EXPECT_EQ(check(&message), c.state);
    std::string want = c.message;
    if (!want.empty()) {
      for (std::size_t at; (at = want.find("<dir>")) != std::string::npos;) want.replace(at, 5, dir.string());
      want = "Index [" + name() + "]" + want;
    }
    EXPECT_EQ(message, want);
  }
}

// The identity the check hands back is that of the four files as written,
// and a file spelt otherwise has none (as dos::file_identity gives it).
TEST_P(ReaderCheck, IdentityOfTheFourFiles) {
  whole_database();
  std::string message, identity;
  ASSERT_EQ(check(&message, &identity), reader_state::ok);
  std::string want;
  for (const char* e : database_exts) want += dos::file_identity(name() + e) + "|";
  EXPECT_EQ(identity, want);
  EXPECT_EQ(std::count(identity.begin(), identity.end(), '|'), 4);
  fs::rename(dir / "idx.fix", dir / "IDX.FIX");
  ASSERT_EQ(check(&message, &identity), reader_state::ok);
  EXPECT_NE(identity, want);
  EXPECT_NE(identity.find("||"), std::string::npos);
}

// A directory listed while settled is kept; a journal made in it afterwards
// changes it, and the next check sees the journal in whatever case.
TEST_P(ReaderCheck, AJournalMadeAfterACheckIsSeen) {
  whole_database();
  settle();
  std::string message;
  ASSERT_EQ(check(&message), reader_state::ok);
  std::ofstream(dir / "Idx.IXJ") << "x";
  EXPECT_EQ(check(&message), reader_state::pending);
  fs::remove(dir / "Idx.IXJ");
  EXPECT_EQ(check(&message), reader_state::ok);
}

INSTANTIATE_TEST_SUITE_P(Listings, ReaderCheck, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "kept" : "fresh"; });
