// jexres [pile]
// Loads the pile (the argument, else the default_pile setting; a pile that
// cannot be loaded leaves the notes empty) and starts the user's shell on
// the terminal with the notes a hot key away in everything run there, until
// that shell ends.  Prints nothing; the exit status is 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/params.h"
#include "notes/browse.h"
#include "notes/pilefile.h"
#include "notes/popup.h"
#include "notes/startup.h"
#include "notes/windows.h"
#include "platform/pc/frontend.h"
#include "platform/pc/pty_host.h"
#include "screen/screen.h"

int main(int argc, char** argv) {
  pc::Session session;
  screen_init_notes(notes_params(), jex_error_text);
  save_video_state();
  enter_text_mode();
  notes_commands_install();
  notes_start();
  pile.quiet = false;

  // A pile name longer than a pile name may be is ignored like a missing one.
  std::string name;
  if (argc > 1 && std::strlen(argv[1]) <= std::size_t(pile_name_max)) name = argv[1];
  else name.assign(notes_params().default_pile, strnlen(notes_params().default_pile, sizeof notes_params().default_pile));
  if (!name.empty()) load_pile(name.c_str(), false);
  std::snprintf(pile.file_field, sizeof pile.file_field, "%s", name.c_str());
  rebuild_desk();
  hook_interrupts();

  const char* shell = std::getenv("SHELL");
  std::string path = shell && *shell ? shell : "/bin/sh";
  std::string base = path.substr(path.rfind('/') + 1);
  pc::host_program(path, {base});
  unhook_interrupts();
  return 0;
}
