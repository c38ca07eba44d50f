// The redraw request: editing steps ask for a line, the rest of the window
// or the whole window, and the highest level asked for is carried out once
// after the key.
#include <algorithm>

#include "notes/edit.h"
#include "notes/references.h"
#include "notes/windows.h"

bool edit_marking = false;

namespace {
int g_level = redraw_none;
int g_line = 0;

// Draws text lines a..b (in either order) where they are in the window.
void draw_lines(Note* n, int a, int b) {
  if (a > b) std::swap(a, b);
  int first = n->first_line;
  draw_window_rows(n, true, a - first, b - first);
}
}  // namespace

void request_redraw(int level, int line) {
  if (level > g_level) {
    g_level = level;
    g_line = line;
  }
}

void cancel_redraw() { g_level = redraw_none; }

void run_redraw() {
  int level = g_level, line = g_line;
  g_level = redraw_none;
  Note* n = pile.current_note;
  if (!n || index_display()) return;
  switch (level) {
    case redraw_line:
      if (edit_marking) {
        draw_lines(n, line, n->cursor_line);
        break;
      }
      trim_line(line);
      draw_lines(n, line, line);
      if (line != n->cursor_line) draw_lines(n, n->cursor_line, n->cursor_line);
      break;
    case redraw_below:
      draw_window_rows(n, true, line - n->first_line, window_rect(n).height - 3);
      break;
    case redraw_window:
      draw_window(n, false, true);
      break;
    default:
      break;
  }
  if (!notes_view.edit && !notes_view.scroll) show_reference();
}
