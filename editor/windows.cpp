// Zoom or Split (F8) and Flip (Ctrl-F).
#include "editor/windows.h"

#include <algorithm>
#include <utility>

#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/status.h"
#include "editor/workspace.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// The current window's status line whole: template, workspace field and
// numbers.
void draw_status_line() {
  draw_status_template();
  draw_workspace_field();
  forget_position();
  draw_position();
}

void zoom_or_split(int) {
  if (windows_split) zoom_windows();
  else split_windows();
}
void flip_command(int) { flip(); }
}  // namespace

void split_windows() {
  Workspace* w = cur_ws;
  int rows = screen_state.text_rows;
  // Two windows of a row each and the upper status line.
  if (rows < 3) return;
  // The upper window ends above the cursor's row; the lower one keeps at
  // least one row.
  int r = std::clamp(int(w->cur_line) - int(w->top_line), 1, rows - 2);
  cur_window = Window{0, r};
  other_window = Window{r + 1, rows - r - 1};
  windows_split = true;
  other_view.top_line = other_view.cur_line;
  draw_status_line();
  // The cursor line stays inside the smaller window: it becomes its last
  // row (one line scrolled in the usual case).
  w->top_line = std::uint16_t(std::max(0, int(w->cur_line) - (r - 1)));
  flip();
  flip();
  // The main menu shows "Zoom " now.
  menu_state = 0;
}

void zoom_windows() {
  cur_window = Window{0, screen_state.text_rows};
  other_window = cur_window;
  windows_split = false;
  request_redraw(redraw_window, 0);
  redraw_pending();
  draw_status_line();
  place_cursor();
  menu_state = 0;
}

void flip() {
  Workspace* w = cur_ws;
  // The cursor cell loses its highlight in the window being left.
  MarkRange kept = mark;
  mark.start_line = mark.end_line = -1;
  draw_text_line(w->cur_line);
  mark = kept;

  if (other_ws == current_ws) {
    View v = view_of(w);
    set_view_of(w, other_view);
    other_view = v;
  } else {
    Workspace* o = workspace_get(other_ws);
    if (!o) return;
    set_view_of(o, other_view);
    other_view = view_of(w);
  }
  std::swap(cur_window, other_window);
  int next = other_ws;
  other_ws = current_ws;
  draw_status_template();
  select_workspace(next, false);
}

void redraw_screen() {
  if (windows_split) {
    flip();
    flip();
  } else {
    draw_status_line();
    request_redraw(redraw_window, 0);
    redraw_pending();
    place_cursor();
  }
  menu_state = 0;
}

WEX_COMMAND(ek_split, zoom_or_split)
WEX_COMMAND(ek_flip, flip_command)
