// The main loop and how commands plug into it.
//
// run_one_key takes one key and runs the command for it by class.  A file
// that implements commands registers them once, at static initialisation,
// and needs nothing else wired:
//
//     #include "editor/dispatch.h"
//     void typing_command() { ... current_key ... }
//     WEX_CLASS(kc_text, typing_command)          // classes 1, 2 and 6
//     void paste_command(int count) { ... }
//     WEX_COMMAND(ek_paste, paste_command)        // codes of classes 3 and 4
//
// Class 3 and 4 handlers get the repeat count (key_repeat) already taken.
// Quit (ek_quit) and Esc are the loop's own.  The menus that follow the
// shift keys are registered the same way: WEX_MENU(menu_ctrl, draw_fn).
#pragma once

using ClassHandler = void (*)();
using CommandHandler = void (*)(int count);
using MenuHandler = void (*)();

enum : int { menu_main = 1, menu_ctrl = 3, menu_alt = 4 };

void set_class_handler(int cls, ClassHandler fn);
void set_command_handler(int code, CommandHandler fn);
void set_menu_handler(int which, MenuHandler fn);
ClassHandler class_handler(int cls);
CommandHandler command_handler(int code);

// One key: key_get, the command of its class, redraw_pending, the line and
// column numbers.  False when Quit was confirmed (the caller ends the
// program: restore the video state, "cls", exit code 0).
bool run_one_key();
// run_one_key until Quit; then the end of the program's screen.
void main_loop();
// The main menu on the prompt lines (F1 File ... Alt Delete...).
void show_main_menu();
// The shift-key menus into the screen library (main, and the registered
// Ctrl and Alt menus).
void install_shift_menus();
// Quit: true when the program should end (nothing altered, or Y).
bool quit_command();

#define WEX_CAT2(a, b) a##b
#define WEX_CAT(a, b) WEX_CAT2(a, b)
#define WEX_CLASS(cls, fn) \
  [[maybe_unused]] static const bool WEX_CAT(wex_class_reg_, __LINE__) = (set_class_handler(cls, fn), true);
#define WEX_COMMAND(code, fn) \
  [[maybe_unused]] static const bool WEX_CAT(wex_command_reg_, __LINE__) = (set_command_handler(code, fn), true);
#define WEX_MENU(which, fn) \
  [[maybe_unused]] static const bool WEX_CAT(wex_menu_reg_, __LINE__) = (set_menu_handler(which, fn), true);
