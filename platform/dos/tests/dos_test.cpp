/*
 * Exercises the dos layer against the real host: files and handles, name lookup, searches, stamps,
 * the clock, command lines and child programs. Tests on the fixture work in a directory of their
 * own and check results both through the dos calls and through the standard library, so that an
 * error in the layer cannot hide itself. Whatever changes the environment, the standard streams or
 * the current directory mostly runs in a child process through EXPECT_EXIT, whose exit code
 * carries the verdict back.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty directory named after it. The directory is cleared before the test and
// not after it, so a run starts clean even when the last one broke off, and its files remain to be
// looked at.
class Dos : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(CORVEL_TEST_TMP) / ("dos_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  std::string p(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
};

// The stream closes on return, so the bytes are visible to the very next call through another
// handle.
void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

// A file that cannot be opened reads as an empty string, so a test that expects contents fails on
// a missing file too.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(DosError, FromErrno) {
  struct {
    int host;
    int dos;
  } cases[] = {{ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5}, {EPERM, 5}, {EISDIR, 5},
               {EEXIST, 80}, {ENOSPC, 1}, {EROFS, 19}, {EIO, 31}};
  for (const auto& c : cases) EXPECT_EQ(dos::error_from_errno(c.host), c.dos) << c.host;
  // EXDEV stands for the host errors outside the table: they must still give an error, and one
  // that cannot be mistaken for a code the table hands out.
  int other = dos::error_from_errno(EXDEV);
  EXPECT_NE(other, 0);
  for (int listed : {1, 2, 3, 4, 5, 19, 31, 80}) EXPECT_NE(other, listed);
}

TEST_F(Dos, HandlesReadWriteSeekAndShortCounts) {
  int h = dos::create(p("a.dat"));
  ASSERT_GE(h, 1);
  EXPECT_EQ(dos::write(h, "hello world", 11), 11);
  // Eleven bytes are written, so the position is 11; five back from the end is 6, where "world"
  // starts. Cutting the file at position 2 afterwards leaves "he".
  EXPECT_EQ(dos::seek(h, 0, dos::seek_from::current), 11);
  EXPECT_EQ(dos::seek(h, -5, dos::seek_from::end), 6);
  char buf[32] = {};
  EXPECT_EQ(dos::read(h, buf, 32), 5);  // short at the end
  // The buffer was zeroed, so the five bytes read are followed by the terminator this comparison
  // needs.
  EXPECT_STREQ(buf, "world");
  EXPECT_EQ(dos::read(h, buf, 32), 0);
  EXPECT_EQ(dos::seek(h, 2, dos::seek_from::start), 2);
  EXPECT_EQ(dos::truncate_here(h), 0);
  EXPECT_EQ(dos::file_length(h), 2);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(read_file(p("a.dat")), "he");

  // Read-only handles refuse writes; write-only refuse reads.
  h = dos::open(p("a.dat"), dos::open_mode::read);
  ASSERT_GE(h, 1);
  EXPECT_EQ(dos::write(h, "x", 1), -1);
  dos::close(h);
  h = dos::open(p("a.dat"), dos::open_mode::write);
  EXPECT_EQ(dos::read(h, buf, 1), -1);
  dos::close(h);

  EXPECT_EQ(dos::open(p("none"), dos::open_mode::read), -1);
  EXPECT_EQ(dos::last_error(), 2);
  EXPECT_EQ(dos::open(p("none/x"), dos::open_mode::read), -1);
  // The host lets a directory be opened for reading, but here it must be refused as access denied,
  // code 5.
  EXPECT_EQ(dos::open(dir.string(), dos::open_mode::read), -1);
  EXPECT_EQ(dos::last_error(), 5);
  // A missing directory on the way gives 2 from create, while find_first gives 3 for one; callers
  // can see the difference, so both are pinned down.
  EXPECT_EQ(dos::create(p("nodir/x")), -1);
  EXPECT_EQ(dos::last_error(), 2);
}

TEST_F(Dos, HandlesKeepOffClosedStandardStreams) {
  // Started with standard input and output closed, a program's files must
  // not take handles 0 and 1: a handle below 1 reads as a failed open, and
  // output would land in the file.
  write_file(p("in.dat"), "data");
  // The closes happen in the child process, so the test program keeps its own streams. The child
  // also writes a byte, to show that the handle above 2 is a working one.
  EXPECT_EXIT(
      {
        ::close(0);
        ::close(1);
        int r = dos::open(p("in.dat"), dos::open_mode::read);
        int c = dos::create(p("out.dat"));
        std::_Exit(r > 2 && c > 2 && dos::write(c, "x", 1) == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Dos, RenameDeleteAndDuplicateToStdin) {
  write_file(p("a"), "A");
  write_file(p("b"), "B");
  // The refused rename must leave "a" where it was: the next line renames it to "c", and its
  // contents are checked there later.
  EXPECT_EQ(dos::rename(p("a"), p("b")), -1);  // DOS does not rename over a file
  EXPECT_EQ(dos::rename(p("a"), p("c")), 0);
  write_file(p("t"), "T");
  ::chmod(p("b").c_str(), 0751);
  // The contents come from "t" but the permission bits from the file replaced: "b" had 0751 and
  // must keep it, whatever mode "t" was created with.
  EXPECT_EQ(dos::replace(p("t"), p("b")), 0);
  EXPECT_EQ(read_file(p("b")), "T");
  EXPECT_EQ(fs::status(p("b")).permissions(), static_cast<fs::perms>(0751));
  EXPECT_FALSE(fs::exists(p("t")));
  EXPECT_EQ(read_file(p("c")), "A");
  EXPECT_EQ(dos::remove(p("c")), 0);
  EXPECT_EQ(dos::remove(p("c")), -1);
  EXPECT_EQ(dos::last_error(), 2);

  // After the duplicate the first handle is closed, so the byte read from descriptor 0 proves that
  // the two are independent. "b" holds "T" since the replace above. The exit codes 3 and 4 keep
  // the verdict apart from the usual 0 and 1 of a process that ended some other way.
  EXPECT_EXIT(
      {
        int h = dos::open(p("b"), dos::open_mode::read);
        dos::duplicate_to_stdin(h);
        dos::close(h);
        char c = 0;
        std::_Exit(::read(0, &c, 1) == 1 && c == 'T' ? 3 : 4);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(Dos, BufferedModeGivesTheSameBytesAndResults) {
  // The same random sequence of operations on two files, one handle
  // buffered and one plain; every result and the final bytes must agree.
  std::mt19937 rng(99);
  // The seed above is fixed, so a failing step number leads to the same operation on the next run.
  int a = dos::create(p("plain"));
  int b = dos::create(p("buffered"));
  ASSERT_EQ(dos::set_buffered(b, true), 0);
  std::vector<char> data(200000);
  for (char& c : data) c = static_cast<char>(rng());
  for (int step = 0; step < 4000; ++step) {
    // Of the six values two write, two read, one seeks and one reads at a position, so the buffer
    // is often caught with unwritten data when another kind of operation arrives.
    int op = static_cast<int>(rng() % 6);
    // About a third of the steps take up to 99999 bytes and the rest fewer than 300, which mixes
    // transfers large and small. With n below 100000 and 200000 bytes of data, the remainder on
    // the next line never divides by zero, and at + n stays inside the data.
    std::size_t n = rng() % 3 == 0 ? rng() % 100000 : rng() % 300;
    std::size_t at = rng() % (data.size() - n);
    if (op <= 1) {
      ASSERT_EQ(dos::write(a, &data[at], n), dos::write(b, &data[at], n)) << step;
    } else if (op <= 3) {
      // One byte more than asked keeps data() usable for a count of 0, and the whole vectors are
      // compared, so bytes behind a short read must agree as well.
      std::vector<char> x(n + 1), y(n + 1);
      long ra = dos::read(a, x.data(), n);
      long rb = dos::read(b, y.data(), n);
      ASSERT_EQ(ra, rb) << step;
      ASSERT_EQ(x, y) << step;
    } else if (op == 4) {
      long len = dos::file_length(a);
      ASSERT_EQ(len, dos::file_length(b));
      // The + 1 lets the end of the file itself be chosen; an empty file leaves 0 as the sole
      // position.
      long to = len > 0 ? static_cast<long>(rng() % static_cast<unsigned long>(len + 1)) : 0;
      auto from = static_cast<dos::seek_from>(rng() % 3);
      // The target is turned into an offset for the chosen origin: with a length of 100 and a
      // target of 40, it is 40 from the start and -60 from the end. The remaining origin gets 0
      // and stays where it is, so no seek lands before the start.
      long off = from == dos::seek_from::start ? to : from == dos::seek_from::end ? to - len : 0;
      ASSERT_EQ(dos::seek(a, off, from), dos::seek(b, off, from)) << step;
    } else {
      char x[64], y[64];
      // The position may lie beyond the end, where both handles must still return the same count.
      // The seek by 0 that follows asks for the position, which has to agree after the positioned
      // read.
      long pos = static_cast<long>(rng() % 300000);
      ASSERT_EQ(dos::read_at(a, pos, x, sizeof x), dos::read_at(b, pos, y, sizeof y));
      ASSERT_EQ(dos::seek(a, 0, dos::seek_from::current), dos::seek(b, 0, dos::seek_from::current));
    }
  }
  // Both are closed before the files are compared, since the buffered handle may hold bytes back
  // until then.
  EXPECT_EQ(dos::close(a), 0);
  EXPECT_EQ(dos::close(b), 0);
  EXPECT_EQ(read_file(p("plain")), read_file(p("buffered")));
}

TEST_F(Dos, PlainIoSettingTurnsBufferingOff) {
  // Buffered, a small write stays in memory until the handle settles;
  // with the setting it reaches the file at once.
  for (bool plain : {false, true}) {
    // The variable is set before the file is created and removed at the end of the round, so it
    // covers the whole life of this handle and does not reach later tests.
    if (plain) ::setenv("CORVEL_PLAIN_IO", "1", 1);
    int h = dos::create(p("w"));
    dos::set_buffered(h, true);
    dos::write(h, "0123456789", 10);
    EXPECT_EQ(fs::file_size(p("w")), plain ? 10u : 0u);
    // Asking for the length settles the handle: the buffered file goes from 0 bytes on the disk to
    // 10, which the next line sees without a close.
    EXPECT_EQ(dos::file_length(h), 10);
    EXPECT_EQ(fs::file_size(p("w")), 10u);
    dos::close(h);
    ::unsetenv("CORVEL_PLAIN_IO");
  }
}

TEST_F(Dos, ReservedRoomLeavesTheFileAsWritten) {
  // Room set aside for 1 MB: the file is still only what was written, on
  // the disk as through the handle.
  int h = dos::create(p("r"));
  ASSERT_GE(h, 1);
  dos::set_buffered(h, true);
  // 1 << 20 bytes are set aside, yet the length must stay 0 here and become 3 after the write; a
  // reservation that moved the end of the file would show in either place.
  dos::reserve(h, 1 << 20);
  EXPECT_EQ(dos::file_length(h), 0);
  EXPECT_EQ(dos::write(h, "abc", 3), 3);
  EXPECT_EQ(dos::close(h), 0);
  EXPECT_EQ(fs::file_size(p("r")), 3u);
  EXPECT_EQ(read_file(p("r")), "abc");
  dos::reserve(-1, 10);  // a bad handle is left alone
}

TEST_F(Dos, ReadWholeFileAndAt) {
  std::string big(300000, 'x');
  // Every seventh byte gets a letter that depends on its position, so a block read twice or out of
  // place is likely to break the comparison.
  for (std::size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>('a' + i % 26);
  write_file(p("big"), big);
  std::string got;
  ASSERT_EQ(dos::read_whole_file(p("big"), got), 0);
  EXPECT_EQ(got, big);
  EXPECT_EQ(dos::read_whole_file(p("missing"), got), -1);
  int h = dos::open(p("big"), dos::open_mode::read);
  char buf[10];
  // Five bytes remain behind 299995 in a file of 300000, so a request for ten comes back short.
  // The position asked for next is still 0, because a positioned read does not move it.
  EXPECT_EQ(dos::read_at(h, 299995, buf, 10), 5);
  EXPECT_EQ(dos::seek(h, 0, dos::seek_from::current), 0);
  dos::close(h);
}

TEST_F(Dos, CaseFallbackPerComponent) {
  // The test needs a host file system that tells upper from lower case; otherwise the checks for
  // the absence of "docs" would find "Docs".
  fs::create_directories(dir / "Docs" / "Sub");
  write_file(p("Docs/Sub/Notes.TXT"), "n");
  EXPECT_EQ(dos::resolve_path(p("DOCS/SUB/NOTES.TXT")), p("Docs/Sub/Notes.TXT"));
  EXPECT_EQ(dos::resolve_path(p("docs\\sub\\notes.txt")), p("Docs/Sub/Notes.TXT"));
  EXPECT_EQ(dos::resolve_path(p("Docs/Sub/Notes.TXT")), p("Docs/Sub/Notes.TXT"));
  // A missing leaf keeps its spelling behind the matched directories.
  EXPECT_EQ(dos::resolve_path(p("DOCS/new.txt")), p("Docs/new.txt"));
  int h = dos::open(p("DOCS/SUB/NOTES.TXT"), dos::open_mode::read);
  ASSERT_GE(h, 1);
  dos::close(h);
  // Creating through a differently spelled existing name reuses it.
  h = dos::create(p("docs/sub/notes.txt"));
  ASSERT_GE(h, 1);
  dos::write(h, "x", 1);
  dos::close(h);
  EXPECT_EQ(read_file(p("Docs/Sub/Notes.TXT")), "x");
  // Had create taken the spelling as given, a second directory or file would be needed; the
  // existing names must have been used instead.
  EXPECT_FALSE(fs::exists(p("docs")));
  EXPECT_TRUE(dos::file_exists(p("docs/SUB/notes.txt")));
  // The name matches a directory once case is ignored, and a directory does not count as a file.
  EXPECT_FALSE(dos::file_exists(p("docs/SUB")));
}

// A resolver that keeps its directory listings gives what resolve_path
// gives, path by path, twins in directory order included.
TEST_F(Dos, PathResolverGivesResolvePathsAnswers) {
  // "Docs" and "docS" both fit "DOCS", and which comes first is up to the host's directory order.
  // The expected answer is therefore taken from resolve_path and not written out.
  fs::create_directories(dir / "Docs" / "Sub");
  fs::create_directories(dir / "docS");
  fs::create_directories(dir / "Other");
  write_file(p("Docs/Sub/Notes.TXT"), "n");
  write_file(p("Other/a.c"), "");
  dos::path_resolver r;
  for (const char* path : {"DOCS/SUB/NOTES.TXT", "docs\\sub\\notes.txt", "Docs/Sub/Notes.TXT", "DOCS/new.txt",
                           "DOCS/", "OTHER/A.C", "OTHER/", "NONE/A.C", "OTHER/NONE/X", "./OTHER/../DOCS/SUB/", "docS/", "docS/SUB/", "Other/A.C"}) {
    // Each path is asked for twice, so that the second answer, which can come from listings the
    // resolver already holds, is compared as well as the first.
    EXPECT_EQ(r.resolve(p(path)), dos::resolve_path(p(path))) << path;
    EXPECT_EQ(r.resolve(p(path)), dos::resolve_path(p(path))) << path << ", again";
  }
  EXPECT_EQ(r.resolve(""), "");
}

// Kept listings: the case fallback gives the same answers with them; a
// listing is given again while its directory's change time stays, and a
// change to the directory is seen at once, also when its modification time
// is put back.
TEST_F(Dos, KeptListingsFollowChangesOfTheirDirectory) {
  fs::create_directories(dir / "Docs");
  write_file(p("Docs/Notes.TXT"), "n");
  // Taken before the wait, so that the modification time can later be put back to exactly this
  // value.
  const auto old = fs::last_write_time(dir / "Docs");
  // Settled directories: last changed over two seconds before they are
  // listed (only such a listing is kept).
  ::usleep(2100000);
  const char* paths[] = {"DOCS/NOTES.TXT", "docs\\notes.txt", "DOCS/new.txt", "NONE/A.C", "DOCS/"};
  // These answers are collected before keeping is turned on and serve as the measure for the same
  // paths afterwards.
  std::vector<std::string> plain;
  for (const char* path : paths) plain.push_back(dos::resolve_path(p(path)));
  // Asks for the listing anew at each call and sorts the ordinary names, since the directory's own
  // order is not fixed. The shared pointer holds the listing for the length of the loop.
  auto files = [&] {
    std::vector<std::string> v;
    std::shared_ptr<const dos::dir_listing> l = dos::list_directory(p("Docs"));
    for (std::size_t i = 0; i < l->size(); ++i)
      if (l->ordinary(i)) v.push_back(std::string(l->name(i)));
    std::sort(v.begin(), v.end());
    return v;
  };
  // The setting outlives this block, so it must be turned off again before the test ends, or later
  // tests would run with kept listings.
  dos::keep_listings(true);
  for (std::size_t i = 0; i < std::size(paths); ++i) {
    EXPECT_EQ(dos::resolve_path(p(paths[i])), plain[i]) << paths[i];
    EXPECT_EQ(dos::resolve_path(p(paths[i])), plain[i]) << paths[i] << ", again";
  }
  EXPECT_EQ(files(), std::vector<std::string>{"Notes.TXT"});
  // A name added behind the directory's back (its modification time put
  // back as it was) is seen: the change time moved on.
  write_file(p("Docs/hidden.txt"), "h");
  fs::last_write_time(dir / "Docs", old);
  EXPECT_EQ(files(), (std::vector<std::string>{"Notes.TXT", "hidden.txt"}));
  write_file(p("Docs/notes.txt"), "second");
  EXPECT_EQ(files(), (std::vector<std::string>{"Notes.TXT", "hidden.txt", "notes.txt"}));
  fs::remove(p("Docs/Notes.TXT"));
  // With "Notes.TXT" gone, its twin "notes.txt" is the one name that still fits. A listing kept
  // from before the removal would give the deleted name.
  EXPECT_EQ(dos::resolve_path(p("DOCS/NOTES.TXT")), p("Docs/notes.txt"));
  dos::keep_listings(false);
  EXPECT_EQ(dos::list_directory(p("none")), nullptr);
}

// A listing's lookup without regard to case gives the names of a search
// through them all, first to last in listing order, for many names and for
// names that differ only in letter case.
TEST(DosListing, FoldedLookupGivesEveryTwinInOrder) {
  dos::dir_listing l;
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    // The numbers repeat after 120, so names come back two or three times with different letter
    // case. "NAME7.TXT" fits entries 7, 127 and 247: the first ends in ".TXT", the other two in
    // ".txt".
    std::string n = "Name" + std::to_string(i % 120) + (i % 7 ? ".txt" : ".TXT");
    if (i % 3 == 0) n[0] = 'n';
    names.push_back(n);
    l.add(n, i % 5 != 0);
  }
  auto folded = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  for (const std::string& probe : {std::string("NAME7.TXT"), std::string("name119.txt"), std::string("Name0.Txt"),
                                   std::string("none"), std::string("")}) {
    std::vector<long> want, got;
    // The expected positions come from a plain walk over the names, in rising order. The lookup
    // must give the same sequence, where a negative index ends the chain; a probe without a match,
    // such as the empty name, gives none.
    for (std::size_t i = 0; i < names.size(); ++i)
      if (folded(names[i]) == folded(probe)) want.push_back(static_cast<long>(i));
    for (long i = l.first_folded(probe); i >= 0; i = l.next_folded(static_cast<std::size_t>(i))) got.push_back(i);
    EXPECT_EQ(got, want) << probe;
  }
  ASSERT_EQ(l.size(), names.size());
  EXPECT_EQ(l.name(42), names[42]);
  // Entries whose index divides by 5 were added as not ordinary, so 10 and 11 show both values of
  // the flag.
  EXPECT_FALSE(l.ordinary(10));
  EXPECT_TRUE(l.ordinary(11));
}

TEST(DosPath, Split) {
  struct {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {{"notes.txt", "", "notes", ".txt"},
               {"docs/notes.txt", "docs/", "notes", ".txt"},
               {"c:\\docs\\notes.txt", "c:/docs/", "notes", ".txt"},
               {"/a.b/c", "/a.b/", "c", ""},
               {"arch.tar.gz", "", "arch.tar", ".gz"},
               {".profile", "", ".profile", ""},
               {"dir/", "dir/", "", ""},
               {"..", "", "..", ""}};
  // The rules behind the table: a drive letter stays part of the directory and the drive field is
  // empty, "\" comes out as "/", and the extension starts at the last dot of the final component.
  // A dot in a directory name does not count, and neither ".profile" nor ".." has an extension.
  for (const auto& c : cases) {
    dos::path_parts pp = dos::split_path(c.path);
    EXPECT_EQ(pp.drive, "");
    EXPECT_EQ(pp.dir, c.dir) << c.path;
    EXPECT_EQ(pp.name, c.name) << c.path;
    EXPECT_EQ(pp.ext, c.ext) << c.path;
  }
}

TEST(DosPath, ProgramDirAndExecutableName) {
  std::string d = dos::program_dir();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.back(), '/');
  // This ties the test to the name of its own program: the binary has to be called "dos_tests", or
  // this check and the ones below it fail.
  EXPECT_TRUE(fs::exists(d + "dos_tests"));
  EXPECT_EQ(dos::executable_name(d + "dos_tests.exe"), d + "dos_tests");
  EXPECT_EQ(dos::executable_name(d + "dos_tests"), d + "dos_tests");
  // The ".exe" stays because no "nothing" lies beside the program; it is dropped only for the name
  // that does exist without it.
  EXPECT_EQ(dos::executable_name(d + "nothing.exe"), d + "nothing.exe");
}

TEST(DosFind, WildcardMatch) {
  struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {{"*.*", "README", true},   {"*.*", "a.b.c", true},      {"*.txt", "NOTES.TXT", true},
               {"*.txt", "notes.txt.bak", false}, {"n?tes.*", "notes.md", true}, {"n?tes.*", "nts.md", false},
               {"README.*", "readme", true}, {"*", "x", true},         {"a*b*c", "aXbYbZc", true},
               {"a*b*c", "aXbYbZ", false}, {"???", "abcd", false},     {"*.c", "x.cpp", false}};
  for (const auto& c : cases) EXPECT_EQ(dos::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(Dos, FindFirstNextOrdinaryFilesOnly) {
  write_file(p("One.TXT"), "1");
  write_file(p("two.txt"), "22");
  write_file(p("three.md"), "333");
  write_file(p(".hidden.txt"), "h");
  fs::create_directories(dir / "sub.txt");
  ::symlink((dir / "missing").c_str(), p("dangling.txt").c_str());
  std::set<std::string> got;
  dos::find_data fd;
  // The loop is the calling pattern of a search: find_first fills fd, find_next goes on from what
  // fd holds, and a nonzero result ends it. The hidden file, the directory "sub.txt" and the
  // dangling link all fit the pattern by name and must still be passed over.
  for (int r = dos::find_first(p("*.TXT"), fd); r == 0; r = dos::find_next(fd)) {
    got.insert(fd.name);
    if (fd.name == "two.txt") {
      EXPECT_EQ(fd.size, 2);
    }
  }
  // Three endings are told apart: 18 when a search runs out after matches, 2 when nothing matched
  // at all, and 3 when the directory is missing.
  EXPECT_EQ(dos::last_error(), 18);
  EXPECT_EQ(got, (std::set<std::string>{"One.TXT", "two.txt"}));
  got.clear();
  for (int r = dos::find_first(p("*.*"), fd); r == 0; r = dos::find_next(fd)) got.insert(fd.name);
  // The third name is "three.md", which the pattern before this one left out.
  EXPECT_EQ(got.size(), 3u);
  EXPECT_EQ(dos::find_first(p("*.none"), fd), -1);
  EXPECT_EQ(dos::last_error(), 2);
  EXPECT_EQ(dos::find_first(p("nodir/*.*"), fd), -1);
  EXPECT_EQ(dos::last_error(), 3);
  // The directory part goes through the case fallback.
  fs::create_directories(dir / "Deep");
  write_file(p("Deep/x.c"), "");
  ASSERT_EQ(dos::find_first(p("DEEP/*.C"), fd), 0);
  EXPECT_EQ(fd.name, "x.c");
}

// The names alone give what a "*.*" search gives: ordinary files only, a
// link to one counted, hidden names and directories left out.
TEST_F(Dos, OrdinaryNamesAreThoseOfASearch) {
  write_file(p("One.TXT"), "1");
  write_file(p(".hidden"), "h");
  fs::create_directories(dir / "sub");
  ::symlink((dir / "missing").c_str(), p("dangling").c_str());
  ::symlink((dir / "One.TXT").c_str(), p("link.txt").c_str());
  ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0600), 0);
  std::set<std::string> search;
  dos::find_data fd;
  for (int r = dos::find_first(p("*.*"), fd); r == 0; r = dos::find_next(fd)) search.insert(fd.name);
  const std::vector<std::string> names = dos::ordinary_names(dir.string());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), search);
  // The set is also written out, because the comparison above would pass if both ways of listing
  // made the same mistake.
  EXPECT_EQ(search, (std::set<std::string>{"One.TXT", "link.txt"}));
  // A directory without ordinary files and one that does not exist give the same empty list; the
  // names alone do not tell them apart.
  EXPECT_EQ(dos::ordinary_names(dir.string() + "/SUB"), std::vector<std::string>{});
  EXPECT_EQ(dos::ordinary_names(dir.string() + "/nodir"), std::vector<std::string>{});
}

TEST_F(Dos, StampsFromModificationTime) {
  std::tm tm{};
  tm.tm_year = 1994 - 1900;
  tm.tm_mon = 5;
  tm.tm_mday = 17;
  tm.tm_hour = 14;
  tm.tm_min = 33;
  tm.tm_sec = 51;
  // A negative value lets mktime find out whether summer time applies. As the stamp is made in
  // local time again, the expected fields hold in any time zone.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  dos::stamp s = dos::stamp_from_time(t);
  EXPECT_EQ(s.date, ((1994 - 1980) << 9) | (6 << 5) | 17);
  // Seconds are stored halved: 51 / 2 gives 25, which reads back as 50.
  EXPECT_EQ(s.time, (14 << 11) | (33 << 5) | 25);

  tm.tm_year = 1975 - 1900;
  // A year before 1980 becomes the first stamp there is, with month and day 1 and time 0, and not
  // the same day in another year.
  s = dos::stamp_from_time(std::mktime(&tm));
  EXPECT_EQ(s.date, (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(s.time, 0);
  s = dos::stamp_from_time(static_cast<std::time_t>(4500000000LL));  // 2112
  EXPECT_EQ(s.date, (127 << 9) | (12 << 5) | 31);
  // The last stamp ends at second 58, stored as 29, the highest even second of a minute.
  EXPECT_EQ(s.time, (23 << 11) | (59 << 5) | 29);

  write_file(p("f"), "x");
  // The first entry is the access time and the second the modification time; both are set to t, so
  // the stamp by name and the one by handle can be checked against the fields above.
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p("f").c_str(), times, 0), 0);
  dos::stamp fs_stamp;
  ASSERT_EQ(dos::path_stamp(p("f"), fs_stamp), 0);
  EXPECT_EQ(fs_stamp.date, ((1994 - 1980) << 9) | (6 << 5) | 17);
  int h = dos::open(p("f"), dos::open_mode::read);
  ASSERT_EQ(dos::file_stamp(h, fs_stamp), 0);
  EXPECT_EQ(fs_stamp.time, (14 << 11) | (33 << 5) | 25);
  dos::close(h);
}

TEST(DosClock, NowAndTicks) {
  dos::date_time d = dos::now();
  EXPECT_GE(d.year, 2020);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.hundredths, 99);
  // Taken before the first tick count, so the time measured below covers at least the span between
  // the two counts and the upper bound stays fair.
  auto before = std::chrono::steady_clock::now();
  std::uint32_t t0 = dos::bios_ticks();
  ::usleep(120000);  // a little over two ticks
  std::uint32_t t1 = dos::bios_ticks();
  // A loaded machine may sleep much longer: no more ticks than 18.2 a
  // second of the time that really passed.
  double passed = std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
  // 0.12 seconds at 18.2 ticks a second are about 2.18 ticks, so two whole ones must pass wherever
  // in a tick the first call fell. The 1 added to the upper bound allows for a tick boundary
  // crossed by the fraction: 2.18 may count as 3.
  EXPECT_GE(t1 - t0, 2u);
  EXPECT_LE(t1 - t0, static_cast<std::uint32_t>(passed * 18.2065) + 1u);
}

TEST(DosOptions, Rules) {
  const char* argv[] = {"prog", "idx", "/L1", "-c40", "/wa-z", "-", "/x", "file", "/home/me/idx", "/F300x", "/l2"};
  dos::command_line cl = dos::parse_command_line(static_cast<int>(std::size(argv)), argv);
  EXPECT_EQ(cl.args, (std::vector<std::string>{"idx", "file", "/home/me/idx"}));
  // Seven words are options, the bare "-" included; "/home/me/idx" starts with a "/" but goes with
  // the arguments, and the program's name is in neither list.
  ASSERT_EQ(cl.options.size(), 7u);
  // Letters are found without regard to case, so "/l2" overrides "/L1" here.
  EXPECT_EQ(cl.find('l')->number, 2);  // the last one counts
  EXPECT_EQ(cl.find('C')->number, 40);
  EXPECT_EQ(cl.find('W')->text, "a-z");
  // The number ends at the first character that is no digit: "300x" gives 300. An option without
  // digits gives 0, as "/x" does below.
  EXPECT_EQ(cl.find('F')->number, 300);
  EXPECT_EQ(cl.find('X')->text, "");
  EXPECT_EQ(cl.find('X')->number, 0);
  EXPECT_EQ(cl.options[3].letter, 0);  // a bare "-"
  EXPECT_EQ(cl.find('Q'), nullptr);
  EXPECT_EQ(dos::decimal_value("-12ab"), -12);
  EXPECT_EQ(dos::decimal_value("x"), 0);
  // Host paths against option words; "W" stands for a letter whose text may
  // hold a "/".
  struct {
    const char* arg;
    const char* text_letters;
    bool option;
  } cases[] = {
      {"/tmp", "", false},                 // exists: a path
      {"/tmp/no-such-dir/idx", "W", false},  // below an entry of the root
      {"/C4", "", true},
      {"/", "", true},
      {"-", "", true},
      {"idx", "", false},
      {"/no-such-root-entry/idx", "", false},  // a further "/": a path
      {"/Wa-z/", "W", true},                   // text with a "/" stays an option
      {"/w\\/a-z", "w", true},
      {"/W/", "W", true},
      {"/Wa-z/", "", false},
      {"/L2", "W", true},
  };
  // The answers depend on the machine's root directory: "/tmp" has to exist, and
  // "no-such-root-entry" must not. The same word can go either way: "/Wa-z/" is an option when "W"
  // may hold a "/" and a path when no letter may.
  for (const auto& c : cases) EXPECT_EQ(dos::is_option_word(c.arg, c.text_letters), c.option) << c.arg;
  const char* argv2[] = {"ixmake", "idx", "/Wa-z_/", "/tmp/x/f.txt", "-w/\\-"};
  dos::command_line cl2 = dos::parse_command_line(static_cast<int>(std::size(argv2)), argv2, "W");
  // With "W" allowed to hold a "/", "/Wa-z_/" is an option, while "/tmp/x/f.txt" is still a path.
  // The letter fits in lower case too, so "-w/\-" is the second option and the one find returns.
  EXPECT_EQ(cl2.args, (std::vector<std::string>{"idx", "/tmp/x/f.txt"}));
  ASSERT_EQ(cl2.options.size(), 2u);
  EXPECT_EQ(cl2.options[0].text, "a-z_/");
  EXPECT_EQ(cl2.find('W')->text, "/\\-");
}

TEST_F(Dos, RunCommandsAndPrograms) {
  // The variables are changed in the child alone, so the commands run further down see the
  // environment the test program was started with. SHELL is what counts while COMSPEC is unset;
  // the next child shows that COMSPEC is used when it has a value.
  EXPECT_EXIT(
      {
        ::unsetenv("COMSPEC");
        ::setenv("SHELL", "/bin/sh", 1);
        std::_Exit(dos::command_interpreter() == "/bin/sh" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        ::setenv("COMSPEC", "/bin/bash", 1);
        std::_Exit(dos::command_interpreter() == "/bin/bash" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The command's own exit status comes back as the result, with no shifting left to the caller.
  EXPECT_EQ(dos::run_command("exit 7"), 7);
  EXPECT_EQ(dos::run_command("echo hi > '" + p("out") + "'"), 0);
  EXPECT_EQ(read_file(p("out")), "hi\n");

  // PATH lookup also tries ".com" and ".exe".
  write_file(p("tool.exe"), "#!/bin/sh\nexit 9\n");
  ::chmod(p("tool.exe").c_str(), 0755);
  // The test directory is put first in PATH and holds "tool.exe" but no "tool", so both the lookup
  // and the run must have added the ending. The usual directories stay in PATH for the script's
  // interpreter and whatever it needs.
  EXPECT_EXIT(
      {
        ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
        std::_Exit(dos::find_program("tool") == dir.string() + "/tool.exe" && dos::run_program("tool", {}) == 9 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The current directory is not searched unless PATH names it (an empty
  // entry does).
  write_file(p("here"), "#!/bin/sh\nexit 4\n");
  ::chmod(p("here").c_str(), 0755);
  // The child moves into the directory that holds "here", which would be found if the current
  // directory were searched. In the second PATH the two colons in a row form the empty entry, and
  // the match is then given as "./here". Exit code 2 marks a failed change of directory.
  EXPECT_EXIT(
      {
        if (::chdir(dir.c_str()) != 0) std::_Exit(2);
        ::setenv("PATH", "/usr/bin:/bin", 1);
        bool skipped = dos::find_program("here").empty();
        ::setenv("PATH", "/usr/bin::/bin", 1);
        std::_Exit(skipped && dos::find_program("here") == "./here" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(dos::find_program("no-such-program-here"), "");
  // A program that is not found gives -1, which no exit status of a program that ran can equal.
  EXPECT_EQ(dos::run_program("no-such-program-here", {}), -1);

  int called = 0;
  dos::set_cls_handler([&] {
    ++called;
    return 0;
  });
  EXPECT_EQ(dos::run_cls(), 0);
  EXPECT_EQ(called, 1);
  // The handler refers to the local variable "called", so it must be taken out before the test
  // returns and that variable is gone.
  dos::set_cls_handler(nullptr);
}

TEST_F(Dos, OpenOrdinaryTakesOnlyAnOrdinaryFileAsWritten) {
  write_file(p("Plain.txt"), "hello");
  // An hour back keeps the file's stamp apart from the current time, so a stamp taken from the
  // clock would not pass as the file's.
  std::time_t t = std::time(nullptr) - 3600;
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p("Plain.txt").c_str(), times, 0), 0);
  dos::file_info info;
  int h = dos::open_ordinary(p("Plain.txt"), info);
  ASSERT_GE(h, 3);
  dos::stamp st;
  // The stamp read from the open handle is the measure for what open_ordinary reported, and later
  // for look_ordinary, which opens nothing for the caller.
  ASSERT_EQ(dos::file_stamp(h, st), 0);
  EXPECT_EQ(info.modified.date, st.date);
  EXPECT_EQ(info.modified.time, st.time);
  EXPECT_EQ(info.size, 5);
  char buf[8] = {};
  EXPECT_EQ(dos::read(h, buf, sizeof buf), 5);
  dos::close(h);

  fs::create_directories(dir / "sub");
  ASSERT_EQ(::mkfifo(p("pipe").c_str(), 0600), 0);  // opening it would wait
  ::symlink("nowhere", p("dangling").c_str());
  // Each of these is for the general way (case fallback, search) to decide.
  for (const std::string& name : {p("plain.txt"), p("missing"), p("sub"), p("pipe"), p("dangling"),
                                  p("sub") + "\\..\\Plain.txt", std::string("/dev/null"), std::string()}) {
    // Another spelling, a "\" in the path, a directory, a device, a pipe, a dangling link and an
    // empty name are all refused with the same error, so a caller needs one test to fall back to
    // the general way. The look has to refuse exactly what the open does.
    EXPECT_EQ(dos::open_ordinary(name, info), -1) << name;
    EXPECT_EQ(dos::last_error(), dos::err_file_not_found) << name;
    EXPECT_EQ(dos::look_ordinary(name, info), -1) << name;
  }
  dos::file_info looked;
  ASSERT_EQ(dos::look_ordinary(p("Plain.txt"), looked), 0);
  EXPECT_EQ(looked.modified.date, st.date);
  EXPECT_EQ(looked.modified.time, st.time);
  EXPECT_EQ(looked.size, 5);
  EXPECT_TRUE(dos::readable(p("Plain.txt")));
  // The spelling must be exact here as well; no search for a name in other letter case is made.
  EXPECT_FALSE(dos::readable(p("plain.txt")));
  // Opened after a look: the file reads as any other; a pipe that took a
  // looked file's place does not make the open wait for a writer.
  h = dos::open_looked(p("Plain.txt"));
  ASSERT_GT(h, 2);
  EXPECT_EQ(dos::read(h, buf, sizeof buf), 5);
  dos::close(h);
  h = dos::open_looked(p("pipe"));
  ASSERT_GT(h, 2);
  // Without a writer a pipe gives either the end of the file or an error, and both are accepted;
  // what matters is that neither the open nor the read hangs.
  EXPECT_LE(dos::read(h, buf, sizeof buf), 0);
  dos::close(h);
  EXPECT_EQ(dos::open_looked(p("missing")), -1);
}
