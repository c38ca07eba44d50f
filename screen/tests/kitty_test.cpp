// The terminal front end against a terminal that speaks the kitty keyboard
// protocol: the demonstration program runs on a pty whose other end is this
// test, with libvterm keeping the screen and the test answering the
// protocol query and sending press and release reports.
#include <gtest/gtest.h>

#include <pty.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <vterm.h>
}

namespace {

class PtyTerminal {
 public:
  // late: the terminal keeps its answers until answer_in_pieces.
  explicit PtyTerminal(bool speaks_kitty, bool late = false) : kitty_(speaks_kitty), late_(late) {
    vt_ = vterm_new(25, 80);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    vterm_output_set_callback(vt_, &PtyTerminal::reply, this);
    struct winsize ws = {25, 80, 0, 0};
    pid_ = forkpty(&fd_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::unsetenv("CORVEL_KEYS");
      ::unsetenv("CORVEL_KEYS_FILE");
      ::unsetenv("CORVEL_HEADLESS");
      ::execl(CORVEL_SCRDEMO, CORVEL_SCRDEMO, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~PtyTerminal() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
    vterm_free(vt_);
  }

  std::string text() {
    static char buf[25 * 81 * 4];
    VTermRect r = {0, 25, 0, 80};
    std::size_t n = vterm_screen_get_text(screen_, buf, sizeof buf, r);
    return std::string(buf, n);
  }
  const std::string& raw() const { return raw_; }
  // Gives the answers kept back, the first cut in two.
  void answer_in_pieces() {
    std::string all = (kitty_ ? "\x1b[?0u" : "") + held_;
    late_ = false;
    held_.clear();
    send(all.substr(0, 4));
    pump(20);
    send(all.substr(4));
  }
  void send(const std::string& s) { (void)!::write(fd_, s.data(), s.size()); }

  // Reads output until the screen holds s or 10 s pass.
  bool wait_text(const std::string& s) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (text().find(s) != std::string::npos) return true;
      pump(20);
    }
    return false;
  }
  // Reads output until the program has written s or 10 s pass.
  bool wait_raw(const std::string& s) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      if (raw_.find(s) != std::string::npos) return true;
      pump(20);
    }
    return false;
  }
  int wait_exit() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = -1;
    while (std::chrono::steady_clock::now() < end) {
      pump(20);
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        pump(0);
        return status;
      }
    }
    return -1;
  }

 private:
  void pump(int ms) {
    struct pollfd p = {fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0) return;
    char buf[8192];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return;
    std::string chunk(buf, std::size_t(n));
    raw_ += chunk;
    // Answer the protocol query before libvterm answers the attributes one.
    if (kitty_ && !late_ && chunk.find("\x1b[?u") != std::string::npos) send("\x1b[?0u");
    vterm_input_write(vt_, buf, std::size_t(n));
  }
  static void reply(const char* s, std::size_t len, void* user) {
    PtyTerminal* t = static_cast<PtyTerminal*>(user);
    if (t->late_)
      t->held_.append(s, len);
    else
      t->send(std::string(s, len));
  }

  bool kitty_;
  bool late_;
  std::string held_;
  VTerm* vt_;
  VTermScreen* screen_;
  int fd_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string raw_;
};

}  // namespace

TEST(KittyTerminal, PressAndReleaseDriveTheShiftFlags) {
  PtyTerminal t(true);
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.text();
  // Switched on when the program has read the answer, however long that took.
  ASSERT_TRUE(t.wait_raw("\x1b[>27u")) << "protocol switched on";
  t.send("\x1b[57442;5u");        // Ctrl down
  t.send("\x1b[97;5u");           // a with Ctrl
  t.send("\x1b[97;5:3u");         // a up
  EXPECT_TRUE(t.wait_text("KEY word=1E01 code=1 flags=04")) << t.text();
  t.send("\x1b[57442;5:3u");      // Ctrl up
  t.send("\x1b[98u");             // b
  EXPECT_TRUE(t.wait_text("KEY word=3062 code=98 flags=00")) << t.text();
  t.send("\x1b[57443;3u\x1b[120;3u\x1b[120;3:3u\x1b[57443;3:3u");  // Alt+X
  EXPECT_TRUE(t.wait_text("KEY word=2D00 code=301 flags=08")) << t.text();
  t.send("\x1b[6;5~");            // Ctrl+PgDn
  EXPECT_TRUE(t.wait_text("KEY word=7600 code=374")) << t.text();
  t.send("\x1b[57359u\x1b[99u");  // Scroll Lock, then c
  EXPECT_TRUE(t.wait_text("KEY word=2E63 code=611 flags=10")) << t.text();
  t.send("\x1b[57359u");          // Scroll Lock off
  t.send("\x1b[97;65;65u");       // a with Caps Lock on, reported with its text
  EXPECT_TRUE(t.wait_text("KEY word=1E41 code=65 flags=00")) << t.text();
  t.send("\x1b[113u");            // q
  int status = t.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(t.raw().rfind("\x1b[<u"), std::string::npos) << "protocol switched off at the end";
}

TEST(KittyTerminal, QuietFallbackWhenTheTerminalDoesNotAnswer) {
  PtyTerminal t(false);
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.text();
  t.send("\x1b" "a");             // Alt+A the old way
  EXPECT_TRUE(t.wait_text("KEY word=1E00 code=286 flags=08")) << t.text();
  // The key came after the terminal's answers: they have been read.
  EXPECT_EQ(t.raw().find("\x1b[>27u"), std::string::npos);
  t.send("q");
  int status = t.wait_exit();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// No time limit on the answer: keys typed before it are read the old way,
// and an answer that comes late, in pieces, still switches the protocol on.
TEST(KittyTerminal, AnAnswerThatComesLateAndInPiecesStillCounts) {
  PtyTerminal t(true, true);
  ASSERT_TRUE(t.wait_text("DEMO:")) << t.text();
  t.send("\x1b" "a");             // Alt+A the old way
  EXPECT_TRUE(t.wait_text("KEY word=1E00 code=286 flags=08")) << t.text();
  EXPECT_EQ(t.raw().find("\x1b[>27u"), std::string::npos);
  t.answer_in_pieces();
  ASSERT_TRUE(t.wait_raw("\x1b[>27u")) << "protocol switched on";
  t.send("\x1b[57442;5u\x1b[97;5u\x1b[97;5:3u");  // Ctrl+A as reports
  EXPECT_TRUE(t.wait_text("KEY word=1E01 code=1 flags=04")) << t.text();
  t.send("\x1b[57442;5:3u\x1b[113u");            // Ctrl up, q
  int status = t.wait_exit();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
