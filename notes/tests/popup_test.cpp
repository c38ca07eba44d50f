// pop_up() in-process: the allocator switch around it, the expanded-memory
// map of the program put back, the saved screen and cursor, the desk kept;
// jexrun's command line without a terminal.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "notes/browse.h"
#include "notes/popup.h"
#include "notes/tests/notes_fixture.h"
#include "platform/pc/testing/headless_run.h"

namespace {

class PopUpTest : public NotesTest {
 protected:
  // machine() with the expanded-memory manager present or not.
  void start(const std::string& script, bool ems) {
    machine(script);
    pc::set_ems_present(ems);
    pc::reset(pc::Adapter::vga, 25);
    pool_reset();
    pile = Pile{};
    notes_view = NotesView{};
    screen_init_notes(notes_params(), jex_error_text);
    save_video_state();
    enter_text_mode();
    notes_commands_install();
    notes_start();
    rebuild_desk();
    hook_interrupts();
  }
  void TearDown() override {
    unhook_interrupts();
    popup_switches_allocator = false;
    set_alloc_mode(alloc_mode::pool);
    NotesTest::TearDown();
  }
  int ems(std::uint16_t ax, std::uint16_t bx, std::uint16_t dx) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.dx = dx;
    pc::int67(r);
    return r.ah();
  }
};

}  // namespace

TEST_F(PopUpTest, NotesTakeThePoolInsideThePopUpAndTheProgramGetsItsMapBack) {
  for (bool with_ems : {false, true}) {
    SCOPED_TRACE(with_ems ? "expanded memory" : "conventional memory");
    start("N \"abc\" Esc q J", with_ems);
    ASSERT_EQ(pool_info().in_ems, with_ems);
    // The program's own state: its screen, its cursor, its expanded-memory
    // page in the frame.
    std::uint8_t* video = pc::mem(0xB800, 0);
    std::memcpy(video, "P\x07R\x07G\x07", 6);
    pc::Regs cur;
    cur.ax = 0x0200;
    cur.dx = 0x0A05;
    pc::int10(cur);
    pc::Regs al;
    al.ax = 0x4300;
    al.bx = 1;
    if (with_ems) {
      pc::int67(al);
      ASSERT_EQ(al.ah(), 0);
      ASSERT_EQ(ems(0x4400, 0, al.dx), 0);  // the program's page in physical page 0
      std::memcpy(pc::mem(pc::ems_frame_segment, 0), "mine", 4);
    }
    popup_switches_allocator = true;
    set_alloc_mode(alloc_mode::dos);

    pop_up();

    EXPECT_FALSE(notes_active());
    EXPECT_EQ(current_alloc_mode(), alloc_mode::dos);
    EXPECT_EQ(std::memcmp(video, "P\x07R\x07G\x07", 6), 0) << "the program's screen";
    pc::Regs r;
    r.ax = 0x0300;
    pc::int10(r);
    EXPECT_EQ(r.dx, 0x0A05) << "the program's cursor";
    if (with_ems) {
      EXPECT_EQ(std::memcmp(pc::mem(pc::ems_frame_segment, 0), "mine", 4), 0);
    }
    // The note was made in the pool (mapped again to look at it).
    set_alloc_mode(alloc_mode::pool);
    for (int page = 0; with_ems && page < 4; ++page) {
      ASSERT_EQ(ems(std::uint16_t(0x4400 | page), std::uint16_t(page), std::uint16_t(pool_info().ems_handle)), 0);
    }
    ASSERT_EQ(pile_count(), 1);
    EXPECT_EQ(far_of(pile_note(0)) >> 16, pool_info().segment);
    ASSERT_EQ(line_count(pile_note(0)), 1);
    EXPECT_EQ(std::string(line_text(pile_note(0), 0), 3), "abc");
    if (with_ems) ems(0x4500, 0, al.dx);
  }
}

TEST_F(PopUpTest, TheDeskIsKeptBetweenPopUps) {
  start("N \"first\" Esc q J  dump:second q J", false);
  pop_up();
  // The program draws over the screen between pop-ups.
  std::memset(pc::mem(0xB800, 0), 'x', 25 * 160);
  pop_up();
  ASSERT_FALSE(h->output().empty());
  EXPECT_NE(h->output().find("first"), std::string::npos) << "the note is on the desk again";
  EXPECT_EQ(ch(0, 0), 'x') << "and the program's screen back afterwards";
}

TEST(JexrunHeadless, CommandLineAndExitCodes) {
  // Without a terminal the program simply runs: the command line, the
  // pile load and the exit codes are the same.
  std::string dir = std::string(CORVEL_TEST_TMP) + "/notes/JexrunHeadless";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/work.jex", std::ios::binary) << std::string("\0\0\1\0Jex", 7) + std::string(37, '\0');
  struct Case { std::vector<std::string> args; int status; std::string out; };
  const Case cases[] = {
      {{"work"}, 0, "Usage:  jexrun <notefile>[.jex] <program>[.exe|.com] [program parms...]\n"},
      {{"work", "sh", "-c", "echo \"ran [$0] [$1]\"", "zero", "one two"}, 0, "ran [zero] [one two]\n"},
      {{"work", "false"}, 1, "Could not run program [false].\n"},
      {{"nope", "true"}, 1, "File [nope.jex] not found.\n"},
      {{"work", "no-such-program"}, 1, "Could not run program [no-such-program].\n"},
  };
  pc::HeadlessOptions opt;
  opt.cwd = dir;
  for (const Case& c : cases) {
    pc::HeadlessResult r = pc::headless_run(CORVEL_BIN_DIR "/jexrun", c.args, "", opt);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
}
