// A program that switches a lock flag off by writing the shift-flag byte
// (as the notes do when they leave scroll mode) keeps it off: the front end
// takes the change into its own lock state instead of putting it back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/headless.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"

TEST(LockFlags, AProgramsWriteOfTheShiftFlagsStays) {
  std::vector<pc::ScriptEvent> ev;
  std::string err;
  ASSERT_TRUE(pc::parse_key_script("ScrollLock x ScrollLock y", &ev, &err)) << err;
  pc::Headless h(std::move(ev), 9);
  h.set_exit_at_end(false);
  pc::set_frontend(&h);
  pc::reset(pc::Adapter::vga, 25);
  pc::input_wait();
  EXPECT_EQ(pc::bda_u8(pc::bda_shift_flags) & pc::flag_scroll, pc::flag_scroll);
  *pc::mem(0x40, pc::bda_shift_flags) &= std::uint8_t(~pc::flag_scroll);
  EXPECT_EQ(pc::bda_u8(pc::bda_shift_flags) & pc::flag_scroll, 0) << "switched off by the program";
  pc::Regs r;
  r.ax = 0;
  pc::int16(r);  // x
  pc::input_wait();
  EXPECT_EQ(pc::bda_u8(pc::bda_shift_flags) & pc::flag_scroll, pc::flag_scroll)
      << "the next Scroll Lock key switches it on again";
  pc::set_frontend(nullptr);
}

TEST(LockFlags, AdoptTakesOnlyTheLockBits) {
  std::uint8_t toggles = pc::flag_scroll | pc::flag_insert;
  // Unchanged lock bits (only a held Ctrl differs): nothing taken.
  pc::adopt_lock_flags(pc::flag_scroll | pc::flag_insert, pc::flag_scroll | pc::flag_insert | pc::flag_ctrl, toggles);
  EXPECT_EQ(toggles, pc::flag_scroll | pc::flag_insert);
  pc::adopt_lock_flags(pc::flag_insert | pc::flag_ctrl, pc::flag_scroll | pc::flag_insert, toggles);
  EXPECT_EQ(toggles, pc::flag_insert);
}
