// File keys are upper case, so names that differ only in letter case
// (Foo.txt, foo.txt) share a key.  A reader turns a key back into the name
// spelt as the key spells it when the directory has one, else into the
// first name of the directory (in directory order) that matches without
// regard to case.  These helpers give that choice for a whole directory at
// once, for the builder (which indexes only that name) and for readers
// that open many files of one directory.
#pragma once

#include <string>
#include <unordered_map>

struct key_name {
  std::string name;  // the name a key leads to
  int count = 0;     // names of the directory with this key spelling
};

// The ordinary files of a directory ("" the current one; with or without
// its trailing "/") by their names in upper case.
using key_names = std::unordered_map<std::string, key_name>;
key_names list_key_names(const std::string& dir);

// The name in upper case (ASCII letters only, as in file keys).
std::string key_spelling(const std::string& name);
