// Word motion: Ctrl-Left and Ctrl-Right, Alt-W, word wrap and reformatting.
#include "editor/words.h"

#include "editor/chars.h"
#include "editor/line_store.h"

char char_at(const Workspace* w, TextPos p) {
  const char* s = line_text(w, p.line);
  if (!s || p.col < 0 || p.col >= line_length(w, p.line)) return ' ';
  return s[chars::byte_at(w, p.line, p.col)];
}

bool step_back(const Workspace* w, TextPos& p) {
  if (p.col > 0) {
    --p.col;
    return true;
  }
  if (p.line <= 0) return false;
  --p.line;
  p.col = line_length(w, p.line);
  return true;
}

bool step_forward(const Workspace* w, TextPos& p) {
  if (p.line >= line_count(w)) return false;
  if (p.col < line_length(w, p.line)) {
    ++p.col;
  } else {
    ++p.line;
    p.col = 0;
  }
  return true;
}

TextPos word_left(const Workspace* w, TextPos p) {
  // Back over the spaces before the word (at least one step) ...
  do {
    if (!step_back(w, p)) return {0, 0};
  } while (char_at(w, p) == ' ');
  // ... then over the word itself, to the space before it.
  while (true) {
    if (!step_back(w, p)) return p;
    if (char_at(w, p) == ' ') break;
  }
  step_forward(w, p);
  return p;
}

TextPos word_right(const Workspace* w, TextPos p) {
  // To the end of the word under p (nothing when p is on a space) ...
  while (p.col < line_length(w, p.line) && char_at(w, p) != ' ')
    if (!step_forward(w, p)) return p;
  // ... then over the spaces and line ends to the next word.
  do {
    if (!step_forward(w, p)) return p;
  } while (char_at(w, p) == ' ');
  return p;
}
