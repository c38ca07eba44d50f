// Ctrl+I and Tab are one byte (0x09) in a plain terminal; terminals that tell
// them apart send Ctrl+I as a key report, which must give the PC's Ctrl+I key
// word (scan code 0x17, character 9), Tab keeping its own (0x0F09).
#include <gtest/gtest.h>

#include "platform/pc/keys.h"
#include "platform/pc/kitty.h"

TEST(CtrlI, KeyReportsGiveTheCtrlIKeyWord) {
  struct Case { const char* report; std::uint16_t word; };
  const Case cases[] = {
    {"\x1b[105;5u", 0x1709},       // kitty, and CSI u of tmux's extended keys
    {"\x1b[105;5:1u", 0x1709},     // kitty with the event type
    {"\x1b[27;5;105~", 0x1709},    // xterm modifyOtherKeys
    {"\x1b[9u", 0x0F09},           // kitty's Tab
    {"\x1b[27;5;97~", 0x1E01},     // Ctrl+A in the modifyOtherKeys form
  };
  for (const Case& c : cases) {
    bool inc = false;
    auto r = pc::parse_kitty(c.report, &inc);
    ASSERT_TRUE(r && r->key) << c.report + 1;
    EXPECT_EQ(pc::key_word(*r->key).value_or(0), c.word) << c.report + 1;
  }
}
