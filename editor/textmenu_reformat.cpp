// Paragraphs: Reformat Paragraph and Set Right Margin of the Text menu.
//
// A paragraph is a run of lines with text, bounded by an empty line (or
// one of spaces only) or by a line starting with "." or ":"; those lines
// belong to no paragraph.
#include <algorithm>
#include <cstring>

#include "config/params.h"
#include "editor/display.h"
#include "editor/line_store.h"
#include "editor/textmenu.h"
#include "editor/words.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

namespace {
bool has_text(const Workspace* w, int i) {
  const char* t = line_text(w, i);
  if (!t) return false;
  for (; *t; ++t)
    if (*t != ' ') return true;
  return false;
}

bool in_paragraph(const Workspace* w, int i) {
  if (i < 0 || !has_text(w, i)) return false;
  char c = line_text(w, i)[0];
  return c != '.' && c != ':';
}

bool ends_sentence(const Workspace* w, int i) {
  int n = line_bytes(w, i);
  return n > 0 && std::strchr(".?!", line_text(w, i)[n - 1]) != nullptr;
}

// Where line i (at least margin long) is broken: the start of the word
// that would cross the margin, or margin - 1 when that word is the line's
// first (longer than the room).
int break_column(const Workspace* w, int i, int margin) {
  int b = margin - 1;
  if (char_at(w, TextPos{i, b}) == ' ') {
    TextPos p = word_right(w, TextPos{i, b});
    return p.line == i ? p.col : b;
  }
  TextPos s = word_left(w, TextPos{i, margin});
  if (s.line != i || s.col <= leading_spaces(w, i)) return b;
  return s.col;
}
}  // namespace

void margin_from_paragraph() {
  Workspace* w = cur_ws;
  int c = w->cur_line;
  if (!in_paragraph(w, c)) return;
  int first = c, last = c;
  while (in_paragraph(w, first - 1)) --first;
  while (in_paragraph(w, last + 1)) ++last;
  int longest = 0;
  for (int i = first; i <= last; ++i) {
    trim_trailing(w, i);
    longest = std::max(longest, line_length(w, i));
  }
  wex_params().right_margin = std::uint8_t(std::clamp(longest + 1, 20, 250));
}

void reformat_paragraph() {
  Workspace* w = cur_ws;
  prompt_message("Reformatting...");
  int margin = wex_params().right_margin;
  // The cursor on an empty line or a "." / ":" line: no paragraph, nothing
  // changes (joining the next paragraph onto it would lose the break
  // between paragraphs).
  if (in_paragraph(w, w->cur_line)) {
    int f = w->cur_line;
    while (in_paragraph(w, f - 1)) --f;
    // Continuation lines take the second line's indent (a hanging indent
    // stays), or the first line's when the paragraph has one line.
    int e = in_paragraph(w, f + 1) ? leading_spaces(w, f + 1) : leading_spaces(w, f);
    int i = f;
    trim_trailing(w, i);
    for (;;) {
      int len = line_length(w, i);
      if (len < margin) {
        trim_trailing(w, i + 1);
        if (!in_paragraph(w, i + 1)) break;
        // One space between the joined words, two after a sentence end.
        int at = len + (ends_sentence(w, i) ? 2 : 1);
        int lead = leading_spaces(w, i + 1);
        if (lead > 0 && delete_chars(w, i + 1, 0, lead) != 0) break;
        if (join_lines(w, i, at) != 0) break;
        continue;
      }
      int b = break_column(w, i, margin);
      if (split_line(w, i, b) != 0) break;
      if (line_length(w, i + 1) > 0 && e < margin - 1 && open_gap(w, i + 1, 0, e) != 0) break;
      ++i;
    }
  }
  request_redraw(redraw_window, 0);
  redraw_pending();
  if (other_ws == current_ws) draw_other_window();
  place_cursor();
  menu_state = 0;
}
