// The notes screen in a real terminal (tmux): two notes typed, saved, the
// screen left and started again on the pile; Ctrl+I as the CSI u bytes of
// terminals that tell it from Tab opens the index, and so does Alt+I.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "notes/tests/pile_bytes.h"
#include "platform/pc/testing/tmux_session.h"

TEST(NotesTmux, TwoNotesEditedSavedAndReloaded) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  // The saved pile is kept here, as the session's directory goes with it.
  std::string kept = std::string(CORVEL_TEST_TMP) + "/notes_tmux_work.jex";
  {
    pc::TmuxSession t(pc::TmuxSession::quote(NOTES_SCREEN) + " work", 80, 25, CORVEL_TEST_TMP);
    ASSERT_TRUE(t.wait_text("Space Next")) << t.capture();
    t.keys("n");
    ASSERT_TRUE(t.wait_text("F7 Description")) << t.capture();
    t.keys("-l 'first note'");
    ASSERT_TRUE(t.wait_text("first note")) << t.capture();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_text("Space Next")) << t.capture();
    t.keys("n");
    ASSERT_TRUE(t.wait_text("F7 Description")) << t.capture();
    t.keys("-l 'second one'");
    t.keys("Enter");
    t.keys("-l 'more text'");
    ASSERT_TRUE(t.wait_text("more text")) << t.capture();
    t.keys("Escape");
    ASSERT_TRUE(t.wait_text("Space Next")) << t.capture();
    t.keys("f");
    ASSERT_TRUE(t.wait_text("Import")) << t.capture();
    t.keys("s");
    ASSERT_TRUE(t.wait_text("Pilename")) << t.capture();
    t.keys("-l work");
    t.keys("Enter");
    ASSERT_TRUE(t.wait_text("work.jex")) << t.capture();
    t.keys("q");
    ASSERT_TRUE(t.wait_for([](const std::string& pane) { return pane.find("Space Next") == std::string::npos; }))
        << "the screen ends without a question: everything was saved\n" << t.capture();
    std::string bytes = read_file(t.dir() + "/work.jex");
    write_file(kept, bytes);
    EXPECT_NE(bytes.find("first note"), std::string::npos);
    EXPECT_NE(bytes.find("second one"), std::string::npos);
    EXPECT_NE(bytes.find("more text"), std::string::npos);
  }
  // Started again on the saved pile (a copy in the new session's directory).
  pc::TmuxSession t2("cp " + pc::TmuxSession::quote(kept) + " work.jex && " +
                         pc::TmuxSession::quote(NOTES_SCREEN) + " work",
                     80, 25, CORVEL_TEST_TMP);
  ASSERT_TRUE(t2.wait_text("work.jex")) << t2.capture();
  EXPECT_TRUE(t2.wait_text("more text")) << t2.capture();
  t2.keys("-H 1b 5b 31 30 35 3b 35 75");  // Ctrl+I as ESC [ 105 ; 5 u
  ASSERT_TRUE(t2.wait_text("Description")) << t2.capture();
  std::string pane = t2.capture();
  EXPECT_NE(pane.find("Note #"), std::string::npos) << pane;
  // The index lists both notes by number (the newer one first).
  // The selected line has the double side line.
  std::size_t row1 = pane.find('\n') + 1, row2 = pane.find('\n', row1) + 1;
  EXPECT_EQ(pane.substr(row1, 10), "\u2551      2") << pane;
  EXPECT_EQ(pane.substr(row2, 10), "\u2502      1") << pane;
  t2.keys("Escape");
  ASSERT_TRUE(t2.wait_text("Space Next")) << t2.capture();
  // The stand-in where a terminal sends Ctrl+I as Tab: Alt+I (Esc, i).
  t2.keys("M-i");
  EXPECT_TRUE(t2.wait_text("Note #")) << t2.capture();
  t2.keys("Escape");
  ASSERT_TRUE(t2.wait_text("Space Next")) << t2.capture();
  t2.keys("q");
}
