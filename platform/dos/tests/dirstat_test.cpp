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
#include "platform/dos/lookahead.h"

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

namespace {

std::vector<std::string_view> views_of(const std::vector<std::string>& paths) {
  return std::vector<std::string_view>(paths.begin(), paths.end());
}

}  // namespace

// A look taken ahead at a path is the held directory's own look at it, and
// readable() decides after it as after that look; the directory's stamp
// comes with it.  Paths come in any order, many in one directory (taken in
// parts), in directories that cannot be held and with "\" (no look: the
// caller looks itself).
TEST_F(DirStat, LooksTakenAheadAreTheHeldDirectorysLooks) {
  const std::string d = dir.string();
  fs::create_directories(dir / "Many");
  std::vector<std::string> paths;
  for (int i = 0; i < 130; ++i) {
    write("Many/f" + std::to_string(i) + ".txt", std::string(static_cast<std::size_t>(i), 'x'));
    paths.push_back(d + "/Many/f" + std::to_string(i) + ".txt");
    if (i % 40 == 0) paths.push_back(d + "/Plain.txt");
  }
  for (const char* name : {"Plain.txt", "plain.txt", "link.txt", "dangling", "pipe", "unreadable.txt", "Sub", ".",
                           "missing", "Sub/inner.txt", "sublink/inner.txt", "nodir/a.txt", "Sub\\inner.txt", "Many/"})
    paths.push_back(d + "/" + name);
  paths.push_back(d + "\\Plain.txt");
  dos::look_ahead ahead;
  ahead.start(views_of(paths), 4, 1);
  dos::directory_handle held;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::size_t slash = path.rfind('/');
    const std::string in = path.substr(0, slash + 1), name = path.substr(slash + 1);
    const dos::dir_stamp* st = nullptr;
    const dos::ahead_look* look = ahead.get(i, &st);
    dos::dir_stamp now;
    if (path.find('\\') != std::string::npos || !dos::directory_stamp(in, now)) {
      EXPECT_EQ(look, nullptr) << path;
      continue;
    }
    ASSERT_NE(look, nullptr) << path;
    ASSERT_NE(st, nullptr) << path;
    EXPECT_EQ(*st, now) << path;
    held.use(in);
    dos::file_info a, b;
    const int la = held.look_ordinary(name.c_str(), a);
    const bool readable_after_look = held.readable(name.c_str());
    EXPECT_EQ(held.took_look(name.c_str(), *look, b), la) << path;
    EXPECT_EQ(look->ordinary, la == 0) << path;
    if (la == 0) {
      EXPECT_EQ(a.size, b.size) << path;
      EXPECT_EQ(a.modified.date, b.modified.date) << path;
      EXPECT_EQ(a.modified.time, b.modified.time) << path;
    }
    EXPECT_EQ(held.readable(name.c_str()), readable_after_look) << path;
    EXPECT_EQ(held.readable(name.c_str()), dos::readable(path)) << path;
    // The stamp taken ahead is the held directory's stamp.
    held.took_stamp(*st);
    dos::dir_stamp given;
    ASSERT_TRUE(held.stamp(given));
    EXPECT_EQ(given, now) << path;
  }
}

// Too few paths take no looks; looks stopped half-way leave the rest to the
// caller, who never waits for them.
TEST_F(DirStat, LooksAheadStoppedOrNotWorthTaking) {
  std::vector<std::string> paths;
  for (int i = 0; i < 2000; ++i) paths.push_back((dir / "Plain.txt").string());
  dos::look_ahead few;
  std::vector<std::string_view> ten = views_of(paths);
  ten.resize(10);
  few.start(ten, 4, 64);
  const dos::dir_stamp* st = nullptr;
  EXPECT_EQ(few.get(0, &st), nullptr);
  dos::look_ahead stopped;
  stopped.start(views_of(paths), 4, 1);
  stopped.stop();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const dos::ahead_look* look = stopped.get(i, &st);
    if (look) {
      EXPECT_TRUE(look->ordinary);
    }
  }
}
