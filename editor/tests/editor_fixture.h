// In-process fixture: the editor's screen, workspaces and key translation
// over the emulated PC, keys from a headless script.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/params.h"
#include "editor/display.h"
#include "editor/line_store.h"
#include "editor/tests/editor_machine.h"
#include "editor/workspace.h"
#include "editor/wex.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "platform/pc/testing/headless_keys.h"
#include "platform/pc/testing/headless_run.h"
#include "screen/prompt.h"
#include "screen/screen.h"

class EditorTest : public ::testing::Test {
 protected:
  std::unique_ptr<pc::Headless> h;
  WexParams saved_params = wex_params();
  std::filesystem::path dir, old_cwd;

  void SetUp() override {
    wex_params() = wex_shipped;
    wex_params().video_method = 0;
    dir = std::filesystem::path(CORVEL_TEST_TMP) / "editor" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Names stay short (64 characters at most): the files are named
    // relative to the scratch directory.
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    start("");
  }
  void TearDown() override {
    set_allocation_limit(-1);
    set_exact_chunks(false);
    pc::set_frontend(nullptr);
    h.reset();
    wex_params() = saved_params;
    std::filesystem::current_path(old_cwd);
  }

  // A fresh machine and editor screen; the script gives the keys that
  // prompts and error boxes will take.
  void start(const std::string& script, int rows = 25) {
    std::string err;
    ASSERT_TRUE(pc::use_headless(script, h, &err)) << err;
    editor_machine_start(rows);
  }

  static std::vector<std::string> lines(const Workspace* w) {
    std::vector<std::string> v;
    for (int i = 0; i < line_count(w); ++i) {
      const char* t = line_text(w, i);
      v.push_back(t ? t : "");
    }
    return v;
  }
  static void set_lines(Workspace* w, const std::vector<std::string>& v) {
    delete_lines(w, 0, line_count(w));
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (v[i].empty()) open_gap(w, int(i), 0, 0);
      else write_text(w, int(i), 0, v[i].c_str());
    }
    w->altered = 0;
  }

  std::string path(const std::string& name) const { return name; }
  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read_file(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Cells of the active page.
  std::uint8_t ch(int r, int c) { return pc::page_char(r, c); }
  std::uint8_t at(int r, int c) { return pc::page_attr(r, c); }
  std::string row_text(int r) { return pc::page_row(r); }
  std::vector<unsigned> beeps() { return h->beeps(); }
};
