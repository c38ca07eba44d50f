// Printing a file raw on the printer: no pagination, headers or numbers.
#include <memory>
#include <new>
#include <string>

#include "platform/dos/file.h"
#include "platform/pc/printer.h"
#include "platform/pc/utf8_cells.h"
#include "query/commands.h"
#include "query/ixseek.h"
#include "screen/keycodes.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

constexpr int print_chunk = 4096;

// True when Esc was pressed; any other waiting key is taken and dropped.
bool escape_pressed() {
  if (kbd_peek() == 0) return false;
  BiosKey k = kbd_read();
  return k.is_char && k.code == key_esc;
}

}  // namespace

void print_file(const char* path) {
  if (!(pc::printer_status(0) & pc::printer_not_busy)) {
    error_box(ix_err_printer);
    return;
  }
  const std::string shown = pc::utf8_cells(path);  // a UTF-8 name takes a cell per character
  if (!confirm_yes("Print:", "Press \x01Y\x01 if you want to print the file", shown.c_str())) return;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[print_chunk]);
  if (!buffer) {
    error_box(ix_err_memory);
    return;
  }
  int handle = dos::open(path, dos::open_mode::read);
  if (handle < 0) {
    error_box(-1);
    return;
  }
  show_prompt("Printing...", inverse_colour(), "", shown.c_str(), place_centred);
  bool stopped = false;
  while (!stopped) {
    long n = dos::read(handle, buffer.get(), print_chunk);
    if (n <= 0) break;
    for (long i = 0; i < n; ++i) {
      pc::printer_send(0, static_cast<std::uint8_t>(buffer[i]));
      if (escape_pressed()) {
        stopped = true;
        break;
      }
    }
  }
  pc::printer_send(0, 0x0C);  // the form feed ends every job, stopped or not
  std::uint8_t status = pc::printer_end_job(0);
  dos::close(handle);
  // A print command that failed (or stopped reading) did not print the job.
  if (!(status & pc::printer_not_busy)) error_box(ix_err_printer);
}
