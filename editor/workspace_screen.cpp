// The Workspace screen (F2).
#include "editor/workspace_screen.h"

#include <string>

#include "editor/dispatch.h"
#include "editor/key_codes.h"
#include "editor/workspace.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// True only while workspace_screen runs its key loop; it keeps select_workspace from drawing
// markers at other times.
bool g_open = false;

const char legend[] =
    "\x10 Used  \x0F Altered  \x11- Current    \1\x1B\1/\1\x1A\1 Change  \1Enter\1 Select";

std::string numbers_line() {
  std::string s;
  for (int k = 0; k < workspace_count; ++k) {
    // With the \1 bytes taking no column, digit k stands in column 8 * k + 4, between the markers
    // at + 3 and + 5.
    s += k == 0 ? "    " : "       ";
    s += '\1';
    s += char('0' + k);
    s += '\1';
  }
  return s;
}
}  // namespace

void workspace_screen_markers() {
  if (!g_open) return;
  int row = prompt_row2();
  put_row(row, "", 80, 80);
  put_text(row, 0, numbers_line().c_str(), 1);
  for (int k = 0; k < workspace_count; ++k) {
    // The table is read directly because workspace_get would create the missing records and make
    // every workspace look used.
    const Workspace* w = workspaces[k];
    if (!w) continue;
    put_text(row, 8 * k + 3, "\x10", 1);
    if (w->altered) put_text(row, 8 * k + 5, "\x0F", 1);
    if (k == current_ws) put_text(row, 8 * k + 6, "\x11-", 1);
  }
}

void workspace_screen(int) {
  int opened_on = current_ws;
  show_prompt("Workspace:", 0, legend, numbers_line().c_str(), place_left);
  prompt_hold();
  g_open = true;
  workspace_screen_markers();
  for (;;) {
    int k = key_get();
    int cls = current_key_class;
    if (cls == kc_text && k >= '0' && k <= '9') {
      // A selection takes effect at once, so Enter only has to leave, while Esc must go back to
      // opened_on. A workspace visited on the way keeps its new record and stays marked as used.
      select_workspace(k - '0', true);
    } else if (k == ek_right && cls == kc_cursor) {
      select_workspace((current_ws + 1) % workspace_count, true);
    } else if (k == ek_left && cls == kc_cursor) {
      select_workspace((current_ws + workspace_count - 1) % workspace_count, true);
    } else if (k == ek_enter && cls == kc_special) {
      break;
    } else if (k == ek_esc && cls == kc_special) {
      select_workspace(opened_on, false);
      break;
    } else if (k == 0 && !key_pending()) {
      break;   // no keyboard left (headless end of script)
    } else {
      error_beep();
    }
  }
  g_open = false;
  prompt_release();
}

WEX_COMMAND(ek_workspace, workspace_screen)
