// The workspace table and the selection of the current workspace.
#include "editor/workspace.h"

#include <new>

#include "editor/display.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/workspace_screen.h"
#include "screen/prompt.h"

Workspace* workspaces[workspace_count] = {};
int current_ws = 1;
Workspace* cur_ws = nullptr;
int other_ws = 1;
View other_view;

// A failed allocation leaves the slot null after the error box, so the next call for k tries
// again.
Workspace* workspace_get(int k) {
  if (k < 0 || k >= workspace_count) return nullptr;
  if (!workspaces[k]) {
    workspaces[k] = new (std::nothrow) Workspace{};
    if (!workspaces[k]) error_box(wex_err_memory);
  }
  return workspaces[k];
}

void select_workspace(int k, bool show) {
  Workspace* w = workspace_get(k);
  if (!w) return;
  // The number and the pointer change together, and only once the record exists; on failure the
  // old selection stays whole.
  current_ws = k;
  cur_ws = w;
  // A cursor far below the view (the window shrank since) comes up to it.
  if (w->cur_line > w->top_line + cur_window.height) w->cur_line = w->top_line;
  collapse_mark();
  draw_workspace_field();
  forget_position();
  draw_position();
  request_redraw(redraw_window, 0);
  redraw_pending();
  place_cursor();
  if (show) workspace_screen_markers();
}

int any_altered() {
  for (Workspace* w : workspaces)
    if (w && w->altered) return 1;
  return 0;
}

void next_workspace() { select_workspace((current_ws + 1) % workspace_count, false); }
void previous_workspace() {
  // Adding the count first keeps the left side of % from going negative: from workspace 0, (0 + 10
  // - 1) % 10 gives 9.
  select_workspace((current_ws + workspace_count - 1) % workspace_count, false);
}

View view_of(const Workspace* w) { return View{w->cur_line, w->cur_col, w->top_line, w->left_col}; }

void set_view_of(Workspace* w, const View& v) {
  w->cur_line = v.cur_line;
  w->cur_col = v.cur_col;
  w->top_line = v.top_line;
  w->left_col = v.left_col;
}

void reset_workspaces() {
  for (Workspace*& w : workspaces) {
    if (!w) continue;
    // Workspace has no destructor that frees its text, so the lines must go before the record that
    // points to them.
    delete_lines(w, 0, line_count(w));
    delete w;
    // w is a reference into the table; the null makes workspace_get build a new record instead of
    // handing out the freed one.
    w = nullptr;
  }
  workspace_get(0);
  cur_ws = workspace_get(1);
  current_ws = 1;
  other_ws = 1;
  other_view = View{};
}
