// In-process fixture for the layout commands (Text menu, windows, shell,
// selector, printing): the editing fixture on a "terminal" of a chosen
// number of rows, with the screen read back from dumps.
#pragma once

#include <string>

#include "editor/tests/editing_fixture.h"
#include "screen/screen.h"

class LayoutTest : public EditingTest {
 protected:
  // A fresh editor on a terminal of `rows` rows (what a mode set gives and
  // what the line modes may use); settings in wex_params() hold.
  void machine_rows(const std::string& script, int rows) {
    std::vector<pc::ScriptEvent> ev;
    std::string err;
    ASSERT_TRUE(pc::parse_key_script(script, &ev, &err)) << err;
    pc::set_frontend(nullptr);
    h = std::make_unique<pc::Headless>(std::move(ev));
    h->set_exit_at_end(false);
    pc::set_frontend(h.get());
    pc::reset(pc::Adapter::vga, rows);
    key_flush();
    prompt_release();
    menu_state = 0;
    start_editor_screen();
    reset_search();
  }
  // The dump of the given label from what the keys have run so far.
  pc::ScreenDump dumped(const std::string& label) {
    pc::HeadlessResult r = pc::parse_dump_stream(h->output());
    const pc::ScreenDump* d = r.dump(label);
    EXPECT_NE(d, nullptr) << label;
    return d ? *d : pc::ScreenDump{};
  }
  int bios_rows() { return pc::bda_u8(pc::bda_rows_minus_1) + 1; }
};
