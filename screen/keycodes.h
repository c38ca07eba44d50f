// Key codes of ixseek and the notes programs: the character code 1-255 for
// a key that gives one, 256 + scan code for one that does not; with Scroll
// Lock on, 512 more (Shift with the arrows: 562 564 566 568).
#pragma once

enum : int {
  key_backspace = 8, key_tab = 9, key_enter = 13, key_esc = 27,
  key_ext = 256,
  key_shift_tab = 271,
  key_alt_q = 272, key_alt_w = 273, key_alt_e = 274, key_alt_r = 275, key_alt_t = 276,
  key_alt_y = 277, key_alt_u = 278, key_alt_i = 279, key_alt_o = 280, key_alt_p = 281,
  key_alt_a = 286, key_alt_s = 287, key_alt_d = 288, key_alt_f = 289, key_alt_g = 290,
  key_alt_h = 291, key_alt_j = 292, key_alt_k = 293, key_alt_l = 294,
  key_alt_z = 300, key_alt_x = 301, key_alt_c = 302, key_alt_v = 303, key_alt_b = 304,
  key_alt_n = 305, key_alt_m = 306,
  key_f1 = 315, key_f2, key_f3, key_f4, key_f5, key_f6, key_f7, key_f8, key_f9, key_f10,
  key_home = 327, key_up = 328, key_pgup = 329, key_left = 331, key_right = 333,
  key_end = 335, key_down = 336, key_pgdn = 337, key_ins = 338, key_del = 339,
  key_ctrl_left = 371, key_ctrl_right = 372, key_ctrl_end = 373, key_ctrl_pgdn = 374,
  key_ctrl_home = 375, key_ctrl_pgup = 388,
  key_scroll = 512,
  key_scroll_shift_down = 562, key_scroll_shift_left = 564,
  key_scroll_shift_right = 566, key_scroll_shift_up = 568,
};

// The editor's internal codes that the editor variant's input field acts on
// (the editor's translation gives them; class 1 is text).
enum : int {
  ed_key_home = 3, ed_key_end = 4, ed_key_enter = 13, ed_key_del = 25,
  ed_key_esc = 27, ed_key_up = 28, ed_key_down = 29, ed_key_left = 30,
  ed_key_right = 31, ed_key_backspace = 127,
  ed_class_text = 1,
};
