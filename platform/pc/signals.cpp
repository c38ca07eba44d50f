// Putting the terminal back on every way out, and noticing resizes.
#include <csignal>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/pc/frontend_impl.h"

namespace pc {

namespace {
int g_restore_fd = -1;
char g_restore[1024];
std::size_t g_restore_len = 0;
volatile std::sig_atomic_t g_winch = 0;
bool g_installed = false;

void restore_now() {
  if (g_restore_fd >= 0 && g_restore_len > 0) {
    std::size_t off = 0;
    while (off < g_restore_len) {
      ssize_t n = ::write(g_restore_fd, g_restore + off, g_restore_len - off);
      if (n <= 0) break;
      off += std::size_t(n);
    }
  }
}

void on_fatal(int sig) {
  restore_now();
  restore_terminal_modes();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void on_winch(int) { g_winch = 1; }
}  // namespace

void set_signal_restore(int fd, const std::string& bytes) {
  g_restore_fd = fd;
  g_restore_len = bytes.size() < sizeof g_restore ? bytes.size() : sizeof g_restore;
  std::memcpy(g_restore, bytes.data(), g_restore_len);
}

bool take_winch() {
  if (!g_winch) return false;
  g_winch = 0;
  return true;
}

void install_signal_handlers() {
  if (g_installed) return;
  g_installed = true;
  const int sigs[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
  for (int s : sigs) {
    struct sigaction old;
    sigaction(s, nullptr, &old);
    // Leave a handler the program installed itself (Ctrl-Break) alone.
    if (old.sa_handler != SIG_DFL) continue;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fatal;
    sigemptyset(&sa.sa_mask);
    sigaction(s, &sa, nullptr);
  }
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_winch;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
}

}  // namespace pc
