// Yes-or-no questions, Description and Properties.
#include "notes/dialogs.h"

#include <cstring>
#include <string>

#include "notes/lines.h"
#include "notes/note.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

bool notes_confirm(const char* title, const char* first, const char* second, int column) {
  show_prompt(title, inverse_colour(), first, second, column);
  prompt_hold();
  int k = key_get();
  prompt_release();
  return k == 'y' || k == 'Y';
}

void description_dialog() {
  Note* n = pile.current_note;
  if (!n) return;
  char buf[description_field_max + 2];
  std::strncpy(buf, note_description(n), description_field_max);
  buf[description_field_max] = 0;
  input_field("Description:", "Description", description_field_max, buf);
  if (!buf[0]) return;
  if (set_description(n, buf) == 0) pile.changed = true;
}

void properties_dialog() {
  Note* n = pile.current_note;
  if (!n) return;
  struct Prop { int key; std::uint16_t bit; };
  static const Prop props[] = {
      {'E', note_execute}, {'F', note_file}, {'L', note_locked}, {'N', note_nowrap},
      {'C', note_clear_screen}, {'R', note_restore_screen}};
  while (true) {
    draw_window(n, false, true);
    std::string second = "\1E\1xecute      \1F\1ile     \1L\1ocked      \1N\1owrap   ";
    std::string centre;
    if (n->flags & note_execute) centre = "\1C\1lear   / \1R\1estore     Screen";
    // A set property is marked by the character 0x0F in its text.
    if (n->flags & note_execute) second[10] = '\x0F';
    if (n->flags & note_file) second[22] = '\x0F';
    if (n->flags & note_locked) second[36] = '\x0F';
    if (n->flags & note_nowrap) second[50] = '\x0F';
    if (!centre.empty()) {
      if (n->flags & note_clear_screen) centre[8] = '\x0F';
      if (n->flags & note_restore_screen) centre[22] = '\x0F';
    }
    show_prompt("Properties:", inverse_colour(), centre.c_str(), second.c_str(), 19);
    prompt_hold();
    int k = key_get();
    prompt_release();
    if (k == key_enter || k == key_esc) return;
    if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
    bool known = false;
    for (const Prop& p : props)
      if (k == p.key) {
        n->flags ^= p.bit;
        known = true;
        // Text that becomes a File note's is not in its file yet: marked
        // changed, the next save writes it there (or keeps it in the pile
        // file) instead of dropping it.
        if (p.bit == note_file && (n->flags & note_file) && line_count(n) > 0)
          n->flags |= note_changed;
      }
    if (!known) error_beep();
  }
}
