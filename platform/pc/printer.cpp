// The printer sink behind the emulated INT 17h: a file appended to, or a
// command each job is piped into.
#include "platform/pc/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace pc {

namespace {

// Gathers printed bytes into blocks and passes them to a file or to a shell command fed through a
// pipe, chosen from the environment. The first send opens a job through start_job, later sends add
// to its buffer, and printer_end_job writes the rest, closes the sink and collects the command's
// result. All of it shares the single job, so one job runs at a time. A write failure sticks until
// the job ends and is reported as the offline status. Ports other than 0 are offline.
enum class sink_kind { none, file, command };

struct sink_choice {
  sink_kind kind = sink_kind::none;
  std::string target;  // path or command
};

// A variable set to nothing counts as unset, so callers need a single null test.
const char* env(const char* name) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != 0) ? v : nullptr;
}

bool offline_forced() {
  const char* v = env("CORVEL_PRINTER_OFFLINE");
  // Any non-empty value other than exactly "0" forces offline, including "no" or "00".
  return v != nullptr && std::strcmp(v, "0") != 0;
}

// True when an executable named name is found along PATH.
bool on_path(const char* name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string p(path);
  std::size_t from = 0;
  for (;;) {
    std::size_t colon = p.find(':', from);
    std::string dir = p.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
    // An empty PATH entry, as in "/bin:" or "a::b", means the current directory.
    if (dir.empty()) dir = '.';  // (a one-character literal here draws GCC 12's false -Wrestrict)
    std::string full = dir + "/" + name;
    struct stat st;
    // The regular file test is needed because directories usually carry the execute bit too.
    if (::stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(full.c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    from = colon + 1;
  }
}

// Reads the environment anew on every call, and the first match wins: forced offline, then file,
// then command, then lp. A job already open keeps the sink it started with.
sink_choice choose_sink() {
  sink_choice c;
  if (offline_forced()) return c;
  if (const char* f = env("CORVEL_PRINTER_FILE")) {
    c.kind = sink_kind::file;
    c.target = f;
  } else if (const char* cmd = env("CORVEL_PRINTER_CMD")) {
    c.kind = sink_kind::command;
    c.target = cmd;
  } else if (on_path("lp")) {
    c.kind = sink_kind::command;
    c.target = "lp";
  }
  return c;
}

// A file sink is ready when the file can be appended to (or created in its
// directory); a command sink is ready when a shell exists to run it.
bool sink_ready(const sink_choice& c) {
  switch (c.kind) {
    case sink_kind::none:
      return false;
    case sink_kind::file: {
      struct stat st;
      if (::stat(c.target.c_str(), &st) == 0) return !S_ISDIR(st.st_mode) && ::access(c.target.c_str(), W_OK) == 0;
      std::string dir = c.target;
      std::size_t slash = dir.rfind('/');
      // Takes the directory part: "out.txt" gives ".", "/out" gives "/", and "a/b/out" gives
      // "a/b".
      dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : dir.substr(0, slash));
      return ::access(dir.c_str(), W_OK | X_OK) == 0;
    }
    case sink_kind::command:
      // Just the shell is tested. A command that does not exist shows up later, as a non-zero exit
      // status when the job ends.
      return ::access("/bin/sh", X_OK) == 0;
  }
  return false;
}

constexpr std::size_t block_size = 4096;

struct job_state {
  bool open = false;
  bool failed = false;
  int fd = -1;
  pid_t child = -1;
  std::vector<std::uint8_t> pending;
  bool atexit_done = false;
};

job_state job;

bool write_all(int fd, const std::uint8_t* data, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      // An interrupted write is repeated. A short one goes round again with the bytes that are
      // left.
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Writes the gathered bytes to the sink.  A pipe whose reader has gone must
// not kill the program: SIGPIPE is ignored while writing.
void flush_pending() {
  if (job.pending.empty()) return;
  if (!job.failed && job.fd >= 0) {
    struct sigaction ign {}, old {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    // A child exists just for command sinks, so it tells a pipe from a file. With SIGPIPE ignored,
    // a reader that has gone turns into a failed write.
    bool is_pipe = job.child > 0;
    if (is_pipe) ::sigaction(SIGPIPE, &ign, &old);
    if (!write_all(job.fd, job.pending.data(), job.pending.size())) job.failed = true;
    if (is_pipe) ::sigaction(SIGPIPE, &old, nullptr);
  }
  // Emptied even when nothing was written, so a failed job cannot make the buffer grow past a
  // block.
  job.pending.clear();
}

// Sends the last partial block when the program exits with a job still open. With none open it
// merely asks for the status.
void end_job_at_exit() { printer_end_job(0); }

bool start_job() {
  sink_choice c = choose_sink();
  if (!sink_ready(c)) return false;
  // Everything but the atexit mark starts afresh, since the handler must be registered once per
  // process. open turns true at the very end, so an early return leaves no job behind.
  job = job_state{false, false, -1, -1, {}, job.atexit_done};
  if (c.kind == sink_kind::file) {
    job.fd = ::open(c.target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (job.fd < 0) return false;
  } else {
    int fds[2];
    // Both ends close on exec, so the command keeps just its copy on standard input. If it held
    // the write end as well, it would never see end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      return false;
    }
    if (pid == 0) {
      ::dup2(fds[0], 0);
      // The job's output must not land on the screen the program draws.
      int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) {
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
      }
      ::execl("/bin/sh", "sh", "-c", c.target.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    job.fd = fds[1];
    job.child = pid;
  }
  job.open = true;
  job.pending.reserve(block_size);
  if (!job.atexit_done) {
    std::atexit(end_job_at_exit);
    job.atexit_done = true;
  }
  return true;
}

}  // namespace

std::uint8_t printer_status(int port) {
  if (port != 0) return printer_offline_status;
  // An open job answers from its own state, without looking at the environment again.
  if (job.open) return job.failed ? printer_offline_status : printer_ready_status;
  return sink_ready(choose_sink()) ? printer_ready_status : printer_offline_status;
}

std::uint8_t printer_init(int port) { return printer_status(port); }

std::uint8_t printer_send(int port, std::uint8_t byte) { return printer_send_block(port, &byte, 1); }

std::uint8_t printer_send_block(int port, const void* data, std::size_t count) {
  if (port != 0) return printer_offline_status;
  // Even a call with a count of 0 opens a job.
  if (!job.open && !start_job()) return printer_offline_status;
  if (job.failed) return printer_offline_status;
  const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    // 10000 bytes go as 4096 and 4096 written out, with 1808 left in the buffer. A ready status
    // therefore means the bytes were taken, not that they have reached the sink.
    std::size_t room = block_size - job.pending.size();
    std::size_t n = count < room ? count : room;
    job.pending.insert(job.pending.end(), p, p + n);
    p += n;
    count -= n;
    if (job.pending.size() >= block_size) flush_pending();
  }
  return job.failed ? printer_offline_status : printer_ready_status;
}

std::uint8_t printer_end_job(int port) {
  if (port != 0) return printer_offline_status;
  if (!job.open) return printer_status(port);
  flush_pending();
  bool ok = !job.failed;
  // Must come before waitpid: the command reads until the pipe closes, and waiting first could
  // block both sides for good. An error reported by close fails the job as well.
  if (job.fd >= 0 && ::close(job.fd) != 0) ok = false;
  job.fd = -1;
  if (job.child > 0) {
    int status = 0;
    while (::waitpid(job.child, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal counts as a failed job, like a non-zero exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    job.child = -1;
  }
  // Closed on failure too, so the next send starts a new job and chooses its sink again.
  job.open = false;
  job.failed = false;
  return ok ? printer_ready_status : printer_offline_status;
}

// Names the sink a new job would choose now, whether or not it is ready.
std::string printer_sink_description() {
  sink_choice c = choose_sink();
  switch (c.kind) {
    case sink_kind::file:
      return "file:" + c.target;
    case sink_kind::command:
      return "command:" + c.target;
    case sink_kind::none:
      break;
  }
  return "none";
}

}  // namespace pc
