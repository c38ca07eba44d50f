// Key classes of the notes programs, over the key codes of screen/keycodes.h:
//     switch (key_class(current_key)) { case key_class_char: ... }
#pragma once

enum : int {
  key_class_char = 1,     // 32..255
  key_class_cursor = 2,   // extended keys that are not commands or deletes
  key_class_command = 4,  // below 32, F1..F10, Del, Shift+Tab
  key_class_delete = 6,   // Alt+W, Alt+E, Alt+L, Alt+B
  key_class_scroll = 16,  // 512 and above (Scroll Lock on)
};

int key_class(int code);
