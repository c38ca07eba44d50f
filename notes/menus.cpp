// The menu lines that follow Scroll Lock, Ctrl and Alt.
#include "notes/menus.h"

#include <string>

#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// Builds the key-hint lines for each shift state and hands the functions that draw them to the
// screen library. Each one reads notes_view or search_pattern when it runs, so a redraw shows the
// mode and pattern of that moment. In the strings the key names stand between pairs of \1 bytes.
const char* search_pattern = nullptr;

void show_scroll_menu() {
  // Outside scroll mode the menu stays as it is.
  if (!notes_view.scroll) return;
  show_prompt("Scroll:", inverse_colour(), "",
              "\1\x1B\1/\1\x1A\1/\1\x18\1/\1\x19\1 Move     \1Shift\1 \1\x1B\1/\1\x1A\1/\1\x18\1/\1\x19\1 Resize     "
              "\1F\1it To Text     \1Z\1oom",
              8);
}

void show_ctrl_menu() {
  std::string first;
  // Null and "" both leave first empty; the pattern abc gives PgUp/PgDn Search for "abc".
  if (search_pattern && *search_pattern)
    first = std::string("\1PgUp\1/\1PgDn\1 Search for \"") + search_pattern + "\"";
  if (notes_view.edit)
    show_prompt("Cursor:", normal_colour(), first.c_str(),
                "\1\x1B\1/\1\x1A\1 Word     \1G\1oto Line     \1O\1utdent     \1Home\1/\1End\1 Top/Bottom Note", 8);
  else
    show_prompt("Cursor:", normal_colour(), first.c_str(),
                "\1B\1ack/\1N\1ext Section   \1G\1oto Note   \1Home\1/\1End\1 Top/Bottom Note   "
                "\1F\1irst/\1L\1ast/\1I\1ndex Note",
                0);
}

// Makes no mode test of its own: the alt_active condition set in menus_install ties this menu to
// edit mode.
void show_alt_menu() {
  show_prompt("Delete:", normal_colour(), "",
              "\1W\1ord     \1B\1eginning of Line     \1E\1nd of Line     \1L\1ine", 14);
}

// A key name beginning with a digit 0 to 7 cannot directly follow \1 in these strings, since an
// octal escape takes up to three digits.
void show_main_menu() {
  if (notes_view.edit)
    show_prompt("Edit:", inverse_colour(), "\1F7\1 Description     \1F8\1 Properties",
                "\1F1\1 File    \1F5\1 Cut    \1F6\1 Paste    \1F9\1 Reformat    \1Ctrl\1 Cursor...    "
                "\1Alt\1 Delete...",
                0);
  else
    show_prompt("", normal_colour(),
                "\1B\1ottom   \1C\1opy     \1D\1elete   \1E\1dit     \1F\1ile     \1N\1ote     "
                "\1Space\1 Next  \1Scroll\1 Move...",
                "\1O\1rder    \1P\1rint    \1Q\1uit     \1S\1earch   \1T\1op      \1Z\1oom     "
                "\1Bkspc\1 Back  \1Ctrl\1 Cursor...",
                0);
}

void menus_install() {
  ShiftMenus m;
  m.main = show_main_menu;
  m.ctrl = show_ctrl_menu;
  m.alt = show_alt_menu;
  m.scroll = show_scroll_menu;
  // The lambda captures nothing and reads the global at each call, so entering or leaving edit
  // mode needs no new install.
  m.alt_active = [] { return notes_view.edit; };
  // Scroll Lock always takes the menu state, so that outside scroll mode
  // the menu shown stays unchanged.
  m.scroll_active = [] { return true; };
  set_shift_menus(m);
}
