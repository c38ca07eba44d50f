// The File menu (F1) and its Load, Clear and Name commands (Save is
// save.cpp).
#include <cctype>
#include <cstring>
#include <string>

#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/files.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/workspace.h"
#include "platform/dos/dos.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// Runs the File menu: file_menu reads keys until a letter picks a command or the menu is left, and
// the commands act on the current workspace. Load and Name share one input buffer, so a name
// entered in one is still there for the other.
char file_name_buffer[file_name_max + 2] = {};

namespace {
FileSelector g_selector = nullptr;
}

void set_file_selector(FileSelector fn) { g_selector = fn; }

void clear_current() {
  Workspace* w = cur_ws;
  // An altered workspace without lines is cleared unasked, as there is no text to lose.
  if (w->altered && line_count(w) > 0 &&
      !confirm_yes("Clear:", "Workspace changes have not been saved.",
                   "Press \1Y\1 if you still want to clear.")) {
    return;
  }
  show_prompt("Clearing...", 0, "", "", place_centred);
  w->file_name[0] = '\0';
  w->ws_flags = 0;
  w->crlf = false;
  w->utf8 = false;
  delete_lines(w, 0, line_count(w));
  // Reset after delete_lines, so the workspace ends unaltered whatever the deletion does to the
  // flag.
  w->altered = 0;
  draw_workspace_field();
  move_cursor(0, 0);
  set_view(0, 0);
  // move_cursor and set_view request nothing when already at 0,0, so the repaint is asked for
  // explicitly.
  request_redraw(redraw_window, 0);
  redraw_pending();
  place_cursor();
}

void name_current() {
  input_field("Name:", "Filename", file_name_max, file_name_buffer);
  if (!file_name_buffer[0]) return;
  std::string name = file_name_buffer;
  if (dos::readable(dos::resolve_path(name)) && dos::file_exists(name)) {
    std::string first = "File \1" + name + "\1 already exists.";
    if (!confirm_yes("Name:", first.c_str(), "Press \1Y\1 if you still want use this name.")) return;
  }
  Workspace* w = cur_ws;
  std::strncpy(w->file_name, name.c_str(), file_name_max);
  // strncpy writes no NUL when the name fills all file_name_max characters.
  w->file_name[file_name_max] = '\0';
  w->ws_flags = 0;
  w->crlf = false;
  w->altered = 1;
  draw_workspace_field();
}

void load_command() {
  input_field("Load:", "Filename", file_name_max, file_name_buffer);
  std::string name = file_name_buffer;
  // Tells an empty name confirmed with Enter, which opens the selector on "*.*", from a field left
  // by another key, which loads nothing.
  bool ended_by_enter = current_key == ek_enter;
  if ((name.empty() && ended_by_enter) || name.find_first_of("?*") != std::string::npos) {
    name = g_selector ? g_selector(name.empty() ? "*.*" : name) : "";
    // A result still holding ? or * counts only if a file really has that name.
    if (name.find_first_of("?*") != std::string::npos && !dos::file_exists(name)) name.clear();
  }
  if (name.empty()) return;
  if (name.size() > std::size_t(file_name_max)) {
    error_box(wex_err_name_long);
    return;
  }
  clear_prompt();
  load_file(cur_ws, name.c_str());
}

void file_menu(int) {
  show_prompt("File:", 0, "", "\1L\1oad     \1S\1ave     \1C\1lear     \1N\1ame", place_centred);
  prompt_hold();
  for (;;) {
    int k = key_get();
    int cls = current_key_class;
    // No key and none waiting: leave, or the loop would beep forever.
    if (k == 0 && !key_pending() && cls == 0) break;
    if (k == ek_esc && cls == kc_special) break;
    // Only text keys are compared, so a command code cannot pass for a letter.
    int c = cls == kc_text ? std::toupper(k) : 0;
    if (c == 'C' || c == 'L' || c == 'N' || c == 'S') {
      // Released before the command runs, because a held prompt changes how keys are translated,
      // such as function keys gaining three leading Escs.
      prompt_release();
      if (c == 'C') clear_current();
      else if (c == 'L') load_command();
      else if (c == 'N') name_current();
      else save_current();
      break;
    }
    error_beep();
  }
  prompt_release();
}

WEX_COMMAND(ek_file_menu, file_menu)
