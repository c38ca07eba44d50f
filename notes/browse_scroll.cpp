// Scroll mode: while Scroll Lock is on, the current window is moved and
// sized with the cursor keys, fitted to its text or zoomed to the desk.
#include <algorithm>

#include "notes/browse.h"
#include "notes/edit.h"
#include "notes/lines.h"
#include "notes/windows.h"
#include "platform/pc/frontend.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// Moves and sizes the current note's window from the keyboard until Scroll Lock goes off or Enter
// or Esc ends the mode. scroll_mode takes keys from scroll_key and lets scroll_command change the
// geometry stored in the note; it repaints only when the window rectangle differs afterwards. Rows
// and columns count from 0, and sizes include the border on both sides. fit_to_text can also be
// called on its own and leaves the drawing to its caller.
constexpr int cols = 80;

bool scroll_lock_on() { return kbd_shift(16) != 0; }

void scroll_lock_off() {
  *pc::mem(0x40, pc::bda_shift_flags) &= std::uint8_t(~pc::flag_scroll);
}

// A key while Scroll Lock stays on, or 0 once it goes off.
int scroll_key() {
  // The lock is looked at only while the queue is empty, so keys already queued are still handed
  // out after it goes off.
  while (key_pending() == 0) {
    if (!scroll_lock_on()) return 0;
    key_poll();
    if (key_pending() == 0 && pc::keys_waiting() == 0) {
      if (!pc::frontend()) return 0;
      pc::input_wait();
    }
  }
  return key_get();
}

// The window as it stands takes the whole desk and stops being zoomed.
void take_zoomed_geometry(Note* n) {
  n->top = 0;
  n->left = 0;
  n->width = cols;
  n->height = std::int16_t(window_max_height());
  n->flags &= std::uint16_t(~note_zoomed);
}

// One key of scroll mode: the stored geometry changes (or not).
void scroll_command(Note* n, int k) {
  int top = n->top, left = n->left, w = n->width, h = n->height;
  int last = desk_last_row();
  switch (k) {
    case key_scroll + 0x48: if (top > 0) --top; break;                     // Up
    // The bottom row is top + h - 1: with last 23 and h 10, top stops at 14.
    case key_scroll + 0x50: if (top + h - 1 < last) ++top; break;          // Down
    case key_scroll + 0x4B: if (left > 0) --left; break;                   // Left
    case key_scroll + 0x4D: if (left + w < cols) ++left; break;            // Right
    case key_scroll + 0x49: top = 0; break;                                // PgUp
    case key_scroll + 0x51: top = last + 1 - h; break;                     // PgDn
    case key_scroll + 0x47: left = 0; break;                               // Home
    case key_scroll + 0x4F: left = cols - w; break;                        // End
    case key_scroll_shift_up: if (h > 3) --h; break;
    case key_scroll_shift_down:
      // Growth goes down until the bottom edge is reached, then up with that edge fixed: with last
      // 23, top 5 and h 19 become 4 and 20.
      if (top + h - 1 < last) ++h;
      else if (top > 0) { --top; ++h; }
      break;
    case key_scroll_shift_left: if (w > 8) --w; break;
    case key_scroll_shift_right:
      if (left + w < cols) ++w;
      else if (left > 0) { --left; ++w; }
      break;
    // Returns before the stores below, which would put the old geometry held in the locals over
    // the fitted one.
    case key_scroll + 'F': case key_scroll + 'f': fit_to_text(); return;
    case key_scroll + 'Z': case key_scroll + 'z': take_zoomed_geometry(n); return;
    default: return;
  }
  n->top = std::int16_t(std::max(0, top));
  n->left = std::int16_t(std::max(0, left));
  n->width = std::int16_t(w);
  n->height = std::int16_t(h);
}
}  // namespace

void fit_to_text() {
  Note* n = pile.current_note;
  if (!n) return;
  int count = line_count(n), longest = 0;
  for (int i = 0; i < count; ++i) longest = std::max(longest, line_length(n, i));
  int h = count < 1 ? 3 : std::min(count + 2, window_max_height());
  int w = longest < 6 ? 8 : std::min(longest + 2, cols);
  n->height = std::int16_t(h);
  n->width = std::int16_t(w);
  n->cursor_line = std::int16_t(h - 3);
  n->cursor_col = std::int16_t(line_length(n, h - 3));
  n->first_line = 0;
  n->first_col = 0;
  if (n->left + w > cols) n->left = std::int16_t(cols - w);
  if (n->top + h > window_max_height()) n->top = std::int16_t(window_max_height() - h);
}

void scroll_mode() {
  Note* n = pile.current_note;
  if (!n) return;
  if (n->flags & note_zoomed) take_zoomed_geometry(n);
  rebuild_desk();
  notes_view.scroll = true;
  menu_state = 0;
  draw_window(n, true, true);
  while (true) {
    int k = scroll_key();
    if (k == 0) break;
    if (k == key_enter || k == key_esc) {
      scroll_lock_off();
      break;
    }
    WindowRect before = window_rect(n);
    scroll_command(n, k);
    WindowRect after = window_rect(n);
    if (before.top == after.top && before.left == after.left && before.width == after.width &&
        before.height == after.height)
      continue;
    // The old place is uncovered before the window is drawn again, or a moved or shrunken window
    // would leave remains. The far corner is inclusive, hence the - 1.
    restore_rect(before.left, before.top, before.left + before.width - 1, before.top + before.height - 1);
    make_cursor_visible();
    // make_cursor_visible may have asked for a whole-window redraw; the draw below does that work,
    // so the request is dropped.
    cancel_redraw();
    draw_window(n, true, true);
  }
  notes_view.scroll = false;
  menu_state = 0;
  make_cursor_visible();
  cancel_redraw();
  draw_window(n, true, true);
}
