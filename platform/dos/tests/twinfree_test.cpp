// Directories trusted to hold no case twins answer that a name is not there
// only while they are as they were noted.
#include "platform/dos/twinfree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/dos/dirstat.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"

namespace fs = std::filesystem;

namespace {

class TwinFree : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(CORVEL_TEST_TMP) / ("twinfree_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Sub");
    write("Alpha.txt");
  }
  void TearDown() override { dos::use_twin_free(nullptr); }
  void write(const std::string& name) { std::ofstream(dir / name) << name; }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  // The note a builder makes of the directory.
  dos::dir_note note() const {
    dos::directory_handle held;
    held.use(dir.string());
    dos::dir_note n;
    EXPECT_TRUE(held.stamp(n.stamp));
    bool distinct = false;
    held.ordinary_names(&distinct, &n.names);
    EXPECT_TRUE(distinct);
    return n;
  }
  fs::path dir;
};

}  // namespace

TEST_F(TwinFree, ANameMissingFromANotedDirectoryIsMissingUntilItChanges) {
  auto dirs = std::make_shared<dos::twin_free_dirs>();
  dirs->trust({note()});
  dos::use_twin_free(dirs);
  const std::string d = at("");
  EXPECT_TRUE(dirs->holds(d));
  EXPECT_TRUE(dirs->lacks_now(d, "beta.txt"));
  EXPECT_FALSE(dirs->lacks_now(d, "ALPHA.TXT"));  // there in another case
  EXPECT_FALSE(dirs->lacks_now(d, "sub"));        // a directory is a name too
  EXPECT_TRUE(dos::file_exists(at("ALPHA.TXT")));
  EXPECT_FALSE(dos::file_exists(at("beta.txt")));
  EXPECT_EQ(dos::resolve_path(at("SUB")), at("Sub"));

  // A name that joins the directory in another case is found: its stamp
  // is no longer the noted one.
  const dos::dir_note noted = note();
  write("BETA.TXT");
  dos::dir_stamp now;
  ASSERT_TRUE(dos::directory_stamp(d, now));
  // A clock that moves in coarse steps gives the same stamp: the builder
  // notes only directories whose stamp lies seconds back for that reason.
  if (now == noted.stamp) GTEST_SKIP() << "change time unchanged";
  EXPECT_FALSE(dirs->lacks_now(d, "beta.txt"));
  EXPECT_TRUE(dos::file_exists(at("beta.txt")));
  int h = dos::open(at("beta.txt"), dos::open_mode::read);
  EXPECT_GT(h, 0);
  if (h > 0) dos::close(h);
}
