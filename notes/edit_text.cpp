// Line helpers of the editing code: split, join, indent, trim, and the word
// movements that Ctrl+Left, Ctrl+Right and word wrap share.
#include <algorithm>
#include <string>

#include "notes/edit.h"
#include "notes/lines.h"

namespace {
Note* cur() { return pile.current_note; }

// The character at a position: beyond a line's end and below the last line
// the text counts as spaces.
char char_at(TextPos p) {
  if (p.col < 0 || p.col >= line_length(cur(), p.line)) return ' ';
  return line_text(cur(), p.line)[p.col];
}

bool step_back(TextPos& p) {
  if (p.col > 0) {
    --p.col;
    return true;
  }
  if (p.line <= 0) return false;
  --p.line;
  p.col = line_length(cur(), p.line);
  return true;
}

// Forward one position; from a line's end to the start of the next line,
// at most to the line after the last one.
bool step_forward(TextPos& p) {
  if (p.col < line_length(cur(), p.line)) {
    ++p.col;
    return true;
  }
  if (p.line >= line_count(cur())) return false;
  ++p.line;
  p.col = 0;
  return true;
}
}  // namespace

int split_line(int line, int col, bool trim) {
  Note* n = cur();
  if (!n || line < 0 || col < 0) return -1;
  int len = line_length(n, line);
  if (line < line_count(n)) {
    if (insert_lines(n, line + 1, 1) < 0) return -1;
    if (col < len) {
      if (copy_chars(n, line + 1, 0, n, line, col, len - col) < 0) return -1;
      if (delete_chars(n, line, col, len - col) < 0) return -1;
    }
  }
  if (trim) trim_line(line);
  return 0;
}

int join_line(int line, int col) {
  Note* n = cur();
  if (!n || line < 0 || line + 1 >= line_count(n)) return 0;
  int next = line_length(n, line + 1);
  if (next > 0) {
    // Copied first: the next line keeps its text until the copy is in place.
    if (copy_chars(n, line, col, n, line + 1, 0, next) < 0) return -1;
  }
  return delete_lines(n, line + 1, 1);
}

int indent_of(int line) {
  const char* t = line_text(cur(), line);
  int len = line_length(cur(), line);
  int i = 0;
  while (i < len && t[i] == ' ') ++i;
  return i;
}

void trim_line(int line) {
  Note* n = cur();
  int len = line_length(n, line);
  const char* t = line_text(n, line);
  int keep = len;
  while (keep > 0 && t[keep - 1] == ' ') --keep;
  if (keep == len) return;
  std::uint16_t changed = std::uint16_t(n->flags & note_changed);
  delete_chars(n, line, keep, len - keep);
  n->flags = std::uint16_t((n->flags & ~note_changed) | changed);
}

TextPos word_left(TextPos p) {
  // Back over spaces, then over the word; stop at its first character.
  do {
    if (!step_back(p)) return {0, 0};
  } while (char_at(p) == ' ');
  while (true) {
    TextPos q = p;
    if (!step_back(q) || char_at(q) == ' ') return p;
    p = q;
  }
}

TextPos word_right(TextPos p) {
  while (char_at(p) != ' ')
    if (!step_forward(p)) return p;
  while (char_at(p) == ' ')
    if (!step_forward(p)) return p;
  return p;
}

bool find_mark(char mark, TextPos from, bool forward, TextPos* found) {
  Note* n = cur();
  if (!n) return false;
  int count = line_count(n);
  if (forward) {
    for (int l = std::max(0, from.line), c = std::max(0, from.col); l < count; ++l, c = 0) {
      const char* t = line_text(n, l);
      for (int len = line_length(n, l); c < len; ++c)
        if (t[c] == mark) {
          *found = {l, c};
          return true;
        }
    }
    return false;
  }
  int l = std::min(from.line, count - 1);
  int c = l == from.line ? from.col : line_length(n, l) - 1;
  for (; l >= 0; --l, c = line_length(n, l) - 1) {
    const char* t = line_text(n, l);
    for (c = std::min(c, line_length(n, l) - 1); c >= 0; --c)
      if (t[c] == mark) {
        *found = {l, c};
        return true;
      }
  }
  return false;
}
