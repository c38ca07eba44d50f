// F7: the DOS shell.  The terminal is handed to the command interpreter
// and taken back; the screen is set up again as it was.
#include <cstdio>
#include <string>

#include "editor/dispatch.h"
#include "editor/key_codes.h"
#include "editor/status.h"
#include "editor/textmenu.h"
#include "platform/dos/exec.h"
#include "platform/pc/frontend.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
const char banner[] = "*****  Type \"exit\" to return to the editor.  *****";

void dos_shell(int) {
  if (dos::find_program(dos::command_interpreter()).empty()) {
    error_box(wex_err_comspec);
    return;
  }
  restore_video_state();
  dos::run_cls();
  put_text(0, 15, banner, 0);
  goto_cursor(2, 1);
  set_cursor_shape(ed_cursor_underline);
  // "cls" clears the emulated screen and shows it, which takes the
  // terminal again: it is handed back, cleared, with the notice on top.
  pc::suspend();
  if (!pc::headless()) dos::run_program("clear", {});
  std::printf("%15s%s\n", "", banner);
  std::fflush(stdout);
  int status = dos::run_shell();
  relayout();
  if (status < 0) error_box(wex_err_comspec);
}
}  // namespace

WEX_COMMAND(ek_shell, dos_shell)
