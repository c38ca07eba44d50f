// The file list's helpers: filespec matching, date comparison, the list
// line formats and the rebuilding of the list from a set and the limits.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "config/params.h"
#include "platform/pc/pc.h"
#include "query/ixseek.h"
#include "query/query.h"
#include "query/tests/query_fixture.h"
#include "screen/screen.h"

namespace {

// Checks how the file list is chosen and drawn, first the filespec and date comparisons alone,
// then the list built from a real database. The plain tests feed tables of values to the helpers
// and need no index. The FileListDb tests write four files with fixed times, index them and open
// the index in the global ix; refresh_file_list then picks entries by set, filespec and dates, and
// format_list_line draws the one under the cursor. List positions follow the key order of the file
// index, not the order in which the files were numbered.
struct spec_case {
  const char* filespec;
  // File name in capitals, a semicolon, then the directory with a closing slash; nothing follows
  // the semicolon for a file in the current directory, and an absolute directory starts with a
  // slash.
  const char* key;
  int match;
};

TEST(FileList, FilespecMatch) {
  const spec_case cases[] = {
      {"*.*", "NOTES.TXT;DOCS/", 1},
      {"*.txt", "NOTES.TXT;DOCS/", 1},
      {"*.TXT", "NOTES.TXT;", 1},
      {"*.doc", "NOTES.TXT;", 0},
      {"REP*.*", "REPORT.DOC;", 1},
      {"rep*.*", "REPLY;", 1},
      {"rep*.*", "PREP.DOC;", 0},
      {"AB.C", "ABC.C;", 1},   // positions past the pattern are not compared
      {"ABCD.C", "ABC.C;", 0}, // a pattern position past the name fails
      {"a?c", "ABC.TXT;", 1},  // no extension in the pattern: any extension
      {"abc.", "ABC.TXT;", 1},
      {"C:*.TXT", "NOTES.TXT;", 1},  // the drive takes no part
      // A directory in the filespec: the key's directory, or its last
      // components for a relative one.
      {"docs/*.txt", "NOTES.TXT;OTHER/", 0},
      {"docs/*.txt", "NOTES.TXT;DOCS/", 1},
      {"docs/*", "NOTES.TXT;", 0},
      {"scheduler/*", "RUN.C;SRC/SCHEDULER/", 1},
      {"scheduler/*", "RUN.C;SCHEDULER/OLD/", 0},
      {"Scheduler\\*.c", "RUN.C;SCHEDULER/", 1},
      {"src/sched*/*", "RUN.C;SRC/SCHEDULER/", 1},
      {"s?c/*.*", "RUN.C;SRC/", 1},
      {"s?c/*.*", "RUN.C;SRCS/", 0},
      {"./*.c", "RUN.C;", 1},  // "./" names the current directory
      {"./*.c", "RUN.C;SRC/", 0},
      {"./src/*.c", "RUN.C;SRC/", 1},
      {"./src/*.c", "RUN.C;A/SRC/", 0},
      {"/home/me/*.*", "A.TXT;/HOME/ME/", 1},
      {"/me/*.*", "A.TXT;/HOME/ME/", 0},   // an absolute one names the whole directory
      {"/home/me/*.*", "A.TXT;HOME/ME/", 0},
      {"c:\\docs\\rep*.*", "REPORT.DOC;/DOCS/", 1},
      {"c:\\docs\\rep*.*", "REPORT.DOC;DOCS/", 0},
      {"c:docs\\rep*.*", "REPORT.DOC;DOCS/", 1},
      {"c:docs\\rep*.*", "REPORT.DOC;", 0},
      {"c:docs\\rep*.*", "NOTES.TXT;DOCS/", 0},
      {"*.t?t", "A.TXT;", 1},
      {"*.t?x", "A.TXT;", 0},
  };
  for (const spec_case& c : cases) {
    // Names the failing pair, since the same filespec appears with several keys.
    SCOPED_TRACE(std::string(c.filespec) + " " + c.key);
    EXPECT_EQ(filespec_match(c.filespec, c.key), c.match);
  }
}

dos_date_time date_of(int y, int m, int d, std::uint16_t time = 0) {
  // Packs a date the DOS way: year from 1980, month and day in 7, 4 and 5 bits. 6 May 1991 is (11
  // << 9) | (5 << 5) | 6, or 5798. Years outside 1980 to 2107 do not fit.
  return {time, static_cast<std::uint16_t>(((y - 1980) << 9) | (m << 5) | d)};
}

TEST(FileList, CompareDatesIgnoresTheTime) {
  // The times are the lowest and highest 16-bit values, so a comparison that took them in would
  // not give 0.
  EXPECT_EQ(compare_dates(date_of(1991, 5, 6), date_of(1991, 5, 6, 0xFFFF)), 0);
  // The day and month are larger on the earlier side here, so the year has to decide first; the
  // next line does the same for month over day.
  EXPECT_EQ(compare_dates(date_of(1990, 12, 31), date_of(1991, 1, 1)), -1);
  EXPECT_EQ(compare_dates(date_of(1991, 2, 1), date_of(1991, 1, 31)), 1);
  EXPECT_EQ(compare_dates(date_of(1991, 1, 2), date_of(1991, 1, 1)), 1);
  EXPECT_EQ(compare_dates(date_of(2000, 1, 1), date_of(1999, 12, 31)), 1);
}

// Sets a file's modification time to a local time.
void set_time(const std::string& path, int y, int mo, int d, int h, int mi) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  // Lets mktime work out whether daylight saving time applies on that date, so the hour stays the
  // local one asked for.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  auto sys = std::chrono::system_clock::from_time_t(t);
  // The file clock and the system clock may count from different starting points, so the time is
  // carried over as a distance from now on both.
  std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                             (sys - std::chrono::system_clock::now()));
}

class FileListDb : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ixtest::test_dir("filelist");
    const std::vector<ixtest::doc> docs = {
        {"noon.txt", "at noon exactly\n"},
        {"night.txt", "just after midnight\r\nsecond line\n"},
        {"late.txt", "in the afternoon\n"},
        {"old.doc", "from the year 2000\n"},
    };
    // The order matters: files first, then their times, then the database, which records the time
    // stamps it finds. build_fixture leaves a file alone when it already holds the same text, so
    // the times set here survive.
    for (auto& d : docs) ixtest::write_file(dir + "/" + d.name, d.text);
    set_time(dir + "/noon.txt", 1991, 3, 4, 12, 0);
    set_time(dir + "/night.txt", 1991, 3, 4, 0, 5);
    set_time(dir + "/late.txt", 1991, 3, 4, 13, 30);
    set_time(dir + "/old.doc", 2000, 1, 2, 9, 15);
    ixtest::build_fixture(dir, "idx", docs);
    cwd = std::make_unique<ixtest::in_dir>(dir);
    pc::reset(pc::Adapter::vga, 25);
    screen_init_ixseek(ixseek_params(), ixseek_own_error_text);
    ix.status_row = 22;
    ix.list_rows = 21;
    ASSERT_EQ(open_index("idx"), 0);
    ASSERT_EQ(allocate_query_state(), 0);
    ASSERT_EQ(setup_file_list(), 0);
    ix.earliest = date_of(1980, 1, 1);
    ix.latest = date_of(2107, 12, 31);
    std::strcpy(ix.filespec, "*.*");
  }
  void TearDown() override {
    // The parameters outlive the session, so the style a test chose is put back here, even after a
    // failed assertion.
    ixseek_params().description_style = 0;
    release_file_list();
    release_query_state();
    close_index();
    cwd.reset();
  }
  // The list line of list position i.
  std::string line(long i) {
    // format_list_line works on the entry the file index stands at, so the cursor is set and
    // sought first.
    ix.cursor = i;
    EXPECT_EQ(seek_cursor_entry(), 0);
    char buf[128];
    EXPECT_EQ(format_list_line(buf), 0);
    return buf;
  }
  std::string dir;
  std::unique_ptr<ixtest::in_dir> cwd;
};

TEST_F(FileListDb, FileinfoLinesShowTimesAsTheyWere) {
  // Key order: LATE.TXT, NIGHT.TXT, NOON.TXT, OLD.DOC.
  char want[128];
  // LATE.TXT is 17 bytes, 16 characters and the newline, and 13:30 is shown as 1:30p. The year is
  // counted from 1900, so 1991 gives 91.
  std::snprintf(want, sizeof want, "%-8s %-3s%8ld  %02u-%02u-%02u  %2u:%02u%c  %-40.40s", "LATE", "TXT", 17L, 3u,
                4u, 91u, 1u, 30u, 'p', "in the afternoon");
  EXPECT_EQ(line(0), want);
  EXPECT_NE(line(1).find("03-04-91   0:05a  just after midnight "), std::string::npos) << line(1);
  EXPECT_NE(line(2).find("03-04-91  12:00a  at noon exactly"), std::string::npos) << line(2);
  EXPECT_NE(line(3).find("01-02-100   9:15a"), std::string::npos) << line(3);
  EXPECT_EQ(line(3).substr(0, 12), "OLD      DOC");
  // Moving back and forth steps the file index cursor from where it stands.
  EXPECT_EQ(line(1).substr(0, 5), "NIGHT");
  EXPECT_EQ(line(0).substr(0, 4), "LATE");
}

TEST_F(FileListDb, NameAndSubjectLines) {
  ixseek_params().description_style = 1;
  char want[128];
  // The widths add up to the full row: 12 for the name, 3 blanks and 65 of the description make
  // 80.
  std::snprintf(want, sizeof want, "%-12s   %-65.65s", "NIGHT.TXT", "just after midnight");
  EXPECT_EQ(line(1), want);
  ixseek_params().description_style = 2;
  std::string s = line(2);
  EXPECT_EQ(s.size(), 80u);
  EXPECT_EQ(s.substr(0, 16), "at noon exactly ");
}

TEST_F(FileListDb, RefreshAppliesSetFilespecAndDates) {
  // All bits set lets every file through, so the filespec and the dates alone decide.
  std::vector<std::uint8_t> set(ix.set_size, 0xFF);
  std::strcpy(ix.filespec, "*.TXT");
  refresh_file_list(set.data());
  EXPECT_EQ(ix.selected, 3);
  std::strcpy(ix.filespec, "n*.*");
  refresh_file_list(set.data());
  EXPECT_EQ(ix.selected, 2);
  EXPECT_EQ(ix.file_list[0], 1);  // ordinals in key order
  EXPECT_EQ(ix.file_list[1], 2);
  std::strcpy(ix.filespec, "*.*");
  // Only old.doc, from 2000, is later than this; the other three files date from 1991.
  ix.earliest = date_of(1995, 1, 1);
  refresh_file_list(set.data());
  EXPECT_EQ(ix.selected, 1);
  // Both limits are the very day of the three text files, which shows that the first and last day
  // belong to the range.
  ix.earliest = date_of(1991, 3, 4);
  ix.latest = date_of(1991, 3, 4);
  refresh_file_list(set.data());
  EXPECT_EQ(ix.selected, 3);
  // Only the files of the set.
  std::fill(set.begin(), set.end(), 0);
  set_add(set.data(), 0);  // noon.txt is file number 0
  refresh_file_list(set.data());
  ASSERT_EQ(ix.selected, 1);
  // File number 0 appears as 2, because the list holds places in key order: LATE, NIGHT, NOON,
  // OLD.
  EXPECT_EQ(ix.file_list[0], 2);
}

}  // namespace
