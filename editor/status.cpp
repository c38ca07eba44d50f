// The status line (template, workspace field, line and column) and the
// editor's table of error texts.
#include "editor/status.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/display.h"
#include "editor/workspace.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// The numbers last put on the screen, counted from 1. No position gives -1, so the next
// draw_position draws both.
int g_shown_line = -1;
int g_shown_col = -1;

const char version_text[] = "Wex v1.9d  Corvel Editor: ten workspaces, two windows";
}  // namespace

const char* wex_error_text(int code) {
  switch (code) {
    case wex_err_memory: return "Not enough memory to do that.";
    case wex_err_not_all: return "Not all the file was loaded.";
    case wex_err_copy_buffer: return "Cannot do that to Copy/Delete buffer.";
    case wex_err_printer:
    case wex_err_not_ready: return "Printer not ready.";
    case wex_err_comspec: return "Could not find COMSPEC.";
    case wex_err_long_lines: return "Long lines were split.";
    case wex_err_nulls: return "Nulls converted to spaces.";
    case wex_err_name_long: return "File name too long (64 characters at most).";
    default: return nullptr;
  }
}

// The status line sits directly below the window's text: a window at row 0 with 22 text rows has
// it on row 22.
int status_line_row() { return cur_window.first_row + cur_window.height; }

// Padding to 60 puts "Line" at column 60, its five-cell number at 65 and the three-cell column
// number at 77, where draw_position writes. Recording 1 and 1 lets draw_position skip numbers that
// are already right.
void draw_status_template() {
  std::string t = version_text;
  t.resize(60, ' ');
  t += "Line     1   Col   1";
  put_text(status_line_row(), 0, t.c_str(), 0);
  g_shown_line = 1;
  g_shown_col = 1;
}

// The field is blanked first, since a shorter name would leave the end of the old one. A
// 64-character name in workspace 1 makes 66 characters: the last 59 are kept and the first five of
// those become "1 ...", so column 59 stays blank.
void draw_workspace_field() {
  put_text(status_line_row(), 0, std::string(60, ' ').c_str(), 0);
  std::string s = std::to_string(current_ws) + " " + cur_ws->file_name;
  if (cur_ws->ws_flags & ws_read_only) s += "[Read Only]";
  if (s.size() >= 60) {
    s = s.substr(s.size() - 59);
    s.replace(0, 5, std::to_string(current_ws) + " ...");
  }
  // A 0x01 in a name would toggle the attribute: shown as is.
  for (char& c : s)
    if (c == '\1') c = ' ';
  put_text(status_line_row(), 0, s.c_str(), 0);
}

// Each number is redrawn only when it differs from the one shown; the fixed width overwrites the
// digits of a longer earlier number.
void draw_position() {
  int row = status_line_row();
  char buf[8];
  int line = cur_ws->cur_line + 1, col = cur_ws->cur_col + 1;
  if (line != g_shown_line) {
    std::snprintf(buf, sizeof buf, "%5d", line);
    put_text(row, 65, buf, 0);
    g_shown_line = line;
  }
  if (col != g_shown_col) {
    std::snprintf(buf, sizeof buf, "%3d", col);
    put_text(row, 77, buf, 0);
    g_shown_col = col;
  }
}

void forget_position() {
  g_shown_line = -1;
  g_shown_col = -1;
}
