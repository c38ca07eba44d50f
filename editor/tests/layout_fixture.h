// In-process fixture for the layout commands (Text menu, windows, shell,
// selector, printing): the editing fixture (machine(script, rows) gives the
// "terminal" its rows), with the screen read back from dumps.
#pragma once

#include <string>

#include "editor/tests/editing_fixture.h"
#include "screen/screen.h"

class LayoutTest : public EditingTest {
 protected:
  // The dump of the given label from what the keys have run so far.
  pc::ScreenDump dumped(const std::string& label) {
    pc::HeadlessResult r = pc::parse_dump_stream(h->output());
    const pc::ScreenDump* d = r.dump(label);
    EXPECT_NE(d, nullptr) << label;
    return d ? *d : pc::ScreenDump{};
  }
  int bios_rows() { return pc::bda_u8(pc::bda_rows_minus_1) + 1; }
};
