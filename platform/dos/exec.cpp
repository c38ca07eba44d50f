/*
 * Starts other programs and waits for them to end. Names are first resolved to an executable path
 * by find_program; spawn_and_wait then forks, executes that path and turns the wait status into a
 * return code. The path picks the file, while argv[0] keeps the name as the caller gave it.
 */
#include "platform/dos/exec.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos/error.h"

namespace dos {

namespace {

// Built on first use, so a handler can be set even during static initialization.
std::function<int()>& cls_handler() {
  static std::function<int()> h;
  return h;
}

bool is_executable_file(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// Runs argv and waits, as system() does: the parent ignores Ctrl-Break and
// quit while the child runs.
int spawn_and_wait(const std::string& path, const std::vector<std::string>& argv) {
  // The pointers borrow argv's strings, and execv needs the closing null.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  // Text still buffered must go out before the child writes its own.
  std::fflush(nullptr);
  pid_t pid = ::fork();
  // Ignored signals stay ignored across execv, so the child puts the old handling back first.
  if (pid == 0) {
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    ::execv(path.c_str(), args.data());
    ::_exit(127);
  }
  int status = 0;
  int rc = -1;
  if (pid < 0) {
    fail_from_errno();
  } else {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The child also exits with 127 when execv fails, so 127 becomes -1 only if path is not an
    // executable file; a shell's own 127 passes through. Death by signal 9 gives 137.
    if (WIFEXITED(status))
      rc = WEXITSTATUS(status) == 127 && !is_executable_file(path) ? -1 : WEXITSTATUS(status);
    else
      rc = 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return rc;
}

}  // namespace

std::string command_interpreter() {
  const char* c = std::getenv("COMSPEC");
  if (c && *c) return c;
  c = std::getenv("SHELL");
  if (c && *c) return c;
  return "/bin/sh";
}

int run_command(const std::string& command) {
  std::string sh = command_interpreter();
  std::string path = find_program(sh);
  if (path.empty()) return -1;
  return spawn_and_wait(path, {sh, "-c", command});
}

int run_shell() {
  std::string sh = command_interpreter();
  std::string path = find_program(sh);
  if (path.empty()) return -1;
  return spawn_and_wait(path, {sh});
}

std::string find_program(const std::string& name) {
  if (name.empty()) {
    set_last_error(err_file_not_found);
    return {};
  }
  static const char* const suffixes[] = {"", ".com", ".exe"};
  if (name.find('/') != std::string::npos) {
    for (const char* s : suffixes)
      if (is_executable_file(name + s)) return name + s;
    set_last_error(err_file_not_found);
    return {};
  }
  // Along PATH only: the current directory is not searched first as on DOS,
  // so a program left in whatever directory the user stands in is never
  // started in place of the one meant ("clear" when the screen is cleared).
  std::vector<std::string> dirs;
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  std::size_t i = 0;
  // With <=, a trailing empty entry counts: "/bin:" gives "/bin", then i is 5, the size, and "."
  // is added.
  while (i <= p.size()) {
    std::size_t next = p.find(':', i);
    if (next == std::string::npos) next = p.size();
    dirs.push_back(next > i ? p.substr(i, next - i) : ".");
    i = next + 1;
  }
  // Directories form the outer loop, so name.exe in an earlier one wins over a plain name in a
  // later one.
  for (const std::string& d : dirs)
    for (const char* s : suffixes) {
      std::string cand = d + "/" + name + s;
      if (is_executable_file(cand)) return cand;
    }
  set_last_error(err_file_not_found);
  return {};
}

int run_program(const std::string& name, const std::vector<std::string>& args) {
  std::string path = find_program(name);
  if (path.empty()) return -1;
  std::vector<std::string> argv{name};
  argv.insert(argv.end(), args.begin(), args.end());
  return spawn_and_wait(path, argv);
}

void set_cls_handler(std::function<int()> handler) { cls_handler() = std::move(handler); }

int run_cls() {
  if (cls_handler()) return cls_handler()();
  // "cls" is no command here; "clear" clears the terminal through terminfo.
  std::string clear = find_program("clear");
  // A missing or failing "clear" falls through to the escape sequence, which homes the cursor and
  // erases the screen.
  if (!clear.empty() && spawn_and_wait(clear, {"clear"}) == 0) return 0;
  std::fputs("\033[H\033[2J", stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace dos
