// The pile array, the current note and the window stack.
#include <algorithm>

#include "notes/lines.h"

// Keeps the pile and the window stack as two pool arrays of 4-byte far pointers to note records.
// Removing an entry from either array does not free its note, so a note must leave both before it
// is freed. Inserting and removing leave pile.current alone; pile_set_current brings index and
// pointer back in step.
Pile pile;

namespace {
far_ptr* slots(const far_ptr& a) { return a.as<far_ptr>(); }
}  // namespace

int pile_count() { return array_count(pile.notes); }

Note* pile_note(int i) {
  if (i < 0 || i >= pile_count()) return nullptr;
  return slots(pile.notes)[i].as<Note>();
}

int pile_index_of(const Note* n) {
  for (int i = 0; i < pile_count(); ++i)
    if (pile_note(i) == n) return i;
  return -1;
}

int pile_insert(int i, Note* n) {
  i = std::clamp(i, 0, pile_count());
  if (array_insert(pile.notes, 4, i, 1) < 0) return -1;
  slots(pile.notes)[i].set(n);
  return 0;
}

void pile_remove(int i) { array_delete(pile.notes, 4, i, 1); }

void pile_set_current(int i) {
  // An index equal to the count makes pile_note return null, which is also how an empty pile ends
  // up.
  pile.current = std::clamp(i, 0, pile_count());
  pile.current_note = pile_note(pile.current);
}

int window_count() { return array_count(pile.windows); }

Note* window_at(int i) {
  if (i < 0 || i >= window_count()) return nullptr;
  return slots(pile.windows)[i].as<Note>();
}

void window_remove(Note* n) {
  // Runs backwards because a deletion shifts the later entries down.
  for (int i = window_count() - 1; i >= 0; --i)
    if (window_at(i) == n) array_delete(pile.windows, 4, i, 1);
}

int window_to_top(Note* n) {
  int c = window_count();
  if (c > 0 && window_at(c - 1) == n) return 0;
  window_remove(n);
  c = window_count();
  if (array_insert(pile.windows, 4, c, 1) < 0) return -1;
  slots(pile.windows)[c].set(n);
  return 0;
}

void windows_clear() { array_delete(pile.windows, 4, 0, window_count()); }
