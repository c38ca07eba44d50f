// The edit-mode loop: typing, cursor keys, the edit command table and the
// Alt delete commands, with one redraw after each key.
#include "notes/edit.h"

#include "notes/browse.h"
#include "notes/dialogs.h"
#include "notes/filemenu.h"
#include "notes/pilefile.h"
#include "notes/status.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
void after_scroll() { place_cursor(); }

void edit_command(int k) {
  switch (k) {
    case key_enter: new_line(); break;
    case key_backspace: delete_left(); break;
    case key_del: delete_right(); break;
    case key_tab: next_field(false); break;
    case key_shift_tab: next_field(true); break;
    case 7: goto_line(); break;            // Ctrl+G
    case 15: outdent(); break;             // Ctrl+O
    case 18: case key_f9: reformat(); break;  // Ctrl+R
    case key_f1: file_menu(); break;
    case key_f5: mark_range(); break;
    case key_f6: paste(); break;
    case key_f7: description_dialog(); break;
    case key_f8: properties_dialog(); break;
    default: break;
  }
}
}  // namespace

void edit_note() {
  Note* n = pile.current_note;
  if (!n) return;
  if (n->flags & note_locked) {
    show_error(jex_err_locked);
    return;
  }
  // Over the index the screen becomes the desk, so that the window can be
  // uncovered again.
  if (notes_view.index && notes_view.desk) save_screen(notes_view.desk);
  notes_view.edit = true;
  menu_state = 0;
  make_cursor_visible();
  cancel_redraw();
  draw_window(n, true, true);
  while (pile.current_note) {
    set_entry_cursor();
    place_cursor();
    int k = notes_key(after_scroll);
    if (k == key_esc) break;
    if (k >= 32 && k <= 255) type_chars();
    else if (is_cursor_key(k)) move_cursor(k);
    else if (k == key_alt_w || k == key_alt_e || k == key_alt_l || k == key_alt_b) alt_delete(k);
    else if (k < 32 || (k >= key_f1 && k <= key_f10) || k == key_del || k == key_shift_tab) edit_command(k);
    run_redraw();
    update_status();
  }
  notes_view.edit = false;
  if (pile.current_note) draw_window(pile.current_note, true, true);
  menu_state = 0;
}
