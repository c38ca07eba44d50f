// Word motion over the text of a workspace: a word is a run of characters
// other than the space; the end of a line and every position beyond it
// count as spaces, so a line break separates words.  Positions are (line,
// column); the functions move them in place.
#pragma once

struct Workspace;

struct TextPos {
  int line = 0;
  int col = 0;
};

// The character at p (the first byte of a UTF-8 one), a space beyond the
// end of its line.
char char_at(const Workspace* w, TextPos p);
// One column left; from column 0 to the end of the line above.  False (p
// unchanged) at line 0, column 0.
bool step_back(const Workspace* w, TextPos& p);
// One column right while inside the line; from its end (or beyond) to
// column 0 of the next line.  False when p's line is at or beyond the count.
bool step_forward(const Workspace* w, TextPos& p);
// The first character of the word at or before p (line 0, column 0 when the
// text runs out first).
TextPos word_left(const Workspace* w, TextPos p);
// The first character of the next word (the word after the one under p, or
// after the spaces p stands on), possibly on a later line; at the end of
// the text, where the last step succeeded.
TextPos word_right(const Workspace* w, TextPos p);
