// Reading files into a workspace: line ends, long lines, TABs, NULs,
// Ctrl-Z, the line limit and loading into text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "editor/files.h"
#include "editor/tests/editor_fixture.h"

using Lines = std::vector<std::string>;


TEST_F(EditorTest, LoadRules) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines want;
    bool crlf;
  };
  // A line end closes a line and does not open another, so "a\n" is one line. Of these files only
  // the one with CR LF pairs sets crlf. The TAB at column 3 fills up to column 8 with 5 spaces.
  // The literals with Ctrl-Z are split because a "b" right after \x1A would be read as part of the
  // hex escape.
  const Case cases[] = {
      {"CR LF pairs", "a\r\n\r\nb", {"a", "", "b"}, true},
      {"LF CR is one line end", "a\n\rb", {"a", "b"}, false},
      {"LF LF", "a\n\nb\n", {"a", "", "b"}, false},
      {"CR alone", "a\rb\r", {"a", "b"}, false},
      {"empty lines at the end stay", "a\n\n\n", {"a", "", ""}, false},
      {"final Ctrl-Z dropped", "a\nb\x1A", {"a", "b"}, false},
      {"Ctrl-Z after the last line end", "a\n\x1A", {"a"}, false},
      {"Ctrl-Z elsewhere stays", "a\x1A" "b\n", {"a\x1A" "b"}, false},
      {"TAB at column 3", "abc\tx", {"abc     x"}, false},
      {"control bytes stay", "\x01\x7F\xE9", {"\x01\x7F\xE9"}, false},
  };
  for (const Case& c : cases) {
    // A fresh editor for each case: only a load into an empty workspace takes the file's name and
    // leaves altered at 0.
    start("");
    write_file("f", c.bytes);
    ASSERT_EQ(load_file(cur_ws, path("f").c_str()), 0) << c.what;
    EXPECT_EQ(lines(cur_ws), c.want) << c.what;
    EXPECT_EQ(cur_ws->crlf, c.crlf) << c.what;
    EXPECT_EQ(cur_ws->altered, 0) << c.what;
    EXPECT_STREQ(cur_ws->file_name, path("f").c_str());
  }
}

// Plain runs are scanned several bytes at a time: each byte that is not
// simply stored is found at every offset in the run, and the bytes that
// are (other control bytes, bytes from 0x80) never end it.
TEST_F(EditorTest, EveryByteIsSeenWhereverItStandsInARun) {
  struct Kind {
    char byte;
    // For TAB the string only has to be non-null; the spaces it becomes depend on the column and
    // are worked out in the loop.
    const char* stands_as;   // what the byte leaves in the line; null: it ends it
  };
  const Kind kinds[] = {{'\n', nullptr}, {'\r', nullptr}, {'\t', "\t"}, {'\0', " "},
                        {'\x01', "\x01"}, {'\x1F', "\x1F"}, {'\x1A', "\x1A"},
                        {'\x80', "\x80"}, {'\xA0', "\xA0"}, {'\xFF', "\xFF"}, {' ', " "}};
  for (const Kind& k : kinds) {
    // Offsets 0 to 18 put the byte at each place of an 8 or 16 byte step and also into the step
    // after it.
    for (int at = 0; at < 19; ++at) {
      start("x");   // the NUL message takes a key
      std::string before(std::size_t(at), 'a');
      std::string bytes = before + k.byte + "bcdefghijklmnopqrstuvwxyz\n";
      write_file("f", bytes);
      ASSERT_EQ(load_file(cur_ws, path("f").c_str()), 0);
      Lines want;
      if (!k.stands_as) {
        want = {before, "bcdefghijklmnopqrstuvwxyz"};
      } else if (k.byte == '\t') {
        // The next multiple of 8 after the column: 3 gives 8, and 8 gives 16, so a TAB already on
        // a stop still moves on by eight.
        std::size_t stop = (before.size() / 8 + 1) * 8;
        want = {before + std::string(stop - before.size(), ' ') + "bcdefghijklmnopqrstuvwxyz"};
      } else {
        want = {before + k.stands_as + "bcdefghijklmnopqrstuvwxyz"};
      }
      EXPECT_EQ(lines(cur_ws), want) << "byte " << int(static_cast<unsigned char>(k.byte)) << " at " << at;
    }
  }
}

TEST_F(EditorTest, PairSplitBetweenTwoReadsIsOneLineEnd) {
  start("x");   // the long-line message takes a key
  // The x run ends one byte short of the read size, which leaves the CR in the first read and its
  // LF in the second. Taken as two line ends, they would add an empty line before "next".
  std::string bytes(load_read_size - 1, 'x');
  bytes += "\r\nnext\r\n";   // CR is the last byte of the first read
  write_file("f", bytes);
  ASSERT_EQ(load_file(cur_ws, path("f").c_str()), 0);
  // Adding 997 rounds the division up: 998 characters make one line, 999 make two.
  EXPECT_EQ(line_count(cur_ws), int((load_read_size - 1 + 997) / 998) + 1);   // the x lines, then "next"
  EXPECT_EQ(lines(cur_ws).back(), "next");
}

TEST_F(EditorTest, LongLinesAreSplitAt998) {
  start("x");
  // 2500 characters come out as 998 + 998 + 504. The limit counts text without the line end, so
  // the line of exactly 998 that follows must not leave an empty remainder.
  std::string bytes(2500, 'a');
  bytes += "\n";
  bytes += std::string(998, 'b') + "\r\n";   // exactly 998: one line
  write_file("f", bytes);
  ASSERT_EQ(load_file(cur_ws, path("f").c_str()), 0);
  Lines got = lines(cur_ws);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].size(), 998u);
  EXPECT_EQ(got[1].size(), 998u);
  EXPECT_EQ(got[2].size(), 504u);
  EXPECT_EQ(got[3], std::string(998, 'b'));
  EXPECT_NE(row_text(23).find("Long lines were split."), std::string::npos) << row_text(23);
}

TEST_F(EditorTest, TabPastTheLimitIsOneSpaceAndNulsBecomeSpaces) {
  start("x");
  // From column 995 the next TAB stop is 1000, past the limit of 998, so the TAB shrinks to one
  // space and the line stays whole at 997 characters.
  std::string bytes(995, 'a');
  bytes += "\tb\n";
  // The length is given because a string built from the literal alone would end at the NUL.
  bytes += std::string("c\0d", 3);
  write_file("f", bytes);
  ASSERT_EQ(load_file(cur_ws, path("f").c_str()), 0);
  Lines got = lines(cur_ws);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::string(995, 'a') + " b");
  EXPECT_EQ(got[1], "c d");
  EXPECT_NE(row_text(23).find("Nulls converted to spaces."), std::string::npos) << row_text(23);
}

TEST_F(EditorTest, LineLimitStopsTheLoad) {
  struct Case {
    int lines;
    int loaded;
    bool not_all;
  };
  // A file that just fits is loaded whole without the message.
  for (Case c : {Case{20000, 15998, true}, Case{15998, 15998, false}}) {
    // The x answers the message in the case that is cut short; the file that fits leaves it
    // unused.
    start("x");
    std::string bytes;
    for (int i = 0; i < c.lines; ++i) bytes += "line " + std::to_string(i) + "\n";
    write_file("f", bytes);
    load_file(cur_ws, path("f").c_str());
    EXPECT_EQ(line_count(cur_ws), c.loaded);
    EXPECT_EQ(row_text(23).find("Not all the file was loaded.") != std::string::npos, c.not_all)
        << c.lines << ": " << row_text(23);
    EXPECT_STREQ(line_text(cur_ws, c.loaded - 1), ("line " + std::to_string(c.loaded - 1)).c_str());
  }
}

TEST_F(EditorTest, LoadIntoTextSplitsTheCursorLineAndKeepsTheName) {
  set_lines(cur_ws, {"abcdefgh", "z"});
  std::strcpy(cur_ws->file_name, "mine");
  // Column 4 cuts the line into "abcd" and "efgh", and the file goes between them. The cursor ends
  // on the first loaded line, and altered is set because existing text has changed.
  cur_ws->cur_col = 4;
  write_file("f", "one\ntwo\n");
  ASSERT_EQ(load_file(cur_ws, path("f").c_str()), 0);
  EXPECT_EQ(lines(cur_ws), (Lines{"abcd", "one", "two", "efgh", "z"}));
  EXPECT_STREQ(cur_ws->file_name, "mine");
  EXPECT_EQ(cur_ws->altered, 1);
  EXPECT_EQ(cur_ws->cur_line, 1);
  EXPECT_EQ(cur_ws->cur_col, 0);
  // At column 0 the text goes before the cursor line.
  cur_ws->cur_line = 0;
  // Nothing is split off here, so no empty line may appear ahead of "one".
  cur_ws->cur_col = 0;
  load_file(cur_ws, path("f").c_str());
  EXPECT_EQ(lines(cur_ws)[0], "one");
  EXPECT_EQ(lines(cur_ws)[2], "abcd");
}

TEST_F(EditorTest, LoadIntoAnotherWorkspaceDoesNotDrawIt) {
  write_file("f", "hidden text\n");
  Workspace* w3 = workspace_get(3);
  load_file(w3, path("f").c_str());
  EXPECT_EQ(lines(w3), Lines{"hidden text"});
  // Row 0 would show the loaded line if the load drew a workspace that is not the current one.
  EXPECT_EQ(row_text(0), "");
}

TEST_F(EditorTest, MissingFileShowsTheDosError) {
  start("x");
  EXPECT_EQ(load_file(cur_ws, path("absent").c_str()), -1);
  EXPECT_NE(row_text(23).find("File not found."), std::string::npos) << row_text(23);
  // A failed load must leave the workspace as it was, without lines and without the name of the
  // absent file.
  EXPECT_EQ(line_count(cur_ws), 0);
  EXPECT_STREQ(cur_ws->file_name, "");
}

TEST_F(EditorTest, ReadOnlyFileIsMarkedWithABeep) {
  write_file("ro", "text\n");
  std::filesystem::permissions(path("ro"), std::filesystem::perms::owner_read);
  // Root may write whatever the permission bits say, so the file would not count as read-only.
  if (::access(path("ro").c_str(), W_OK) == 0) GTEST_SKIP() << "running as root";
  load_file(cur_ws, path("ro").c_str());
  EXPECT_EQ(cur_ws->ws_flags & ws_read_only, ws_read_only);
  ASSERT_FALSE(beeps().empty());
  EXPECT_EQ(beeps().back(), 2000u);
  EXPECT_NE(row_text(22).find("[Read Only]"), std::string::npos) << row_text(22);
}

TEST_F(EditorTest, MemoryRunningOutStopsTheLoadAndKeepsWhatIsThere) {
  start("x");
  set_lines(cur_ws, {"kept one", "kept two"});
  std::string bytes;
  for (int i = 0; i < 500; ++i) bytes += "new line " + std::to_string(i) + "\n";
  write_file("f", bytes);
  // The limit is set after the two kept lines are stored, so they use up none of it.
  set_allocation_limit(100);
  load_file(cur_ws, "f");
  set_allocation_limit(-1);
  std::vector<std::string> got = lines(cur_ws);
  ASSERT_GE(got.size(), 3u);
  // How many lines fit depends on the store's allocations, so only bounds are checked: at least
  // one new line beside the two kept, and fewer than all 500 + 2.
  ASSERT_LT(got.size(), 502u);
  // The cursor is at the start of the text, so the new lines go in front; the old ones must still
  // follow them when the load breaks off.
  EXPECT_EQ(got.back(), "kept two");
  EXPECT_EQ(got[got.size() - 2], "kept one");
  EXPECT_EQ(got[0], "new line 0");
  EXPECT_NE(row_text(23).find("Not all the file was loaded."), std::string::npos) << row_text(23);
}

TEST_F(EditorTest, DirectoriesAndPipesAreRefusedWithoutWaiting) {
  std::filesystem::create_directory("adir");
  // Opening a pipe that has no writer would normally block, so a load that did not refuse it first
  // would hang the test.
  ASSERT_EQ(::mkfifo("apipe", 0600), 0);
  for (const char* name : {"adir", "apipe"}) {
    start("x");
    EXPECT_EQ(load_file(cur_ws, name), -1) << name;
    EXPECT_NE(row_text(23).find("Access denied."), std::string::npos) << name << ": " << row_text(23);
    EXPECT_STREQ(cur_ws->file_name, "") << name;
  }
}

TEST_F(EditorTest, ACutInputIsNotReadToItsEnd) {
  start("x");
  // A pipe that never ends: more than the editor takes, and the writer
  // keeps it open.  A load that read on to the end would wait for ever.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "l\n";
  // The 40000 bytes must fit in the pipe's own buffer, 64 KB by default on Linux, because nothing
  // reads from it until the load starts.
  ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
  // The name ".stdin." makes the load read descriptor 0, so the pipe takes its place for the call
  // and the real input is put back before the checks.
  int saved_in = ::dup(0);
  ::dup2(fds[0], 0);
  load_file(cur_ws, ".stdin.");
  ::dup2(saved_in, 0);
  ::close(saved_in);
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_EQ(line_count(cur_ws), 15998);
  EXPECT_STREQ(cur_ws->file_name, "PIPED");
  EXPECT_NE(row_text(23).find("Not all the file was loaded."), std::string::npos);
}
