// Quit (F10, Alt-X).
#include "editor/dispatch.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

// True ends the main loop; the question is asked only when some workspace is altered.
bool quit_command() {
  if (!any_altered()) return true;
  return confirm_yes("Quit:", "Altered workspace(s) have not been saved.",
                     "Press \1Y\1 if you still want to quit.");
}
