// A small program for tests only: draws a screen with the library under the
// settings of its parameter block (the ixseek layout), then shows every key
// it reads with its BIOS key word, index key code and shift flags.
//   q quit, E exit with status 2 without tidying up, K abort (a fatal
//   signal), b error beep, x error box, f input field, r show the rows the
//   BIOS reports now, s run a command with the terminal given back, c cls.
// With the argument "fail" it prints a message and ends before drawing.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/params.h"
#include "platform/dos/exec.h"
#include "platform/pc/frontend.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

void draw() {
  IxseekParams& p = ixseek_params();
  put_row_attr(0, "CORVEL SCREEN DEMO", inverse_colour());
  char buf[100];
  std::snprintf(buf, sizeof buf, "normal=%02X inverse=%02X active=%02X video=%d entry=%d rows=%d",
                p.normal_colour, p.inverse_colour, p.active_colour, p.video_method, p.entry_mode,
                screen_state.screen_rows);
  put_row_attr(1, buf, normal_colour());
  for (int fg = 0; fg < 16; ++fg) {
    char cell[2] = {char("0123456789ABCDEF"[fg]), 0};
    put_text(2, fg * 2, cell, std::uint8_t(fg));
    put_text(3, fg * 2, cell, std::uint8_t((fg & 7) << 4 | 0x0F | (fg & 8 ? 0x80 : 0)));
  }
  put_text(4, 0, "\xC9\xCD\xCD\xBB \xB0\xB1\xB2\xDB \x03\x0E\x18\x19 \xE1\xE3 caf\x82", normal_colour());
  put_text(5, 0, "\1H\1ighlight toggle", normal_colour());
  show_prompt("DEMO:", inverse_colour(), "", "\1Q\1uit  \1B\1eep  \1X\1 error  \1F\1ield", place_centred);
}

int g_line = 0;

void show_key(std::uint16_t word, int code, int flags) {
  char buf[100];
  std::snprintf(buf, sizeof buf, "KEY word=%04X code=%d flags=%02X %s", word, code, flags,
                pc::key_word_name(word).c_str());
  put_row_attr(7 + g_line % 12, buf, normal_colour());
  put_row_attr(7 + (g_line + 1) % 12, "", normal_colour());
  put_row_attr(6, buf, active_colour());
  ++g_line;
}

}  // namespace

int main(int argc, char** argv) {
  pc::Session session;
  if (argc > 1 && std::string(argv[1]) == "fail") {
    std::printf("demo: failed before the screen was taken over\n");
    return 1;
  }
  screen_init_ixseek(ixseek_params());
  save_video_state();
  enter_text_mode();
  set_cursor_shape(ix_cursor_hidden);
  draw();
  while (true) {
    std::uint16_t word;
    while (!(word = kbd_peek())) pc::input_wait();
    // The flags as a translation sees them: just after the key is read.
    BiosKey k = kbd_read();
    int flags = pc::bda_u8(pc::bda_shift_flags);
    int code = translate_ix_key(k.code, k.is_char, std::uint8_t(flags));
    show_key(word, code, flags);
    if (code == 'q') break;
    if (code == 'E') std::exit(2);
    if (code == 'K') std::abort();
    if (code == 'b') error_beep();
    if (code == 'c') dos::run_cls();
    if (code == 's') {
      // As before a DOS shell: the video state goes back, which gives the
      // terminal back; entering text mode again takes it.
      restore_video_state();
      int rc = std::system("echo SHELL-RAN; stty -a | grep -q ' icanon' && echo COOKED");
      (void)rc;
      enter_text_mode();
      set_cursor_shape(ix_cursor_hidden);
      draw();
    }
    if (code == 'r') {
      char buf[40];
      std::snprintf(buf, sizeof buf, "BIOS rows=%d", pc::bda_u8(pc::bda_rows_minus_1) + 1);
      put_row_attr(21, buf, normal_colour());
    }
    if (code == 'x') {
      error_box(-1);
      draw();
    }
    if (code == 'f') {
      char field[40] = "";
      input_field("Name:", "Name", 20, field);
      put_row_attr(20, (std::string("FIELD ") + field).c_str(), normal_colour());
      draw();
    }
  }
  restore_video_state();
  return 0;
}
