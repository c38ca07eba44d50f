/*
 * Checks the numeric text of command-line options and reports unknown option letters on standard
 * error.
 */
#include "index/db/cli.h"

#include <cctype>
#include <cstdio>

bool option_number(const dos::option& o, long& out) {
  const std::string& t = o.text;
  std::size_t i = t.empty() || (t[0] != '-' && t[0] != '+') ? 0 : 1;
  // i is 1 only after a sign, so a lone sign is refused while empty text passes.
  if (i == t.size() && i > 0) return false;
  for (std::size_t k = i; k < t.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return false;
  out = o.number;
  return true;
}

void unknown_option(const char* program, const dos::option& o) {
  if (o.letter == 0)
    std::fprintf(stderr, "%s: an option with no letter is ignored.\n", program);
  else
    std::fprintf(stderr, "%s: unknown option /%c%s is ignored.\n", program, o.letter, o.text.c_str());
}
