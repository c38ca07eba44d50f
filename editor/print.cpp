// F4: the current workspace to the printer, a line at a time, with CR LF
// after each line; Esc stops it.
#include <cstdint>

#include "editor/dispatch.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/workspace.h"
#include "platform/pc/printer.h"
#include "screen/prompt.h"

namespace {
bool ready(std::uint8_t status) { return (status & pc::printer_not_busy) != 0; }

void print_command(int) {
  Workspace* w = cur_ws;
  if (line_count(w) == 0) return;
  if (!ready(pc::printer_status(0))) {
    error_box(wex_err_not_ready);
    return;
  }
  if (!confirm_yes("Print:", "", "Press \1Y\1 if you want to print the current workspace.")) return;
  clear_prompt();
  show_prompt("Printing...", 0, w->file_name, "", place_centred);
  // The message stands while the keys are looked at (no menu over it).
  prompt_hold();
  for (int i = 0; i < line_count(w); ++i) {
    if (int n = line_bytes(w, i)) pc::printer_send_block(0, line_text(w, i), std::size_t(n));
    pc::printer_send_block(0, "\r\n", 2);
    key_poll();
    if (key_pending()) {
      key_get();
      if (current_key == ek_esc && current_key_class == kc_special) break;
    }
  }
  // A sink that failed on the way (a full disk, a print command that
  // failed) is reported instead of passing for a printed text.
  prompt_release();
  if (!ready(pc::printer_end_job(0))) error_box(wex_err_not_ready);
  // The main menu comes back at the next poll.
  menu_state = 0;
}
}  // namespace

WEX_COMMAND(ek_print, print_command)
