/*
 * Sorts key codes into classes, first by range and then by named extended keys; whatever matches
 * no test counts as a cursor key.
 */
#include "notes/keyclass.h"

#include "screen/keycodes.h"

int key_class(int code) {
  if (code >= key_scroll) return key_class_scroll;
  if (code < 32) return key_class_command;
  if (code < 256) return key_class_char;
  if ((code >= key_f1 && code <= key_f10) || code == key_del || code == key_shift_tab)
    return key_class_command;
  if (code == key_alt_w || code == key_alt_e || code == key_alt_l || code == key_alt_b)
    return key_class_delete;
  return key_class_cursor;
}
