// Index mode: the index note lists the pile, one note a line; the selected
// line is the current note, and the other keys act on it through the
// browse loop.
#include <algorithm>

#include "notes/browse.h"
#include "notes/edit.h"
#include "notes/pilefile.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

int index_mode() {
  windows_clear();
  notes_view.index = true;
  set_cursor_shape(ix_cursor_hidden);
  draw_window(index_note(), false, true);
  int page = index_note()->height - 2;
  while (true) {
    set_cursor_shape(ix_cursor_hidden);
    int k = key_get();
    int count = pile_count(), at = pile.current;
    if (k == key_esc) break;
    switch (k) {
      case 'Z': case 'z': break;
      case key_enter: case key_right: case key_down: pile_set_current(std::min(at + 1, count)); break;
      case key_up: case key_left: pile_set_current(std::max(at - 1, 0)); break;
      case key_pgup: pile_set_current(std::max(at - page, 0)); break;
      case key_pgdn: pile_set_current(std::min(at + page, count)); break;
      case key_ctrl_home: pile_set_current(0); break;
      case key_ctrl_end: pile_set_current(count); break;
      case key_alt_x:
        // The index flag stays set: the next time the notes open in the index.
        if (confirm_discard("Quit") == 0) return -1;
        break;
      default:
        key_unget(k, 0);
        if (browse_step() < 0) return -1;
        break;
    }
    draw_window(index_note(), false, true);
    if (pile_count() == 0) break;
  }
  notes_view.index = false;
  set_entry_cursor(pile.current_note == nullptr);
  rebuild_desk();
  show_desk();
  if (pile.current_note) draw_window(pile.current_note, true, true);
  menu_state = 0;
  return 0;
}
