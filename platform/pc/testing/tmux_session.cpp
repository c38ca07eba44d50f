/*
 * Drives a private tmux server through shell commands: the methods build a command line, and run()
 * executes it and hands back what it printed. The constructor forms a socket name from the process
 * id and a counter, makes a scratch directory of the same name and starts session t there; later
 * calls find the pane by that socket and name. The destructor stops the server before it removes
 * the directory the program runs in.
 */
#include "platform/pc/testing/tmux_session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace pc {

// A failed popen and a command that prints nothing both give an empty string; the exit status is
// not passed on.
std::string TmuxSession::run(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// A single-quoted shell string cannot hold a quote, so each one closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string TmuxSession::quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

bool TmuxSession::available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& cmd, int cols, int rows, const std::string& tmp_root) {
  static int count = 0;
  sock_ = "corvel-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
  ::mkdir(tmp_root.c_str(), 0755);
  dir_ = tmp_root + "/" + sock_;
  ::mkdir(dir_.c_str(), 0755);
  // cmd is quoted here for the inner sh -c, and the whole line again below for the shell that
  // run() starts.
  std::string full = "cd " + quote(dir_) +
                     " && env -u CORVEL_KEYS -u CORVEL_KEYS_FILE -u CORVEL_HEADLESS sh -c " + quote(cmd);
  run(tmux() + " -f /dev/null new-session -d -x " + std::to_string(cols) + " -y " +
      std::to_string(rows) + " -s t " + quote(full));
}

TmuxSession::~TmuxSession() {
  run(tmux() + " kill-server 2>/dev/null");
  run("rm -rf " + quote(dir_));
}

std::string TmuxSession::tmux() const { return "tmux -L " + sock_; }

std::string TmuxSession::capture(bool escapes) const {
  return run(tmux() + " capture-pane -p " + (escapes ? "-e " : "") + "-t t");
}

std::string TmuxSession::display(const std::string& fmt) const {
  std::string s = run(tmux() + " display -p -t t " + quote(fmt));
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// k goes in unquoted so that it can carry several arguments.
void TmuxSession::keys(const std::string& k) const { run(tmux() + " send-keys -t t " + k); }

void TmuxSession::resize(int cols, int rows) const {
  run(tmux() + " resize-window -t t -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

bool TmuxSession::wait_for(const std::function<bool(const std::string&)>& pred, bool escapes,
                           int timeout_ms) const {
  // The deadline is tested before each capture, so a timeout of 0 returns false without looking at
  // the pane.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < end) {
    if (pred(capture(escapes))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool TmuxSession::wait_text(const std::string& s) const {
  return wait_for([&](const std::string& c) { return c.find(s) != std::string::npos; });
}

}  // namespace pc
