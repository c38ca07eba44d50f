// Pieces shared by the ixseek program tests: ixseek run in a tmux pane, and
// an index's worth of numbered files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/testing/tmux_session.h"
#include "query/tests/query_fixture.h"

#define SKIP_WITHOUT_TMUX() \
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed"

namespace ixtest {

// A shell command running ixseek from dir with args (shell words) in an
// xterm; then the pane stays, showing "EXIT=<status>" below what ixseek
// left on the screen.
inline std::string ixseek_in(const std::string& dir, const std::string& args) {
  return "cd " + pc::TmuxSession::quote(dir) + " && TERM=xterm-256color " +
         pc::TmuxSession::quote(CORVEL_BIN_DIR "/ixseek") + " " + args + "; echo EXIT=$?; sleep 60";
}

// Polls until the pane no longer shows text.
inline bool wait_gone(const pc::TmuxSession& t, const std::string& text) {
  return t.wait_for([&](const std::string& s) { return s.find(text) == std::string::npos; });
}

// Files f00.txt, f01.txt, ... holding text(0), text(1), ...
inline std::vector<doc> numbered_docs(int count, const std::function<std::string(int)>& text) {
  std::vector<doc> docs;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    docs.push_back({name, text(i)});
  }
  return docs;
}

}  // namespace ixtest
