// The notes started afresh on the emulated PC, as the in-process tests and
// the fuzzers need them between cases: the machine reset to a VGA text
// screen of the given rows (EMS present or not), an empty note pool and
// pile, the screen library in its notes variant.  The front end is the
// caller's (see platform/pc/testing/headless_keys.h).
#pragma once

#include "config/params.h"
#include "notes/pilefile.h"
#include "notes/pool.h"
#include "notes/startup.h"
#include "notes/windows.h"
#include "platform/pc/ems.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

inline void notes_machine_start(int rows, bool ems) {
  pc::set_ems_present(ems);
  pc::reset(pc::Adapter::vga, rows);
  pool_reset();
  pile = Pile{};
  notes_view = NotesView{};
  key_flush();
  prompt_release();
  screen_init_notes(notes_params(), jex_error_text);
  save_video_state();
  enter_text_mode();
  notes_start();
}
