// jexrun <notefile>[.jex] <program>[.exe|.com] [program parms...]
// Loads the pile, runs the program on the terminal with the notes a hot key
// (Ctrl+Alt+U, Ctrl+Alt+N) away, and ends when the program ends.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/params.h"
#include "notes/browse.h"
#include "notes/pilefile.h"
#include "notes/pool.h"
#include "notes/popup.h"
#include "notes/startup.h"
#include "notes/windows.h"
#include "platform/dos/exec.h"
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
  if (argc < 3) {
    std::printf("Usage:  jexrun <notefile>[.jex] <program>[.exe|.com] [program parms...]\n");
    return 0;
  }
  if (std::strlen(argv[1]) > std::size_t(pile_name_max)) {
    std::printf("Pile name [%s] is longer than %d characters.\n", argv[1], pile_name_max);
    return 1;
  }
  pile_report_missing = true;
  if (load_pile(argv[1], false) == -1) return 1;
  std::snprintf(pile.file_field, sizeof pile.file_field, "%s", argv[1]);
  rebuild_desk();
  hook_interrupts();

  // The program is looked up along PATH (".com" and ".exe" tried too) and
  // sees its own name and its parameters.
  std::string path = dos::find_program(argv[2]);
  pc::HostResult run;
  popup_switches_allocator = true;
  set_alloc_mode(alloc_mode::dos);
  if (!path.empty()) run = pc::host_program(path, std::vector<std::string>(argv + 2, argv + argc));
  pool_release_ems();
  set_alloc_mode(alloc_mode::pool);
  popup_switches_allocator = false;
  unhook_interrupts();

  if (run.ok()) return 0;
  pc::stop();
  std::printf("Could not run program [%s].\n", argv[2]);
  std::fflush(stdout);
  pc::terminal_bell();
  return 1;
}
