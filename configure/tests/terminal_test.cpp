// A configurator in a real terminal (tmux): its screens, the keys, and the
// terminal given back at the end.
#include <gtest/gtest.h>

#include <string>

#include "configure/tests/fixture.h"
#include "platform/pc/testing/tmux_session.h"

namespace {

using namespace cfgtest;

TEST(ConfiguratorTerminal, WexcfgAnswersAndEnds) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  std::string dir = test_dir();
  write_file(dir + "/wex", stand_in(wex_shipped));
  std::string cmd = "cd " + pc::TmuxSession::quote(dir) + " && echo BEFORE && TERM=xterm-256color " +
                    pc::TmuxSession::quote(CORVEL_BIN_DIR "/wexcfg") + "; echo EXIT=$?; sleep 60";
  pc::TmuxSession t(cmd);
  ASSERT_TRUE(t.wait_text("What VIDEO option best suits your hardware?")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on}"), "1");
  // Passive -> VGA 28/VGA 50, then Enter through the other ten screens.
  t.keys("Up");
  ASSERT_TRUE(t.wait_text("Start up in 28 line VGA mode, and allow 50 line VGA.")) << t.capture();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("What initial text entry mode do you want?")) << t.capture();
  for (int i = 0; i < 10; ++i) t.keys("Enter");
  ASSERT_TRUE(t.wait_text("EXIT=0")) << t.capture();
  EXPECT_NE(t.capture().find("BEFORE"), std::string::npos) << "the shell's screen is back";
  EXPECT_EQ(t.display("#{alternate_on}"), "0");
  EXPECT_EQ(block_in<WexParams>(read_file(dir + "/wex")).video_method, 7);
}

}  // namespace
