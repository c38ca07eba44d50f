// The notes popped up over a running program (see popup.h).
#include "notes/popup.h"

#include <algorithm>
#include <ctime>

#include "config/params.h"
#include "notes/browse.h"
#include "notes/note.h"
#include "notes/pool.h"
#include "notes/startup.h"
#include "notes/status.h"
#include "notes/windows.h"
#include "platform/pc/ems.h"
#include "platform/pc/pc.h"
#include "platform/pc/pty_host.h"
#include "screen/prompt.h"
#include "screen/screen.h"

bool popup_switches_allocator = false;

namespace {

bool g_active = false;
// The row count the desk buffer was last shown with (0: none yet).
int g_last_rows = 0;

bool ems_call(std::uint16_t ax, std::uint16_t bx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  r.dx = std::uint16_t(pool_info().ems_handle);
  pc::int67(r);
  return r.ah() == 0;
}

// Rows the notes use now, read as at start-up: the BIOS rows under the
// Passive video method, else 25 or the BIOS rows when fewer.  The screen
// buffers follow a new count when the pool has room; else the count stays
// at what the buffers hold.
void take_rows() {
  int bios = std::clamp(pc::bda_u8(pc::bda_rows_minus_1) + 1, 1, 50);
  int rows = notes_params().video_method == 3 ? bios : std::min(bios, 25);
  if (rows == notes_view.desk_rows) {
    screen_state.screen_rows = std::uint16_t(rows);
    return;
  }
  int old = screen_state.screen_rows;
  screen_state.screen_rows = std::uint16_t(rows);
  if (notes_resize_buffers() != 0) screen_state.screen_rows = std::uint16_t(old);
}

// Shows the notes screen as it was left, or built anew for another row count.
void show_notes_screen() {
  if (screen_rows() == g_last_rows) {
    show_desk();
  } else {
    rebuild_desk();
    show_desk();
  }
  g_last_rows = screen_rows();
  status_forget();
  status_line();
  menu_state = 0;  // the key poll draws the menu that fits the shift keys
  select_note(pile.current);
  notes_random_seed(unsigned(std::time(nullptr)));  // new notes' places (the index may make one)
  show_pile_name();
  update_status();
}

}  // namespace

bool notes_active() { return g_active; }

void hook_interrupts() {
  g_last_rows = notes_view.desk_rows;
  pc::set_pop_up_handler(pop_up);
}

void unhook_interrupts() { pc::set_pop_up_handler(nullptr); }

void pop_up() {
  g_active = true;
  if (popup_switches_allocator) set_alloc_mode(alloc_mode::pool);
  bool ems = pool_info().in_ems;
  bool map_saved = false;
  pc::Regs r;
  std::uint16_t shape = 0, pos = 0;
  if (ems) {
    map_saved = ems_call(0x4700);
    if (!map_saved) {
      error_beep();
      goto done;
    }
    for (int page = 0; page < 4; ++page) {
      if (!ems_call(std::uint16_t(0x4400 | page), std::uint16_t(page))) {
        error_beep();
        goto restore_map;
      }
    }
  }
  r.ax = 0x0F00;
  pc::int10(r);
  {
    std::uint8_t mode = r.al(), page = r.bh();
    r = pc::Regs{};
    r.ax = 0x0300;
    r.bx = std::uint16_t(page << 8);
    pc::int10(r);
    shape = r.cx;
    pos = r.dx;
    if (!(mode <= 3 || mode == 7)) {
      error_beep();
      goto restore_map;
    }
  }
  take_rows();
  if (notes_view.saved_screen) save_screen(notes_view.saved_screen);
  show_notes_screen();
  if (notes_view.index) {
    notes_view.index = false;
    if (index_mode() >= 0) notes_loop();
  } else {
    notes_loop();
  }
  // The notes as they were left are the desk of the next pop-up.
  if (notes_view.desk) save_screen(notes_view.desk);
  r = pc::Regs{};
  r.ax = 0x0100;
  r.cx = shape;
  pc::int10(r);
  if (notes_view.saved_screen) restore_screen(notes_view.saved_screen);
  r = pc::Regs{};
  r.ax = 0x0200;
  r.dx = pos;
  pc::int10(r);
restore_map:
  if (map_saved) ems_call(0x4800);
done:
  if (popup_switches_allocator) set_alloc_mode(alloc_mode::dos);
  g_active = false;
}
