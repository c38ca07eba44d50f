// Execute: Enter on a note with the Execute property runs its description
// as a command line through the command interpreter, exactly as the user
// wrote it (up to the first ";").  Nothing else from a pile is ever run.
#include <string>

#include "config/params.h"
#include "notes/browse.h"
#include "notes/pilefile.h"
#include "notes/references.h"
#include "notes/startup.h"
#include "notes/status.h"
#include "notes/textfile.h"
#include "notes/windows.h"
#include "platform/dos/exec.h"
#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// The row count again (the BIOS rows under the Passive video method).
void read_rows_again() {
  int rows = 25;
  if (notes_params().video_method == 3) rows = pc::bda_u8(pc::bda_rows_minus_1) + 1;
  if (rows < 4 || rows > 50) return;
  if (rows == screen_state.screen_rows) return;
  int old = screen_state.screen_rows;
  screen_state.screen_rows = std::uint16_t(rows);
  if (notes_resize_buffers() < 0) screen_state.screen_rows = std::uint16_t(old);
}
}  // namespace

void execute_note() {
  Note* n = pile.current_note;
  if (!n || !(n->flags & note_execute) || !note_description(n)[0]) {
    follow_reference();
    return;
  }
  std::string command = file_note_name(n);
  if (command.size() > std::size_t(command_desc_max)) {
    show_error(jex_err_command_long);
    return;
  }
  pile.quiet = true;
  if (n->flags & note_clear_screen) dos::run_cls();
  pc::suspend();
  dos::run_command(command);
  // On a PC the command's output stands on the screen until the notes draw
  // over it; here the notes' screen would be shown again at once, so
  // without Restore Screen the output stays in view until a key.
  if (!(n->flags & note_restore_screen)) pc::hold_until_key();
  pc::resume();
  pile.quiet = false;
  if (n->flags & note_restore_screen) {
    read_rows_again();
    rebuild_desk();
    show_desk();
    if (pile.current_note) draw_window(pile.current_note, true, true);
    status_line();
    status_forget();
    update_status();
    menu_state = 0;
  }
}
