// The editor's screen started afresh on the emulated PC for in-process
// tests: the machine reset to a VGA text screen of the given rows, no key
// or prompt left from before, the editor's screen drawn.  The front end is
// the caller's (see platform/pc/testing/headless_keys.h).
#pragma once

#include "editor/wex.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

inline void editor_machine_start(int rows) {
  pc::reset(pc::Adapter::vga, rows);
  key_flush();
  prompt_release();
  menu_state = 0;
  start_editor_screen();
}
