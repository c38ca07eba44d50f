// notes_screen: the notes screen on its own, as a pop-up shows it, for
// tests through the headless front end (and in tmux).  Loads the pile named
// on the command line quietly, shows the desk and runs the browse loop
// until Quit.  Exit status: 0 after Quit, 1 when the pile could not be
// opened (the screen still runs, on an empty pile).
#include <cstdio>

#include "config/params.h"
#include "notes/browse.h"
#include "notes/pilefile.h"
#include "notes/startup.h"
#include "notes/windows.h"
#include "platform/pc/frontend.h"
#include "screen/prompt.h"
#include "screen/screen.h"

int main(int argc, char** argv) {
  pc::Session session;
  screen_init_notes(notes_params(), jex_error_text);
  save_video_state();
  enter_text_mode();
  notes_commands_install();
  notes_start();
  int rc = 0;
  if (argc > 1) {
    std::snprintf(pile.file_field, sizeof pile.file_field, "%s", argv[1]);
    rc = load_pile(argv[1], false);
  }
  show_notes_screen(true);
  if (notes_view.index && index_mode() < 0) {
    restore_video_state();
    return rc < 0 ? 1 : 0;
  }
  notes_loop();
  restore_video_state();
  return rc < 0 ? 1 : 0;
}
