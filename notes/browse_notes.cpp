// The commands on whole notes: New, Copy, Delete, Top, Bottom, the
// sections, Goto Note and Zoom.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "config/params.h"
#include "notes/browse.h"
#include "notes/dialogs.h"
#include "notes/edit.h"
#include "notes/filecoding.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
unsigned g_random = 1;

// A random place for a window of this size: 32-bit arithmetic on a number
// from 0 to 32767.
void random_place(Note* n) {
  // With 25 rows and a height of 8, rows is 15; the largest random number gives 32767 * 15 / 32768
  // = 14, so top runs from 0 to 14. A window too large for the screen goes to 0.
  long rows = long(screen_rows()) - n->height - 2;
  long cols = 80L - n->width + 1;
  n->top = std::int16_t(rows > 0 ? long(notes_random()) * rows / 32768 : 0);
  n->left = std::int16_t(cols > 0 ? long(notes_random()) * cols / 32768 : 0);
}

// A copy of the description, made without the error box (a failing copy
// is dropped silently).
bool copy_description(Note* to, const Note* from) {
  const char* d = note_description(from);
  std::size_t len = std::strlen(d);
  char* p = static_cast<char*>(pool_alloc(unsigned(len + 1)));
  if (!p) return false;
  std::memcpy(p, d, len + 1);
  pool_free(to->description.get());
  to->description.set(p);
  return true;
}

// Compares the text, not the pointers. A section is a run of neighbouring notes for which this
// holds.
bool same_description(const Note* a, const Note* b) {
  return std::strcmp(note_description(a), note_description(b)) == 0;
}
}  // namespace

void notes_random_seed(unsigned seed) { g_random = seed; }

// A linear congruential generator whose unsigned product wraps at 32 bits. The result is bits 16
// to 30 of the state: from state 1 the next is 2745024, which gives 41.
int notes_random() {
  g_random = g_random * 214013u + 2531011u;
  return int((g_random >> 16) & 0x7FFF);
}

void new_note() {
  Note* n = new_note_record();
  if (!n) {
    show_error(jex_err_memory);
    return;
  }
  const NotesParams& p = notes_params();
  n->width = p.note_width;
  n->height = p.note_height;
  random_place(n);
  n->number = std::int16_t(new_note_number());
  n->stamp = std::uint32_t(std::time(nullptr));
  int at = pile.current;
  // Inserting at the current position puts the new note before the current one. Until this
  // succeeds the note belongs to this function, which must free it on failure.
  if (pile_insert(at, n) < 0) {
    free_note(n);
    show_error(jex_err_memory);
    return;
  }
  pile.changed = true;
  go_note(at);
  edit_note();
}

void copy_note() {
  Note* src = pile.current_note;
  if (!src) return;
  Note* n = new_note_record();
  if (!n) return;
  // Copying the head overwrites the description pointer with the source's, so n's own is kept and
  // put back. Otherwise both notes would own one string, and copy_description would free the
  // source's.
  far_ptr desc = n->description;
  std::memcpy(static_cast<void*>(n), static_cast<const void*>(src), note_head_bytes);
  n->description = desc;
  // Drops the line pointer taken from the source, so that insert_lines builds separate lines for
  // the copy.
  n->lines.raw = 0;
  random_place(n);
  n->flags &= std::uint16_t(~note_locked);
  n->number = std::int16_t(new_note_number());
  bool ok = copy_description(n, src);
  int count = line_count(src);
  if (ok && count > 0) ok = insert_lines(n, 0, count) == 0;
  for (int i = 0; ok && i < count; ++i)
    ok = copy_chars(n, i, 0, src, i, 0, line_length(src, i)) == 0;
  // A copy of a File note shares its file: it needs writing only when the
  // original's text does.
  if (n->flags & note_file)
    n->flags = std::uint16_t((n->flags & ~note_changed) | (src->flags & note_changed));
  copy_file_coding(n, src);
  int at = pile.current + 1;
  // A copy with missing text is never inserted: any failure above leaves ok false, and the note is
  // freed without a message.
  if (!ok || pile_insert(at, n) < 0) {
    free_note(n);
    return;
  }
  pile.changed = true;
  go_note(at);
  edit_note();
}

void delete_note() {
  Note* n = pile.current_note;
  if (!n) return;
  if (!notes_confirm("Delete:", "", "Press \1Y\1 to delete the current note.", 23)) return;
  int at = pile.current;
  // The note leaves the pile and the window stack, and current_note is cleared, before it is
  // freed; rebuilding the desk then finds no pointer to it.
  pile_remove(at);
  window_remove(n);
  pile.current_note = nullptr;
  free_note(n);
  pile.changed = true;
  if (!notes_view.index) {
    rebuild_desk();
    show_desk();
  }
  // The following note has moved into this position. After deleting the last note, the position is
  // the one behind the end.
  go_note(at);
}

void note_to_top() {
  Note* n = pile.current_note;
  int at = pile.current;
  if (!n || at == 0) return;
  // Inserted first, so that running out of room changes nothing.
  if (pile_insert(0, n) < 0) {
    show_error(jex_err_memory);
    return;
  }
  // The insertion at 0 moved the original entry up by one. For C in A B C D the pile becomes C A B
  // C D, then C A B D, and position 3 is D, the note that followed C.
  pile_remove(at + 1);
  go_note(at + 1);
}

void note_to_bottom() {
  Note* n = pile.current_note;
  int at = pile.current, count = pile_count();
  if (!n || at == count - 1) return;
  if (pile_insert(count, n) < 0) {
    show_error(jex_err_memory);
    return;
  }
  // The new entry lies behind the old one, so the old position still holds; once it is removed,
  // the next note stands there.
  pile_remove(at);
  go_note(at);
}

void back_section() {
  int count = pile_count();
  if (count == 0) return;
  Note* cur = pile.current_note;
  // Behind the last note every note differs: the search begins at the end.
  if (!cur) {
    go_note(count - 1);
    return;
  }
  // Stops at the nearest earlier note with another description, which is the last note of the
  // previous section: with sections A A B B and position 3, it goes to 1. Position 0 need not be
  // compared, since the search ends there anyway.
  for (int b = pile.current - 1; b >= 1; --b)
    if (!same_description(pile_note(b), cur)) {
      go_note(b);
      return;
    }
  go_note(0);
}

void next_section() {
  int count = pile_count();
  Note* cur = pile.current_note;
  if (!cur) {
    if (count > 0) go_note(0);
    return;
  }
  for (int b = pile.current + 1; b < count; ++b)
    if (!same_description(pile_note(b), cur)) {
      go_note(b);
      return;
    }
  // No later section: goes behind the last note, where there is no current note.
  go_note(count);
}

void goto_note() {
  static char answer[8];
  input_field("Goto note:", "Note", 4, answer);
  if (!answer[0]) return;
  int number = std::atoi(answer);
  int count = pile_count();
  int at = count;
  // Looks for the note's own number, not its place in the pile; the first match wins, and an
  // unknown number leads behind the last note.
  for (int i = 0; i < count; ++i)
    if (pile_note(i)->number == number) {
      at = i;
      break;
    }
  go_note(at);
}

void zoom_note() {
  Note* n = pile.current_note;
  if (!n) return;
  if (n->flags & note_zoomed) {
    n->flags &= std::uint16_t(~note_zoomed);
    if (!notes_view.index) {
      // A shrinking window uncovers what lay under it, so the desk is rebuilt; a growing one is
      // simply drawn on top.
      rebuild_desk();
      show_desk();
    }
  } else {
    n->flags |= note_zoomed;
  }
  make_cursor_visible();
  cancel_redraw();
  if (!notes_view.index) draw_window(n, true, true);
}
