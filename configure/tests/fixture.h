// Pieces shared by the configurator tests: scratch directories, stand-in
// targets that carry a block, and a configurator run headless from a copy
// of its own (so its "own directory" is the test's, not the build tree).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/params.h"
#include "platform/pc/testing/headless_run.h"

namespace cfgtest {

namespace fs = std::filesystem;

inline std::string test_dir() {
  std::string test = "none";
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
    test = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : test)
    if (c == '/') c = '_';
  fs::path p = fs::path(CORVEL_TEST_TMP) / "configure" / test;
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline std::string marker() {
  std::uint8_t m[param_marker_len];
  write_param_marker(m);
  return std::string(reinterpret_cast<char*>(m), param_marker_len);
}

template <class P>
std::string bytes_of(const P& p) {
  return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

// A stand-in executable: some bytes with near-misses of the marker, the
// marker and the block, and a tail.
template <class P>
std::string stand_in(const P& block, const std::string& tail = std::string("\0tail$$$PARM\x7f", 13)) {
  std::string head = std::string("\x7f" "ELF\2\1\1", 7) + std::string(300, '\0') + "$$PARMS$$$ $$$PARMS$$ $";
  return head + marker() + bytes_of(block) + tail;
}

// Offset of the first marker in bytes (or npos).
inline std::size_t marker_at(const std::string& bytes) { return bytes.find(marker()); }

template <class P>
P block_in(const std::string& bytes) {
  P p{};
  std::size_t at = marker_at(bytes);
  if (at != std::string::npos && at + param_marker_len + sizeof p <= bytes.size())
    std::memcpy(&p, bytes.data() + at + param_marker_len, sizeof p);
  return p;
}

// The built configurator linked (or copied) into dir/prog, so it runs from
// there.
inline std::string configurator_in(const std::string& dir, const std::string& name) {
  fs::create_directories(dir + "/prog");
  std::string to = dir + "/prog/" + name;
  if (!fs::exists(to)) {
    std::error_code ec;
    fs::create_hard_link(std::string(CORVEL_BIN_DIR) + "/" + name, to, ec);
    if (ec) fs::copy_file(std::string(CORVEL_BIN_DIR) + "/" + name, to);
  }
  return to;
}

// A configurator run headless in dir.
inline pc::HeadlessResult run_cfg(const std::string& dir, const std::string& name,
                                  const std::vector<std::string>& args, const std::string& keys,
                                  int rows = 25) {
  pc::HeadlessOptions o;
  o.cwd = dir;
  o.rows = rows;
  o.timeout_seconds = 30;
  return pc::headless_run(configurator_in(dir, name), args, keys, o);
}

// A key pressed n times, as script text.
inline std::string repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key + " ";
  return s;
}
inline std::string enters(int n) { return repeat("Enter", n); }

// True when the screen shows no text (cleared).
inline bool blank(const pc::ScreenDump& d) {
  for (int r = 0; r < d.rows; ++r)
    if (!d.line(r).empty()) return false;
  return true;
}

// The choice rows of a dump (rows 5 on, trimmed), up to the first empty row.
inline std::vector<std::string> choices(const pc::ScreenDump& d) {
  std::vector<std::string> v;
  for (int r = 5; r < d.rows; ++r) {
    std::string l = d.line(r);
    std::size_t s = l.find_first_not_of(' ');
    if (s == std::string::npos) break;
    v.push_back(l.substr(s));
  }
  return v;
}

}  // namespace cfgtest
