// The Search menu and the searches through the pile.
#include "notes/search.h"

#include <cstring>
#include <string>
#include <string_view>

#include "notes/browse.h"
#include "notes/edit.h"
#include "notes/lines.h"
#include "notes/menus.h"
#include "notes/search_match.h"
#include "notes/status.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
constexpr int pattern_max = 25;
char g_pattern[pattern_max + 2] = "";

// The view borrows the note's text without a copy, so it is good only until that text changes. A
// null line counts as empty.
std::string_view line_view(const Note* n, int l) {
  const char* t = line_text(n, l);
  return t ? std::string_view(t, std::size_t(line_length(n, l))) : std::string_view();
}

// Makes note i current (drawing it when it is another note) with the
// cursor at (line, col).
void go_to(int i, int line, int col) {
  // go_note comes first, because the cursor is then set in whatever note pile.current_note has
  // become.
  if (i != pile.current) go_note(i);
  Note* n = pile.current_note;
  if (!n) return;
  // In the index the note is only selected; its cursor still moves.
  n->cursor_line = std::int16_t(line);
  n->cursor_col = std::int16_t(col);
  make_cursor_visible();
}

void redraw_line_of(int line) {
  Note* n = pile.current_note;
  if (!n || index_display()) return;
  draw_window_rows(n, true, line - n->first_line, line - n->first_line);
}

void redraw_cursor_line() {
  if (pile.current_note) redraw_line_of(pile.current_note->cursor_line);
}

// The highlight range at the cursor: over the pattern when it stands there
// (or empty).  The line that showed the last one is drawn again.
void highlight_match(bool match) {
  NotesView& v = notes_view;
  // This must be read before the range is overwritten below. Equal start and end mean that nothing
  // was highlighted.
  bool had = v.hl_start_line != v.hl_end_line || v.hl_start_col != v.hl_end_col;
  int old_line = v.hl_start_line;
  Note* n = pile.current_note;
  v.hl_start_line = v.hl_end_line = n ? n->cursor_line : 0;
  v.hl_start_col = v.hl_end_col = n ? n->cursor_col : 0;
  if (match && n && g_pattern[0]) {
    std::string_view pat(g_pattern);
    // The pattern is tested again at the cursor, since a text search without a hit moves the
    // cursor too. With the cursor at column 4, a match of "note" gives the range 4 to 8.
    if (match_at(line_view(n, n->cursor_line), n->cursor_col, pat, pattern_exact(pat)))
      v.hl_end_col = n->cursor_col + int(pat.size());
  }
  if (had && n && old_line != n->cursor_line) redraw_line_of(old_line);
  redraw_cursor_line();
}

void show_search_prompt(const char* first) {
  show_prompt("Search:", inverse_colour(), first,
              "\1P\1attern     \1\x1B\1/\1\x1A\1 Search Descriptions     \1PgUp\1/\1PgDn\1 Search Text", 9);
}
}  // namespace

const char* search_pattern_text() { return g_pattern; }

void set_search_pattern(const char* text) {
  std::strncpy(g_pattern, text, pattern_max);
  // strncpy writes no NUL when text has 25 characters or more, so the end is set here.
  g_pattern[pattern_max] = 0;
  search_pattern = g_pattern;
}

void search_text_forward(const char* pattern) {
  std::string_view pat(pattern ? pattern : "");
  Note* start = pile.current_note;
  if (pat.empty() || !start) return;
  bool exact = pattern_exact(pat);
  int from_note = pile.current;
  int count = pile_count();
  for (int i = from_note; i < count; ++i) {
    Note* n = pile_note(i);
    int first = i == from_note ? start->cursor_line : 0;
    for (int l = first; l < line_count(n); ++l) {
      // Starting one column right of the cursor lets a repeated search leave the hit it stands on.
      // The lines after it are searched from column 0.
      int from = i == from_note && l == first ? start->cursor_col + 1 : 0;
      int p = find_forward(line_view(n, l), from, pat, exact);
      key_poll();  // keys typed meanwhile wait in the queue
      if (p >= 0) {
        go_to(i, l, p);
        return;
      }
    }
  }
  Note* last = pile_note(count - 1);
  // Without a hit the cursor goes behind the last line of the last note.
  go_to(count - 1, line_count(last), 0);
}

void search_text_backward(const char* pattern) {
  std::string_view pat(pattern ? pattern : "");
  Note* start = pile.current_note;
  if (pat.empty() || !start) return;
  bool exact = pattern_exact(pat);
  int from_note = pile.current;
  for (int i = from_note; i >= 0; --i) {
    Note* n = pile_note(i);
    // A failed forward search leaves the cursor on line line_count, hence the clamp to the last
    // line. A note without lines gives -1, and its loop is skipped.
    int first = i == from_note ? std::min<int>(start->cursor_line, line_count(n) - 1) : line_count(n) - 1;
    for (int l = first; l >= 0; --l) {
      // On the cursor's line the search starts one column to its left; at column 0 that is -1 and
      // the line is passed over. When the clamp above took effect, l differs from cursor_line and
      // the last line is searched from its end.
      int from = i == from_note && l == start->cursor_line ? start->cursor_col - 1 : line_length(n, l);
      int p = from < 0 ? -1 : find_backward(line_view(n, l), from, pat, exact);
      key_poll();
      if (p >= 0) {
        go_to(i, l, p);
        return;
      }
    }
  }
  go_to(0, 0, 0);
}

int search_descriptions(const char* text, int from, int to, int step) {
  std::string_view t(text ? text : "");
  if (t.empty() || step == 0) return 0;
  bool exact = pattern_exact(t);
  // The end is excluded, and step must land on it exactly. Going left from note 3, search_menu
  // passes 2, -1 and -1, which tries notes 2, 1 and 0. The search does not wrap around.
  for (int b = from; b != to; b += step) {
    Note* n = pile_note(b);
    if (!n) break;
    if (find_forward(note_description(n), 0, t, exact) >= 0) {
      go_note(b);
      return 1;
    }
  }
  return 0;
}

void search_menu() {
  while (true) {
    std::string first;
    if (g_pattern[0]) first = std::string("Pattern=\"") + g_pattern + "\"";
    show_search_prompt(first.c_str());
    prompt_hold();
    run_redraw();
    highlight_match(true);
    int k = key_get();
    if (k == key_esc) break;
    switch (k) {
      case 'P': case 'p': {
        // The input field edits a copy; g_pattern changes only through set_search_pattern.
        char buf[pattern_max + 2];
        std::strcpy(buf, g_pattern);
        prompt_release();
        input_field("Search:", "Pattern", pattern_max, buf);
        set_search_pattern(buf);
        break;
      }
      case key_pgup:
        show_search_prompt("Searching text backward...");
        search_text_backward(g_pattern);
        break;
      case key_pgdn:
        show_search_prompt("Searching text forward...");
        search_text_forward(g_pattern);
        break;
      case key_left:
        show_search_prompt("Searching desc. backward...");
        if (pile.current > 0) search_descriptions(g_pattern, pile.current - 1, -1, -1);
        break;
      case key_right:
        show_search_prompt("Searching desc. forward...");
        if (pile.current_note) search_descriptions(g_pattern, pile.current + 1, pile_count(), 1);
        break;
      default:
        error_beep();
        break;
    }
    update_status();
    prompt_release();
  }
  // Escape leaves the loop before the release at its end, so the hold of that last round is undone
  // here.
  prompt_release();
  run_redraw();
  // This empties the range and redraws its line, so the highlight does not outlast the menu.
  highlight_match(false);
}
