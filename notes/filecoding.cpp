// The codings of File notes' files, by note record.  free_note and the pool
// reset forget them, so a record made later in the same place starts
// without one.
#include "notes/filecoding.h"

#include <unordered_map>

namespace {
std::unordered_map<const Note*, TextCoding>& codings() {
  static std::unordered_map<const Note*, TextCoding> m;
  return m;
}
}  // namespace

void set_file_coding(const Note* note, TextCoding coding) { codings()[note] = coding; }

const TextCoding* file_coding(const Note* note) {
  auto it = codings().find(note);
  return it == codings().end() ? nullptr : &it->second;
}

void forget_file_coding(const Note* note) { codings().erase(note); }

void copy_file_coding(const Note* to, const Note* from) {
  if (const TextCoding* c = file_coding(from)) set_file_coding(to, *c);
  else forget_file_coding(to);
}

void forget_file_codings() { codings().clear(); }
