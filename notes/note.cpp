// Note records, their descriptions and numbers.
#include <cstring>
#include <new>

#include "notes/filecoding.h"
#include "notes/lines.h"
#include "notes/pilefile.h"

// Builds and frees note records, each owning a separately allocated description, and picks their
// numbers. A record is handed out only when both allocations succeeded, and free_note releases the
// lines and description before the record that points to them.
const char* note_description(const Note* n) {
  const char* d = n ? n->description.as<const char>() : nullptr;
  return d ? d : "";
}

Note* new_note_record() {
  void* p = pool_alloc(sizeof(Note));
  if (!p) return nullptr;
  Note* n = new (p) Note{};
  char* d = static_cast<char*>(pool_alloc(1));
  if (!d) {
    pool_free(p);
    return nullptr;
  }
  *d = 0;
  n->description.set(d);
  return n;
}

void free_note(Note* n) {
  if (!n) return;
  forget_file_coding(n);
  delete_all_lines(n);
  pool_free(n->description.get());
  pool_free(n);
}

int set_description(Note* n, const char* text) {
  std::size_t len = std::strlen(text);
  char* d = len < 0xFFF0 ? static_cast<char*>(pool_alloc(unsigned(len + 1))) : nullptr;
  if (!d) {
    show_error(jex_err_memory);
    return -1;
  }
  // The copy is made before the old block is freed, so text may point into the current
  // description.
  std::memcpy(d, text, len + 1);
  pool_free(n->description.get());
  n->description.set(d);
  pile.changed = true;
  return 0;
}

int new_note_number() {
  auto advance = [](int v) { return v >= 9999 || v < 1 ? 1 : v + 1; };
  // With the counter at 7 and numbers 7 and 8 in use, the result is 9 and the counter becomes 10.
  int num = pile.next_number < 1 || pile.next_number > 9999 ? 1 : pile.next_number;
  // At most 9999 numbers can be in use, so the search ends.
  for (int tries = 0; tries < 9999; ++tries) {
    bool used = false;
    for (int i = 0; i < pile_count() && !used; ++i) used = pile_note(i)->number == num;
    if (!used) break;
    num = advance(num);
  }
  pile.next_number = advance(num);
  return num;
}
