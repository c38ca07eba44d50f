// notes_show: the notes screen over a pile, for screen-dump tests until the
// browse loop exists.  Loads the pile named on the command line quietly (as
// the programs do at start-up), draws the desk, the status line, the menu
// and the current note, then takes keys from the headless script:
//   Space / Backspace   next / previous note      Z  zoom on or off
//   Ctrl+I (Tab)        index display on or off   E  edit style on or off
//   S  File Save        C  File Clear             N  File Name
//   L  File Load (the name typed in the field)    Q / Esc  Quit (the question)
// Exit status: 0 after Quit, 1 when the pile could not be opened.
#include <cstdio>
#include <cstring>

#include "config/params.h"
#include "notes/lines.h"
#include "notes/menus.h"
#include "notes/pilefile.h"
#include "notes/startup.h"
#include "notes/status.h"
#include "notes/windows.h"
#include "platform/pc/frontend.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

void set_cursor() {
  if (pile.current_note && !index_display()) set_cursor_shape(ix_cursor_underline);
  else set_cursor_shape(ix_cursor_hidden);
}

void draw_screen() {
  if (index_display()) {
    draw_window(index_note(), false, true);
  } else {
    show_desk();
    if (pile.current_note) draw_window(pile.current_note, true, true);
  }
  status_line();
  menu_state = 0;
}

}  // namespace

int main(int argc, char** argv) {
  pc::Session session;
  screen_init_notes(notes_params(), jex_error_text);
  save_video_state();
  enter_text_mode();
  notes_start();
  int rc = 0;
  if (argc > 1) {
    std::snprintf(pile.file_field, sizeof pile.file_field, "%s", argv[1]);
    rc = load_pile(argv[1], false);
  }
  rebuild_desk();
  draw_screen();
  select_note(pile.current);
  update_status();
  for (;;) {
    set_cursor();
    int k = key_get();
    if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
    switch (k) {
      case ' ':
        if (pile.current < pile_count()) select_note(pile.current + 1);
        break;
      case key_backspace:
        if (pile.current > 0) select_note(pile.current - 1);
        break;
      case key_tab:
        notes_view.index = !notes_view.index;
        if (!notes_view.index) windows_clear();
        draw_screen();
        if (!notes_view.index) select_note(pile.current);
        break;
      case 'E':
        notes_view.edit = !notes_view.edit;
        menu_state = 0;
        if (pile.current_note) draw_window(pile.current_note, true, true);
        break;
      case 'Z':
        if (Note* n = pile.current_note) {
          n->flags ^= note_zoomed;
          if (!(n->flags & note_zoomed)) {
            rebuild_desk();
            show_desk();
          }
          select_note(pile.current);
        }
        break;
      case 'S': save_pile(); break;
      case 'C':
        clear_pile();
        draw_screen();
        break;
      case 'N': name_pile(); break;
      case 'L': {
        input_field("Load:", "Pilename", pile_name_max, pile.file_field);
        if (pile.file_field[0]) load_pile(pile.file_field, true);
        rebuild_desk();
        draw_screen();
        select_note(pile.current);
        break;
      }
      case 'Q':
      case key_esc:
        if (confirm_discard("Quit") == 0) {
          restore_video_state();
          return rc < 0 ? 1 : 0;
        }
        break;
      default: break;
    }
    update_status();
  }
}
