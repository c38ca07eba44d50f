// Typing: the typed character and the text keys waiting behind it go in as
// one string, then the line is wrapped at the right margin.
#include "editor/typing.h"

#include <algorithm>
#include <string>

#include "config/params.h"
#include "editor/chars.h"
#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/line_store.h"
#include "editor/words.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

namespace {

constexpr int batch_max = 64;

void typing_class() {
  char s[batch_max];
  int n = 0;
  const int code = current_key, cls = current_key_class;
  s[n++] = char(code);
  // Keys still in the BIOS buffer join the batch too.
  while (key_pending() < batch_max && kbd_peek()) key_poll();
  while (n < batch_max && key_pending() > 0) {
    key_get();
    if (current_key_class != kc_text) {
      key_unget(current_key, current_key_class);
      break;
    }
    s[n++] = char(current_key);
  }
  current_key = code;
  current_key_class = cls;
  type_text(s, n);
}

// How many of the n characters of s go in before the word-wrap check would
// break the cursor line: typed one at a time, the check acts on the first
// key after which the line's text (trailing spaces left out) reaches the
// margin.  All n when word wrap is off or no key gets there.
int keys_before_wrap(const char* s, int n) {
  const WexParams& prm = wex_params();
  if (!prm.word_wrap) return n;
  const Workspace* w = cur_ws;
  const int col = w->cur_col;
  // The line one byte per column (a UTF-8 character as its first byte):
  // only where its spaces stand matters here.
  std::string t;
  if (const char* p = line_text(w, w->cur_line)) {
    const int bytes = line_bytes(w, w->cur_line);
    for (int b = 0; b < bytes; b = chars::next(p, bytes, b, w->utf8)) t += p[b];
  }
  if (int(t.size()) < col) t.resize(std::size_t(col), ' ');
  for (int i = 0; i < n; ++i) {
    const std::size_t at = std::size_t(col + i);
    if (insert_mode() || at >= t.size())
      t.insert(at, 1, s[i]);
    else
      t[at] = s[i];
    const std::size_t end = t.find_last_not_of(' ');
    if (end != std::string::npos && int(end) + 1 >= prm.right_margin) return i + 1;
  }
  return n;
}

// Puts n characters in at the cursor, moves the cursor past them and runs
// the word-wrap check.  False when the rest of a batch cannot go in: the
// line is full or memory ran out.
bool put_text(const char* s, int n) {
  Workspace* w = cur_ws;
  const int line = w->cur_line, col = w->cur_col;
  // A line never grows past max_column characters: what does not fit is
  // refused with the beep.
  int room = insert_mode() ? max_column - std::max(line_length(w, line), col) : max_column - col;
  bool full = false;
  if (n > room) {
    error_beep();
    n = std::max(room, 0);
    full = true;
  }
  if (n == 0) return false;
  // PC characters go into a UTF-8 workspace as the characters they show.
  const std::string text = chars::from_pc(s, n, w->utf8);
  if (insert_mode() && open_gap(w, line, col, n) != 0) return false;
  if (write_text(w, line, col, text.data(), int(text.size())) != 0) return false;
  request_redraw(redraw_leave, line);
  move_cursor(line, col + n);
  wrap_check();
  return !full;
}

}  // namespace

void type_text(const char* text, int n) {
  // A NUL would end the line's string: it goes in as a space, as a loaded
  // file's NULs do.
  std::string s(text, std::size_t(std::max(n, 0)));
  std::replace(s.begin(), s.end(), '\0', ' ');
  // The batch goes in whole up to each key at which word wrap breaks the
  // line, and is wrapped there, so that a run typed ahead ends as the same
  // keys typed one at a time would.
  const char* p = s.data();
  while (n > 0) {
    const int k = keys_before_wrap(p, n);
    if (!put_text(p, k)) return;
    p += k;
    n -= k;
  }
}

void wrap_check() {
  const WexParams& prm = wex_params();
  if (!prm.word_wrap) return;
  Workspace* w = cur_ws;
  const int L = w->cur_line, cur = w->cur_col, margin = prm.right_margin;
  trim_trailing(w, L);
  if (line_length(w, L) < margin) return;
  int indent = leading_spaces(w, L);
  if (indent >= margin - 1) indent = 0;
  int b;
  int to_line = L, to_col = cur;
  TextPos next = word_right(w, {L, cur});
  if (next.line != L || next.col > margin) {
    TextPos start = word_left(w, next);
    if (start.line == L && start.col == indent) {
      // One word fills the line: it is broken.
      b = cur < margin - 1 ? cur : margin - 1;
    } else {
      b = start.line == L ? start.col : 0;
    }
    to_line = L + 1;
    to_col = cur - b + indent;
  } else {
    b = next.col;
  }
  if (insert_mode()) {
    if (split_line(w, L, b) != 0) return;
    if (indent > 0 && line_text(w, L + 1)) open_gap(w, L + 1, 0, indent);
  } else {
    std::string tail = chars::columns(w, L, b, to_line_end);
    if (write_text(w, L + 1, indent, tail.data(), int(tail.size())) != 0) return;
    delete_chars(w, L, b, to_line_end);
    if (indent > 0) write_text(w, L + 1, 0, std::string(std::size_t(indent), ' ').c_str());
  }
  // The line the cursor leaves keeps no trailing spaces (a line-level
  // redraw does not trim it).
  if (to_line != L) trim_trailing(w, L);
  request_redraw(redraw_below, L);
  move_cursor(to_line, std::max(to_col, 0));
}

void show_delete_menu() {
  show_prompt("Delete:", 1, "",
              "\1W\1ord     \1B\1eginning of Line     \1E\1nd of Line     \1L\1ine", place_centred);
}

WEX_CLASS(kc_text, typing_class)
WEX_MENU(menu_alt, show_delete_menu)
