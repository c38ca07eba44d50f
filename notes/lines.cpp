// Growable arrays and the line primitives.
#include "notes/lines.h"

#include <algorithm>
#include <string>

namespace {

int step_of(int size) { return size == 1 ? 8 : 16; }
// Rounds count up to a whole step: 9 characters take room for 16, 17 line slots room for 32. The
// capacity is not stored but worked out from the count, so a block must never be smaller than
// this.
int capacity_of(int count, int size) {
  int k = step_of(size);
  return (count + k - 1) / k * k;
}

std::uint8_t* elems(const far_ptr& a) { return a.as<std::uint8_t>(); }
// The count sits in the two bytes before the first element, where the pool block begins; the
// pointer itself is to the elements.
leu16& count_word(const far_ptr& a) { return *reinterpret_cast<leu16*>(elems(a) - 2); }

// Moves the array into a block for cap elements (count kept).  False when
// there is no room.
bool resize_block(far_ptr& a, int size, int count, int cap) {
  unsigned bytes = 2u + unsigned(size) * unsigned(cap);
  // This bounds line slots before the count limit does: 16368 slots of 4 bytes take 65474 bytes,
  // and the next step, 16384, would take 65538.
  if (bytes > 0xFFF0) return false;
  auto* blk = static_cast<std::uint8_t*>(pool_alloc(bytes));
  if (!blk) return false;
  std::memset(blk, 0, bytes);
  // The old block is freed only after the copy, so a failed allocation above leaves the array as
  // it was.
  if (a) {
    std::memcpy(blk, elems(a) - 2, 2u + unsigned(size) * unsigned(std::min(count, cap)));
    pool_free(elems(a) - 2);
  }
  a.set(blk + 2);
  return true;
}

void mark_changed(Note* note) {
  note->flags |= note_changed;
  pile.changed = true;
}

far_ptr* line_slots(const Note* note) { return note->lines.as<far_ptr>(); }

// The slot of line i, creating empty lines up to it.  Null when no room.
far_ptr* ensure_line(Note* note, int i) {
  int n = array_count(note->lines);
  // Slots added between the old end and i are zero, and a null slot is an empty line.
  if (i >= n && array_insert(note->lines, 4, i, 1) < 0) return nullptr;
  return line_slots(note) + i;
}

// Drops empty line slots that ensure_line added beyond the old count.
void undo_growth(Note* note, int old_count) {
  int n = array_count(note->lines);
  if (n > old_count) array_delete(note->lines, 4, old_count, n - old_count);
}

// Makes the line at slot at least len characters long, filling with spaces.
bool extend_line(far_ptr& line, int len) {
  // A line's count includes its closing NUL; -1 tells a line with no block from one that holds
  // only the NUL.
  int have = line ? array_count(line) - 1 : -1;
  if (have >= len) return true;
  // 32766 characters and the NUL make 32767, the most array_insert allows.
  if (len > 32766) return false;
  if (have < 0) {
    // A new line: its characters and the NUL in one block.
    if (array_insert(line, 1, 0, len + 1) < 0) return false;
    std::memset(elems(line), ' ', std::size_t(len));
    return true;
  }
  // Inserting at the NUL's place pushes it to the new end.
  if (array_insert(line, 1, have, len - have) < 0) return false;
  std::memset(elems(line) + have, ' ', std::size_t(len - have));
  return true;
}

void free_line(far_ptr& line) {
  if (line) pool_free(elems(line) - 2);
  line.raw = 0;
}

}  // namespace

// ---- growable arrays -----------------------------------------------------------

int array_count(const far_ptr& a) { return a ? int(count_word(a)) : 0; }

// Opens n zeroed elements at i. An i past the end also zeroes the gap: 1 element at 5 in an array
// of 3 gives a count of 6. Returns -1 with the array unchanged when it would pass 32767 elements
// or the pool has no room.
int array_insert(far_ptr& a, int size, int i, int n) {
  if (i < 0 || n < 0) return -1;
  int count = array_count(a);
  long grown = long(std::max(count, i)) + n;
  if (grown > 32767) return -1;
  if (n == 0 && i <= count) return 0;
  int cap = a ? capacity_of(count, size) : 0;
  int need = capacity_of(int(grown), size);
  if (need > cap && !resize_block(a, size, count, need)) return -1;
  // Taken after resize_block, which may have moved the elements.
  std::uint8_t* e = elems(a);
  if (i > count) std::memset(e + count * size, 0, std::size_t(i - count) * size);
  else std::memmove(e + (i + n) * size, e + i * size, std::size_t(count - i) * size);
  std::memset(e + i * size, 0, std::size_t(n) * size);
  count_word(a) = std::uint16_t(grown);
  return 0;
}

// Closes the gap and zeroes the freed tail: deleting 2 at 1 from 5 moves elements 3 and 4 to 1 and
// 2. A range outside the array is no error, and n is cut to what is there.
int array_delete(far_ptr& a, int size, int i, int n) {
  int count = array_count(a);
  if (i < 0 || n <= 0 || i >= count) return 0;
  n = std::min(n, count - i);
  std::uint8_t* e = elems(a);
  std::memmove(e + i * size, e + (i + n) * size, std::size_t(count - i - n) * size);
  std::memset(e + (count - n) * size, 0, std::size_t(n) * size);
  int left = count - n;
  // An empty array has no block, just a null pointer.
  if (left == 0) {
    pool_free(e - 2);
    a.raw = 0;
    return 0;
  }
  count_word(a) = std::uint16_t(left);
  // A smaller block when the capacity drops a step.  Without room for it the
  // array stays in its larger block, which serves as well.
  int cap = capacity_of(left, size);
  if (cap < capacity_of(count, size)) resize_block(a, size, left, cap);
  return 0;
}

// Drops the all-zero elements at the end. Meant for line slots: on a line's characters it would
// take the closing NUL.
void array_trim(far_ptr& a, int size) {
  int count = array_count(a);
  int keep = count;
  const std::uint8_t* e = elems(a);
  while (keep > 0) {
    const std::uint8_t* el = e + (keep - 1) * size;
    bool zero = true;
    for (int b = 0; b < size; ++b) zero = zero && el[b] == 0;
    if (!zero) break;
    --keep;
  }
  if (keep < count) array_delete(a, size, keep, count - keep);
}

// ---- lines -------------------------------------------------------------------

int line_count(const Note* note) { return note ? array_count(note->lines) : 0; }

// Null both for a line out of range and for an empty line without a block, so callers must test
// it. An edit of the line can move its block and leave the pointer stale.
char* line_text(const Note* note, int i) {
  if (!note || i < 0 || i >= line_count(note)) return nullptr;
  const far_ptr& line = line_slots(note)[i];
  return line ? line.as<char>() : nullptr;
}

int line_length(const Note* note, int i) {
  if (!note || i < 0 || i >= line_count(note)) return 0;
  const far_ptr& line = line_slots(note)[i];
  return line ? array_count(line) - 1 : 0;
}

// i may equal the line count, which appends; an i beyond it does nothing and still returns 0.
int insert_lines(Note* note, int i, int n) {
  if (i < 0 || n <= 0 || i > line_count(note)) return 0;
  if (array_insert(note->lines, 4, i, n) < 0) return -1;
  mark_changed(note);
  return 0;
}

int delete_lines(Note* note, int i, int n) {
  int count = line_count(note);
  if (i < 0 || n <= 0 || i >= count) return 0;
  n = std::min(n, count - i);
  // The lines' own blocks go first, as array_delete drops only the slots that point to them.
  for (int k = i; k < i + n; ++k) free_line(line_slots(note)[k]);
  array_delete(note->lines, 4, i, n);
  // Empty lines left at the end go too: deleting the last of "a", an empty line and "b" leaves one
  // line.
  array_trim(note->lines, 4);
  mark_changed(note);
  return 0;
}

// Characters from c on move right by n. Past the end the line is padded: "ab" with c 5 and n 2
// becomes 7 characters long.
int insert_spaces(Note* note, int i, int c, int n) {
  if (i < 0 || c < 0 || n <= 0) return i < 0 || c < 0 ? -1 : 0;
  int old = line_count(note);
  far_ptr* slot = ensure_line(note, i);
  if (!slot) return -1;
  int len = slot->raw ? array_count(*slot) - 1 : 0;
  bool ok;
  if (len <= c) {
    // Padding to c and the n spaces are one run of spaces.
    ok = extend_line(*slot, c + n);
  } else {
    ok = long(len) + n <= 32766 && array_insert(*slot, 1, c, n) == 0;
    if (ok) std::memset(elems(*slot) + c, ' ', std::size_t(n));
  }
  if (!ok) {
    undo_growth(note, old);
    return -1;
  }
  mark_changed(note);
  return 0;
}

// Writes over the characters from c on and moves nothing: "XY" at 1 in "abcd" gives "aXYd". A
// short line is first padded with spaces. s must not point into the same line, whose block may
// move before the copy.
int insert_bytes(Note* note, int i, int c, const char* s, int k) {
  if (i < 0 || c < 0 || k < 0) return -1;
  if (k == 0) return 0;
  int old = line_count(note);
  far_ptr* slot = ensure_line(note, i);
  if (!slot) return -1;
  if (long(c) + k > 32766 || !extend_line(*slot, c + k)) {
    undo_growth(note, old);
    return -1;
  }
  std::memcpy(elems(*slot) + c, s, std::size_t(k));
  mark_changed(note);
  return 0;
}

int insert_text(Note* note, int i, int c, const char* s) {
  return insert_bytes(note, i, c, s, int(std::strlen(s)));
}

int delete_chars(Note* note, int i, int c, int n) {
  int len = line_length(note, i);
  if (c < 0 || n <= 0 || c >= len) return 0;
  n = std::min(n, len - c);
  far_ptr& line = line_slots(note)[i];
  // A line losing all its characters gives up its block, NUL included; its null slot can then be
  // trimmed if it is last.
  if (n == len) free_line(line);
  else array_delete(line, 1, c, n);
  array_trim(note->lines, 4);
  mark_changed(note);
  return 0;
}

// Copies at most what the source line holds from s on, writing over dst as insert_bytes does;
// nothing to copy returns 0.
int copy_chars(Note* dst, int i, int c, const Note* src, int j, int s, int n) {
  int have = line_length(src, j) - s;
  n = std::min(n, have);
  if (n <= 0 || s < 0) return 0;
  // The source may be the line that grows: take its characters first.
  std::string chars(line_text(src, j) + s, std::size_t(n));
  return insert_bytes(dst, i, c, chars.data(), n);
}

void delete_all_lines(Note* note) {
  int n = line_count(note);
  if (n == 0) return;
  for (int k = 0; k < n; ++k) free_line(line_slots(note)[k]);
  // Deleting every slot also frees the slot array, so the note ends with a null lines pointer.
  array_delete(note->lines, 4, 0, n);
  mark_changed(note);
}
