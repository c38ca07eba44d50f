// A terminal resized while the editor waits for a key: the screen follows
// at once, status line and menu lines at the new bottom, with no key typed.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pc/testing/tmux_session.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> rows_of(const std::string& s) {
  std::vector<std::string> v;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The status line on row `status` and the two menu lines below it.
bool laid_out_at(const std::string& screen, std::size_t status) {
  std::vector<std::string> r = rows_of(screen);
  return r.size() > status + 2 && r[status].rfind("1 a.txt", 0) == 0 &&
         r[status + 1].rfind("F1 File", 0) == 0 && r[status + 2].rfind("F2 Workspace", 0) == 0;
}
}  // namespace

TEST(WexTmux, ResizeIsFollowedWithoutAKey) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "qa-resize-tmux";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "a.txt", std::ios::binary) << "hello there\n";

  pc::TmuxSession t("cd " + pc::TmuxSession::quote(dir.string()) + " && " CORVEL_BIN_DIR "/wex a.txt; sleep 30");
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return laid_out_at(s, 22); })) << t.capture();
  t.resize(80, 30);
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return laid_out_at(s, 27); })) << t.capture();
  t.resize(80, 24);
  ASSERT_TRUE(t.wait_for([](const std::string& s) { return laid_out_at(s, 21); })) << t.capture();
  // Keys still reach the editor.
  t.keys("-l X");
  ASSERT_TRUE(t.wait_text("Xhello there")) << t.capture();
  fs::remove_all(dir);
}
