// Keeping two copies of the notes off each other's pile file.  A pile is
// read whole and written back later, so a save checks that the file on the
// disk is still the version this program read or last wrote, and holds a
// lock on it while the new file takes its place.
#include <string>

#include "notes/pilefile.h"
#include "notes/status.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/lock.h"
#include "platform/dos/path.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

// The pile file the pile in memory stands for, and its version then.
std::string seen_name;
std::string seen_identity;

}  // namespace

std::string pile_file_identity(const std::string& name) { return dos::file_identity(dos::real_path(name)); }

void remember_pile_file(const std::string& name, const std::string& identity) {
  seen_name = name;
  seen_identity = identity;
}

// The lock is taken on the pile file itself: the new file is renamed over
// it, so no lock file is left beside the pile.  A save that comes second
// finds the file locked, or (once the lock is given up) a version it has not
// seen.  0 to write the pile, -1 when it must not (the reason was shown).
int claim_pile_file(const std::string& target, dos::file_lock& lock) {
  if (!dos::file_exists(target)) return 0;  // nothing there to overwrite
  std::string real = dos::real_path(target);
  int r = lock.exclusive(real, 0);
  if (r == dos::lock_failed) {
    show_error(-1);
    return -1;
  }
  if (r != dos::lock_taken) {
    show_error(jex_err_pile_busy);
    return -1;
  }
  std::string now = dos::file_identity(real);
  if (now.empty() || (target == seen_name && now == seen_identity)) return 0;
  // Another program saved this pile since this one read or wrote it (or the
  // pile took this name without its question): overwrite only when asked to.
  std::string first = "Pile \1" + target + "\1 was changed by another program.";
  // A long name would push the words off the line (the status line shows it).
  if (target.size() > 31) first = "This pile was changed by another program.";
  show_prompt("Save:", inverse_colour(), first.c_str(), "Press \1Y\1 to overwrite it anyway.", 20);
  prompt_hold();
  int k = key_get();
  prompt_release();
  clear_prompt();
  if (k != 'Y' && k != 'y') return -1;
  show_prompt("Saving...", inverse_colour(), target.c_str(), "", 0);
  return 0;
}
