/*
 * Drives the note pool through allocation, freeing, resizing and exhaustion, checking it by
 * returned pointers and by its own counters. The first request creates the pool, so tests allocate
 * before they read its size or segment. A block costs two bytes more than was asked, with a floor
 * of six, and the byte counts below include that. Freed space either rejoins the free top or waits
 * on the free list, which is why several tests place a guard block above the one they free.
 */
#include <vector>

#include "notes/tests/pool_fixture.h"

TEST_F(PoolTest, ConventionalPoolHoldsPileMemoryLessSixteen) {
  ASSERT_NE(pool_alloc(1), nullptr);
  EXPECT_FALSE(pool_info().in_ems);
  // 41 * 1024 - 16 = 41968 bytes.
  EXPECT_EQ(pool_info().size, 41u * 1024 - 16);
  fresh(false, 64);
  ASSERT_NE(pool_alloc(1), nullptr);
  EXPECT_EQ(pool_info().size, 65520u);
}

TEST_F(PoolTest, ExpandedMemoryTakesFourPagesInTheFrame) {
  fresh(true);
  ASSERT_NE(pool_alloc(1), nullptr);
  EXPECT_TRUE(pool_info().in_ems);
  EXPECT_EQ(pool_info().size, 65520u);
  EXPECT_EQ(pool_info().segment, pc::ems_frame_segment);
  EXPECT_EQ(pc::ems_pages_in_use(), 4);
  pool_release_ems();
  EXPECT_EQ(pc::ems_pages_in_use(), 0);
}

TEST_F(PoolTest, TooFewFreeExpandedPagesGiveConventionalMemory) {
  fresh(true);
  // One page short of the four the pool takes, so having a manager present is not enough.
  pc::set_ems_pages(3);
  ASSERT_NE(pool_alloc(1), nullptr);
  EXPECT_FALSE(pool_info().in_ems);
  EXPECT_EQ(pool_info().size, 41u * 1024 - 16);
}

TEST_F(PoolTest, FailedDosAllocationFailsTheRequestAndTheNextOneTriesAgain) {
  pc::set_dos_memory_limit(100);
  EXPECT_EQ(pool_alloc(10), nullptr);
  // A failed creation must leave the pool marked as not created, or the next request would not try
  // again.
  EXPECT_FALSE(pool_info().created);
  pc::set_dos_memory_limit(0xFFFF);
  EXPECT_NE(pool_alloc(10), nullptr);
}

TEST_F(PoolTest, FreedBlockIsReusedAndTheTopBlockGoesBackToTheFreeTop) {
  void* a = pool_alloc(10);
  void* b = pool_alloc(10);
  unsigned top = pool_info().free_top;
  pool_free(a);
  EXPECT_EQ(pool_alloc(10), a);
  pool_free(b);
  // b took 10 + 2 = 12 bytes right below the free top. The free list stays empty because a is in
  // use again.
  EXPECT_EQ(pool_info().free_top, top - 12);
  EXPECT_EQ(pool_free_list_bytes(), 0u);
}

TEST_F(PoolTest, SmallestBlockIsSixBytes) {
  void* a = pool_alloc(0);
  void* b = pool_alloc(1);
  EXPECT_EQ(pool_block_size(a), 6u);
  EXPECT_EQ(pool_block_size(b), 6u);
  EXPECT_EQ(pool_block_size(pool_alloc(5)), 7u);
}

// A free block of 22 bytes met by requests of different sizes: at most 5
// bytes to spare takes the whole block, more splits it from the high end.
TEST_F(PoolTest, FiveByteRule) {
  struct Case { unsigned request; unsigned block; unsigned left_free; unsigned at; };
  const Case cases[] = {
      {20, 22, 0, 0},   // exact fit
      {15, 22, 0, 0},   // 17 needed, 5 to spare: whole block
      {14, 16, 6, 6},   // 16 needed, 6 to spare: cut from the high end
      {4, 6, 16, 16},
  };
  for (const Case& c : cases) {
    fresh(false);
    void* a = pool_alloc(20);
    ASSERT_NE(pool_alloc(4), nullptr);  // keeps a off the free top
    pool_free(a);
    ASSERT_EQ(pool_free_list_bytes(), 22u);
    void* p = pool_alloc(c.request);
    SCOPED_TRACE(c.request);
    // For a request of 14, the 16-byte block starts 6 bytes into the old one, and those low 6
    // bytes stay on the free list.
    EXPECT_EQ(pool_block_size(p), c.block);
    EXPECT_EQ(pool_free_list_bytes(), c.left_free);
    EXPECT_EQ(offset(p), offset(a) + c.at);
  }
}

TEST_F(PoolTest, NeighbouringFreeBlocksMerge) {
  void* a = pool_alloc(10);
  void* b = pool_alloc(20);
  void* c = pool_alloc(30);
  // Keeps c off the free top, so freeing it adds to the free list.
  ASSERT_NE(pool_alloc(1), nullptr);
  pool_free(a);
  pool_free(c);
  EXPECT_EQ(pool_free_list_bytes(), 12u + 32u);
  // b lies between two free blocks, so this one call must join on both sides.
  pool_free(b);
  EXPECT_EQ(pool_free_list_bytes(), 12u + 22u + 32u);
  // One block now: a request of all of it fits where a was.
  EXPECT_EQ(pool_alloc(12 + 22 + 32 - 2), a);
}

TEST_F(PoolTest, ReallocCopiesAndFreesTheOldBlock) {
  auto* a = static_cast<char*>(pool_alloc(4));
  std::memcpy(a, "abcd", 4);
  auto* b = static_cast<char*>(pool_realloc(a, 40));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(b, 4), "abcd");
  // The old block's 4 + 2 bytes.
  EXPECT_EQ(pool_free_list_bytes(), 6u);
}

TEST_F(PoolTest, FreePercentStartsAtHundredAndNeverGoesAbove) {
  void* early = pool_alloc(3000);
  // Sets the 100 percent mark while early is still held; freeing it then leaves more room than the
  // mark, and the result must be capped.
  pool_mark_full();
  EXPECT_EQ(free_percent(), 100);
  pool_free(early);
  EXPECT_EQ(free_percent(), 100);
  std::vector<void*> blocks;
  while (void* p = pool_alloc(1000)) blocks.push_back(p);
  // Each block takes 1002 bytes, so the loop stops with less than that left at the top, about 2
  // percent of the pool.
  EXPECT_LE(free_percent(), 3);
  EXPECT_GE(free_percent(), 1);
  for (void* p : blocks) pool_free(p);
  EXPECT_EQ(free_percent(), 100);
}

TEST_F(PoolTest, FullPoolRefusesAndKeepsWhatItHolds) {
  std::vector<unsigned char*> blocks;
  while (auto* p = static_cast<unsigned char*>(pool_alloc(777))) {
    std::memset(p, int(blocks.size() & 0xFF), 777);
    blocks.push_back(p);
  }
  EXPECT_EQ(pool_alloc(777), nullptr);
  // A resize that fails must leave the old block allocated and unchanged; the pattern check below
  // covers blocks[0] too.
  EXPECT_EQ(pool_realloc(blocks[0], 5000), nullptr);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (int k = 0; k < 777; ++k) ASSERT_EQ(blocks[i][k], i & 0xFF);
}

TEST_F(PoolTest, DosModeRequestsStayOutOfThePool) {
  pool_alloc(1);
  pool_mark_full();
  set_alloc_mode(alloc_mode::dos);
  void* p = pool_alloc(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(pool_block_size(p), 0u);  // not a pool block
  EXPECT_EQ(free_percent(), 100);
  // Freed before the mode goes back to pool, so request and release run in the same mode.
  pool_free(p);
  set_alloc_mode(alloc_mode::pool);
}

TEST_F(PoolTest, FarPointersRoundTrip) {
  void* p = pool_alloc(10);
  std::uint32_t f = far_of(p);
  // The segment is in the high 16 bits; null maps to plain 0, without the pool's segment.
  EXPECT_EQ(f >> 16, pool_info().segment);
  EXPECT_EQ(from_far(f), p);
  EXPECT_EQ(far_of(nullptr), 0u);
}
