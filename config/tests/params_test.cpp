// Parameter-block layouts, shipped values and finding the marker.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "config/params.h"

// Pins the byte layout of the settings structures, the values they start with and the search for
// the marker, because blocks are stored and rewritten as raw bytes. The accessors return
// references into program-wide blocks, so the tests share that state, and one that changes a
// setting has to put it back.
TEST(ParamLayouts, FieldOffsets) {
  EXPECT_EQ(offsetof(IxseekParams, normal_colour), 3u);
  EXPECT_EQ(offsetof(IxseekParams, reserved6), 6u);
  EXPECT_EQ(offsetof(IxseekParams, description_style), 11u);
  EXPECT_EQ(offsetof(IxseekParams, word_wrap), 12u);
  EXPECT_EQ(offsetof(NotesParams, tab_width), 6u);
  EXPECT_EQ(offsetof(NotesParams, pile_memory_k), 9u);
  EXPECT_EQ(offsetof(NotesParams, default_pile), 10u);
  EXPECT_EQ(offsetof(WexParams, video_method), 2u);
  EXPECT_EQ(offsetof(WexParams, normal_colour), 5u);
  EXPECT_EQ(offsetof(WexParams, word_wrap), 8u);
  EXPECT_EQ(offsetof(ParamBlock<WexParams>, p), 11u);
}

TEST(ParamLayouts, ShippedBytes) {
  const std::uint8_t ix[13] = {1, 0, 0, 0x1E, 0x70, 0x0E, 4, 0x50, 0x19, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(&ixseek_params(), ix, 13), 0);
  const std::uint8_t wex[9] = {1, 65, 8, 8, 1, 0x1E, 0x70, 1, 0};
  EXPECT_EQ(std::memcmp(&wex_params(), wex, 9), 0);
  const std::uint8_t wexcfg[9] = {1, 65, 0, 8, 1, 0x0F, 0x70, 1, 0};
  EXPECT_EQ(std::memcmp(&wexcfg_params(), wexcfg, 9), 0);
  const std::uint8_t notes[10] = {1, 3, 0, 0x1E, 0x70, 0x0E, 4, 20, 11, 41};
  // Only the ten bytes ahead of default_pile are compared here; the name itself is checked just
  // for being empty.
  EXPECT_EQ(std::memcmp(&notes_params(), notes, 10), 0);
  EXPECT_EQ(notes_params().default_pile[0], 0);
  EXPECT_EQ(jexcfg_params().video_method, 0);
  for (auto* m : {ixseek_block().marker, wex_block().marker, notes_block().marker,
                  jexcfg_block().marker, wexcfg_block().marker})
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m), 11), "$$$PARMS$$$");
}

TEST(ParamLayouts, ChangesAtRunTimeStayInMemory) {
  WexParams& p = wex_params();
  std::uint8_t old = p.right_margin;
  p.right_margin = 40;
  EXPECT_EQ(wex_params().right_margin, 40);
  EXPECT_EQ(wex_block().p.right_margin, 40);
  // A failed EXPECT does not end the test, so this restore still runs and the shipped-value checks
  // hold in whatever order the tests run.
  p.right_margin = old;
}

TEST(ParamMarker, FindsTheFirstOccurrence) {
  // The first two candidates each lack one dollar sign, at the front and at the back, so the
  // search must pass both and stop at offset 24.
  std::string s = "xx$$PARMS$$$ $$$PARMS$$ $$$PARMS$$$abc $$$PARMS$$$def";
  std::vector<std::uint8_t> d(s.begin(), s.end());
  EXPECT_EQ(find_param_block(d.data(), d.size()), long(s.find("$$$PARMS$$$abc")));
  std::string none = "$$$PARMS$$ and $$PARMS$$$";
  std::vector<std::uint8_t> n(none.begin(), none.end());
  EXPECT_EQ(find_param_block(n.data(), n.size()), -1);
  // A size below 11 returns before a byte is read, which is also why the null pointer below is
  // acceptable.
  EXPECT_EQ(find_param_block(n.data(), 3), -1);
  EXPECT_EQ(find_param_block(nullptr, 0), -1);
  std::uint8_t out[11];
  write_param_marker(out);
  EXPECT_TRUE(is_param_marker(out));
  std::string tail = "abc$$$PARMS$$$";
  std::vector<std::uint8_t> t(tail.begin(), tail.end());
  // Offset 3 plus 11 is exactly the size of 14, so the search bound has to include the last
  // possible position.
  EXPECT_EQ(find_param_block(t.data(), t.size()), 3) << "a marker at the very end";
}
