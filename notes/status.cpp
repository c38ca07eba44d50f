// The status line.
#include "notes/status.h"

#include <cstdio>
#include <cstring>

#include "notes/note.h"
#include "notes/pool.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

// Product text in columns 10 to 46.
constexpr const char* notice = "Corvel Notes: windows for your notes";

// The values last drawn. Line and column count from 1, so -1 differs from both and forces a
// redraw.
struct Shown {
  int free = -1, line = -1, col = -1;
};
Shown g_shown;

// Clips at column 80 but does not look for the terminating zero: text must hold at least width
// characters.
void write_text(int col, const char* text, int width) {
  std::uint8_t cells[160];
  int n = 0;
  for (; n < width && n < 80 - col; ++n) {
    cells[2 * n] = std::uint8_t(text[n]);
    cells[2 * n + 1] = inverse_colour();
  }
  write_cells(status_row(), col, cells, n);
}

// A number right-aligned in width columns ending at column last.
void write_field(int last, int width, int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%*d", width, value);
  // The width is a minimum, so a longer number grows to the left: 1234 in width 3 ending at column
  // 79 starts at 76.
  int len = int(std::strlen(buf));
  write_text(last + 1 - len, buf, len);
}

const Note* cursor_note() { return index_display() ? index_note() : pile.current_note; }

}  // namespace

void status_forget() { g_shown = Shown{}; }

void status_line() {
  if (pile.quiet) return;
  char line[81];
  std::snprintf(line, sizeof line, "Jex v1.4  %-37.37s  Free 100%%   Line    1   Col   1", notice);
  write_text(0, line, 80);
  // Records the numbers in the template just written, so update_status redraws only fields that
  // differ from 100, 1 and 1.
  g_shown = Shown{100, 1, 1};
  show_pile_name();
  update_status();
}

void show_pile_name() {
  if (pile.quiet) return;
  char name[80];
  std::size_t len = std::strlen(pile.name);
  if (len > 50) std::snprintf(name, sizeof name, "%.46s...", pile.name);
  else std::snprintf(name, sizeof name, "%s", pile.name);
  // Blanks columns 0 to 47 first, or the product text would stay visible behind a short name.
  char blank[48];
  std::memset(blank, ' ', sizeof blank);
  write_text(0, blank, 48);
  write_text(0, name, int(std::strlen(name)));
}

void update_status() {
  if (pile.quiet) return;
  int f = free_percent();
  if (f != g_shown.free) {
    write_field(56, 4, f);
    g_shown.free = f;
  }
  const Note* n = cursor_note();
  // Free is already up to date here; without a note Line and Col keep their last values.
  if (!n) return;
  // In the index the line is the position in the pile, otherwise the zero-based cursor line; both
  // are shown from 1.
  int line = n == index_note() ? pile.current + 1 : n->cursor_line + 1;
  int col = n == index_note() ? 1 : n->cursor_col + 1;
  if (line != g_shown.line) {
    write_field(69, 4, line);
    g_shown.line = line;
  }
  if (col != g_shown.col) {
    write_field(79, 3, col);
    g_shown.col = col;
  }
}
