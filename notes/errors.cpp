// The notes programs' error table and the error box that shows it.
#include "notes/pilefile.h"
#include "platform/dos/error.h"
#include "screen/prompt.h"
#include "screen/screen.h"

const char* jex_error_text(int code) {
  switch (code) {
    // -1 stands for a DOS failure; its text follows the DOS error current when this runs, so show
    // it before making other DOS calls.
    case -1: return dos_error_text(dos::last_error());
    case 1: return "Not enough memory to do that.";
    case 2: return "Not all the file was loaded.";
    case 3: return "Note is locked.";
    case 4: return "Printer not ready.";
    case 5: return "Could not find COMSPEC.";
    case 9: return "Long lines were split.";
    case 10: return "Nulls converted to spaces.";
    case 11: return "Not a Jex file.";
    case 12: return "Nothing to print.";
    case 13: return "File name too long.";
    case 14: return "Command too long.";
    case 15: return "Another program is saving this pile.";
    // Codes with no case, such as 0 or 6 to 8, get this general text.
    default: return "Unspecified Jex error.";
  }
}

void show_error(int code) {
  show_prompt("ERROR:", inverse_colour(), jex_error_text(code), "\1Press any key to continue.", 54);
  attention_beep();
  prompt_hold();
  // The key is read and dropped; the prompt stays held until it comes.
  key_get();
  prompt_release();
}
