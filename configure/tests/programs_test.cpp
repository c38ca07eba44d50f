// The configurators over copies of the real programs: each program holds
// the marker once, and a configured copy keeps its length, still runs and
// shows the new settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configure/tests/fixture.h"

namespace {

using namespace cfgtest;

// Steps on by one byte after each hit, not by the marker's length, so overlapping copies would
// count too. Bytes without the marker give 0.
std::size_t marker_count(const std::string& bytes) {
  std::size_t n = 0;
  for (std::size_t at = bytes.find(marker()); at != std::string::npos; at = bytes.find(marker(), at + 1)) ++n;
  return n;
}

// A copy of a built program in dir (the original in the build tree is
// never configured).
std::string copy_program(const std::string& dir, const std::string& name) {
  // The returned path is inside dir, so callers can run the copy or read it back. A file of that
  // name already in dir is replaced.
  std::string to = dir + "/" + name;
  std::filesystem::copy_file(std::string(CORVEL_BIN_DIR) + "/" + name, to,
                             std::filesystem::copy_options::overwrite_existing);
  return to;
}

pc::HeadlessResult run_in(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
                          const std::string& keys) {
  // The program runs with dir as its working directory, so tests can pass bare names such as "idx"
  // or "t.txt". The keys are played headless, with a limit of 30 seconds.
  pc::HeadlessOptions o;
  o.cwd = dir;
  o.timeout_seconds = 30;
  return pc::headless_run(program, args, keys, o);
}

TEST(ConfiguredPrograms, EveryConfigurableProgramHoldsTheMarkerOnce) {
  // ixseek is expected in every build; the others join the list only when the build defines their
  // macro.
  std::vector<std::string> names = {"ixseek"};
#ifdef CORVEL_HAVE_WEX
  names.push_back("wex");
#endif
#ifdef CORVEL_HAVE_JEXRUN
  names.push_back("jexrun");
#endif
#ifdef CORVEL_HAVE_JEXRES
  names.push_back("jexres");
#endif
  for (const std::string& n : names) {
    std::string bytes = read_file(std::string(CORVEL_BIN_DIR) + "/" + n);
    // An empty read would also count 0 markers, so it is ruled out first and a failure below
    // really concerns the marker.
    ASSERT_FALSE(bytes.empty()) << n;
    EXPECT_EQ(marker_count(bytes), 1u) << n;
  }
}

TEST(ConfiguredPrograms, IxseekConfiguredByIxcfg) {
  std::string dir = test_dir();
  std::string ixseek = copy_program(dir, "ixseek");
  copy_program(dir, "notindex.wds");
  write_file(dir + "/a.txt", "hello world text\n");
  write_file(dir + "/b.txt", "another file\n");
  // ixmake runs straight from the build tree because it is not configured here; the index it makes
  // from the two texts is what ixseek opens below.
  auto made = run_in(dir, CORVEL_BIN_DIR "/ixmake", {"idx", "a.txt", "b.txt"}, "");
  ASSERT_EQ(made.status, 0) << made.out;
  // Taken before ixcfg runs, to show that the settings are changed in place without moving the end
  // of the file.
  const std::size_t size = read_file(ixseek).size();

  // NORMAL White on Red, INVERSE Black on Green, ACTIVE Yellow on Magenta,
  // descriptions as Subject.
  auto r = run_cfg(dir, "ixcfg", {},
                   "Enter Enter Down Enter Down Down Down Enter Enter " + repeat("Up", 5) + "Enter Enter " +
                       repeat("Down", 5) + "Enter Enter Down Down Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(ixseek).size(), size);

  auto s = run_in(dir, ixseek, {"idx"}, "dump:start Alt+X");
  ASSERT_EQ(s.status, 0) << s.err;
  const pc::ScreenDump* d = s.dump("start");
  ASSERT_NE(d, nullptr);
  // The high digit of an attribute is the background and the low digit the foreground: 0x20 is
  // black (0) on green (2), 0x5E yellow (14) on magenta (5), 0x4F white (15) on red (4).
  EXPECT_EQ(d->attr(0, 0), 0x20) << "query line in the new inverse colour";
  EXPECT_EQ(d->attr(1, 0), 0x5E) << "current file in the new active colour";
  EXPECT_EQ(d->attr(2, 0), 0x4F) << "list in the new normal colour";
  EXPECT_EQ(d->attr(10, 40), 0x4F);
  // rfind with position 0 matches only at the start of the line, so anything shown ahead of the
  // description fails.
  EXPECT_EQ(d->line(1).rfind("hello world text", 0), 0u) << "Subject: the description only";
}

#ifdef CORVEL_HAVE_WEX
TEST(ConfiguredPrograms, WexConfiguredByWexcfg) {
  std::string dir = test_dir();
  std::string wex = copy_program(dir, "wex");
  const std::size_t size = read_file(wex).size();
  write_file(dir + "/t.txt", "some text\n");
  // The same copy is run before and after wexcfg, so a difference between the two screens comes
  // from the new settings.
  auto before = run_in(dir, wex, {"t.txt"}, "dump:start");
  const pc::ScreenDump* b = before.dump("start");
  ASSERT_NE(b, nullptr) << before.err;

  // Typeover, NORMAL White on Red.
  auto r = run_cfg(dir, "wexcfg", {}, "Enter Up Enter Enter Down Enter Down Down Down Enter " + enters(6));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(wex).size(), size);
  EXPECT_EQ(read_file(dir + "/wex.cfg").size(), 20u);
  // Read back from wex itself, so settings that reached only wex.cfg would fail here.
  WexParams p = block_in<WexParams>(read_file(wex));
  EXPECT_EQ(p.entry_mode, 0);
  EXPECT_EQ(p.normal_colour, 0x4F);

  auto after = run_in(dir, wex, {"t.txt"}, "dump:start");
  const pc::ScreenDump* a = after.dump("start");
  ASSERT_NE(a, nullptr) << after.err;
  EXPECT_TRUE(a->contains("some text"));
  EXPECT_EQ(b->attr(5, 10), 0x1E);
  EXPECT_EQ(a->attr(5, 10), 0x4F) << "the text area in the new normal colour";
  // Only a change is checked, not which entry mode hides the cursor.
  EXPECT_NE(a->cursor_hidden ? 1 : 0, b->cursor_hidden ? 1 : 0) << "another cursor for typeover";
}
#endif

#if defined(CORVEL_HAVE_JEXRUN) || defined(CORVEL_HAVE_JEXRES)
TEST(ConfiguredPrograms, NotesProgramsConfiguredByJexcfg) {
  std::string dir = test_dir();
  std::vector<std::string> names;
#ifdef CORVEL_HAVE_JEXRES
  names.push_back("jexres");
#endif
#ifdef CORVEL_HAVE_JEXRUN
  names.push_back("jexrun");
#endif
  // jexrun without arguments prints its usage: it still does after the
  // change.  (jexres without arguments would start a shell.)
  std::vector<std::size_t> sizes;
  // Copies and measures in one pass, so sizes[i] belongs to names[i] in the checks below.
  for (const std::string& n : names) sizes.push_back(read_file(copy_program(dir, n)).size());
#ifdef CORVEL_HAVE_JEXRUN
  auto usage = run_in(dir, dir + "/jexrun", {}, "");
#endif
  // All: BIOS output, NORMAL White on Red, TAB stops 8.
  auto r = run_cfg(dir, "jexcfg", {},
                   "Down Down Down Enter Up Enter Enter Down Enter Down Down Down Enter " + enters(5) +
                       "Esc \"8\" Enter " + enters(4));
  // jex is not copied into dir, so All has to pass over it and still end with status 0.
  ASSERT_EQ(r.status, 0) << r.err;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string path = dir + "/" + names[i];
    std::string bytes = read_file(path);
    EXPECT_EQ(bytes.size(), sizes[i]) << names[i];
    NotesParams p = block_in<NotesParams>(bytes);
    // One Up from Passive (3) gives BIOS (2), and the single set of answers must turn up in each
    // program.
    EXPECT_EQ(p.video_method, 2) << names[i];
    EXPECT_EQ(p.normal_colour, 0x4F) << names[i];
    EXPECT_EQ(p.tab_width, 8) << names[i];
  }
#ifdef CORVEL_HAVE_JEXRUN
  auto after = run_in(dir, dir + "/jexrun", {}, "");
  // Compared with the earlier run rather than with fixed values, so the test does not depend on
  // the usage text or its exit status.
  EXPECT_EQ(after.status, usage.status);
  EXPECT_EQ(after.out, usage.out);
#endif
}
#endif

}  // namespace
