// Cut (F5): marking a range, lines or a block, and copying, deleting,
// moving or shifting it.
#include "editor/cut.h"

#include <algorithm>
#include <string>
#include <utility>

#include "config/params.h"
#include "editor/cursor.h"
#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/words.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

namespace {

// The marked lines and, for a block, its columns (both included).
struct Marked {
  int style, first, last, c1, c2;
};

Marked marked() {
  int style = wex_params().cut_style;
  return {style, mark.start_line, mark.end_line, std::min(mark.start_col, mark.end_col),
          std::max(mark.start_col, mark.end_col)};
}

void free_lines(Workspace* w) { delete_lines(w, 0, line_count(w)); }

// Lines first..last of w (a block: its columns) into a fresh table.
int copy_lines(Workspace* w, const Marked& m, int first, int last, Workspace& out) {
  for (int i = first; i <= last; ++i) {
    int j = i - first;
    int r = m.style == cut_block ? write_chars(&out, j, 0, w, i, m.c1, m.c2 - m.c1 + 1)
                                 : write_chars(&out, j, 0, w, i, 0, to_line_end);
    if (r != 0) return -1;
  }
  // Every marked line is in the copy, empty ones at its end too.
  return last >= first ? open_gap(&out, last - first, 0, 0) : 0;
}

}  // namespace

int copy_marked(bool del) {
  Workspace* w = cur_ws;
  Workspace* buffer = workspace_get(0);
  if (!buffer) return -1;
  const Marked m = marked();
  const std::uint16_t altered = w->altered;
  int first = m.first, last = m.last;
  const int sc = mark.start_col, ec = mark.end_col;
  if (m.style == cut_range) {
    // The range on whole lines of its own: the end line is split after
    // the end column, the start line at the start column.
    if (split_line(w, m.last, ec + 1) != 0) return -1;
    if (split_line(w, m.first, sc) != 0) {
      join_lines(w, m.last, ec + 1);
      w->altered = altered;
      return -1;
    }
    ++first;
    ++last;
  }
  // The copy is built aside, so that a memory failure leaves the buffer
  // as it was.
  Workspace copy;
  copy.utf8 = w->utf8;
  if (copy_lines(w, m, first, last, copy) != 0) {
    free_lines(&copy);
    if (m.style == cut_range) {
      join_lines(w, m.first, sc);
      join_lines(w, m.last, ec + 1);
    }
    w->altered = altered;
    error_box(wex_err_memory);
    return -1;
  }
  free_lines(buffer);
  std::swap(buffer->lines, copy.lines);
  buffer->utf8 = copy.utf8;
  buffer->altered = 0;
  if (windows_split && other_ws == 0) draw_other_window();
  int join_failed = 0;
  if (del) {
    if (m.style == cut_block) {
      for (int i = first; i <= last; ++i) {
        delete_chars(w, i, m.c1, m.c2 - m.c1 + 1);
        trim_trailing(w, i);
      }
    } else {
      delete_lines(w, first, last - first + 1);
      if (m.style == cut_range) join_failed |= join_lines(w, m.first, sc);
    }
  } else {
    if (m.style == cut_range) {
      join_failed |= join_lines(w, m.first, sc);
      join_failed |= join_lines(w, m.last, ec + 1);
    }
    w->altered = altered;
  }
  // A refused join leaves the text on two lines; nothing is lost.
  if (join_failed) error_box(wex_err_memory);
  request_redraw(redraw_window, 0);
  return 0;
}

bool shift_marked(int dir) {
  Workspace* w = cur_ws;
  const Marked m = marked();
  auto shift_col = [&](int i) {
    if (m.style == cut_block) return m.c1;
    return m.style == cut_range && i == m.first ? mark.start_col : 0;
  };
  // Lines whose marked text ends inside them, with its end column: text
  // to their right keeps its place.
  auto end_col = [&](int i) {
    if (m.style == cut_block) return m.c2;
    return m.style == cut_range && i == m.last ? mark.end_col : -1;
  };
  for (int i = m.first; i <= m.last; ++i) {
    if (dir > 0) {
      if (end_col(i) >= 0 && char_at(w, {i, end_col(i) + 1}) != ' ') return false;
    } else {
      int s = shift_col(i);
      if (char_at(w, {i, s > 0 ? s - 1 : 0}) != ' ') return false;
    }
  }
  for (int i = m.first; i <= m.last; ++i) {
    int s = shift_col(i), e = end_col(i);
    if (dir > 0) {
      if (line_length(w, i) <= s) continue;
      if (open_gap(w, i, s, 1) != 0) {
        error_box(wex_err_memory);
        break;
      }
      if (e >= 0) delete_chars(w, i, e + 2, 1);
    } else {
      int at = s > 0 ? s - 1 : 0;
      if (line_length(w, i) <= at) continue;
      delete_chars(w, i, at, 1);
      if (e >= 0 && line_length(w, i) > e) open_gap(w, i, e, 1);
    }
  }
  // The marked columns follow the text.
  mark.anchor_col = std::max(0, mark.anchor_col + dir);
  move_cursor(w->cur_line, std::max(0, w->cur_col + dir));
  order_mark();
  request_redraw(redraw_window, 0);
  return true;
}

namespace {

void show_cut_prompt() {
  static const char* what[] = {"a RANGE", "some LINES", "a BLOCK"};
  int style = std::clamp<int>(wex_params().cut_style, 0, 2);
  std::string first = std::string("Move the cursor to mark out ") + what[style] + " of text.";
  show_prompt("Cut:", 0, first.c_str(),
              "\1B\1lock    \1L\1ine     \1R\1ange       \1C\1opy     \1D\1elete     \1M\1ove     "
              "\1+\1/\1-\1 Shift",
              place_centred);
  prompt_hold();
}

// Marking ends: the cursor to the start of the range (a block's left
// column), the range onto it.
void end_marking() {
  int line = mark.start_line, col = mark.start_col;
  if (wex_params().cut_style == cut_block) col = std::min(mark.start_col, mark.end_col);
  mark.marking = 0;
  move_cursor(line, col);
  collapse_mark();
  request_redraw(redraw_window, 0);
  prompt_release();
}

void show_move_prompt() {
  show_prompt("Move:", 0, "Move the cursor to where you want to move text,", "then press \1Enter\1.",
              place_centred);
  prompt_hold();
}

// Move: the cut text goes where the cursor is taken.
void move_command() {
  show_move_prompt();
  while (true) {
    redraw_pending();
    draw_position();
    int code = key_get();
    if (current_key_class == kc_cursor) {
      cursor_keys(true);
      if (code == ek_goto || code == ek_next_ws || code == ek_prev_ws) show_move_prompt();
      continue;
    }
    if (current_key_class == kc_text) continue;
    if (code == ek_enter) {
      prompt_release();
      paste_command(1);
      return;
    }
    if (code == ek_esc) break;
  }
  prompt_release();
}

}  // namespace

void cut_command(int) {
  if (current_ws == 0) {
    error_box(wex_err_copy_buffer);
    return;
  }
  Workspace* w = cur_ws;
  mark.marking = 1;
  mark.anchor_line = w->cur_line;
  mark.anchor_col = w->cur_col;
  order_mark();
  show_cut_prompt();
  request_redraw(redraw_window, 0);
  while (true) {
    redraw_pending();
    draw_position();
    int code = key_get();
    int cls = current_key_class;
    if (cls == kc_cursor) {
      cursor_keys(false);
      if (code == ek_goto) show_cut_prompt();
      continue;
    }
    if (cls == kc_text && code >= 'a' && code <= 'z') code -= 32;
    if (cls == kc_text) {
      switch (code) {
        case 'B': case 'L': case 'R':
          wex_params().cut_style = code == 'B' ? cut_block : code == 'L' ? cut_lines : cut_range;
          show_cut_prompt();
          request_redraw(redraw_window, 0);
          continue;
        case '+': case '-':
          if (!shift_marked(code == '+' ? 1 : -1)) error_beep();
          continue;
        case 'C': copy_marked(false); end_marking(); return;
        case 'D': copy_marked(true); end_marking(); return;
        case 'M':
          if (copy_marked(true) != 0) {
            end_marking();
            return;
          }
          end_marking();
          redraw_pending();
          move_command();
          return;
        default: break;
      }
    } else if (code == ek_del) {
      copy_marked(true);
      end_marking();
      return;
    } else if (code == ek_esc) {
      end_marking();
      return;
    }
    error_beep();
  }
}

WEX_COMMAND(ek_cut, cut_command)
