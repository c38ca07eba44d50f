// File Clear, File Name and the unsaved-changes question.
#include <cstdio>
#include <string>

#include "notes/pilefile.h"
#include "notes/status.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// Asks about unsaved changes, empties the pile and names it. clear_pile goes on only when
// confirm_discard returns 0, then frees the notes and resets the name and numbering; name_pile
// changes the name in memory and shows it.
bool ask_pile_name(const char* title, std::string& out);  // pilesave.cpp

int confirm_discard(const char* action) {
  if (!pile.changed || pile_count() == 0) return 0;
  std::string title = std::string(action) + ":";
  std::string second = std::string("\1S\1ave First     \1J\1ust ") + action;
  bool quit = action[0] == 'Q';
  if (quit) second += "     \1D\1on't Ask Anymore";
  show_prompt(title.c_str(), inverse_colour(), "Changes to notes have not been saved!",
              second.c_str(), quit ? 17 : 27);
  prompt_hold();
  int k = key_get();
  prompt_release();
  current_key = key_esc;
  if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
  switch (k) {
    case 'D':
      pile.changed = false;
      return 0;
    case 'J':
    case 'Y':
      return 0;
    case 'S':
      save_pile();
      // The changed flag decides, not the result of save_pile: while it is still set, the caller
      // is told to cancel.
      return pile.changed ? -1 : 0;
    default:
      return -1;
  }
}

void clear_pile() {
  if (confirm_discard("Clear") != 0) return;
  show_prompt("Clearing...", inverse_colour(), "", "", 0);
  while (pile_count() > 0) {
    Note* n = pile_note(pile_count() - 1);
    // Each note leaves the array before it is freed; taking the last one means no entries have to
    // shift.
    pile_remove(pile_count() - 1);
    free_note(n);
  }
  // The stack may still point to the freed notes, so it is emptied before the desk is rebuilt.
  windows_clear();
  pile.changed = false;
  pile.current = 0;
  pile.current_note = nullptr;
  rebuild_desk();
  show_desk();
  pile.name[0] = 0;
  pile.next_number = 1;
  show_pile_name();
  clear_prompt();
}

void name_pile() {
  std::string name;
  if (!ask_pile_name("Name:", name)) return;
  std::snprintf(pile.name, sizeof pile.name, "%s", name.c_str());
  show_pile_name();
}
