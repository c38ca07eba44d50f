// Ctrl+I through a real terminal: tmux passes the CSI u bytes that xterm's
// modifyOtherKeys and tmux's extended keys send for Ctrl+I to the program,
// which must read them as the Ctrl+I key word, while the Tab byte stays Tab.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/testing/tmux_session.h"

TEST(TerminalCtrlI, CsiUFormsAreCtrlIAndTheTabByteIsTab) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  pc::TmuxSession t(pc::TmuxSession::quote(CORVEL_SCRDEMO), 80, 25, CORVEL_TEST_TMP);
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.capture();
  t.keys("-H 1b 5b 31 30 35 3b 35 75");  // ESC [ 1 0 5 ; 5 u
  EXPECT_TRUE(t.wait_text("KEY word=1709 code=9 flags=04")) << t.capture();
  t.keys("Tab");
  EXPECT_TRUE(t.wait_text("KEY word=0F09 code=9 flags=00")) << t.capture();
  t.keys("-H 1b 5b 32 37 3b 35 3b 31 30 35 7e");  // ESC [ 2 7 ; 5 ; 1 0 5 ~
  EXPECT_TRUE(t.wait_for([](const std::string& pane) {
    return pane.find("KEY word=1709 code=9 flags=04") < pane.find("KEY word=0F09");
  })) << t.capture();
  t.keys("q");
}
