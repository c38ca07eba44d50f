// Putting the terminal back on every way out, job control, and noticing
// resizes.
#include <cerrno>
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
volatile std::sig_atomic_t g_continued = 0;
bool g_installed = false;
bool g_tstp_ours = false;

void restore_now() {
  if (g_restore_fd >= 0 && g_restore_len > 0) {
    std::size_t off = 0;
    while (off < g_restore_len) {
      ssize_t n = ::write(g_restore_fd, g_restore + off, g_restore_len - off);
      if (n < 0 && errno == EINTR) continue;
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

void set_handler(int sig, void (*fn)(int), int flags) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

// Stop: give the terminal back, stop by the default action, and on SIGCONT
// carry on here; the front end takes the terminal again at its next look
// (take_continued).
void on_tstp(int) {
  int saved = errno;
  if (g_restore_fd >= 0 && g_restore_len > 0) {
    restore_now();
    restore_terminal_modes();
  }
  set_handler(SIGTSTP, SIG_DFL, 0);
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &s, nullptr);
  ::kill(::getpid(), SIGTSTP);
  set_handler(SIGTSTP, on_tstp, SA_RESTART);
  g_continued = 1;
  errno = saved;
}

void on_cont(int) { g_continued = 1; }
void on_winch(int) { g_winch = 1; }

bool is_default(int sig) {
  struct sigaction old;
  if (sigaction(sig, nullptr, &old) != 0) return false;
  return !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL;
}

// Sets the handler where the signal has its default action, in one host
// call: the old action comes back with the new one set, and is put back
// when it was not the default.  Signals are held off meanwhile (the caller
// blocks them), so none meets the handler of a signal that keeps its own.
void set_handler_if_default(int sig, void (*fn)(int)) {
  struct sigaction sa, old;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = fn;
  sigemptyset(&sa.sa_mask);
  if (sigaction(sig, &sa, &old) != 0) return;
  if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) sigaction(sig, &old, nullptr);
}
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

bool take_continued() {
  if (!g_continued) return false;
  g_continued = 0;
  return true;
}

void stop_process() {
  // As the terminal's Ctrl-Z does: the whole process group stops.
  if (g_tstp_ours) ::kill(0, SIGTSTP);
}

void install_signal_handlers() {
  if (g_installed) return;
  g_installed = true;
  // Every signal whose default action ends the process.
  const int sigs[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGSEGV, SIGBUS,  SIGFPE,
                      SIGILL,  SIGABRT, SIGTRAP, SIGSYS,    SIGXCPU, SIGXFSZ, SIGUSR1,
                      SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
                      SIGPWR,
#endif
#ifdef SIGSTKFLT
                      SIGSTKFLT,
#endif
  };
  // Leave a handler the program installed itself (Ctrl-Break), and a signal
  // it was started with ignored, alone.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  for (int s : sigs) set_handler_if_default(s, on_fatal);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) set_handler_if_default(s, on_fatal);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  // A shell without job control starts us with SIGTSTP ignored: then we do
  // not stop either.
  if (is_default(SIGTSTP)) {
    g_tstp_ours = true;
    set_handler(SIGTSTP, on_tstp, SA_RESTART);
  }
  set_handler(SIGCONT, on_cont, SA_RESTART);
  set_handler(SIGWINCH, on_winch, SA_RESTART);
}

}  // namespace pc
