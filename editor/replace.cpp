// Count and Global: the whole workspace searched from its start.
#include <cstdint>

#include "editor/display.h"
#include "editor/key_watch.h"
#include "editor/line_store.h"
#include "editor/search.h"
#include "editor/workspace.h"

namespace {

// The next occurrence from the cursor: the cursor itself, else the next
// match (or the cursor after the text).
void next_occurrence() {
  if (!match_at_cursor()) {
    search_forward();
    match_at_cursor();
  }
}

// Occurrences are met in text order; a cursor that came back (the clamp at
// the last cursor line of a full table) ends the scan instead of looping.
struct Progress {
  int line = -1, col = -1;
  bool advanced(const Workspace* w) {
    if (w->cur_line < line || (w->cur_line == line && w->cur_col < col)) return false;
    line = w->cur_line;
    col = w->cur_col;
    return true;
  }
};

class Suppress {
 public:
  Suppress() : was_(drawing_suppressed) { drawing_suppressed = true; }
  ~Suppress() { drawing_suppressed = was_; }

 private:
  bool was_;
};

}  // namespace

long count_occurrences(bool* interrupted) {
  *interrupted = false;
  if (search.pattern_len == 0) return 0;
  Workspace* w = cur_ws;
  const int line = w->cur_line, col = w->cur_col;
  long n = 0;
  {
    Suppress quiet;
    KeyWatch keys;
    Progress seen;
    move_cursor(0, 0);
    next_occurrence();
    while (search.found && seen.advanced(w)) {
      ++n;
      int after = w->cur_col + search.pattern_len;
      if (after > max_column) move_cursor(w->cur_line + 1, 0);
      else move_cursor(w->cur_line, after);
      // A match right after the previous one counts next.
      if (!match_at_cursor()) {
        search_forward();
        match_at_cursor();
      }
      if (keys.key_taken()) {
        *interrupted = true;
        break;
      }
    }
    move_cursor(line, col);
  }
  return n;
}

GlobalResult global_replace() {
  GlobalResult r;
  if (search.pattern_len == 0) return r;
  Workspace* w = cur_ws;
  {
    // The replaced lines are not drawn one by one: the window is drawn
    // once when the command ends.
    Suppress quiet;
    KeyWatch keys;
    Progress seen;
    move_cursor(0, 0);
    next_occurrence();
    while (search.found && seen.advanced(w)) {
      const int line = w->cur_line, col = w->cur_col;
      int done = fix();
      int after;
      if (done == fix_no_memory) {
        r.out_of_memory = true;
        break;
      }
      if (done == fix_too_long) {
        ++r.skipped;
        after = col + search.pattern_len;
      } else {
        ++r.replaced;
        after = col + search.replacement_len;
      }
      if (after > max_column) move_cursor(line + 1, 0);
      else move_cursor(line, after);
      if (!match_at_cursor()) {
        search_forward();
        match_at_cursor();
      }
      if (keys.key_taken()) {
        r.interrupted = true;
        break;
      }
    }
  }
  keep_visible();
  place_cursor();
  request_redraw(redraw_window, 0);
  return r;
}
