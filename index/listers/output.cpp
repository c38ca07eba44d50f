#include <cstdio>

#include "index/listers/listers.h"

#include "index/db/access.h"

int listing_status() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fputs("Could not write the listing.\n", stderr);
  return 1;
}

bool may_read(const std::string& name, dos::file_lock& lock, std::initializer_list<const char*> own) {
  std::string why;
  reader_state st = open_for_reading(name, lock, &why);
  // No file at all, or a missing one the lister opens itself: its own
  // message says so.
  if (st == reader_state::ok || st == reader_state::no_database) return true;
  if (st == reader_state::incomplete) {
    std::string missing;
    database_files_present(name, &missing);
    for (const char* ext : own)
      if (missing == name + ext) return true;
  }
  std::printf("%s\n", why.c_str());
  return false;
}
