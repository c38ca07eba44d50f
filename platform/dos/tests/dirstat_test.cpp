#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dirstat.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace {

class DirStat : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(CORVEL_TEST_TMP) / ("dirstat_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir / "Sub");
    write("Plain.txt", "hello");
    write("Sub/inner.txt", "in");
    write(".hidden", "h");
    ::symlink("Plain.txt", (dir / "link.txt").c_str());
    ::symlink("nowhere", (dir / "dangling").c_str());
    ::symlink("Sub", (dir / "sublink").c_str());
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // opening it would wait
    write("unreadable.txt", "u");
    fs::permissions(dir / "unreadable.txt", fs::perms::owner_write);
  }
  void write(const std::string& name, const std::string& text) {
    std::ofstream out(dir / name, std::ios::binary);
    out << text;
  }
  fs::path dir;
};

}  // namespace

// Every answer of the held directory is the answer of the path call on
// dir + name, for names and directories of every kind.
TEST_F(DirStat, AnswersAsThePathCalls) {
  const std::string d = dir.string();
  const std::vector<std::string> dirs = {d, d + "/", d + "/Sub/", d + "/sub/", d + "/sublink", d + "/nodir/",
                                         d + "/Plain.txt/", d + "\\Sub\\", ""};
  const std::vector<std::string> names = {"Plain.txt", "plain.txt", "inner.txt", "link.txt", "dangling", "pipe", "unreadable.txt",
                                          "Sub", ".", "..", ".hidden", "missing", "Sub/inner.txt", "a\\b"};
  dos::directory_handle held;
  for (const std::string& in : dirs) {
    held.use(in);
    std::string prefix = in;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
    for (const std::string& name : names) {
      const std::string path = prefix + name;
      dos::file_info a, b;
      const int la = dos::look_ordinary(path, a), lb = held.look_ordinary(name.c_str(), b);
      EXPECT_EQ(la, lb) << path;
      if (la == 0 && lb == 0) {
        EXPECT_EQ(a.size, b.size) << path;
        EXPECT_EQ(a.modified.date, b.modified.date) << path;
        EXPECT_EQ(a.modified.time, b.modified.time) << path;
      }
      // (Asked right after the look, as the builder asks, and without one.)
      EXPECT_EQ(dos::readable(path), held.readable(name.c_str())) << path;
      held.look_ordinary("Plain.txt", b);
      EXPECT_EQ(dos::readable(path), held.readable(name.c_str())) << path;
      const int ha = dos::open_ordinary(path, a), hb = held.open_ordinary(name.c_str(), b);
      EXPECT_EQ(ha >= 3, hb >= 3) << path;
      if (hb >= 3) {
        char buf[8] = {};
        EXPECT_EQ(dos::read(hb, buf, sizeof buf), b.size) << path;
      }
      if (ha >= 0) dos::close(ha);
      if (hb >= 0) dos::close(hb);
    }
    const std::vector<std::string> listed = held.ordinary_names(), expected = dos::ordinary_names(in);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), std::set<std::string>(expected.begin(), expected.end()))
        << in;
    // Listed a second time through the same handle: the same names.
    EXPECT_EQ(held.ordinary_names(), listed) << in;
  }
}

// Names of every kind count for the spelling question: a file "sub" beside
// the directory "Sub" shares its spelling.
TEST_F(DirStat, SpellingsOfAllEntriesAndSettledStamps) {
  dos::directory_handle held;
  bool distinct = false;
  held.use(dir.string());
  held.ordinary_names(&distinct);
  EXPECT_TRUE(distinct);
  write("SUB", "x");
  held.use((dir / "Sub").string());
  held.use(dir.string());
  held.ordinary_names(&distinct);
  EXPECT_FALSE(distinct);

  dos::dir_stamp st;
  ASSERT_TRUE(held.stamp(st));
  EXPECT_FALSE(dos::directory_handle::settled(st));  // just changed
  st.seconds -= 60;
  EXPECT_TRUE(dos::directory_handle::settled(st));
  held.use((dir / "nodir").string());
  EXPECT_FALSE(held.stamp(st));
}
