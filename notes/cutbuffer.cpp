// The cut buffer record.
#include "notes/cutbuffer.h"

#include "notes/lines.h"
#include "notes/pilefile.h"

int cut_buffer_create() {
  if (pile.cut_buffer) return 0;
  pile.cut_buffer = new_note_record();
  if (!pile.cut_buffer) {
    show_error(jex_err_memory);
    return -1;
  }
  return 0;
}

Note* cut_buffer() { return pile.cut_buffer; }

void cut_buffer_clear() {
  if (!pile.cut_buffer) return;
  // Emptying the buffer changes nothing in the pile.
  bool changed = pile.changed;
  delete_all_lines(pile.cut_buffer);
  pile.changed = changed;
}
