// The status line of the current window and the editor's error table.
//
//     draw_status_template();   // after a change of screen layout
//     draw_workspace_field();   // after a change of workspace, name, load, clear
//     draw_position();          // line and column numbers, when they changed
//     error_box(wex_err_memory);   // screen/prompt.h, texts from wex_error_text
#pragma once

enum : int {
  wex_err_memory = 1,          // "Not enough memory to do that."
  wex_err_not_all = 2,         // "Not all the file was loaded."
  wex_err_copy_buffer = 3,     // "Cannot do that to Copy/Delete buffer."
  wex_err_printer = 4,         // "Printer not ready."
  wex_err_comspec = 5,         // "Could not find COMSPEC."
  wex_err_long_lines = 9,      // "Long lines were split."
  wex_err_nulls = 10,          // "Nulls converted to spaces."
  wex_err_not_ready = 12,      // "Printer not ready."
  wex_err_name_long = 13,      // a file name of more than 64 characters
};

// The text of a positive code of the table, or null (error_box then shows
// "Unspecified Wex error.").
const char* wex_error_text(int code);

// The row of the current window's status line.
int status_line_row();
void draw_status_template();
void draw_workspace_field();
void draw_position();
// The numbers are drawn again at the next draw_position.
void forget_position();
