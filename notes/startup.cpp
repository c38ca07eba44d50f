// Start-up of the notes: the cut buffer, the screen buffers, the "Free" mark.
#include "notes/startup.h"

#include "notes/cutbuffer.h"
#include "notes/menus.h"
#include "notes/pilefile.h"
#include "notes/status.h"
#include "notes/windows.h"
#include "screen/screen.h"

namespace {

void free_changed() {
  if (!pile.quiet) update_status();
}

bool screen_ready = false;

// notes_start installs this hook before it sets screen_ready, so a call in between draws nothing.
void pool_hook() {
  if (screen_ready) free_changed();
}

}  // namespace

int notes_resize_buffers() {
  // 80 columns of two bytes, character and attribute: 25 rows need 4000 bytes.
  unsigned bytes = unsigned(screen_rows()) * 160u;
  void* desk = pool_alloc(bytes);
  // Skipped when the first allocation failed, so a null saved stands for either failure.
  void* saved = desk ? pool_alloc(bytes) : nullptr;
  if (!saved) {
    pool_free(desk);
    show_error(jex_err_memory);
    return -1;
  }
  // The old pair goes only after both new buffers exist; a failure above leaves notes_view as it
  // was.
  pool_free(notes_view.desk);
  pool_free(notes_view.saved_screen);
  notes_view.desk = static_cast<std::uint8_t*>(desk);
  notes_view.saved_screen = static_cast<std::uint8_t*>(saved);
  notes_view.desk_rows = screen_rows();
  set_background_buffer(notes_view.desk);
  return 0;
}

void notes_start() {
  pile.quiet = false;
  cut_buffer_create();
  unsigned bytes = unsigned(screen_rows()) * 160u;
  notes_view.desk = static_cast<std::uint8_t*>(pool_alloc(bytes));
  if (!notes_view.desk) show_error(jex_err_memory);
  notes_view.saved_screen = static_cast<std::uint8_t*>(pool_alloc(bytes));
  if (!notes_view.saved_screen) show_error(jex_err_memory);
  notes_view.desk_rows = notes_view.desk ? screen_rows() : 0;
  set_background_buffer(notes_view.desk);
  // Marked with the cut buffer and the screen buffers already requested from the pool.
  pool_mark_full();
  status_forget();
  menus_install();
  set_pool_changed_hook(pool_hook);
  screen_ready = true;
}
