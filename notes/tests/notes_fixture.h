// In-process notes screen: the emulated PC with a headless front end fed
// from a key script, the screen library in its notes variant, a fresh note
// pool and pile, and a scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "config/params.h"
#include "notes/cutbuffer.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/pool.h"
#include "notes/startup.h"
#include "notes/status.h"
#include "notes/windows.h"
#include "notes/tests/notes_machine.h"
#include "notes/tests/pile_bytes.h"
#include "platform/pc/ems.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "platform/pc/testing/headless_keys.h"
#include "screen/prompt.h"
#include "screen/screen.h"

class NotesTest : public ::testing::Test {
 protected:
  std::unique_ptr<pc::Headless> h;
  std::string dir;
  std::filesystem::path old_cwd;
  NotesParams saved_params = notes_params();

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::string(CORVEL_TEST_TMP) + "/notes/" + info->test_suite_name() + "." + info->name();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // Pile names hold at most 64 characters: the tests work in their directory.
    old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    machine("");
  }
  void TearDown() override {
    std::filesystem::current_path(old_cwd);
    pc::set_frontend(nullptr);
    h.reset();
    pool_reset();
    pile = Pile{};
    notes_view = NotesView{};
    pile_import_text = nullptr;
    pile_export_text = nullptr;
    pile_write_hook = nullptr;
    notes_params() = saved_params;
    pc::set_ems_present(true);
  }
  // A fresh machine and pile with this key script.
  void machine(const std::string& script, int rows = 25) {
    std::string err;
    ASSERT_TRUE(pc::use_headless(script, h, &err)) << err;
    menu_state = 0;
    notes_machine_start(rows, false);
  }
  std::string path(const std::string& name) const { return name; }

  std::uint8_t ch(int r, int c) { return pc::page_char(r, c); }
  std::uint8_t at(int r, int c) { return pc::page_attr(r, c); }
  std::string row_text(int r) { return pc::page_row(r); }
  bool screen_has(const std::string& text) {
    for (int r = 0; r < pc::page_view().rows; ++r)
      if (row_text(r).find(text) != std::string::npos) return true;
    return false;
  }
};
