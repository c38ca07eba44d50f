// The Setup command: the list line format and word wrap, for the rest of
// the run.
#include <string>

#include "config/params.h"
#include "query/commands.h"
#include "query/ixseek.h"
#include "screen/keycodes.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

void show_options() {
  std::string text = "\x01" "F\x01" "ileinfo/\x01" "N\x01" "ame/\x01" "S\x01" "ubject Summary Line     \x01" "W\x01" "ord Wrap ";
  text += ixseek_params().word_wrap ? "Off" : "On";  // what W would give
  show_prompt("Options:", inverse_colour(), "", text.c_str(), place_centred);
}

}  // namespace

// One key: F, N or S sets the list line format and redraws the list, W
// toggles word wrap for the next file viewed, Esc leaves; any other key
// beeps and the prompt waits for another.
void setup_command() {
  IxseekParams& params = ixseek_params();
  show_options();
  for (;;) {
    int key = key_get();
    switch (key) {
      case 'f':
      case 'F':
      case 'n':
      case 'N':
      case 's':
      case 'S': {
        int c = key | 0x20;
        params.description_style = static_cast<std::uint8_t>(c == 'f' ? 0 : c == 'n' ? 1 : 2);
        draw_file_list();
        return;
      }
      case 'w':
      case 'W':
        params.word_wrap = params.word_wrap ? 0 : 1;
        return;
      case key_esc:
        return;
      default:
        error_beep();
    }
  }
}
