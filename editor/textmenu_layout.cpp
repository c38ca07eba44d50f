// Line modes as the Text menu offers them, and relayout after a line-mode
// change or a DOS shell.
#include <algorithm>
#include <cstdint>

#include "config/params.h"
#include "editor/display.h"
#include "editor/status.h"
#include "editor/textmenu.h"
#include "editor/windows.h"
#include "editor/workspace.h"
#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
constexpr std::uint8_t passive_method = 8;

const char offer_25[] = "    \1" "2" "\1" "5 Lines";
const char offer_28[] = "    \1" "2" "\1" "8 Lines";
const char offer_43[] = "    \1" "4" "\1" "3 Lines";
const char offer_50[] = "    \1" "5" "\1" "0 Lines";

// A mode the terminal can show whole (the 25-line mode always: its rows
// follow the terminal).
bool fits(int lines) { return lines <= 25 || lines <= pc::host_rows(); }

int bios_rows() { return pc::bda_u8(pc::bda_rows_minus_1) + 1; }

// The text rows the 25-line mode has on this terminal: 22, one fewer on a
// 24-row terminal, so that the status line and both prompt lines show.
int rows_of_25_line_mode() { return std::min(22, bios_rows() - 3); }
}  // namespace

LineModeOffer line_mode_offer() {
  int rows = screen_state.text_rows;
  LineModeOffer o;
  switch (wex_params().video_method) {
    case 5: o = rows == 40 ? LineModeOffer{'2', 25, offer_25} : LineModeOffer{'4', 43, offer_43}; break;
    case 6: o = rows == 47 ? LineModeOffer{'2', 25, offer_25} : LineModeOffer{'5', 50, offer_50}; break;
    case 7: o = rows == 47 ? LineModeOffer{'2', 28, offer_28} : LineModeOffer{'5', 50, offer_50}; break;
    default: break;
  }
  if (o.key && !fits(o.lines)) o = LineModeOffer{};
  return o;
}

int line_mode_for_key(int k) {
  LineModeOffer o = line_mode_offer();
  if (o.key && k == o.key) return o.lines;
  // Under "VGA 28/VGA 50" at 28 lines, 2 sets the 28 lines again.
  if (wex_params().video_method == 7 && screen_state.text_rows != 47 && k == '2') return 28;
  return 0;
}

void fit_line_mode() {
  if (wex_params().video_method == passive_method) return;
  if (!fits(line_mode_lines())) set_line_mode(25);
}

void relayout() {
  std::uint8_t method = wex_params().video_method;
  // Under Passive no mode is set; the terminal is only taken back.
  if (method != passive_method) enter_text_mode();
  else pc::resume();
  apply_video_method();
  fit_line_mode();
  method = wex_params().video_method;
  // The line-mode methods and Passive come back unsplit; so does a split
  // screen whose rows the terminal changed.
  bool unsplit = method > 2;
  if (method != passive_method && line_mode_lines() <= 25 && screen_state.text_rows != rows_of_25_line_mode()) {
    screen_state.text_rows = std::uint16_t(rows_of_25_line_mode());
    screen_state.screen_rows = std::uint16_t(screen_state.text_rows + 3);
    unsplit = true;
  }
  if (unsplit) reset_windows();
  if (windows_split) {
    draw_status_template();
    draw_workspace_field();
    forget_position();
    draw_position();
    flip();
    flip();
  } else {
    request_redraw(redraw_window, 0);
    redraw_pending();
    draw_status_template();
    draw_workspace_field();
    forget_position();
    draw_position();
  }
  menu_state = 0;
  set_cursor_shape(insert_mode() ? ed_cursor_hidden : ed_cursor_underline);
  keep_visible();
  redraw_pending();
  place_cursor();
}

void follow_terminal_rows() {
  std::uint8_t method = wex_params().video_method;
  int rows = bios_rows();
  if (method == passive_method) {
    if (rows - 3 != screen_state.text_rows) relayout();
    return;
  }
  if (!fits(line_mode_lines())) {
    set_line_mode(25);
    relayout();
  } else if (line_mode_lines() <= 25 && screen_state.text_rows != rows_of_25_line_mode()) {
    relayout();
  }
}
