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

// Occurrences are met in text order, each at or after the point where the
// search went on; a cursor that came back (the clamp at the last cursor
// line of a full table) ends the walk instead of looping.
struct Progress {
  int line = 0, col = 0;
  bool onward(const Workspace* w) const {
    return w->cur_line > line || (w->cur_line == line && w->cur_col >= col);
  }
};

class Suppress {
 public:
  Suppress() : was_(drawing_suppressed) { drawing_suppressed = true; }
  ~Suppress() { drawing_suppressed = was_; }

 private:
  bool was_;
};

// Calls step(column) at every occurrence from the start of the text, in
// order, with the cursor on it; step gives the column after which the
// search goes on, or -1 to stop.  True when a key ended the walk (the key
// is taken).
template <class Step>
bool walk_occurrences(Step step) {
  Workspace* w = cur_ws;
  KeyWatch keys;
  Progress seen;
  move_cursor(0, 0);
  next_occurrence();
  while (search.found && seen.onward(w)) {
    const int line = w->cur_line;
    int after = step(int(w->cur_col));
    if (after < 0) return false;
    seen = after > max_column ? Progress{line + 1, 0} : Progress{line, after};
    move_cursor(seen.line, seen.col);
    // An occurrence right after the previous one comes next.
    next_occurrence();
    if (keys.key_taken()) return true;
  }
  return false;
}

}  // namespace

long count_occurrences(bool* interrupted) {
  *interrupted = false;
  if (search.pattern_len == 0) return 0;
  Workspace* w = cur_ws;
  const int line = w->cur_line, col = w->cur_col;
  long n = 0;
  {
    Suppress quiet;
    *interrupted = walk_occurrences([&](int c) {
      ++n;
      return c + search.pattern_len;
    });
    move_cursor(line, col);
  }
  return n;
}

GlobalResult global_replace() {
  GlobalResult r;
  if (search.pattern_len == 0) return r;
  {
    // The replaced lines are not drawn one by one: the window is drawn
    // once when the command ends.
    Suppress quiet;
    r.interrupted = walk_occurrences([&](int c) {
      switch (fix()) {
        case fix_no_memory:
          r.out_of_memory = true;
          return -1;
        case fix_too_long:
          ++r.skipped;
          return c + search.pattern_len;
        default:
          ++r.replaced;
          return c + search.replacement_len;
      }
    });
  }
  keep_visible();
  place_cursor();
  request_redraw(redraw_window, 0);
  return r;
}
