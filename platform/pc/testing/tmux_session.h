// Runs a program in a detached tmux session (its own server socket) for
// tests of the terminal front end: read the pane, send keys, poll with a
// timeout instead of sleeping.
//
//     if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
//     pc::TmuxSession t(CORVEL_BIN_DIR "/ixseek demo");   // a shell command line
//     ASSERT_TRUE(t.wait_text("FILES:")) << t.capture();
//     t.keys("M-x");                                       // tmux send-keys names
//     EXPECT_TRUE(t.wait_text("Press Y"));
#pragma once

#include <functional>
#include <string>

namespace pc {

class TmuxSession {
 public:
  static bool available();
  // Starts cmd with sh -c in a cols x rows pane, in a fresh scratch
  // directory (dir()) under tmp_root, with the CORVEL_ key-script variables
  // removed so that the terminal front end is used.
  explicit TmuxSession(const std::string& cmd, int cols = 80, int rows = 25,
                       const std::string& tmp_root = "/tmp");
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // "tmux -L <socket>", for other tmux commands.
  std::string tmux() const;
  const std::string& dir() const { return dir_; }
  // The pane's text (escapes: with SGR sequences, capture-pane -e).
  std::string capture(bool escapes = false) const;
  // A tmux format of the pane, e.g. "#{cursor_x}" or "#{alternate_on}".
  std::string display(const std::string& format) const;
  // tmux send-keys arguments, e.g. "M-x", "C-NPage", "-l text", "-H 1b 5b".
  void keys(const std::string& args) const;
  void resize(int cols, int rows) const;
  // Polls until pred holds for the pane (30 s at most: a loaded machine
  // can be slow to start a program, and a pass costs no more).
  bool wait_for(const std::function<bool(const std::string&)>& pred, bool escapes = false,
                int timeout_ms = 30000) const;
  bool wait_text(const std::string& s) const;

  static std::string run(const std::string& shell_command);
  static std::string quote(const std::string& s);

 private:
  std::string sock_, dir_;
};

}  // namespace pc
