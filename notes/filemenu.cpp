// The File menu ("F" and F1).
#include "notes/filemenu.h"

#include "notes/edit.h"
#include "notes/pilefile.h"
#include "notes/textfile.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

void file_menu() {
  show_prompt("File:", inverse_colour(), "",
              "\1L\1oad     \1S\1ave     \1C\1lear     \1N\1ame     \1I\1mport     \1E\1xport", 13);
  prompt_hold();
  while (true) {
    int k = key_get();
    // Small letters fold to capitals: 'l' (108) less 32 is 'L' (76).
    if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
    if (k == key_esc) break;
    // Other keys beep and leave the menu up.
    if (k != 'L' && k != 'S' && k != 'C' && k != 'N' && k != 'I' && k != 'E') {
      error_beep();
      continue;
    }
    // The menu's prompt is released before the command runs, since Load asks in a field of its
    // own; hence the return after the switch, as a break out of the loop would release it twice.
    prompt_release();
    switch (k) {
      case 'L': {
        input_field("Load:", "Pilename", pile_name_max, pile.file_field);
        if (pile.file_field[0]) load_pile(pile.file_field, true);
        break;
      }
      case 'S': save_pile(); break;
      case 'C': clear_pile(); break;
      case 'N': name_pile(); break;
      case 'I': read_text_file(pile.current_note, true); break;
      case 'E': write_text_file(pile.current_note, true); break;
      default: break;
    }
    return;
  }
  prompt_release();
}
