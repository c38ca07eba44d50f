// A stand-in terminal for the pop-up benchmark: runs a command on a
// pseudo-terminal of 80 x 24 and reads everything it writes, as fast as it
// comes.
//   popup_bench run CMD...            wall time of the command in ms
//   popup_bench hotkey MARK N CMD...  the command waits for input; the hot
//                                     key (ESC Ctrl+U) is sent N times and
//                                     the time until MARK has been written
//                                     is measured (q closes the notes)
// Built and run by bench/popup.sh; not part of the tests.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int g_master = -1;
pid_t g_pid = -1;

void start(char** argv) {
  g_master = posix_openpt(O_RDWR | O_NOCTTY);
  grantpt(g_master);
  unlockpt(g_master);
  const char* name = ptsname(g_master);
  g_pid = fork();
  if (g_pid == 0) {
    setsid();
    int s = open(name, O_RDWR);
    ioctl(s, TIOCSCTTY, 0);
    struct winsize ws = {};
    ws.ws_row = 24;
    ws.ws_col = 80;
    ioctl(s, TIOCSWINSZ, &ws);
    dup2(s, 0);
    dup2(s, 1);
    dup2(s, 2);
    if (s > 2) close(s);
    close(g_master);
    execvp(argv[0], argv);
    _exit(127);
  }
}

void send(const std::string& s) {
  ssize_t n = write(g_master, s.data(), s.size());
  (void)n;
}

// Answers the queries a terminal answers: the cursor position (DSR) and
// the device attributes (DA), as a real terminal would, at once.
void answer(const char* p, std::size_t n) {
  std::string_view v(p, n);
  for (std::size_t at = v.find("\x1b[6n"); at != std::string_view::npos; at = v.find("\x1b[6n", at + 1))
    send("\x1b[1;1R");
  for (std::size_t at = v.find("\x1b[c"); at != std::string_view::npos; at = v.find("\x1b[c", at + 1))
    send("\x1b[?62c");
}

// Reads for up to ms milliseconds (or until the text contains mark);
// returns what came.
std::string read_for(int ms, const std::string& mark = "") {
  std::string got;
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  char buf[65536];
  while (Clock::now() < end) {
    int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    struct pollfd p = {g_master, POLLIN, 0};
    if (poll(&p, 1, left > 0 ? left : 0) <= 0) continue;
    ssize_t n = read(g_master, buf, sizeof buf);
    if (n <= 0) break;
    answer(buf, std::size_t(n));
    got.append(buf, std::size_t(n));
    if (!mark.empty() && got.find(mark) != std::string::npos) break;
  }
  return got;
}

int run(char** argv) {
  auto t0 = Clock::now();
  start(argv);
  char buf[65536];
  for (;;) {
    ssize_t n = read(g_master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO: the command and everything it started are gone
    answer(buf, std::size_t(n));
  }
  int st;
  waitpid(g_pid, &st, 0);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  std::printf("%.1f\n", ms);
  return 0;
}

int hotkey(const std::string& mark, int times, char** argv) {
  start(argv);
  read_for(500);  // the command is up and waiting
  double total = 0, worst = 0;
  int counted = 0;
  for (int i = 0; i < times; ++i) {
    auto t0 = Clock::now();
    send("\x1b\x15");
    std::string got = read_for(3000, mark);
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (got.find(mark) == std::string::npos) {
      std::fprintf(stderr, "popup_bench: no \"%s\" after the hot key\n", mark.c_str());
      break;
    }
    total += ms;
    worst = ms > worst ? ms : worst;
    ++counted;
    read_for(100);
    send("q");
    read_for(300);
  }
  kill(g_pid, SIGHUP);
  int st;
  waitpid(g_pid, &st, 0);
  if (counted == 0) return 1;
  std::printf("%.2f %.2f\n", total / counted, worst);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0) return run(argv + 2);
  if (argc >= 5 && std::strcmp(argv[1], "hotkey") == 0) return hotkey(argv[2], std::atoi(argv[3]), argv + 4);
  std::fprintf(stderr, "usage: popup_bench run CMD... | hotkey MARK N CMD...\n");
  return 2;
}
