#include <cstdio>

#include "index/listers/listers.h"

int listing_status() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fputs("Could not write the listing.\n", stderr);
  return 1;
}
