// The browse loop: one key at a time, dispatched to the note commands, the
// cursor keys and the menus, with one redraw after each key.
#include "notes/browse.h"

#include <ctime>

#include "notes/edit.h"
#include "notes/filemenu.h"
#include "notes/order.h"
#include "notes/pilefile.h"
#include "notes/print.h"
#include "notes/references.h"
#include "notes/search.h"
#include "notes/status.h"
#include "notes/textfile.h"
#include "notes/windows.h"
#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
bool scroll_lock_on() { return kbd_shift(16) != 0; }

// Ctrl+I is code 9 read while the shift flags show Ctrl; Alt+I stands in
// for it where the terminal sends Ctrl+I as a plain Tab.
bool is_index_key(int k) { return (k == key_tab && kbd_shift(4)) || k == key_alt_i; }

// Folds a to z onto the capitals, so 'n' (110) becomes 'N' (78) and one case serves both. Q never
// gets here, as browse_step tests it first, and a character without a case does nothing.
void browse_char(int k) {
  if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
  switch (k) {
    case ' ': go_note(pile.current + 1); break;
    case 'B': note_to_bottom(); break;
    case 'C': copy_note(); break;
    case 'D': delete_note(); break;
    case 'E': edit_note(); break;
    case 'F': file_menu(); break;
    case 'N': new_note(); break;
    case 'O': order_menu(); break;
    case 'P': print_note(); break;
    case 'S': search_menu(); break;
    case 'T': note_to_top(); break;
    case 'Z': zoom_note(); break;
    default: break;
  }
}

// The bare numbers are control codes, the letter's place in the alphabet: Ctrl+B is 2, Ctrl+N is
// 14. Tab arrives only without Ctrl, because browse_step has already taken Ctrl+Tab's code 9 for
// the index.
void browse_command(int k) {
  switch (k) {
    case 2: back_section(); break;     // Ctrl+B
    case 14: next_section(); break;    // Ctrl+N
    case 6:                            // Ctrl+F
      if (pile.current != 0) go_note(0);
      break;
    case 12:                           // Ctrl+L
      // The position may equal pile_count(), behind the last note, where there is no current note;
      // from there Ctrl+L still moves, back to the last one.
      if (pile_count() > 0 && pile.current != pile_count() - 1) go_note(pile_count() - 1);
      break;
    case 7: goto_note(); break;        // Ctrl+G
    case key_backspace:
      if (pile.current > 0) go_note(pile.current - 1);
      break;
    case key_tab: next_reference(false); break;
    case key_shift_tab: next_reference(true); break;
    case key_enter: execute_note(); break;
    case key_f1: file_menu(); break;
    case key_f3: search_menu(); break;
    case key_f4: print_note(); break;
    case key_f8: zoom_note(); break;
    case key_del: delete_note(); break;
    default: break;
  }
}
}  // namespace

void notes_commands_install() {
  pile_import_text = read_text_file;
  pile_export_text = write_text_file;
  // The hook's signature passes a note, which show_reference does not take, so a lambda without
  // captures drops it.
  active_window_hook = [](Note*) { show_reference(); };
}

void show_notes_screen(bool rebuild) {
  if (rebuild) rebuild_desk();
  show_desk();
  status_line();
  show_pile_name();
  status_forget();
  menu_state = 0;
  // In the index no note window is drawn here; index_mode draws the list itself.
  if (notes_view.index) return;
  select_note(pile.current);
  update_status();
}

void go_note(int i) {
  if (notes_view.index) pile_set_current(i);
  else select_note(i);
}

// Loops until a key is pending, then takes it with key_get. Scroll Lock is looked at before each
// poll, so switching it on works without a further key.
int notes_key(void (*after_scroll)()) {
  while (key_pending() == 0) {
    // The test of notes_view.scroll keeps scroll mode from being started again by a wait for a key
    // inside it.
    if (scroll_lock_on() && pile.current_note && !notes_view.scroll) {
      scroll_mode();
      if (after_scroll) after_scroll();
      continue;
    }
    // While no key waits, DOS idle gives the rest of the machine its turn.
    if (pc::keys_waiting() == 0) pc::int28();
    key_poll();
    if (key_pending() == 0 && pc::keys_waiting() == 0) {
      // With a front end the loop sleeps until input comes and polls again; without one it leaves,
      // and key_get is called with nothing pending.
      if (!pc::frontend()) break;
      pc::input_wait();
    }
  }
  return key_get();
}

int browse_step() {
  Note* n = pile.current_note;
  set_entry_cursor(n == nullptr);
  if (n && !index_display()) place_cursor();
  int k = notes_key();
  if (k == key_f10 || k == 'Q' || k == 'q' || k == key_alt_x) {
    if (confirm_discard("Quit") == 0) return -1;
  } else if (is_index_key(k)) {
    // index_mode hands keys it does not handle back to this function, so the key is ignored while
    // the index is already showing. A Quit chosen there comes back as -1 and ends this loop too.
    if (!notes_view.index && index_mode() < 0) return -1;
  } else if (k >= 32 && k <= 255) {
    browse_char(k);
  } else if (is_cursor_key(k)) {
    move_cursor(k);
  } else {
    browse_command(k);
  }
  // Runs after every command that does not quit, including a refused Quit.
  run_redraw();
  update_status();
  return 0;
}

int notes_loop() {
  notes_random_seed(unsigned(std::time(nullptr)));
  while (browse_step() != -1) {
  }
  return -1;
}
