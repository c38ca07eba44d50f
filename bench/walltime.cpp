// Runs one command, no shell around it, and prints its wall time in
// microseconds: from just before the fork to just after the wait.  A shell
// and two `date` processes around a command add 4 to 5 ms to it on a
// virtual machine, which is a third of a run that takes 12.
//
//   c++ -O2 -std=c++20 -o walltime bench/walltime.cpp
//   walltime [-i FILE] command args...
//
// The command reads FILE (or nothing), and its output goes to /dev/null.
// The exit status is the command's (127 when it could not be run).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

long long now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const char* input = "/dev/null";
  if (argc > 2 && std::strcmp(argv[1], "-i") == 0) {
    input = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: walltime [-i FILE] command args...\n");
    return 2;
  }
  const long long start = now_us();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("walltime: fork");
    return 127;
  }
  if (pid == 0) {
    const int in = open(input, O_RDONLY), out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      std::perror("walltime: waitpid");
      return 127;
    }
  const long long end = now_us();
  std::printf("%lld\n", end - start);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}
