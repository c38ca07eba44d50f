// The wex program driven headless: start-up with files and piped text,
// File menu commands, Quit, and a read-only file as an ordinary user.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/pc/testing/headless_run.h"

namespace fs = std::filesystem;

namespace {
// Runs the built editor as a separate process, feeds it a key script and judges the result by
// screen dumps, beeps, exit status and the files left on disk. A test writes its input files
// first, then runs a script in which each dump:label token captures the screen at that moment; the
// assertions come after the process has ended. Scripts have to quit by themselves, so they finish
// with F10, plus y where altered text makes the editor ask. In a dump of 25 rows, row 22 is the
// status line and the key help starts at row 23.
const std::string wex = CORVEL_BIN_DIR "/wex";

class WexProgram : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // The directory bears the running test's name, so tests do not see each other's files. It is
    // emptied before the test, not after: a PIPED.bak left by an earlier run would otherwise break
    // the checks that no backup exists.
    dir = fs::path(CORVEL_TEST_TMP) / "wex" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void write(const std::string& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the editor starts. Binary mode keeps CR LF as given.
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  // A file that does not exist reads as an empty string, so a save that did not happen shows up as
  // a mismatch with the expected text.
  std::string read(const std::string& name) {
    std::ifstream f(dir / name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  pc::HeadlessResult run(const std::vector<std::string>& args, const std::string& keys,
                         const std::string& stdin_data = "", int rows = 25) {
    pc::HeadlessOptions o;
    o.cwd = dir.string();
    o.stdin_data = stdin_data;
    o.rows = rows;
    return pc::headless_run(wex, args, keys, o);
  }
};
}  // namespace

TEST_F(WexProgram, FilesOfTheCommandLineGoToWorkspacesOneToNine) {
  write("a.txt", "first file\n");
  write("b.txt", "second file\n");
  // The option -L takes up no workspace: b.txt is the fourth argument but the third file, and is
  // expected in workspace 3.
  pc::HeadlessResult r = run({"a.txt", "-L", "new.txt", "b.txt"}, "dump:one F2 3 Enter dump:three F2 2 Enter dump:two F10");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* one = r.dump("one");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->line(0), "first file");
  EXPECT_EQ(one->line(22).substr(0, 8), "1 a.txt ");
  EXPECT_EQ(one->line(22).substr(60), "Line     1   Col   1");
  EXPECT_EQ(one->line(23).substr(0, 7), "F1 File");
  // The k-th file goes to workspace k; a missing one is a new file.
  const pc::ScreenDump* three = r.dump("three");
  EXPECT_EQ(three->line(0), "second file");
  EXPECT_EQ(three->line(22).substr(0, 8), "3 b.txt ");
  const pc::ScreenDump* two = r.dump("two");
  EXPECT_EQ(two->line(0), "");
  EXPECT_EQ(two->line(22).substr(0, 10), "2 new.txt ");
  // The end: video mode put back, "cls".
  EXPECT_EQ(r.dumps.back().label, "exit");
  EXPECT_FALSE(r.dumps.back().contains("F1 File"));
}

TEST_F(WexProgram, PipedTextIsReadOnlyAndKeysStillWork) {
  write("a.txt", "not loaded\n");
  // Piped text wins over the file argument: row 0 shows the pipe's first line, not a.txt. F10
  // still has to arrive although standard input is the pipe.
  pc::HeadlessResult r = run({"a.txt"}, "dump:start F10", "piped line\r\nsecond\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("start");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(0), "piped line");
  EXPECT_EQ(d->line(1), "second");
  EXPECT_EQ(d->line(22).substr(0, 19), "1 PIPED[Read Only] ");
  ASSERT_FALSE(r.beeps.empty());
  EXPECT_EQ(r.beeps[0].hz, 2000u);
}

TEST_F(WexProgram, SavePipedTextWritesPipedWithLfAndNoBackup) {
  pc::HeadlessResult r = run({}, "F1 s F10", "one\r\ntwo\r\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("PIPED"), "one\ntwo\n");
  EXPECT_FALSE(fs::exists(dir / "PIPED.bak"));
}

TEST_F(WexProgram, NameAlteresAndQuitAsks) {
  // Naming an empty workspace is enough to mark it altered, so F10 asks. The n returns to the
  // editor, and only the second F10 with y ends the run.
  pc::HeadlessResult r = run({}, "F1 n \"named.txt\" Enter dump:named F10 dump:quit n F10 y");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* named = r.dump("named");
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->line(22).substr(0, 12), "1 named.txt ");
  const pc::ScreenDump* quit = r.dump("quit");
  EXPECT_TRUE(quit->contains("Altered workspace(s) have not been saved."));
  EXPECT_TRUE(quit->contains("Press Y if you still want to quit."));
}

TEST_F(WexProgram, ClearAsksWhenAlteredAndEmptiesTheWorkspace) {
  write("f.txt", "text\n");
  // The rename makes the workspace altered, which brings up the question. After the y a plain F10
  // is enough to quit, as the cleared workspace no longer counts as altered.
  pc::HeadlessResult r = run({"f.txt"}, "F1 n \"g.txt\" Enter F1 c dump:ask y dump:cleared F10");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.dump("ask")->contains("Workspace changes have not been saved."));
  const pc::ScreenDump* d = r.dump("cleared");
  EXPECT_EQ(d->line(0), "");
  EXPECT_EQ(d->line(22).substr(0, 3), "1  ");
  EXPECT_EQ(read("f.txt"), "text\n");
}

TEST_F(WexProgram, LoadCommandInsertsAFile) {
  write("a.txt", "alpha\n");
  write("b.txt", "beta\n");
  // The file goes in at the cursor, above "alpha", and the workspace keeps the name a.txt. The
  // second load gives an empty name; that part is checked only through the exit status after F10
  // y.
  pc::HeadlessResult r = run({"a.txt"}, "F1 l \"b.txt\" Enter dump:loaded F1 l Enter dump:selector F10 y");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("loaded");
  EXPECT_EQ(d->line(0), "beta");
  EXPECT_EQ(d->line(1), "alpha");
  EXPECT_EQ(d->line(22).substr(0, 8), "1 a.txt ");
}

TEST_F(WexProgram, OverlongNameIsRefused) {
  std::string name(70, 'n');
  pc::HeadlessResult r = run({name}, "dump:refused x F10");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("refused");
  EXPECT_TRUE(d->contains("File name too long (64 characters at most).")) << d->all_text();
}

TEST_F(WexProgram, ReadOnlyFileAsAnOrdinaryUser) {
  write("ro.txt", "locked\r\n");
  fs::permissions(dir / "ro.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The directory is open to all, so creating files in it is allowed and the refusal has to come
  // from the mode of ro.txt itself.
  fs::permissions(dir, fs::perms::all);
  std::vector<std::string> args = {"ro.txt"};
  std::string prog = wex;
  if (::geteuid() == 0) {
    // As root every file is writable: run as nobody, who must reach the tree.
    std::string probe = "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c 'test -x \"" + wex +
                        "\" && cd \"" + dir.string() + "\"' > /dev/null 2>&1";
    // The probe drops privileges in the same way as the real run, so a missing setpriv also leads
    // to a skip instead of a failure.
    if (std::system(probe.c_str()) != 0) GTEST_SKIP() << "an ordinary user cannot reach " << dir;
    // The harness's own directory (key script, dumps) must be open to that
    // user too.
    args = {"-c",
            "chmod 777 \"${CORVEL_KEYS_FILE%/*}\" && exec setpriv --reuid=65534 --regid=65534 "
            "--clear-groups \"$0\" ro.txt",
            wex};
    // With sh -c, the argument after the script becomes $0, here the path of wex. The chmod must
    // come before setpriv, while the shell is still root; exec then puts the editor in the shell's
    // place, so its exit status is the one reported.
    prog = "/bin/sh";
  }
  pc::HeadlessOptions o;
  o.cwd = dir.string();
  pc::HeadlessResult r =
      pc::headless_run(prog, args, "dump:loaded F1 s dump:saved x F10", o);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_EQ(r.dump("loaded")->line(22).substr(0, 19), "1 ro.txt[Read Only]");
  EXPECT_TRUE(r.dump("saved")->contains("Access denied.")) << r.dump("saved")->all_text();
  EXPECT_EQ(read("ro.txt"), "locked\r\n");
  EXPECT_FALSE(fs::exists(dir / "ro.bak"));
}

TEST_F(WexProgram, CharactersByNumberAndControlKeysAreTyped) {
  pc::HeadlessResult r = run({}, "+Alt 1 2 8 -Alt +Alt 6 5 -Alt Ctrl+L Ctrl+2 dump:typed F1 n \"t.txt\" Enter F1 s F10");
  ASSERT_EQ(r.status, 0) << r.err;
  // The literal is split because a hex escape takes in every hex digit that follows: "\x80A" would
  // be one escape. Alt with 128 and 65 gives the bytes 0x80 and "A", Ctrl+L gives 0x0C, and Ctrl+2
  // adds nothing to the line.
  EXPECT_EQ(r.dump("typed")->line(0), "\x80" "A\x0C");
  EXPECT_EQ(read("t.txt"), "\x80" "A\x0C\n");
}

TEST_F(WexProgram, BlockCursorInInsertModeUnderlineAfterIns) {
  write("f.txt", "abc\n");
  pc::HeadlessResult r = run({"f.txt"}, "Right dump:insert Ins dump:typeover F10");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* ins = r.dump("insert");
  // In insert mode the cursor is a cell with another attribute and the hardware cursor is hidden.
  // After Ins the cell has the text attribute again and the hardware cursor stands in column 1.
  EXPECT_EQ(ins->attr(0, 1), 0x70);
  EXPECT_EQ(ins->attr(0, 0), 0x1E);
  EXPECT_TRUE(ins->cursor_hidden);
  const pc::ScreenDump* over = r.dump("typeover");
  EXPECT_EQ(over->attr(0, 1), 0x1E);
  EXPECT_FALSE(over->cursor_hidden);
  EXPECT_EQ(over->cursor_start, 6);
  EXPECT_EQ(over->cursor_col, 1);
}

TEST_F(WexProgram, TrailingSpacesGoWhenTheCursorLeavesTheLine) {
  pc::HeadlessResult r = run({}, "\"ab  \" Down F1 n \"t.txt\" Enter F1 s F10");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("t.txt"), "ab\n");
}

TEST_F(WexProgram, ViewShiftsRightWithTheCursor) {
  std::string digits;
  for (int i = 0; i < 120; ++i) digits += char('0' + i % 10);
  write("f.txt", digits + "\n");
  std::string right;
  for (int i = 0; i < 85; ++i) right += "Right ";
  pc::HeadlessResult r = run({"f.txt"}, right + "dump:col85 F10");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("col85");
  // With the cursor at column 85 the view starts at 85 - 79 = 6, just far enough to keep it in the
  // last cell. The repeating digits make a shift by one column visible.
  EXPECT_EQ(d->line(0), digits.substr(6, 80));
  EXPECT_EQ(d->cursor_col, 79);
  EXPECT_EQ(d->line(22).substr(60), "Line     1   Col  86");
}

TEST_F(WexProgram, TypingPastTheRightEdgeShiftsTwentyMore) {
  pc::HeadlessResult r = run({}, "\"" + std::string(80, 'x') + "\" dump:typed F10 y");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("typed");
  // Column 80 reached while typing: the view starts at 80 - 79 + 20 = 21.
  EXPECT_EQ(d->line(0), std::string(59, 'x'));
  EXPECT_EQ(d->cursor_col, 59);
}

TEST_F(WexProgram, TwentyFourRowTerminal) {
  write("f.txt", "text\n");
  pc::HeadlessResult r = run({"f.txt"}, "dump:small F10", "", 24);
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("small");
  ASSERT_EQ(d->rows, 24);
  // The status and help rows stay at the bottom, so the text area gives up the row: the status
  // line is at 24 - 3 = 21 instead of 22.
  EXPECT_EQ(d->line(21).substr(0, 8), "1 f.txt ");
  EXPECT_EQ(d->line(22).substr(0, 7), "F1 File");
  EXPECT_EQ(d->line(23).substr(0, 12), "F2 Workspace");
}

TEST_F(WexProgram, PipeNamedOnTheCommandLineIsRefusedNotWaitedOn) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  pc::HeadlessOptions o;
  o.cwd = dir.string();
  // Opening a FIFO for reading normally blocks until a writer opens it, and here there is none.
  // The limit turns such a wait into a failed test.
  o.timeout_seconds = 10;
  pc::HeadlessResult r = pc::headless_run(wex, {"fifo"}, "dump:refused x F10", o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.dump("refused")->contains("Access denied.")) << r.dump("refused")->all_text();
}

TEST_F(WexProgram, PipedUtf8TextIsEditedAsCharacters) {
  pc::HeadlessResult r = run({}, "dump:start End \"\\x81\" F1 s F10", "Grüße — Köln\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("start");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(0), "Gr\x81\xE1" "e \xFE K\x94ln");   // CP437 cells
  EXPECT_EQ(read("PIPED"), "Grüße — Kölnü\n");
}

TEST_F(WexProgram, PipedTextThatIsNotUtf8IsReadAgainByteByByte) {
  // Valid UTF-8 over several reads, then a bad byte: the TABs after "ü"
  // expand by bytes, as in any text that is not UTF-8.
  std::string in, want;
  for (int k = 0; k < 5000; ++k) {
    in += "ü\tx\n";
    // "ü" is two bytes, so the TAB fills from column 2 to 8 with six spaces; counted by characters
    // it would be seven. The 5000 lines of five bytes put 25000 bytes ahead of the bad one, and
    // the first lines must still come out expanded by bytes.
    want += "ü      x\n";
  }
  in += "\xFF\n";
  want += "\xFF\n";
  pc::HeadlessResult r = run({}, "F1 s F10", in);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read("PIPED"), want);
}
