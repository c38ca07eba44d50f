// The command line and start-up of wex, and its end.
#include "editor/wex.h"

#include <cctype>
#include <cstring>
#include <string>

#include "config/params.h"
#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/files.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/textmenu.h"
#include "editor/workspace.h"
#include "platform/dos/commit.h"
#include "platform/dos/console.h"
#include "platform/dos/dos.h"
#include "platform/pc/frontend.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
bool is_option(const std::string& a) { return !a.empty() && dos::is_option_word(a); }
}  // namespace

void start_editor_screen() {
  screen_init_wex(wex_params(), wex_error_text);
  save_video_state();
  enter_text_mode();
  apply_video_method();
  fit_line_mode();
  fit_text_rows();
  install_editor_keys();
  install_shift_menus();
  reset_workspaces();
  mark = MarkRange{};
  drawing_suppressed = false;
  for (int r = 0; r < screen_state.text_rows; ++r) put_row(r, "", 80, 80);
  if (insert_mode()) {
    put_row(0, "", 0, 0);
    set_cursor_shape(ed_cursor_hidden);
  } else {
    set_cursor_shape(ed_cursor_underline);
  }
  goto_cursor(1, 1);
  draw_status_template();
  // The blank screen is drawn: nothing is pending.
  redraw_pending();
}

int wex_main(int argc, char** argv) {
  // Ctrl-Break only raises a flag nobody waits for: the editor carries on.
  dos::install_break_flag_only();
  bool exact = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (is_option(a) && a.size() >= 2 && std::toupper(static_cast<unsigned char>(a[1])) == 'L') exact = true;
  }
  set_exact_chunks(exact);
  bool piped = dos::input_is_piped();

  pc::Session session;
  start_editor_screen();

  bool loaded = false;
  if (piped) {
    load_file(cur_ws, ".stdin.");
    loaded = true;
  } else {
    int k = 0;
    for (int i = 1; i < argc && i <= 9; ++i) {
      std::string name = argv[i];
      if (is_option(name)) continue;
      Workspace* w = workspace_get(++k);
      if (!w) break;
      if (name.size() > std::size_t(file_name_max)) {
        // A cut name would be another file: refused.
        error_box(wex_err_name_long);
        continue;
      }
      if (k == 1) std::strcpy(file_name_buffer, name.c_str());
      // A file that can be read is loaded; a directory or pipe goes to
      // load_file too, which refuses it (an open would wait on a pipe);
      // anything else is a new file of that name.
      bool ordinary = dos::file_exists(name);
      int h = ordinary ? dos::open(name, dos::open_mode::read) : -1;
      if (h >= 0) dos::close(h);
      if (h >= 0 || (!ordinary && dos::readable(dos::resolve_path(name)))) {
        load_file(w, name.c_str());
        loaded = true;
      } else {
        std::strcpy(w->file_name, name.c_str());
      }
    }
  }
  show_main_menu();
  menu_state = 1;
  wait_ticks(loaded ? 0 : 18);
  draw_workspace_field();
  forget_position();
  draw_position();
  place_cursor();
  main_loop();
  restore_video_state();
  dos::run_cls();
  return 0;
}
