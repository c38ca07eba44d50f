#include "index/db/keynames.h"

#include <cctype>

#include "platform/dos/find.h"

std::string key_spelling(const std::string& name) {
  std::string up = name;
  for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return up;
}

key_names list_key_names(const std::string& dir) {
  key_names out;
  std::string d = dir;
  if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
  dos::find_data fd;
  for (int r = dos::find_first(d + "*.*", fd); r == 0; r = dos::find_next(fd)) {
    std::string up = key_spelling(fd.name);
    key_name& k = out[up];
    // A name spelt as the key spells it wins; otherwise the first one met.
    if (k.count == 0 || fd.name == up) k.name = fd.name;
    ++k.count;
  }
  return out;
}
