// A program's output stream and a terminal's input, as the pop-up host
// reads them: any bytes are taken without a crash or hang; fed in two
// pieces they give the same modes, pen and cursor as fed whole; the hot-key
// filter never passes on more than it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/pc/hot_keys.h"
#include "platform/pc/term_modes.h"
#include "platform/pc/vterm_screen.h"

namespace {

void same(const pc::TermModes& a, const pc::TermModes& b) {
  if (a.alternate_mode() != b.alternate_mode() || a.at_boundary() != b.at_boundary() ||
      a.cursor_row() != b.cursor_row() || a.cursor_col() != b.cursor_col() || a.pen() != b.pen() ||
      a.plain_bytes() != b.plain_bytes() || a.restore_bytes() != b.restore_bytes() ||
      a.reset_bytes() != b.reset_bytes())
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::size_t cut = data[0] % size;
  const char* text = reinterpret_cast<const char*>(data + 1);
  std::size_t n = size - 1;
  cut = std::min(cut, n);

  pc::TermModes whole, split;
  whole.set_size(6, 20);
  split.set_size(6, 20);
  whole.feed(text, n);
  split.feed(text, cut);
  split.feed(text + cut, n - cut);
  same(whole, split);
  if (whole.cursor_row() < 0 || whole.cursor_row() >= 6 || whole.cursor_col() < 0 || whole.cursor_col() >= 20)
    std::abort();

  // The emulator too, fed only the alternate screen or everything.
  pc::ProgramScreen alt_only(6, 20, false), all(6, 20, true);
  alt_only.feed(text, cut);
  alt_only.feed(text + cut, n - cut);
  all.feed(text, n);
  pc::ScreenSnapshot s = alt_only.snapshot();
  std::string paint = pc::paint_bytes(s, 6, 20) + pc::restore_state_bytes(s);
  all.feed(paint.data(), paint.size());

  pc::HotKeyFilter f;
  pc::HotKeyFilter::Result a = f.feed(text, cut);
  pc::HotKeyFilter::Result b = f.feed(text + cut, n - cut);
  std::string rest = f.release();
  if (a.pass.size() + b.pass.size() + rest.size() > n) std::abort();
  return 0;
}
