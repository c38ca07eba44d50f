// The handlers that put the terminal back: set where a signal has its
// default action, never over one the program set or was started ignoring.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/pc/frontend_impl.h"

namespace {

void own_handler(int) {}

bool handled_by(int sig, void (*fn)(int)) {
  struct sigaction sa;
  return sigaction(sig, nullptr, &sa) == 0 && !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == fn;
}

// In a child of its own: the handlers are installed once per process.
int install_and_check() {
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGUSR1, own_handler);
  sigset_t before, after;
  sigprocmask(SIG_SETMASK, nullptr, &before);
  pc::install_signal_handlers();
  sigprocmask(SIG_SETMASK, nullptr, &after);
  int bad = 0;
  if (!handled_by(SIGHUP, SIG_IGN)) bad |= 1;
  if (!handled_by(SIGUSR1, own_handler)) bad |= 2;
  for (int sig : {SIGTERM, SIGINT, SIGPIPE, SIGSEGV, static_cast<int>(SIGRTMIN), static_cast<int>(SIGRTMAX)})
    if (handled_by(sig, SIG_DFL) || handled_by(sig, SIG_IGN)) bad |= 4;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&before, sig) != sigismember(&after, sig)) bad |= 8;
  return bad;
}

}  // namespace

TEST(SignalHandlers, OnlyDefaultActionsAreTakenOver) {
  EXPECT_EXIT(std::_Exit(install_and_check()), ::testing::ExitedWithCode(0), "");
}
