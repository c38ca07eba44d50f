/*
 * Decides whether standard input brings text, by isatty first and then fstat, whose failure counts
 * as no.
 */
#include "platform/dos/console.h"

#include <sys/stat.h>
#include <unistd.h>

namespace dos {

bool input_is_piped() {
  if (::isatty(0) == 1) return false;
  struct stat st;
  if (::fstat(0, &st) != 0) return false;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return true;
  return S_ISREG(st.st_mode) && st.st_size > 0;
}

}  // namespace dos
