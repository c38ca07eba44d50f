// Print: the lines of the current note, each ended by CR LF, with a form
// feed after every 58th line from the 57th on; Escape stops.
#include "notes/print.h"

#include "notes/dialogs.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "platform/pc/printer.h"
#include "screen/prompt.h"
#include "screen/screen.h"

void print_note() {
  Note* n = pile.current_note;
  if (!n || line_count(n) == 0) {
    show_error(jex_err_nothing);
    return;
  }
  if (!(pc::printer_status(0) & pc::printer_not_busy)) {
    show_error(jex_err_printer);
    return;
  }
  if (!notes_confirm("Print:", "", "Press \1Y\1 if you want to print the current note.", 17)) return;
  clear_prompt();
  show_prompt("Printing...", inverse_colour(), "", "", 0);
  int printed = 0;
  for (int i = 0, count = line_count(n); i < count; ++i) {
    if (const char* t = line_text(n, i)) pc::printer_send_block(0, t, std::size_t(line_length(n, i)));
    pc::printer_send_block(0, "\r\n", 2);
    if (++printed % 58 == 57) pc::printer_send(0, 12);
    key_poll();
    if (key_pending() > 0 && key_get() == key_esc) break;
  }
  pc::printer_end_job(0);
}
