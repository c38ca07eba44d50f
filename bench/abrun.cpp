// Times whole processes in alternation: each of the given commands once per
// round, for the given number of rounds, so that a busy moment of a shared
// machine weighs on all of them alike.  Prints each command's median and
// quartiles of wall time in milliseconds.  Its standard output and error go
// to /dev/null.
//
//   c++ -O2 -std=c++20 -o abrun bench/abrun.cpp
//   abrun ROUNDS command1 args... [-- command2 args...]...
//
// For comparing two builds of a program, or a program and its peer, when a
// change is smaller than the machine's drift between the runs of a script.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 2 ? std::atoi(argv[1]) : 0;
  if (rounds < 1) {
    std::fprintf(stderr, "usage: abrun ROUNDS command1 args... [-- command2 args...]...\n");
    return 2;
  }
  std::vector<std::vector<char*>> commands(1);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.back().push_back(nullptr);
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  commands.back().push_back(nullptr);
  std::vector<std::vector<double>> times(commands.size());
  for (int r = 0; r < rounds; ++r)
    for (std::size_t c = 0; c < commands.size(); ++c) {
      const double start = now_ms();
      const pid_t pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(commands[c][0], commands[c].data());
        _exit(127);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      times[c].push_back(now_ms() - start);
    }
  for (std::size_t c = 0; c < commands.size(); ++c) {
    std::vector<double>& t = times[c];
    std::sort(t.begin(), t.end());
    std::printf("%-40s median %.3f  p25 %.3f  p75 %.3f\n", commands[c][0], t[t.size() / 2], t[t.size() / 4],
                t[3 * t.size() / 4]);
  }
  return 0;
}
