// The emulated expanded-memory manager and DOS memory allocation.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/ems.h"
#include "platform/pc/pc.h"

namespace {
pc::Regs ems(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t dx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  pc::int67(r);
  return r;
}
}  // namespace

TEST(Ems, DriverNamePagesFrameAndMapping) {
  pc::set_ems_present(true);
  pc::set_ems_pages(8);
  pc::reset(pc::Adapter::vga, 25);
  // Interrupt vector 0x67 is four bytes at 0:0x19C, offset first, then segment. The driver name is
  // looked for at offset 10 of that segment, as programs do to detect the manager.
  const std::uint8_t* vec = pc::mem(0, 0x67 * 4);
  std::uint16_t seg = std::uint16_t(vec[2] | (vec[3] << 8));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pc::mem(seg, 10)), 8), "EMMXXXX0");
  EXPECT_EQ(ems(0x4000).ah(), 0);
  EXPECT_EQ(ems(0x4200).bx, 8);
  pc::Regs a = ems(0x4300, 4);
  ASSERT_EQ(a.ah(), 0);
  std::uint16_t h = a.dx;
  EXPECT_EQ(ems(0x4200).bx, 4);
  // 8 pages less the 4 just allocated leave 4, so a request for 5 is refused.
  EXPECT_EQ(ems(0x4300, 5).ah(), 0x88);  // more than are free
  std::uint16_t frame = ems(0x4100).bx;
  std::uint8_t* page0 = pc::mem(frame, 0);
  // Logical pages 0 and 1 through physical page 0: each keeps its bytes.
  ASSERT_EQ(ems(0x4400, 0, h).ah(), 0);
  page0[5] = 'A';
  ASSERT_EQ(ems(0x4400, 1, h).ah(), 0);
  // The same address now shows logical page 1, so the 'A' written to page 0 must not be seen.
  EXPECT_EQ(page0[5], 0);
  page0[5] = 'B';
  // Save the map (page 1 in physical 0), map page 0, restore: page 1 again.
  ASSERT_EQ(ems(0x4700, 0, h).ah(), 0);
  // A handle holds one saved map at a time, so a second save before the restore is refused.
  EXPECT_EQ(ems(0x4700, 0, h).ah(), 0x8D);
  ASSERT_EQ(ems(0x4400, 0, h).ah(), 0);
  EXPECT_EQ(page0[5], 'A');
  ASSERT_EQ(ems(0x4800, 0, h).ah(), 0);
  EXPECT_EQ(page0[5], 'B');
  // The handle owns logical pages 0 to 3, so 9 is out of range; next, AL = 4 is past the last
  // physical page, 3.
  EXPECT_EQ(ems(0x4400, 9, h).ah(), 0x8A);
  EXPECT_EQ(ems(0x4404, 0, h).ah(), 0x8B);
  EXPECT_EQ(ems(0x4500, 0, h).ah(), 0);
  // The handle was released on the line before, so mapping through it fails.
  EXPECT_EQ(ems(0x4400, 0, h).ah(), 0x83);
  EXPECT_EQ(pc::ems_pages_in_use(), 0);
  pc::set_ems_pages(32);
}

TEST(Ems, AbsentManagerLeavesNoDriverName) {
  pc::set_ems_present(false);
  pc::reset(pc::Adapter::vga, 25);
  const std::uint8_t* vec = pc::mem(0, 0x67 * 4);
  std::uint16_t seg = std::uint16_t(vec[2] | (vec[3] << 8));
  EXPECT_NE(std::string(reinterpret_cast<const char*>(pc::mem(seg, 10)), 8), "EMMXXXX0");
  EXPECT_EQ(ems(0x4000).ah(), 0x80);
  pc::set_ems_present(true);
  pc::reset(pc::Adapter::vga, 25);
}

// Sizes and results are in 16-byte paragraphs. Once a is freed, the 0x800 request must land in
// that hole, not after b; 0x9000 paragraphs (576 KB) no longer fit, and freeing a segment that was
// not handed out gives -1.
TEST(DosMemory, FirstFitAndRefusalWhenFull) {
  pc::reset(pc::Adapter::vga, 25);
  std::uint16_t a = pc::dos_alloc(0x1000);
  std::uint16_t b = pc::dos_alloc(0x1000);
  ASSERT_NE(a, 0);
  EXPECT_EQ(b, a + 0x1000);
  EXPECT_EQ(pc::dos_free(a), 0);
  EXPECT_EQ(pc::dos_alloc(0x800), a);
  EXPECT_EQ(pc::dos_alloc(0x9000), 0);
  EXPECT_EQ(pc::dos_free(0x1234), -1);
}
