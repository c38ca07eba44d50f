// The Text menu (F9): Enter/Set Right Margin, Reformat Paragraph, Word
// Wrap and the line modes.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "config/params.h"
#include "editor/dispatch.h"
#include "editor/display.h"
#include "editor/key_codes.h"
#include "editor/textmenu.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// The previous entry of the Column field.
char g_column[3 + 2] = {};

// The number the Column field holds (its leading digits), 0 for none.
int entered_column() {
  int n = 0;
  for (const char* p = g_column; std::isdigit(static_cast<unsigned char>(*p)); ++p) n = n * 10 + (*p - '0');
  return n;
}

// The margin marker moves or appears: both windows drawn again.
void redraw_windows() {
  request_redraw(redraw_window, 0);
  redraw_pending();
  draw_other_window();
  place_cursor();
}

void text_menu(int) {
  WexParams& p = wex_params();
  std::string menu = "\1E\1nter/\1S\1et Right Margin    \1R\1eformat Paragraph    \1W\1ord Wrap ";
  menu += p.word_wrap ? "Off" : "On";
  menu += line_mode_offer().text;
  show_prompt("Text:", 0, "", menu.c_str(), place_centred);
  prompt_hold();
  for (;;) {
    int k = key_get();
    int cls = current_key_class;
    if (k == ek_esc && cls == kc_special) break;
    int c = cls == kc_text ? std::toupper(k) : 0;
    if (c == 'E' || c == 'S' || c == 'W') {
      prompt_release();
      if (c == 'E') {
        input_field("Column:", "Right Margin Column", 3, g_column);
        int n = entered_column();
        if (n > 0) p.right_margin = std::uint8_t(std::clamp(n - 1, 20, 250));
        p.word_wrap = 1;
      } else if (c == 'S') {
        margin_from_paragraph();
        p.word_wrap = 1;
      } else {
        p.word_wrap = p.word_wrap ? 0 : 1;
      }
      redraw_windows();
      break;
    }
    if (c == 'R') {
      prompt_release();
      reformat_paragraph();
      break;
    }
    if (c == '2' || c == '4' || c == '5') {
      // A line mode the table does not give now is ignored quietly.
      int lines = line_mode_for_key(c);
      if (!lines) continue;
      prompt_release();
      set_line_mode(lines);
      relayout();
      break;
    }
    error_beep();
  }
  prompt_release();
  // The main menu comes back at the next poll.
  menu_state = 0;
}
}  // namespace

WEX_COMMAND(ek_text_menu, text_menu)
