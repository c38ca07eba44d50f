// In-process fixture for the editing commands: the editor's screen and
// workspaces over a headless PC, a text put into workspace 1, and keys run
// through the real translation and main loop until the script ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/params.h"
#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/line_store.h"
#include "editor/tests/editor_machine.h"
#include "editor/search.h"
#include "editor/wex.h"
#include "editor/workspace.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "platform/pc/testing/headless_keys.h"
#include "platform/pc/testing/headless_run.h"
#include "screen/prompt.h"

using Lines = std::vector<std::string>;

class EditingTest : public ::testing::Test {
 protected:
  std::unique_ptr<pc::Headless> h;
  WexParams saved_params = wex_params();

  void SetUp() override { machine(""); }
  void TearDown() override {
    set_allocation_limit(-1);
    wex_params() = saved_params;
    pc::set_frontend(nullptr);
    h.reset();
  }

  // A fresh editor whose keys come from script, on a "terminal" of rows
  // rows.  Settings changed in wex_params() before the call hold.
  void machine(const std::string& script, int rows = 25) {
    std::string err;
    ASSERT_TRUE(pc::use_headless(script, h, &err)) << err;
    editor_machine_start(rows);
    reset_search();
  }

  // The keys that the next waits for a key get (for calling commands
  // directly); the screen stays as it is.
  void feed(const std::string& script) {
    std::string err;
    ASSERT_TRUE(pc::use_headless(script, h, &err)) << err;
  }
  // Runs the main loop until the script has run out.
  void keys(const std::string& script) {
    feed(script);
    try {
      while (run_one_key()) {}
    } catch (const pc::ScriptEnded&) {
    }
  }

  // Workspace 1 holds lines, cursor at (line, col), nothing altered.
  void text(const Lines& lines, int line = 0, int col = 0) {
    Workspace* w = cur_ws;
    delete_lines(w, 0, line_count(w));
    for (std::size_t i = 0; i < lines.size(); ++i)
      write_text(w, int(i), 0, lines[i].c_str());
    w->altered = 0;
    at(line, col);
    request_redraw(redraw_window, 0);
    redraw_pending();
  }
  void at(int line, int col) {
    cur_ws->cur_line = std::uint16_t(line);
    cur_ws->cur_col = std::uint16_t(col);
    collapse_mark();
  }
  static Lines lines_of(const Workspace* w) {
    Lines out;
    for (int i = 0; i < line_count(w); ++i) {
      const char* p = line_text(w, i);
      out.push_back(p ? p : "");
    }
    return out;
  }
  Lines lines() const { return lines_of(cur_ws); }
  Lines buffer() const { return lines_of(workspaces[0]); }
  int line() const { return cur_ws->cur_line; }
  int col() const { return cur_ws->cur_col; }

  // The screen as the dump stream shows it now.
  pc::ScreenDump screen() {
    h->dump("now");
    pc::HeadlessResult r = pc::parse_dump_stream(h->output());
    return r.dumps.back();
  }
  std::size_t beeps(unsigned hz) const {
    std::size_t n = 0;
    for (unsigned b : h->beeps())
      if (b == hz) ++n;
    return n;
  }
};
