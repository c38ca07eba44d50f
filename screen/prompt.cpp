// Prompt lines, the menus that follow the shift keys, confirmations and the
// error box.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/dos/error.h"
#include "platform/pc/frontend.h"
#include "screen/internal.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// Draws the two prompt lines and decides who owns them. show_prompt sets menu_state to 0, and the
// next follow_shift_keys, run from key_poll, then draws the menu that fits the shift keys, unless
// the prompt is held. Code that shows a prompt and waits for its answer therefore calls
// show_prompt, prompt_hold, key_get and prompt_release in that order.
int menu_state = 0;

namespace {
bool g_hold = false;
ShiftMenus g_menus;

int screen_width() {
  return screen_is_editor() ? 80 : std::clamp<int>(screen_state.screen_cols, 1, 80);
}

void blank_row(int row) {
  if (screen_is_editor()) put_row(row, "", 80, 80);
  else put_row_attr(row, "", normal_colour());
}

// At width 80 a text of 20 visible characters goes to column 30 centred and 60 right-aligned. A
// text wider than the screen starts at column 0.
int place_column(const char* text, int placement, int width) {
  int v = screen_visible_len(text);
  if (placement == place_centred) return std::max(0, (width - v) / 2);
  if (placement == place_right) return std::max(0, width - v);
  return std::max(0, placement);
}

bool is_ixseek() {
  return screen_setup().program == ScreenProgram::ixseek || screen_setup().program == ScreenProgram::ixcfg;
}
}  // namespace

// The status line and the two prompt lines are the last three rows: with 25 lines, rows 22, 23 and
// 24.
int status_row() {
  if (screen_is_editor()) return screen_state.text_rows;
  return screen_state.screen_rows - 3;
}
int prompt_row1() { return status_row() + 1; }
int prompt_row2() { return status_row() + 2; }

void show_prompt(const char* title, int title_attr, const char* first, const char* second,
                 int placement) {
  int p1 = prompt_row1(), p2 = prompt_row2();
  int width = screen_width();
  blank_row(p1);
  put_text(p1, 0, title, title_attr);
  int start = screen_is_editor() ? 1 : normal_colour();
  put_text(p1, place_column(first, place_centred, width), first, start);
  blank_row(p2);
  put_text(p2, place_column(second, placement, width), second, start);
  menu_state = 0;
}

void clear_prompt() {
  blank_row(prompt_row1());
  blank_row(prompt_row2());
}

// Leaves menu_state alone, unlike show_prompt, so a menu that was showing is not drawn again until
// the shift keys call for another one.
void prompt_message(const char* text, int attr) {
  int p1 = prompt_row1();
  blank_row(p1);
  if (screen_is_editor()) put_text(p1, 0, text, attr == 0 ? 1 : attr);
  else put_text(p1, 0, text, attr == 0 ? normal_colour() : attr);
  // Messages announce work that may take a while: show them now.
  pc::present();
}

void show_prompt_line(const char* title, std::uint8_t title_attr, const char* text) {
  int p1 = prompt_row1();
  blank_row(p1);
  put_text(p1, 0, title, screen_is_editor() ? 0 : title_attr);
  put_text(p1, place_column(text, place_centred, screen_width()), text,
           screen_is_editor() ? 1 : normal_colour());
  pc::present();
}

// A flag and not a count: one release ends the hold, however many holds came before it.
void prompt_hold() { g_hold = true; }
void prompt_release() { g_hold = false; }
bool prompt_held() { return g_hold; }

void set_shift_menus(const ShiftMenus& menus) { g_menus = menus; }

void follow_shift_keys() {
  if (g_hold) return;
  if (is_ixseek()) return;
  // The state is set after the callback, because a menu drawn with show_prompt resets menu_state
  // to 0 and would otherwise be drawn again at every poll.
  auto show = [](const std::function<void()>& fn, int state) {
    if (fn) fn();
    menu_state = state;
  };
  if (screen_is_editor()) {
    // Ctrl before Alt: with both held the Ctrl menu stays (drawn once)
    // instead of the two taking turns at every poll.
    bool ctrl = kbd_shift(4) != 0, alt = kbd_shift(8) != 0;
    if (ctrl) {
      if (menu_state != 3) show(g_menus.ctrl, 3);
    } else if (alt) {
      if (menu_state != 4) show(g_menus.alt, 4);
    } else if (menu_state != 1) {
      show(g_menus.main, 1);
    }
    return;
  }
  // Scroll Lock and Alt count only when the program has set their active test and it returns true.
  bool scroll = g_menus.scroll_active && g_menus.scroll_active() && kbd_shift(16) != 0;
  bool ctrl = kbd_shift(4) != 0;
  bool alt = g_menus.alt_active && g_menus.alt_active() && kbd_shift(8) != 0;
  // Scroll Lock goes before Ctrl and Ctrl before Alt. Each branch names the higher keys as off, so
  // that a menu already showing does not let a lower one through.
  if (scroll && menu_state != 4) show(g_menus.scroll, 4);
  else if (!scroll && ctrl && menu_state != 3) show(g_menus.ctrl, 3);
  else if (!scroll && !ctrl && alt && menu_state != 2) show(g_menus.alt, 2);
  else if (!scroll && !ctrl && !alt && menu_state != 1) show(g_menus.main, 1);
}

// Any key other than y or Y means no, and so does the 0 that key_get returns without a front end.
bool confirm_yes(const char* title, const char* first, const char* second) {
  show_prompt(title, screen_is_editor() ? 0 : inverse_colour(), first, second, place_centred);
  prompt_hold();
  int k = key_get();
  prompt_release();
  return k == 'y' || k == 'Y';
}

const char* dos_error_text(int e) {
  switch (e) {
    case 1: return "Disk Full.";
    case 2: return "File not found.";
    case 3: return "Path not found.";
    case 4: return "Too many files open.";
    case 5: return "Access denied.";
    case 15: return "Invalid drive code.";
    case 18: return "No more files.";
    case 19: return "Can't write on protected device.";
    case 20: return "Unknown unit.";
    case 21: return "Drive not ready.";
    case 31: return "General failure.";
    case 80: return "File exists.";
    default: return "Unspecified DOS error.";
  }
}

const char* error_box_text(int code) {
  if (code == -1) return dos_error_text(dos::last_error());
  if (code > 0 && screen_setup().error_text) {
    // A null from the program's table falls through to the general text, as do code 0 and negative
    // codes other than -1.
    if (const char* t = screen_setup().error_text(code)) return t;
  }
  if (screen_is_editor()) return "Unspecified Wex error.";
  if (screen_is_notes()) return "Unspecified Jex error.";
  return "Unspecified Ixd error.";
}

void error_box(int code) {
  const char* text = error_box_text(code);
  // The text has 26 visible characters, so column 54 and place_right agree on a screen 80 wide.
  // Its highlight toggle is not closed, so the whole text is highlighted.
  show_prompt("ERROR:", screen_is_editor() ? 0 : inverse_colour(), text,
              "\1Press any key to continue.", screen_is_notes() ? 54 : place_right);
  // The beep ends early when a BIOS key waits; that key is left for key_get below.
  attention_beep();
  prompt_hold();
  key_get();
  prompt_release();
}
