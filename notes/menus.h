// The menu lines that follow Scroll Lock, Ctrl and Alt.  menus_install()
// hands them to the screen library (set_shift_menus), which redraws them at
// each key poll when the shift state changes.  The Ctrl menu shows the
// search pattern from search_pattern (set by the search module).
#pragma once

extern const char* search_pattern;   // "" or null: no pattern

void menus_install();
void show_main_menu();
void show_ctrl_menu();
void show_alt_menu();
void show_scroll_menu();
