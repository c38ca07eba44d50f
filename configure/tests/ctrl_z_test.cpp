// Ctrl-Z in a configurator stops it, as in any full-screen program where the
// key means nothing, and fg brings its screen back.
#include <gtest/gtest.h>

#include <string>

#include "configure/tests/fixture.h"
#include "platform/pc/testing/tmux_session.h"

namespace {

using namespace cfgtest;

TEST(ConfiguratorTerminal, CtrlZStopsAndFgRedraws) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  std::string dir = test_dir();
  write_file(dir + "/wex", stand_in(wex_shipped));
  pc::TmuxSession t("PS1='$ ' exec bash --norc --noprofile -i");
  ASSERT_TRUE(t.wait_text("$")) << t.capture();
  t.keys("-l " + pc::TmuxSession::quote("cd " + dir + " && TERM=xterm-256color " + CORVEL_BIN_DIR "/wexcfg"));
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("What VIDEO option best suits your hardware?")) << t.capture();
  t.keys("C-z");
  ASSERT_TRUE(t.wait_text("Stopped")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on}"), "0");
  t.keys("-l " + pc::TmuxSession::quote("clear; fg"));
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("What VIDEO option best suits your hardware?")) << t.capture();
  EXPECT_EQ(t.display("#{alternate_on}"), "1");
  // The keys work again at once.
  t.keys("Up");
  ASSERT_TRUE(t.wait_text("Start up in 28 line VGA mode, and allow 50 line VGA.")) << t.capture();
}

}  // namespace
