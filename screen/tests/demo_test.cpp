// The demonstration program run headless: its parameter block, patched
// executables, and the headless run helper.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/params.h"
#include "platform/pc/testing/headless_run.h"

namespace {

// Runs the demonstration executable from a key script and judges it by what comes back: exit
// status, error text, labelled screen dumps, events and beeps. A step such as dump:start stores
// the screen under that label and q ends the program, so tests that read dumps check the status
// first. The parameter tests work on the bytes of the executable instead. They find the marked
// block, write other values over it in a copy, and run that copy to see the new colours on the
// screen.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int count_markers(const std::vector<std::uint8_t>& data) {
  int n = 0;
  // Adding to i instead of subtracting from the size keeps a file shorter than the marker from
  // wrapping the unsigned arithmetic; such a file counts 0.
  for (std::size_t i = 0; i + param_marker_len <= data.size(); ++i)
    if (data[i] == '$' && is_param_marker(data.data() + i)) ++n;
  return n;
}

}  // namespace

TEST(Demo, RunsWithTheShippedSettings) {
  pc::HeadlessResult r = pc::headless_run(CORVEL_SCRDEMO, {}, "dump:start q");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("start");
  ASSERT_NE(d, nullptr);
  // Row 1 names the colours in hex, and the attributes read next prove that they are also the ones
  // drawn with.
  EXPECT_EQ(d->line(1).substr(0, 30), "normal=1E inverse=70 active=0E");
  EXPECT_EQ(d->attr(1, 0), 0x1E);
  EXPECT_EQ(d->attr(0, 0), 0x70);
  EXPECT_EQ(d->line(5), "Highlight toggle");
  // Only the first cell is inverse; the second is already back to the normal colour.
  EXPECT_EQ(d->attr(5, 0), 0x70);
  EXPECT_EQ(d->attr(5, 1), 0x1E);
  EXPECT_EQ(d->ch(4, 0), 0xC9) << "CP437 survives the dump";
  EXPECT_EQ(d->ch(4, 21), 0x82);
  ASSERT_FALSE(r.dumps.empty());
  // The script asks for start alone. The run adds a dump of its own at the end, so dumps.back() is
  // not the last one requested.
  EXPECT_EQ(r.dumps.back().label, "exit");
}

TEST(Demo, KeyWordsFromTheScript) {
  // +Ctrl holds the key down until -Ctrl, so the Left between them must report flags=04 like a
  // Ctrl chord.
  pc::HeadlessResult r = pc::headless_run(
      CORVEL_SCRDEMO, {}, "Alt+X Ctrl+PgDn Shift+Tab F10 Ctrl+Alt+U Shift+Up +Ctrl Left -Ctrl dump:keys q");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.dump("keys"), nullptr);
  const pc::ScreenDump& d = *r.dump("keys");
  // With a zero low byte in the word, the code is the high byte plus 256: Alt+X gives 2D00, 2D is
  // 45, and 45 + 256 is 301. Otherwise it is the low byte: Shift+Up gives 4838, and 38 is 56.
  // Flags 0C is Ctrl, 04, with Alt, 08.
  const char* want[] = {"word=2D00 code=301", "word=7600 code=374", "word=0F00 code=271",
                        "word=4400 code=324", "word=1600 code=278 flags=0C", "word=4838 code=56",
                        "word=7300 code=371 flags=04"};
  for (const char* w : want) EXPECT_TRUE(d.contains(w)) << w << "\n" << d.all_text();
}

TEST(Demo, ScriptEndWhileWaitingEndsWithStatusThree) {
  // There is no q, so the program still wants a key when the script runs out. It must end with its
  // own status instead of hanging.
  pc::HeadlessResult r = pc::headless_run(CORVEL_SCRDEMO, {}, "a b");
  EXPECT_EQ(r.status, 3);
  ASSERT_FALSE(r.events.empty());
  EXPECT_NE(r.events.back().find("key script ended"), std::string::npos);
}

TEST(Demo, BadScriptIsRefusedWithAMessage) {
  pc::HeadlessResult r = pc::headless_run(CORVEL_SCRDEMO, {}, "Enter Hyper+Q");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Hyper+Q"), std::string::npos) << r.err;
}

TEST(Demo, ClsClearsTheEmulatedScreen) {
  pc::HeadlessResult r = pc::headless_run(CORVEL_SCRDEMO, {}, "c dump:cls q");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump* d = r.dump("cls");
  ASSERT_NE(d, nullptr);
  // One newline for each of the 25 rows: blank cells leave no text. The attribute is 07 and not
  // the program's 1E, which tells a cleared screen from one filled in the normal colour.
  EXPECT_EQ(d->all_text(), std::string(25, '\n'));
  EXPECT_EQ(d->attr(0, 0), 0x07);
  EXPECT_EQ(d->cursor_row, 0);
  EXPECT_EQ(r.out, "") << "nothing written to standard output";
}

TEST(Demo, ResizeChangesTheRowsTheBiosReports) {
  // An r follows each resize so that row 21 is up to date before the dump. The request for 10 rows
  // ends as 24.
  pc::HeadlessResult r = pc::headless_run(CORVEL_SCRDEMO, {}, "r resize 40 r dump:big resize 10 r dump:small q");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.dump("big"), nullptr);
  EXPECT_EQ(r.dump("big")->line(21), "BIOS rows=40");
  EXPECT_EQ(r.dump("big")->rows, 40);
  EXPECT_EQ(r.dump("small")->line(21), "BIOS rows=24") << "at least 24";
}

TEST(Demo, BeepsAreRecorded) {
  // The box is dumped before Enter is sent, while its message is still on the screen.
  pc::HeadlessResult r = pc::headless_run(CORVEL_SCRDEMO, {}, "b x dump:box Enter q");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.beeps.size(), 2u);
  EXPECT_EQ(r.beeps[0].hz, 100u);
  EXPECT_EQ(r.beeps[1].hz, 2000u);
  const pc::ScreenDump* d = r.dump("box");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(23).substr(0, 6), "ERROR:");
}

TEST(Demo, HeadlessRowsAndAdapterSettings) {
  pc::HeadlessOptions o;
  o.rows = 43;
  pc::HeadlessResult r = pc::headless_run(CORVEL_SCRDEMO, {}, "dump q", o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dumps[0].rows, 43);
  // Rows count from 0, so 41 is the last but one of 43: the line moves with the screen height.
  EXPECT_EQ(r.dumps[0].line(41).substr(0, 5), "DEMO:");
  // Resets all the options, so that the monochrome run does not inherit the 43 rows.
  o = {};
  o.adapter = "mono";
  r = pc::headless_run(CORVEL_SCRDEMO, {}, "dump q", o);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.dumps[0].mode, 7);
  EXPECT_EQ(r.dumps[0].attr(1, 0), 0x1E);
}

TEST(ParameterBlock, MarkerOccursOnceInEachConfigurableProgram) {
  std::vector<std::string> programs = {CORVEL_SCRDEMO};
  for (const char* name : {"ixseek", "jexrun", "jexres", "wex"}) {
    std::string path = std::string(CORVEL_BIN_DIR) + "/" + name;
    struct stat st;
    // A program absent from the directory is passed over, not failed; the demonstration program is
    // checked in any case.
    if (::stat(path.c_str(), &st) == 0) programs.push_back(path);
  }
  for (const std::string& p : programs) {
    std::vector<std::uint8_t> data = read_file(p);
    ASSERT_FALSE(data.empty()) << p;
    // With a second marker it would be unclear which block a patch has to change.
    EXPECT_EQ(count_markers(data), 1) << p;
  }
}

TEST(ParameterBlock, PatchedExecutableRunsWithTheNewValues) {
  std::vector<std::uint8_t> data = read_file(CORVEL_SCRDEMO);
  long at = find_param_block(data.data(), data.size());
  // The offset is that of the marker itself, so the values start param_marker_len bytes further
  // on. They are copied out with memcpy because that address need not be aligned for the struct.
  ASSERT_GE(at, 0);
  IxseekParams shipped;
  std::memcpy(&shipped, data.data() + at + param_marker_len, sizeof shipped);
  EXPECT_EQ(std::memcmp(&shipped, &ixseek_shipped, sizeof shipped), 0) << "shipped values";

  std::vector<std::uint8_t> patched = data;
  IxseekParams p = shipped;
  p.normal_colour = 0x4F;
  p.inverse_colour = 0x2E;
  p.entry_mode = 0;
  std::memcpy(patched.data() + at + param_marker_len, &p, sizeof p);
  std::string copy = std::string(CORVEL_TEST_TMP) + "/scrdemo-patched";
  ::mkdir(CORVEL_TEST_TMP, 0755);
  {
    // The inner scope closes the stream before the copy is run: its bytes must be flushed, and
    // Linux refuses to execute a file that is open for writing.
    std::ofstream out(copy, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(patched.data()), std::streamsize(patched.size()));
  }
  ::chmod(copy.c_str(), 0755);
  // The values are replaced in place, so a different size means that the copy was not written
  // whole.
  EXPECT_EQ(read_file(copy).size(), data.size());

  pc::HeadlessResult r = pc::headless_run(copy, {}, "dump q");
  ASSERT_EQ(r.status, 0) << r.err;
  const pc::ScreenDump& d = r.dumps[0];
  EXPECT_EQ(d.line(1).substr(0, 20), "normal=4F inverse=2E");
  EXPECT_NE(d.line(1).find("entry=0"), std::string::npos);
  EXPECT_EQ(d.attr(1, 0), 0x4F);
  EXPECT_EQ(d.attr(0, 0), 0x2E);

  pc::HeadlessResult orig = pc::headless_run(CORVEL_SCRDEMO, {}, "dump q");
  ASSERT_EQ(orig.status, 0);
  EXPECT_EQ(orig.dumps[0].attr(1, 0), 0x1E) << "the original is untouched";
  std::remove(copy.c_str());
}
