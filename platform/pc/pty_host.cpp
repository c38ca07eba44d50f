// The pseudo-terminal host of the notes programs (see pty_host.h).
#include "platform/pc/pty_host.h"
#include "platform/pc/raw_mode.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <unibilium.h>
}

#include "platform/pc/frontend.h"
#include "platform/pc/frontend_impl.h"
#include "platform/pc/hot_keys.h"
#include "platform/pc/vterm_screen.h"

namespace pc {

namespace {

PopUpHandler g_handler = nullptr;
bool g_popped_up = false;

int g_child_pipe[2] = {-1, -1};

void on_child(int) {
  int saved = errno;
  if (g_child_pipe[1] >= 0) {
    char c = 0;
    ssize_t n = ::write(g_child_pipe[1], &c, 1);
    (void)n;
  }
  errno = saved;
}

std::uint64_t now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::uint64_t(ts.tv_sec) * 1000 + std::uint64_t(ts.tv_nsec / 1000000);
}

// One tick of the PC timer, in milliseconds.
constexpr double tick_ms = 65536.0 * 1000.0 / 1193182.0;
// How long a trailing ESC or unfinished CSI from the terminal waits for
// the rest of a hot key before it goes to the program.
constexpr int hold_ms = 25;
// After the program has ended, how long its last output may take to come
// through when something else still holds the pseudo-terminal open.
constexpr int final_drain_ms = 100;

bool terminal_has_alternate_screen() {
  const char* term = std::getenv("TERM");
  if (!term || !*term) return false;
  unibi_term* ut = unibi_from_term(term);
  if (!ut) return false;
  const char* smcup = unibi_get_str(ut, unibi_enter_ca_mode);
  bool has = smcup && *smcup;
  unibi_destroy(ut);
  return has;
}

class Host {
 public:
  ~Host() { close_all(); }

  HostResult run(const std::string& path, const std::vector<std::string>& args) {
    HostResult res;
    if (!pc::start()) {
      res.error = "no terminal";
      return res;
    }
    if (!open_tty(&res.error)) {
      close_all();
      return res;
    }
    raw_mode();
    sync_cursor();
    if (!spawn(path, args, &res.error)) {
      close_all();
      return res;
    }
    res.started = true;
    loop();
    finish();
    if (WIFSIGNALED(status_)) res.signal = WTERMSIG(status_);
    else if (WIFEXITED(status_)) res.exit_status = WEXITSTATUS(status_);
    return res;
  }

 private:
  bool open_tty(std::string* error) {
    tty_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_ < 0) {
      *error = std::string("no terminal (/dev/tty): ") + std::strerror(errno);
      return false;
    }
    if (tcgetattr(tty_, &saved_) != 0) {
      *error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
      return false;
    }
    have_saved_ = true;
    read_size(&rows_, &cols_);
    has_ca_ = terminal_has_alternate_screen();
    screen_ = std::make_unique<ProgramScreen>(rows_, cols_, !has_ca_);
    return true;
  }

  void read_size(int* rows, int* cols) {
    struct winsize ws;
    if (ioctl(tty_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      *rows = ws.ws_row;
      *cols = ws.ws_col;
    } else {
      *rows = 24;
      *cols = 80;
    }
  }

  // The program starts where the terminal's cursor stands: asked for
  // (DSR), so the emulator's cursor agrees.  Keys typed meanwhile are kept.
  void sync_cursor() {
    write_tty("\x1b[6n");
    std::string got;
    std::uint64_t until = now_ms() + 300;
    for (;;) {
      std::uint64_t now = now_ms();
      if (now >= until) break;
      struct pollfd pf = {tty_, POLLIN, 0};
      if (::poll(&pf, 1, int(until - now)) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(tty_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, std::size_t(n));
      std::size_t at = 0;
      bool found = false;
      while ((at = got.find("\x1b[", at)) != std::string::npos) {
        std::size_t e = at + 2;
        while (e < got.size() && ((got[e] >= '0' && got[e] <= '9') || got[e] == ';')) ++e;
        if (e < got.size() && got[e] == 'R') {
          int row = 1, col = 1;
          if (std::sscanf(got.c_str() + at + 2, "%d;%d", &row, &col) == 2) {
            std::string cup = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
            screen_->feed(cup.data(), cup.size());
          }
          got.erase(at, e + 1 - at);
          found = true;
          break;
        }
        ++at;
      }
      if (found) break;
    }
    typed_ahead_ = got;
  }

  bool spawn(const std::string& path, const std::vector<std::string>& args, std::string* error) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) {
      *error = "cannot name the pseudo-terminal";
      return false;
    }
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
      *error = std::string("cannot open the pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    // The program starts with the terminal's own modes and size.
    tcsetattr(slave, TCSANOW, &saved_);
    struct winsize ws = {};
    ws.ws_row = std::uint16_t(rows_);
    ws.ws_col = std::uint16_t(cols_);
    ioctl(slave, TIOCSWINSZ, &ws);

    if (pipe2(g_child_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      ::close(slave);
      *error = "cannot create a pipe";
      return false;
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_child;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigaction(SIGCHLD, &sa, nullptr);

    int exec_pipe[2];
    if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
      ::close(slave);
      *error = "cannot create a pipe";
      return false;
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Standard handles that do not go to the terminal (a pipe, a file) are
    // the program's as they are: jexrun notes sort < in > out works.
    bool own[3];
    for (int fd = 0; fd < 3; ++fd) own[fd] = !::isatty(fd) && fcntl(fd, F_GETFD) != -1;
    pid_ = fork();
    if (pid_ < 0) {
      ::close(slave);
      ::close(exec_pipe[0]);
      ::close(exec_pipe[1]);
      *error = std::string("cannot start the program: ") + std::strerror(errno);
      return false;
    }
    if (pid_ == 0) {
      // The program: a session of its own on the pseudo-terminal, signals
      // as a shell would give them.
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd)
        if (!own[fd]) dup2(slave, fd);
      if (slave > 2) ::close(slave);
      for (int s = 1; s < NSIG; ++s) std::signal(s, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execv(path.c_str(), argv.data());
      int e = errno;
      ssize_t n = ::write(exec_pipe[1], &e, sizeof e);
      (void)n;
      _exit(127);
    }
    ::close(slave);
    ::close(exec_pipe[1]);
    int e = 0;
    ssize_t n;
    do n = ::read(exec_pipe[0], &e, sizeof e); while (n < 0 && errno == EINTR);
    ::close(exec_pipe[0]);
    if (n == sizeof e) {
      int st;
      waitpid(pid_, &st, 0);
      pid_ = -1;
      *error = std::strerror(e);
      return false;
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    update_signal_restore();
    if (!typed_ahead_.empty()) {
      HotKeyFilter::Result r = filter_.feed(typed_ahead_.data(), typed_ahead_.size());
      to_program_ += r.pass;
      if (r.hot_keys > 0 && g_handler) request_ = true;
    }
    return true;
  }

  void raw_mode() {
    struct termios raw = raw_termios(saved_, 1);
    tcsetattr(tty_, TCSADRAIN, &raw);
  }

  // What a fatal signal writes before the process ends: the program's
  // modes undone, as reset_bytes() says.
  void update_signal_restore() {
    restore_generation_ = screen_->modes().generation();
    set_signal_restore(tty_, exit_bytes());
  }

  std::string exit_bytes() const {
    std::string s = screen_->modes().reset_bytes();
    if (screen_->pen() != "\x1b[0m") s += "\x1b[0m";
    return s;
  }

  void write_tty(const char* p, std::size_t n) {
    std::size_t off = 0;
    while (off < n && !tty_gone_) {
      ssize_t w = ::write(tty_, p + off, n - off);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && errno == EAGAIN) {
        struct pollfd pf = {tty_, POLLOUT, 0};
        ::poll(&pf, 1, 100);
        continue;
      }
      if (w <= 0) {
        tty_gone_ = true;
        return;
      }
      off += std::size_t(w);
    }
  }
  void write_tty(const std::string& s) { write_tty(s.data(), s.size()); }

  // Reads what the program has written and passes it on; false at the end
  // of the pseudo-terminal (nothing holds it open any more).
  bool read_program() {
    char buf[65536];
    for (int rounds = 0; rounds < 16; ++rounds) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        write_tty(buf, std::size_t(n));
        screen_->feed(buf, std::size_t(n));
        if (screen_->modes().generation() != restore_generation_) update_signal_restore();
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return true;
      return false;  // EIO: every holder of the slave side has closed it
    }
    return true;
  }

  void read_terminal() {
    char buf[4096];
    ssize_t n = ::read(tty_, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      tty_gone_ = true;
      return;
    }
    HotKeyFilter::Result r = g_handler ? filter_.feed(buf, std::size_t(n))
                                       : HotKeyFilter::Result{std::string(buf, std::size_t(n)), 0};
    to_program_ += r.pass;
    if (filter_.holding()) held_since_ = now_ms();
    if (r.hot_keys > 0) request_ = true;
  }

  void write_program() {
    while (!to_program_.empty()) {
      ssize_t n = ::write(master_, to_program_.data(), to_program_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // full: the rest waits for POLLOUT
      to_program_.erase(0, std::size_t(n));
    }
  }

  bool master_readable() {
    struct pollfd pf = {master_, POLLIN, 0};
    return ::poll(&pf, 1, 0) > 0 && (pf.revents & POLLIN);
  }

  void check_size() {
    int r, c;
    read_size(&r, &c);
    if (r == rows_ && c == cols_) return;
    rows_ = r;
    cols_ = c;
    struct winsize ws = {};
    ws.ws_row = std::uint16_t(r);
    ws.ws_col = std::uint16_t(c);
    ioctl(master_, TIOCSWINSZ, &ws);  // the program gets SIGWINCH
    screen_->resize(r, c);
  }

  void reap() {
    char tmp[64];
    while (::read(g_child_pipe[0], tmp, sizeof tmp) > 0) {
    }
    if (pid_ <= 0 || child_done_) return;
    int st;
    pid_t w = waitpid(pid_, &st, WNOHANG);
    if (w == pid_) {
      status_ = st;
      child_done_ = true;
    }
  }

  void loop() {
    std::uint64_t start = now_ms();
    std::uint64_t next_tick = start + std::uint64_t(tick_ms);
    bool master_open = true;
    while (!tty_gone_) {
      reap();
      if (child_done_) break;
      std::uint64_t now = now_ms();
      int timeout = int(next_tick > now ? next_tick - now : 0);
      if (filter_.holding()) timeout = std::min(timeout, std::max(0, int(held_since_ + hold_ms - now)));
      struct pollfd pf[3];
      int n = 0;
      pf[n++] = {g_child_pipe[0], POLLIN, 0};
      int master_at = -1, tty_at = -1;
      if (master_open) {
        master_at = n;
        pf[n++] = {master_, short(POLLIN | (to_program_.empty() ? 0 : POLLOUT)), 0};
      }
      // While a pop-up waits, keys stay in the terminal for the notes.
      if (!request_) {
        tty_at = n;
        pf[n++] = {tty_, POLLIN, 0};
      }
      int got = ::poll(pf, nfds_t(n), timeout);
      if (got < 0 && errno != EINTR) break;
      check_size();  // before keys typed after a resize reach the program
      if (take_continued()) continue_after_stop();
      if (got > 0) {
        if (master_at >= 0 && (pf[master_at].revents & (POLLIN | POLLHUP | POLLERR)))
          master_open = read_program();
        if (master_at >= 0 && (pf[master_at].revents & POLLOUT)) write_program();
        if (tty_at >= 0 && (pf[tty_at].revents & (POLLIN | POLLHUP | POLLERR))) read_terminal();
      }
      if (filter_.holding() && now_ms() >= held_since_ + hold_ms) to_program_ += filter_.release();
      write_program();
      check_size();
      bool at_tick = false;
      now = now_ms();
      if (now >= next_tick) {
        at_tick = true;
        while (next_tick <= now) next_tick += std::uint64_t(tick_ms);
      }
      if (request_) try_pop_up(at_tick);
    }
  }

  // Stopped (SIGTSTP gave the terminal back with the program's modes
  // undone) and continued: the terminal is taken again, and a program on
  // the alternate screen gets it back as it was.
  void continue_after_stop() {
    raw_mode();
    check_size();
    ScreenSnapshot now = screen_->snapshot();
    bool alt = now.modes.alternate();
    std::string out;
    if (alt) out += "\x1b[?" + std::to_string(now.modes.alternate_mode()) + "h" + paint_bytes(now, rows_, cols_);
    out += restore_state_bytes(now, alt);
    write_tty(out);
  }

  // The pop-up rules: the output read so far must have been passed on up
  // to the end of a sequence; then the notes come at once when the program
  // writes nothing more, or at a tick.
  void try_pop_up(bool at_tick) {
    if (at_tick) ++request_ticks_;
    if (!screen_->modes().at_boundary()) {
      // A program that stops in the middle of a sequence for a second
      // does not hold the notes back: the sequence is cancelled (CAN).
      if (request_ticks_ < 18 || master_readable()) return;
      write_tty("\x18");
      screen_->feed("\x18", 1);
    }
    if (!at_tick && master_readable()) return;
    request_ = false;
    request_ticks_ = 0;
    if (rows_ < pop_up_min_rows || cols_ < pop_up_min_cols || !g_handler) {
      write_tty("\a");
      return;
    }
    ScreenSnapshot saved = screen_->snapshot();
    write_tty(saved.modes.plain_bytes());
    g_popped_up = true;
    pc::set_keep_alternate_screen(true);
    g_handler();
    pc::set_keep_alternate_screen(false);
    g_popped_up = false;
    // The front end gives the terminal back (and leaves its alternate
    // screen, where the program's normal screen still stands).
    pc::suspend();
    raw_mode();
    check_size();
    // On the normal screen the terminal has put the screen and the cursor
    // back itself; otherwise the saved screen is painted.
    std::string out;
    bool paint = saved.modes.alternate() || !has_ca_;
    if (saved.modes.alternate() && has_ca_)
      out += "\x1b[?" + std::to_string(saved.modes.alternate_mode()) + "h";
    if (paint) out += paint_bytes(saved, rows_, cols_);
    out += restore_state_bytes(saved, paint);
    write_tty(out);
    update_signal_restore();
  }

  // The program has ended: the rest of its output, then the terminal back.
  void finish() {
    std::uint64_t until = now_ms() + final_drain_ms;
    while (!tty_gone_ && master_ >= 0) {
      if (!read_program()) break;
      std::uint64_t now = now_ms();
      if (now >= until) break;
      struct pollfd pf = {master_, POLLIN, 0};
      if (::poll(&pf, 1, int(until - now)) <= 0) break;
    }
    if (!tty_gone_) write_tty(exit_bytes());
    close_all();
  }

  void close_all() {
    if (master_ >= 0) {
      // Whatever still runs on the pseudo-terminal is hung up, as when a
      // terminal window closes.
      if (pid_ > 0) ::kill(-pid_, SIGHUP);
      ::close(master_);
      master_ = -1;
    }
    if (pid_ > 0 && !child_done_) {
      // The terminal has gone: the program has had its SIGHUP; one that
      // carries on regardless is left running, as a shell would leave it.
      status_ = SIGHUP;
      for (int i = 0; i < 20; ++i) {
        int st;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
          status_ = st;
          break;
        }
        ::poll(nullptr, 0, 5);
      }
      child_done_ = true;
    }
    if (tty_ >= 0) {
      if (have_saved_) tcsetattr(tty_, TCSADRAIN, &saved_);
      set_signal_restore(-1, "");
      ::close(tty_);
      tty_ = -1;
    }
    for (int& fd : g_child_pipe) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    std::signal(SIGCHLD, SIG_DFL);
  }

  int tty_ = -1, master_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool child_done_ = false, tty_gone_ = false;
  struct termios saved_ = {};
  bool have_saved_ = false;
  bool has_ca_ = false;
  int rows_ = 24, cols_ = 80;
  std::unique_ptr<ProgramScreen> screen_;
  unsigned restore_generation_ = 0;
  HotKeyFilter filter_;
  std::uint64_t held_since_ = 0;
  std::string to_program_, typed_ahead_;
  bool request_ = false;
  int request_ticks_ = 0;  // ticks the request has waited
};

}  // namespace

void set_pop_up_handler(PopUpHandler handler) { g_handler = handler; }
PopUpHandler pop_up_handler() { return g_handler; }
bool popped_up() { return g_popped_up; }

void terminal_bell() {
  int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  ssize_t n = ::write(fd, "\a", 1);
  (void)n;
  ::close(fd);
}

namespace {

// Headless (a key script, no terminal): the program runs with the host's
// own handles and is waited for; there is no terminal to pop up on.
HostResult run_plain(const std::string& path, const std::vector<std::string>& args) {
  HostResult res;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int exec_pipe[2];
  if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
    res.error = "cannot create a pipe";
    return res;
  }
  pid_t pid = fork();
  if (pid < 0) {
    res.error = std::strerror(errno);
    return res;
  }
  if (pid == 0) {
    execv(path.c_str(), argv.data());
    int e = errno;
    ssize_t n = ::write(exec_pipe[1], &e, sizeof e);
    (void)n;
    _exit(127);
  }
  ::close(exec_pipe[1]);
  int e = 0;
  ssize_t n;
  do n = ::read(exec_pipe[0], &e, sizeof e); while (n < 0 && errno == EINTR);
  ::close(exec_pipe[0]);
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (n == sizeof e) {
    res.error = std::strerror(e);
    return res;
  }
  res.started = true;
  if (WIFSIGNALED(st)) res.signal = WTERMSIG(st);
  else if (WIFEXITED(st)) res.exit_status = WEXITSTATUS(st);
  return res;
}

}  // namespace

HostResult host_program(const std::string& path, const std::vector<std::string>& args) {
  if (pc::start() && pc::headless()) return run_plain(path, args);
  Host h;
  return h.run(path, args);
}

}  // namespace pc
