#include "platform/dos/commit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/dos/error.h"
#include "platform/dos/file.h"

namespace dos {

int commit(int handle) {
  // A zero-length seek settles a buffered handle before the host sync.
  if (seek(handle, 0, seek_from::current) < 0) return -1;
  if (::fsync(handle) != 0) return fail_from_errno();
  return 0;
}

int commit_directory(const std::string& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail_from_errno();
  int rc = ::fsync(fd) == 0 ? 0 : fail_from_errno();
  ::close(fd);
  return rc;
}

namespace {
volatile sig_atomic_t g_break = 0;
extern "C" void on_break(int) { g_break = 1; }
}  // namespace

void install_break_flag() {
  struct sigaction sa = {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  // A reader of the progress lines that goes away (ixmake ... | head) must
  // not kill the run in the middle of a file: the lines are lost, the
  // indexing goes on and finishes cleanly.
  signal(SIGPIPE, SIG_IGN);
}

void install_break_flag_only() {
  struct sigaction sa = {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

bool break_requested() { return g_break != 0; }

}  // namespace dos
