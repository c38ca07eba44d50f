// The main loop: one key, the command of its class, the pending redraws.
#include <cstddef>
#include <string>

#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/status.h"
#include "editor/textmenu.h"
#include "editor/workspace.h"
#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// Zero-initialised before any registration runs.
ClassHandler g_class[8];
CommandHandler g_command[ek_last + 1];
MenuHandler g_menu[5];

void dispatch(int code, int cls) {
  switch (cls) {
    case kc_text:
    case kc_cursor:
    case kc_alt_delete:
      if (g_class[cls]) g_class[cls]();
      break;
    case kc_command:
    case kc_special: {
      int count = key_repeat();
      if (code >= 0 && code <= ek_last && g_command[code]) g_command[code](count);
      break;
    }
    default: break;
  }
}
}  // namespace

void set_class_handler(int cls, ClassHandler fn) {
  if (cls >= 0 && cls < int(std::size(g_class))) g_class[cls] = fn;
}
void set_command_handler(int code, CommandHandler fn) {
  if (code >= 0 && code <= ek_last) g_command[code] = fn;
}
void set_menu_handler(int which, MenuHandler fn) {
  if (which >= 0 && which < int(std::size(g_menu))) g_menu[which] = fn;
}
ClassHandler class_handler(int cls) {
  return cls >= 0 && cls < int(std::size(g_class)) ? g_class[cls] : nullptr;
}
CommandHandler command_handler(int code) {
  return code >= 0 && code <= ek_last ? g_command[code] : nullptr;
}

bool run_one_key() {
  // On a terminal, a resize while no key waits is followed at once (the
  // screen would otherwise stand cut or half empty until the next key).
  while (pc::frontend() && !pc::headless()) {
    follow_terminal_rows();
    key_poll();   // as key_get waits: the poll (and the menu it keeps) first
    if (key_pending() > 0 || pc::keys_waiting() > 0) break;
    pc::input_wait();
  }
  key_get();
  int code = current_key, cls = current_key_class;
  if (cls == kc_command && code == ek_quit) {
    key_repeat();
    if (quit_command()) return false;
  } else {
    dispatch(code, cls);
  }
  redraw_pending();
  follow_terminal_rows();
  draw_position();
  return true;
}

void main_loop() {
  while (run_one_key()) {}
}

void show_main_menu() {
  std::string second = "\1F2\1 Workspace  \1F4\1 Print      \1F6\1 Paste      \1F8\1 ";
  second += windows_split ? "Zoom " : "Split";
  second += "    \1F10\1 Quit     \1Alt\1 Delete...";
  show_prompt("", 1,
              "\1F1\1 File       \1F3\1 Search     \1F5\1 Cut        \1F7\1 Dos       "
              "\1F9\1 Text    \1Ctrl\1 Cursor...",
              second.c_str(), place_left);
}

void install_shift_menus() {
  ShiftMenus m;
  m.main = [] {
    if (g_menu[menu_main]) g_menu[menu_main]();
    else show_main_menu();
  };
  m.ctrl = [] {
    if (g_menu[menu_ctrl]) g_menu[menu_ctrl]();
    else show_main_menu();
  };
  m.alt = [] {
    if (g_menu[menu_alt]) g_menu[menu_alt]();
    else show_main_menu();
  };
  set_shift_menus(m);
}
