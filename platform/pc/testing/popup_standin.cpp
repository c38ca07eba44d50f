// A stand-in for the notes over the pseudo-terminal host, for its tests:
//     popup_standin <program> [args...]
// runs the program under the host; the hot key shows a full screen of
// "STAND-IN NOTES <n>" (n counts the pop-ups) with the screen size and the
// last key read, until Esc or q.  Ends with the program: 0 when it ended
// with status 0, else "Could not run program [<program>].", status 1.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/exec.h"
#include "platform/pc/frontend.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"
#include "platform/pc/pty_host.h"

namespace {

int g_count = 0;

void put(int row, int col, const std::string& s, std::uint8_t attr) {
  int cols = pc::bda_u16(pc::bda_columns);
  std::uint8_t* v = pc::mem(0xB800, 0);
  for (std::size_t i = 0; i < s.size() && col + int(i) < cols; ++i) {
    v[(row * cols + col + int(i)) * 2] = std::uint8_t(s[i]);
    v[(row * cols + col + int(i)) * 2 + 1] = attr;
  }
}

void draw(const std::string& last_key) {
  int rows = pc::bda_u8(pc::bda_rows_minus_1) + 1, cols = pc::bda_u16(pc::bda_columns);
  for (int r = 0; r < rows; ++r) put(r, 0, std::string(std::size_t(cols), '\xB0'), 0x17);
  put(2, 10, "STAND-IN NOTES " + std::to_string(g_count), 0x70);
  put(4, 10, "size " + std::to_string(rows) + "x" + std::to_string(cols), 0x1E);
  put(6, 10, "key " + last_key, 0x1E);
  pc::Regs r;
  r.ax = 0x0200;
  r.dx = std::uint16_t((2 << 8) | 10);
  pc::int10(r);
  pc::present();
}

void notes() {
  ++g_count;
  pc::Regs m;
  m.ax = 0x0003;  // the terminal's rows as they are now
  pc::int10(m);
  std::string last = "-";
  draw(last);
  for (;;) {
    pc::Regs r;
    r.ax = 0x0000;
    pc::int16(r);
    if (r.ax == pc::kw_esc || r.al() == 'q') return;
    last = pc::key_word_name(r.ax);
    pc::int10(m);  // follows a resize
    draw(last);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: popup_standin <program> [args...]\n");
    return 0;
  }
  pc::Session session;
  std::string path = dos::find_program(argv[1]);
  pc::HostResult r;
  if (!path.empty()) {
    pc::set_pop_up_handler(notes);
    r = pc::host_program(path, std::vector<std::string>(argv + 1, argv + argc));
    pc::set_pop_up_handler(nullptr);
  }
  if (r.ok()) return 0;
  pc::stop();
  std::printf("Could not run program [%s].\n", argv[1]);
  return 1;
}
