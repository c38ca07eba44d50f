// ixseek in a real terminal (tmux): the FILES screen at start, the status
// line, scrolling a list longer than the screen, Alt+X, the usage text and
// the missing-index message.  Skipped when tmux is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "query/tests/ixseek_run.h"

namespace {

// CORVEL_BIN_DIR must expand to a string literal, because the path is formed by joining two
// adjacent literals at compile time.
const std::string ixseek = CORVEL_BIN_DIR "/ixseek";

class IxseekTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_TMUX();
    // A skip in SetUp also keeps the test body from running, so no test starts a program that is
    // absent.
    if (!std::filesystem::exists(ixseek)) GTEST_SKIP() << "ixseek not built";
    dir = ixtest::test_dir(std::string("tmux_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string dir;
};

TEST_F(IxseekTmux, StartScrollAndAltX) {
  ixtest::build_fixture(dir, "idx", ixtest::numbered_docs(40, [](int i) {
                          return "entry number " + std::to_string(i) + "\n";
                        }));
  pc::TmuxSession s(ixtest::ixseek_in(dir, "idx"));
  ASSERT_TRUE(s.wait_text("FILES:")) << s.capture();
  ASSERT_TRUE(s.wait_text("QUERY: (none)")) << s.capture();
  ASSERT_TRUE(s.wait_text("40 Files      40 Selected")) << s.capture();
  std::string first = s.capture();
  EXPECT_EQ(first.rfind("QUERY: (none)", 0), 0u);
  EXPECT_NE(first.find("F00      TXT"), std::string::npos);
  EXPECT_NE(first.find("F20      TXT"), std::string::npos);
  // The list shows 21 rows, F00 to F20, so F21 is the first name below the screen.
  EXPECT_EQ(first.find("F21      TXT"), std::string::npos);
  EXPECT_NE(first.find("idx "), std::string::npos);

  std::string down;
  // Twenty-five steps from F00 reach F25. With 21 rows showing and F25 on the last one, the top
  // row is 25 - 20 = F05.
  for (int i = 0; i < 25; ++i) down += " Down";
  s.keys(down);
  ASSERT_TRUE(s.wait_text("F25      TXT")) << s.capture();
  // The terminal redraws while the test runs, so wait until F04 is gone before looking for F05 in
  // a new capture.
  ASSERT_TRUE(ixtest::wait_gone(s, "F04      TXT")) << s.capture();
  EXPECT_NE(s.capture().find("F05      TXT"), std::string::npos);
  s.keys("End");
  ASSERT_TRUE(s.wait_text("F39      TXT")) << s.capture();

  s.keys("M-x");
  ASSERT_TRUE(s.wait_text("EXIT=0")) << s.capture();
  EXPECT_EQ(s.capture().find("FILES:"), std::string::npos);  // screen cleared, terminal back
}

TEST_F(IxseekTmux, UsageAndMissingIndex) {
  pc::TmuxSession s(ixtest::ixseek_in(dir, ""));
  ASSERT_TRUE(s.wait_text("EXIT=0")) << s.capture();
  EXPECT_NE(s.capture().find("Usage:   ixseek indexname [/Ld] [/W]"), std::string::npos) << s.capture();
  EXPECT_NE(s.capture().find("Example: ixseek mysource /L2"), std::string::npos);

  // The name is given with an extension, yet the message shows it without one. The exit status is
  // 1 here, but 0 for the usage text.
  pc::TmuxSession m(ixtest::ixseek_in(dir, "nosuch.wix"));
  ASSERT_TRUE(m.wait_text("EXIT=1")) << m.capture();
  EXPECT_NE(m.capture().find("Could not open index [nosuch]."), std::string::npos) << m.capture();
}

}  // namespace
