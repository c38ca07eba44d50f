// In-process fixture: the screen library over the emulated PC with a
// headless front end fed from a key script.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "config/params.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "platform/pc/testing/headless_run.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// A small stand-in for the editor's key translation: the codes the editor
// variant's input field acts on, class 1 for text.
inline void test_editor_translate(int code, int is_char) {
  // The meaning of code depends on is_char: a character here, a scan code in the switch below.
  // Scan codes that are not listed push nothing.
  if (is_char) {
    switch (code) {
      case 8: key_push_class(ed_key_backspace, 4); return;
      case 13: key_push_class(ed_key_enter, 4); return;
      case 27: key_push_class(ed_key_esc, 4); return;
      // Characters 32 to 126 are text. Others, such as 1 for Ctrl+A, are pushed as well, but with
      // class 5.
      default: key_push_class(code, code >= 32 && code < 127 ? 1 : 5); return;
    }
  }
  switch (code) {
    case 0x47: key_push_class(ed_key_home, 2); return;
    case 0x4F: key_push_class(ed_key_end, 2); return;
    case 0x48: key_push_class(ed_key_up, 2); return;
    case 0x50: key_push_class(ed_key_down, 2); return;
    case 0x4B: key_push_class(ed_key_left, 2); return;
    case 0x4D: key_push_class(ed_key_right, 2); return;
    case 0x53: key_push_class(ed_key_del, 3); return;
    case 0x74: key_push_class(2, 2); return;  // Ctrl+Right: word right
    default: return;
  }
}

// A test calls machine first, then one of the start methods, then draws and reads cells back. The
// parameter blocks are copies of the shipped ones, so a test may change them freely, but before
// the start that reads them.
class ScreenTest : public ::testing::Test {
 protected:
  WexParams wex = wex_shipped;
  IxseekParams ix = ixseek_shipped;
  NotesParams notes = notes_shipped;
  std::unique_ptr<pc::Headless> h;

  void machine(const std::string& script = "", pc::Adapter a = pc::Adapter::vga, int rows = 25) {
    std::vector<pc::ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(pc::parse_key_script(script, &ev, &err)) << err;
    // Detached first, because assigning to h destroys the front end that an earlier call
    // installed.
    pc::set_frontend(nullptr);
    h = std::make_unique<pc::Headless>(std::move(ev));
    h->set_exit_at_end(false);
    pc::set_frontend(h.get());
    pc::reset(a, rows);
    // The library's state is global and outlives a test, so keys, held prompt, menu state and
    // hooks are cleared here by hand.
    key_flush();
    prompt_release();
    menu_state = 0;
    set_key_translator(nullptr);
    set_key_classifier(nullptr);
    set_shift_menus({});
  }
  void start_wex() {
    screen_init_wex(wex);
    // Has to come after machine, which removes the translator.
    set_key_translator(test_editor_translate);
    save_video_state();
    enter_text_mode();
    apply_video_method();
  }
  void start_ixseek() {
    screen_init_ixseek(ix);
    save_video_state();
    enter_text_mode();
  }
  void start_notes() {
    screen_init_notes(notes);
    save_video_state();
    enter_text_mode();
  }
  void TearDown() override {
    pc::set_frontend(nullptr);
    h.reset();
  }

  // Cells of the active page.
  std::uint8_t ch(int r, int c) {
    pc::PageView p = pc::page_view();
    // A cell is two bytes, character then attribute. With 80 columns, row 2 column 7 is cell 167,
    // at bytes 334 and 335.
    return p.cells[(r * p.cols + c) * 2];
  }
  std::uint8_t at(int r, int c) {
    pc::PageView p = pc::page_view();
    return p.cells[(r * p.cols + c) * 2 + 1];
  }
  std::string text(int r, int c, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char(ch(r, c + i));
    return s;
  }
  std::string row_text(int r) {
    std::string s = text(r, 0, 80);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  int bios_mode() {
    pc::Regs r;
    r.ax = 0x0F00;
    pc::int10(r);
    return r.al();
  }
  pc::HeadlessResult dumps() { return pc::parse_dump_stream(h->output()); }
};
