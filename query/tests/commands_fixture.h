// Program tests of the FILES commands and the viewer: an index built by the
// real ixmake (or, while it is not built, by the direct fixture builder)
// over a few files, and ixseek run headless on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/testing/headless_run.h"
#include "query/tests/query_fixture.h"

namespace cmdtest {

namespace fs = std::filesystem;

inline std::string bin(const std::string& name) { return std::string(CORVEL_BIN_DIR) + "/" + name; }

inline bool have_ixseek() { return fs::exists(bin("ixseek")); }

// A directory with the docs and the index "idx" over them.
// before_indexing runs on the directory once the docs are written.
inline std::string make_index(const std::string& name, const std::vector<ixtest::doc>& docs,
                              const std::function<void(const std::string&)>& before_indexing = {}) {
  std::string dir = ixtest::test_dir("cmd_" + name);
  if (fs::exists(bin("ixmake"))) {
    ixtest::write_file(dir + "/notindex.wds", "the\nof\n");
    std::vector<std::string> args;
    for (auto& d : docs) {
      ixtest::write_file(dir + "/" + d.name, d.text);
      args.push_back(d.name);
    }
    if (before_indexing) before_indexing(dir);
    std::string cmd = "cd '" + dir + "' && '" + bin("ixmake") + "' idx";
    for (auto& a : args) cmd += " '" + a + "'";
    cmd += " > ixmake.log 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ixtest::read_file(dir + "/ixmake.log");
  } else {
    for (auto& d : docs) ixtest::write_file(dir + "/" + d.name, d.text);
    if (before_indexing) before_indexing(dir);
    // The direct builder writes the docs again: keep the stamps it reads.
    std::map<std::string, fs::file_time_type> stamps;
    for (auto& d : docs) stamps[d.name] = fs::last_write_time(dir + "/" + d.name);
    ixtest::build_fixture(dir, "idx", docs);
    for (auto& [n, t] : stamps) fs::last_write_time(dir + "/" + n, t);
  }
  return dir;
}

inline pc::HeadlessResult run(const std::string& dir, const std::string& script,
                              std::map<std::string, std::string> env = {}, const std::string& index = "idx") {
  pc::HeadlessOptions opt;
  opt.cwd = dir;
  opt.env = std::move(env);
  opt.timeout_seconds = 60;
  return pc::headless_run(bin("ixseek"), {index}, script, opt);
}

// The number before " Selected" on the status line (row 22), or -1.
inline long selected(const pc::ScreenDump& d) {
  std::string s = d.line(22);
  std::size_t at = s.find(" Selected");
  if (at == std::string::npos) return -1;
  std::size_t b = s.find_last_of(' ', at - 1);
  return std::atol(s.substr(b + 1, at - b - 1).c_str());
}

// Columns of row r whose attribute is attr.
inline std::string cells_with_attr(const pc::ScreenDump& d, int r, std::uint8_t attr) {
  std::string out;
  for (int c = 0; c < d.cols; ++c)
    if (d.attr(r, c) == attr) out += static_cast<char>(d.ch(r, c));
    else if (!out.empty() && out.back() != ' ') out += ' ';
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The prompt lines are the last two rows.
inline std::string prompt1(const pc::ScreenDump& d) { return d.line(d.rows - 2); }
inline std::string prompt2(const pc::ScreenDump& d) { return d.line(d.rows - 1); }

constexpr std::uint8_t normal = 0x1E, inverse = 0x70, active = 0x0E;

}  // namespace cmdtest

#define SKIP_WITHOUT_IXSEEK()                                      \
  do {                                                             \
    if (!cmdtest::have_ixseek()) GTEST_SKIP() << "ixseek not built"; \
  } while (0)
