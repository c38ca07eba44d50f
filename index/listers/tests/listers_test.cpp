/*
 * Runs the ixdocs and ixlex programs as child processes and compares what they print, and their
 * exit status, with expected texts spelled out here. Most tests write a small database with
 * build_db under the directory the fixture prepared, then hand its base name to run, which
 * collects standard output, standard error and status. The two DocsLine tests need no database:
 * they call docs_line and docs_style directly on records made by record_of. The expected texts are
 * exact down to trailing spaces, so a change of a column width or a message has to be made here
 * too.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "index/db/database.h"
#include "index/listers/listers.h"

namespace fs = std::filesystem;

namespace {

// status stays -1 when the command could not be started or its shell did not exit normally. The
// tests expect 0 or 1, so a crash cannot pass for a result.
struct run_result {
  std::string out;
  int status = -1;
  std::string err;  // standard error
};

// The command goes through the shell, so args may hold redirections of its own, and the paths in
// it must contain no spaces.
run_result run(const std::string& args) {
  // One file per test process: ctest runs the tests side by side.
  const std::string err = std::string(CORVEL_TEST_TMP) + "/listers-" + std::to_string(::getpid()) + ".err";
  std::string cmd = std::string(CORVEL_BIN_DIR) + "/" + args + " 2>" + err;
  run_result r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose waits for the command to end, so the error file is complete when it is read below.
  int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream in(err, std::ios::binary);
  r.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

// key has the form the file index stores: the name, ";" and the directory with its trailing "/",
// or nothing after the ";".
struct fixture_file {
  std::string key;
  std::uint32_t size;
  int year, month, day, hour, minute, second;
  std::string description;
};

// Packs the date and time into 16 bits each. 1992-03-05 gives 12<<9 | 3<<5 | 5 = 6245, and
// 13:07:30 gives 13<<11 | 7<<5 | 15 = 26863; seconds are halved, so an odd one is lost.
file_record record_of(const fixture_file& f) {
  file_record r;
  r.file_size = f.size;
  r.file_date = static_cast<std::uint16_t>(((f.year - 1980) << 9) | (f.month << 5) | f.day);
  r.file_time = static_cast<std::uint16_t>((f.hour << 11) | (f.minute << 5) | (f.second / 2));
  std::memset(r.description, ' ', sizeof r.description);
  // Copies by length, not up to a NUL, so a test can put a NUL inside the description. What the
  // text does not fill keeps the spaces set above.
  std::memcpy(r.description, f.description.data(), std::min<std::size_t>(f.description.size(), 80));
  return r;
}

// Without append the old contents go. build_db relies on this when a test builds twice on one
// base: the header starts the file afresh and the records are appended to it.
void write_file(const std::string& path, const void* data, std::size_t n, bool append = false) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
}

// Writes a database with these files and words through the library.
void build_db(const std::string& base, const std::vector<fixture_file>& files,
              const std::vector<std::string>& words, long bad_position_for = -1) {
  // -1 is what ixmake passes when no number of files was announced.
  word_data_header wh = new_word_header(-1, "");
  std::uint8_t whb[word_header_size];
  wh.word_count = static_cast<std::uint32_t>(words.size());
  encode_word_header(wh, whb);
  write_file(base + ".wdt", whb, sizeof whb);
  index_handle wix;
  index_create((base + ".wix").c_str(), wix);
  // The sets lie back to back after the header, 8 bytes each, so word k is at word_header_size + 8
  // * k.
  long pos = word_header_size;
  for (const std::string& w : words) {
    // The highest bit of the first byte stands for file 0, so every word is marked as occurring in
    // the first file.
    std::uint8_t set[8] = {0x80};
    write_file(base + ".wdt", set, 8, true);
    index_entry e;
    std::strcpy(e.key, w.c_str());
    e.record_position = static_cast<std::int32_t>(pos);
    pos += 8;
    // Any result but 1 means the key was not inserted, so the words given must be distinct.
    EXPECT_EQ(index_insert(e, wix), 1);
  }
  // Closing puts the cached nodes and the header on the disk; the programs under test open the
  // file from another process.
  index_close(wix);

  file_data_header fh;
  fh.file_count = static_cast<std::uint32_t>(files.size());
  std::uint8_t fhb[file_header_size];
  encode_file_header(fh, fhb);
  write_file(base + ".fdt", fhb, sizeof fhb);
  index_handle fix;
  index_create((base + ".fix").c_str(), fix);
  // Records are stored in the order given, while the index sorts by key. The listings follow the
  // index, so expected lines need not be in the order of files.
  for (std::size_t n = 0; n < files.size(); ++n) {
    std::uint8_t rec[file_record_size];
    encode_file_record(record_of(files[n]), rec);
    write_file(base + ".fdt", rec, sizeof rec, true);
    index_entry e;
    std::strcpy(e.key, files[n].key.c_str());
    e.record_position = static_cast<std::int32_t>(file_record_position(static_cast<long>(n)));
    // Far past the end of a data file of a few records, so the key is found but reading its record
    // fails.
    if (static_cast<long>(n) == bad_position_for) e.record_position = 1000000;
    EXPECT_EQ(index_insert(e, fix), 1);
  }
  index_close(fix);
}

// Each test has a directory named after it, so tests running side by side do not touch each
// other's files. base is the database name without an extension.
class Listers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(CORVEL_TEST_TMP) / ("listers_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files left by an earlier run must go: MissingAndDamagedDatabases starts by expecting no
    // database at base.
    fs::remove_all(dir);
    fs::create_directories(dir);
    base = (dir / "db").string();
  }
  fs::path dir;
  std::string base;
};

// Covers a name without extension or directory, a name longer than 8 characters, an empty
// description, a control byte, and a size that fills its whole column. In key order the entries
// come out as fourth, first, third, second.
const std::vector<fixture_file> sample_files = {
    {"NOTES.TXT;DOCS/", 1234, 1992, 3, 5, 13, 7, 30, "Meeting notes for the spring"},
    {"README;", 42, 1989, 12, 31, 0, 30, 0, "Read\x1b[2Jme first"},
    {"NOTES.TXT;OTHER/", 99999999, 1995, 7, 1, 12, 0, 0,
     "A description that is long enough to need all of its eighty characters, yes!!"},
    {"LONGFILENAME.CPP;SRC/", 7, 1980, 1, 1, 23, 59, 58, ""},
};

// Cuts as well as pads, and counts bytes, so it suits ASCII text only.
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

}  // namespace

// The fixed part takes 40 columns: name 8, a space, extension 3, size 8, then date and time, each
// after two spaces, and two more spaces. That leaves 40 for the description. A size of 8 digits
// touches the extension, and noon shows as "12:00a".
TEST_F(Listers, DocsStyleZeroLines) {
  build_db(base, sample_files, {});
  auto r = run("ixdocs " + base);
  EXPECT_EQ(r.status, 0);
  std::string want =
      pad("LONGFILE CPP       7  01-01-80  11:59p  ", 80) + "\n" +
      "NOTES    TXT    1234  03-05-92   1:07p  Meeting notes for the spring            \n" +
      "NOTES    TXT99999999  07-01-95  12:00a  A description that is long enough to nee\n" +
      "README            42  12-31-89   0:30a  Read [2Jme first                        \n" +
      "\nThere were [4] files in the index [" + base + "].\n";
  EXPECT_EQ(r.out, want);
}

// Style 1 gives the name 15 columns and the description 65; style 2 gives the description all 80.
// Only the low byte of the number counts: 258 is 256 + 2 and means style 2, while 7 or no number
// at all falls back to style 0.
TEST_F(Listers, DocsStylesOneAndTwoAndTheLowByteRule) {
  build_db(base, sample_files, {});
  std::string style1 =
      pad("LONGFILE.CPP", 80) + "\n" + pad("NOTES.TXT      Meeting notes for the spring", 80) + "\n" +
      pad("NOTES.TXT      A description that is long enough to need all of its eighty chara", 80) + "\n" +
      pad("README         Read [2Jme first", 80) + "\n";
  std::string style2 =
      pad("", 80) + "\n" + pad("Meeting notes for the spring", 80) + "\n" +
      pad("A description that is long enough to need all of its eighty characters, yes!!", 80) + "\n" +
      pad("Read [2Jme first", 80) + "\n";
  std::string tail = "\nThere were [4] files in the index [" + base + "].\n";
  EXPECT_EQ(run("ixdocs " + base + " /L1").out, style1 + tail);
  EXPECT_EQ(run("ixdocs -l2 " + base).out, style2 + tail);
  EXPECT_EQ(run("ixdocs " + base + " /L258").out, style2 + tail);
  std::string style0 = run("ixdocs " + base).out;
  EXPECT_EQ(run("ixdocs " + base + " /L7").out, style0);
  EXPECT_EQ(run("ixdocs " + base + " /L").out, style0);
  // Every line but the count is 80 characters.
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t nl = style0.find('\n', start);
    EXPECT_EQ(nl - start, 80u);
    start = nl + 1;
  }
}

// A record that cannot be read is left out and counted, as always; the
// listing then is not the whole index, which is damage: status 1.
TEST_F(Listers, DocsCountsShortRecordsWithoutPrintingThem) {
  build_db(base, sample_files, {}, 0);  // NOTES.TXT;DOCS/ points past the end
  auto r = run("ixdocs " + base + ".wix /L2");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "ixdocs: 1 file record could not be read: the index [" + base + "] is damaged.\n");
  // Three readable records, the blank line and the count line.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
  // The count still includes the record that could not be read.
  EXPECT_NE(r.out.find("There were [4] files in the index [" + base + "]."), std::string::npos);
  EXPECT_EQ(r.out.find("Meeting"), std::string::npos);
}

TEST_F(Listers, EmptyDatabase) {
  build_db(base, {}, {});
  auto d = run("ixdocs " + base);
  EXPECT_EQ(d.out, "\nThere were [0] files in the index [" + base + "].\n");
  EXPECT_EQ(d.status, 0);
  auto l = run("ixlex " + base);
  EXPECT_EQ(l.out, "\n\nThere were [0] words indexed in [" + base + "].\n");
  EXPECT_EQ(l.status, 0);
  // A listing that cannot be written does not end with success.
  if (fs::exists("/dev/full")) {
    // Writing to /dev/full fails for lack of space. run adds its own redirection of standard error
    // last, and that one wins over the one given here.
    EXPECT_EQ(run("ixdocs " + base + " >/dev/full 2>/dev/null").status, 1);
    EXPECT_EQ(run("ixlex " + base + " >/dev/full 2>/dev/null").status, 1);
  }
}

TEST_F(Listers, LexRunsWordsOnWithoutColumns) {
  std::vector<std::string> words;
  for (int i = 0; i < 30; ++i) words.push_back("word" + std::to_string(100 + i));  // 8 characters each
  words.push_back("0digit");
  build_db(base, {}, words);
  auto r = run("ixlex " + base);
  EXPECT_EQ(r.status, 0);
  // L = 8: after "0digit " (7) nine words fit (S = 79 < 80), the tenth
  // would make 87 and starts a new line.
  std::string want = "0digit ";
  // s is the length of the current line, counting the space after each word.
  long s = 7;
  for (int i = 0; i < 30; ++i) {
    // The limit is strict: a line may reach 79 characters but not 80.
    if (s + 8 < 80) {
      s += 8;
    } else {
      want += "\n";
      s = 8;
    }
    want += "word" + std::to_string(100 + i) + " ";
  }
  want += "\n\nThere were [31] words indexed in [" + base + "].\n";
  EXPECT_EQ(r.out, want);
  EXPECT_EQ(r.out.substr(0, 79), "0digit word100 word101 word102 word103 word104 word105 word106 word107 word108 ");
}

// Words in UTF-8 take a column per character, so the columns line up.
TEST_F(Listers, LexColumnsCountUtf8Characters) {
  const std::string cafe = "caf\xC3\xA9", gruesse = "gr\xC3\xBC\xC3\x9F" "e";  // 4 and 5 characters
  std::string long_word = "sm\xC3\xB6rg\xC3\xA5sbord" + std::string(8, 'x');  // 19 characters, 21 bytes
  build_db(base, {}, {cafe, gruesse, long_word, "zz"});
  auto r = run("ixlex " + base + " /C4");
  EXPECT_EQ(r.status, 0);
  std::string want = cafe + std::string(16, ' ') + gruesse + std::string(15, ' ') + long_word + " " + "zz \n" +
                     "\n\nThere were [4] words indexed in [" + base + "].\n";
  EXPECT_EQ(r.out, want);
}

TEST_F(Listers, LexColumns) {
  std::string w25(25, 'x');
  build_db(base, {}, {"aa", "bb", "cc", "dd", "ee", w25 + "1", "ff", "gg", "hh", w25 + "2", "ii"});
  // Sorted: aa bb cc dd ee ff gg hh ii x..1 x..2 (digits after letters here,
  // the long words start with x).
  auto r = run("ixlex " + base + " /C4");
  EXPECT_EQ(r.status, 0);
  auto col = [](const std::string& w) { return pad(w + " ", 20); };
  // A word of 26 characters and its space need 27, so it takes two columns of 20. The second such
  // word finds only column 4 left and moves to a new line.
  std::string want = col("aa") + col("bb") + col("cc") + "dd \n" +  // the last column ends the line
                     col("ee") + col("ff") + col("gg") + "hh \n" +
                     col("ii") + pad(w25 + "1 ", 40) +             // takes columns 2 and 3
                     "\n" + pad(w25 + "2 ", 40) +                  // would start in column 4
                     "\n\nThere were [11] words indexed in [" + base + "].\n";
  EXPECT_EQ(r.out, want);

  auto one = run("ixlex " + base + " -c1");
  std::string want1;
  for (std::string w : {"aa", "bb", "cc", "dd", "ee", "ff", "gg", "hh", "ii"}) want1 += w + " \n";
  want1 += w25 + "1 \n" + w25 + "2 \n";  // one column of 80 holds every word
  EXPECT_EQ(one.out.substr(0, want1.size()), want1);
}

// A missing or unreadable number is refused like 0, unlike the /L of ixdocs, which falls back to
// its default. The refusal is a single line on standard output.
TEST_F(Listers, LexRefusesColumnCountBelowOne) {
  build_db(base, {}, {"aa"});
  for (const char* opt : {"/C0", "/C-3", "/C", "/Cx"}) {
    auto r = run("ixlex " + base + " " + opt);
    EXPECT_EQ(r.status, 1) << opt;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << opt;
    EXPECT_NE(r.out.find("columns"), std::string::npos) << opt;
  }
}

// Options alone do not make up for a missing index name: the usage text appears with status 0, and
// the /Q adds nothing to standard output.
TEST_F(Listers, UsageTexts) {
  auto d = run("ixdocs");
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(d.out, std::string("\nCorvel Index v1.0 ") + maker_notice + "\n\n" +
                       "Usage:   ixdocs indexname [/Ld]\n\n"
                       "Purpose: List the files that have been indexed.\n\n"
                       "Options: /Ld     Specifies the format for the one LINE description of the\n"
                       "                 files that were indexed.\n\n"
                       "                 Where d=0 - Directory like with short description (default).\n"
                       "                       d=1 - File name only and a longer description.\n"
                       "                       d=2 - Long description only.\n");
  auto l = run("ixlex /C4 /Q");
  EXPECT_EQ(l.status, 0);
  EXPECT_EQ(l.out, std::string("\nCorvel Index v1.0 ") + maker_notice + "\n\n" +
                       "Usage:   ixlex indexname [/Cdddd]\n\n"
                       "Purpose: List the words that have been indexed.\n\n"
                       "Options: /Cdddd  Specifies the number of columns to use when listing words.\n"
                       "                 The default is to list as many words as will fit with a\n"
                       "                 single space between them.\n");
}

// The steps share one base and depend on their order: first no database at all, then one without
// its .fdt, then one rebuilt whole whose index files are overwritten with junk.
TEST_F(Listers, MissingAndDamagedDatabases) {
  auto d = run("ixdocs " + base);
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.out, "\n  ERROR - CANNOT OPEN/CLOSE FILE - Record Number 0\n");
  auto l = run("ixlex " + base);
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.out, "\n  ERROR - CANNOT OPEN/CLOSE FILE - Record Number 0\n");

  // A name that is empty after the cut is refused the same way.
  auto e = run("ixdocs " + (dir / ".fix").string());
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.out, "\n  ERROR - CANNOT OPEN/CLOSE FILE - Record Number 0\n");

  build_db(base, sample_files, {"aa"});
  // The .fix file remains, so the message names the data file and not the index.
  fs::remove(base + ".fdt");
  auto f = run("ixdocs " + base);
  EXPECT_EQ(f.status, 1);
  EXPECT_EQ(f.out, "Could not open file [" + base + ".fdt].\n");

  // Damaged keyed index files: a message and status 1, never a crash.
  build_db(base, sample_files, {"aa"});
  std::vector<unsigned char> junk(1030 + 1024 * 2, 0xAB);
  write_file(base + ".fix", junk.data(), junk.size());
  write_file(base + ".wix", junk.data(), 500);
  auto g = run("ixdocs " + base);
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.out, "\n  ERROR WHILE READING FILE - Record Number 0\n");
  auto h = run("ixlex " + base);
  EXPECT_EQ(h.status, 1);
  EXPECT_EQ(h.out, "\n  ERROR WHILE READING FILE - Record Number 0\n");
}

// The extension is cut from the last component only; the dot in "sub.dir" must survive, or another
// database would be looked for.
TEST_F(Listers, IndexNameCutAtLastComponent) {
  fs::create_directories(dir / "sub.dir");
  std::string b = (dir / "sub.dir" / "db").string();
  build_db(b, {}, {"one", "two"});
  auto r = run("ixlex " + (dir / "sub.dir" / "db.wix").string());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "one two \n\nThere were [2] words indexed in [" + b + "].\n");
}

// UTF-8 names and descriptions are cut and padded by characters: the
// columns stay where they are and no character is cut in two.
TEST(DocsLine, Utf8CountsCharacters) {
  // The single "x" shifts the two-byte characters so that byte 40 is the first half of one: a cut
  // at 40 bytes would split it, while 40 characters fit exactly.
  std::string desc = "x";
  for (int i = 0; i < 39; ++i) desc += "\xC3\xA4";  // x and 39 a-umlauts: 79 bytes
  fixture_file f{"GR\xC3\xBC\xC3\x9F" "EUNDMEHR.\xC3\x84X;", 1, 1992, 2, 3, 4, 5, 0, desc};
  std::string name = "GR\xC3\xBC\xC3\x9F" "EUND";  // the first 8 characters
  std::string ext = "\xC3\x84X";
  struct {
    int style;
    std::string line;
  } cases[] = {
      {0, name + " " + ext + "        1  02-03-92   4:05a  " + desc},
      {1, name + "." + ext + "    " + desc + std::string(25, ' ')},
      {2, desc + std::string(40, ' ')},
  };
  for (const auto& c : cases) EXPECT_EQ(docs_line(f.key, record_of(f), c.style), c.line) << c.style;
}

TEST(DocsLine, HourAndYearRules) {
  // Hours up to 12 are shown as they are with "a", so midnight is 0 and noon "12:00a"; from 13 on,
  // 12 is taken off and "p" follows. The year is counted from 1900, so 2001 takes three digits.
  struct {
    int hour, minute, year;
    const char* time_text;
    const char* year_text;
  } cases[] = {{0, 30, 1992, " 0:30a", "92"}, {12, 0, 1992, "12:00a", "92"}, {13, 5, 1992, " 1:05p", "92"},
               {23, 59, 2001, "11:59p", "101"}};
  for (const auto& c : cases) {
    fixture_file f{"A.B;", 1, c.year, 2, 3, c.hour, c.minute, 0, "d"};
    std::string line = docs_line(f.key, record_of(f), 0);
    EXPECT_NE(line.find(std::string("02-03-") + c.year_text + "  " + c.time_text), std::string::npos) << line;
  }
  // A NUL in the description ends it; control bytes show as spaces.
  fixture_file nul{"A.B;", 1, 1992, 2, 3, 4, 5, 0, std::string("ab\0cd\x1b[2J\tz", 11)};
  // The string was built with its length of 11, so the record does hold bytes after the NUL, and
  // none of them may show.
  EXPECT_EQ(docs_line(nul.key, record_of(nul), 2), pad("ab", 80));
  EXPECT_EQ(docs_line(nul.key, record_of(nul), 1), pad(pad("A.B", 15) + "ab", 80));
  fixture_file esc{"A.B;", 1, 1992, 2, 3, 4, 5, 0, "x\x1b[2J\ty\x7fz"};
  // Each control byte, 0x7f included, becomes one space, so the columns after it do not move; the
  // printable "[2J" stays.
  EXPECT_EQ(docs_line(esc.key, record_of(esc), 2), pad("x [2J y z", 80));
  EXPECT_EQ(docs_style(1), 1);
  EXPECT_EQ(docs_style(258), 2);
  EXPECT_EQ(docs_style(7), 0);
  // In two's complement the low byte of -255 is 1.
  EXPECT_EQ(docs_style(-255), 1);
}
