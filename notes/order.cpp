// Order, Clean and Position.
#include "notes/order.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "notes/browse.h"
#include "notes/note.h"
#include "notes/windows.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// Sorts the pile or lays its windows out anew, then redraws the screen. order_menu asks until a
// choice is carried out or Escape leaves it. Sorting and Position change the notes or their order,
// mark the pile changed and make note 0 current; Clean goes straight to the shared steps after the
// loop, which empty the window stack and redraw.
constexpr int cols = 80;

int upper(int k) { return k >= 'a' && k <= 'z' ? k - ('a' - 'A') : k; }

int compare_descriptions(const Note* a, const Note* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(note_description(a));
  const unsigned char* y = reinterpret_cast<const unsigned char*>(note_description(b));
  // The bytes are read as unsigned because tolower is undefined for negative values other than
  // EOF. The closing NUL counts as the smallest character: "ab" against "ABC" ends in 0 - 99, so
  // the shorter text comes first.
  for (;; ++x, ++y) {
    int cx = std::tolower(*x), cy = std::tolower(*y);
    if (cx != cy || !cx) return cx - cy;
  }
}

// Sorts the pile by the key ("D", "N" or "T"); not stable, as equal keys
// may end in any order.
void sort_pile(int key, bool descending) {
  std::vector<Note*> notes;
  for (int i = 0; i < pile_count(); ++i) notes.push_back(pile_note(i));
  auto less = [&](const Note* a, const Note* b) {
    long c = 0;
    if (key == 'D') c = compare_descriptions(a, b);
    else if (key == 'N') c = long(a->number) - long(b->number);
    else c = std::uint32_t(a->stamp) < std::uint32_t(b->stamp) ? -1 : std::uint32_t(a->stamp) > std::uint32_t(b->stamp) ? 1 : 0;
    // Equal keys give false in both directions, as std::sort requires of its comparison.
    return descending ? c > 0 : c < 0;
  };
  std::sort(notes.begin(), notes.end(), less);
  far_ptr* slots = pile.notes.as<far_ptr>();
  // Only the pointers move, so pile.current_note may no longer match pile.current until the caller
  // runs pile_set_current.
  for (std::size_t i = 0; i < notes.size(); ++i) slots[i].set(notes[i]);
}

// The direction question; 0 for Escape.
int ask_direction() {
  show_prompt("Order:", inverse_colour(), "", "\1A\1scending     \1D\1escending", 28);
  prompt_hold();
  while (true) {
    int k = upper(key_get());
    if (k == 'A' || k == 'D' || k == key_esc) return k == key_esc ? 0 : k;
    error_beep();
  }
}
}  // namespace

void position_notes() {
  int rows = screen_rows();
  int band = 0, col = 0;
  for (int i = 0; i < pile_count(); ++i) {
    Note* n = pile_note(i);
    bool zoomed = n->flags & note_zoomed;
    int w = zoomed ? cols : int(n->width);
    int h = zoomed ? window_max_height() : int(n->height);
    // Widths 40, 30 and 20 put the first two windows at columns 0 and 40; the third exceeds the 10
    // columns left and starts the next band.
    if (w > cols - col) {
      if (band < rows - 10) band += 5;
      col = 0;
    }
    // On 25 rows a window of height 8 in band 15 would end at row 22, past 21, so the layout
    // starts again at the top left.
    if (band + h - 1 > rows - 4) band = col = 0;
    n->top = std::int16_t(band);
    n->left = std::int16_t(col);
    col += w;
  }
}

void order_menu() {
  if (pile_count() < 2) return;
  // A flag ends the loop because break inside the switch leaves only the switch.
  bool done = false;
  while (!done) {
    show_prompt("Order:", inverse_colour(), "",
                "\1C\1lean     \1D\1escription     \1P\1osition     \1N\1umber     \1T\1ime/Date      ", 9);
    prompt_hold();
    int k = upper(key_get());
    switch (k) {
      case key_esc:
        prompt_release();
        return;
      case 'C':
        done = true;
        break;
      case 'P':
        position_notes();
        pile.changed = true;
        pile_set_current(0);
        done = true;
        break;
      case 'D': case 'N': case 'T': {
        int dir = ask_direction();
        if (!dir) break;  // back to the first question
        sort_pile(k, dir == 'D');
        pile_set_current(0);
        pile.changed = true;
        done = true;
        break;
      }
      default:
        error_beep();
        break;
    }
  }
  prompt_release();
  // An index equal to the count means no current note; it becomes note 0 here.
  if (pile.current > pile_count() - 1) pile_set_current(0);
  else pile_set_current(pile.current);
  windows_clear();
  if (notes_view.index) {
    draw_window(index_note(), false, true);
    return;
  }
  rebuild_desk();
  show_desk();
  if (pile.current_note) draw_window(pile.current_note, true, true);
}
