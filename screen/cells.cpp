// Moving cells to and from the screen along the three output paths, and the
// row, text and window operations built on them.
#include <algorithm>
#include <cstring>

#include "platform/pc/pc.h"
#include "screen/internal.h"
#include "screen/screen.h"

namespace {

// Cell image of the screen in rows of 160 bytes, supplied by the caller and never freed here.
// While it is null, restore_rect and offscreen_begin do nothing.
std::uint8_t* g_background = nullptr;
std::uint8_t* g_offscreen = nullptr;   // drawing target while off-screen
// Screen state that offscreen_begin replaces and offscreen_end puts back; meaningful only while
// g_offscreen is set.
struct Saved { std::uint16_t seg, off; std::uint8_t path; };
Saved g_saved{};

// 80 cells of two bytes, character then attribute. The stride stays 160 even when fewer columns
// are in use.
constexpr int row_bytes = 160;

bool via_block_copy() {
  return !g_offscreen && (screen_state.output_path == path_snow || screen_state.output_path == path_bios);
}

// Row 2, column 5 lies at 2 * 160 + 5 * 2 = 330. Nothing is bounds-checked here, so callers ask
// direct_in_range first.
std::uint8_t* direct_addr(int row, int col) {
  std::uint32_t off = std::uint32_t(row) * row_bytes + std::uint32_t(col) * 2;
  if (g_offscreen) return g_offscreen + off;
  return pc::mem(screen_state.video_segment, std::uint16_t(screen_state.video_offset + off));
}

// Direct access is bounded by the 32 KB of the video segment.
bool direct_in_range(int row, int col, int count) {
  std::uint32_t end = std::uint32_t(screen_state.video_offset) + std::uint32_t(row) * row_bytes +
                      std::uint32_t(col + count) * 2;
  // The off-screen buffer is limited by rows and columns, not by the video segment size. Negative
  // rows are not caught here; write_cells and read_cells reject them beforehand.
  if (g_offscreen) return row < screen_state.screen_rows && col + count <= 80;
  return end <= 0x8000;
}

// Waiting for a fresh retrace, not accepting one already under way, gives the caller the whole
// interval for its access.
void cga_wait_retrace(std::uint16_t status) {
  // Until the beam leaves a retrace, then until the next one starts.
  while (pc::port_in(status) & 1) {}
  while (!(pc::port_in(status) & 1)) {}
}

void bios_goto(int row, int col) {
  pc::Regs r;
  r.ax = 0x0200;
  r.bx = 0;
  // The BIOS takes the zero-based row in DH and the column in DL: row 3, column 10 becomes 0x030A.
  r.dx = std::uint16_t((row << 8) | col);
  pc::int10(r);
}

// Column 75 with count 10 yields 5. A negative column yields 0 instead of trimming the left part,
// and a negative count passes through, so callers test for <= 0.
int clip_count(int col, int count) {
  if (col < 0 || col >= 80) return 0;
  return std::min(count, 80 - col);
}

// Byte 1 switches highlighting and occupies no cell, so it is not counted.
int visible_len(const char* s) {
  int n = 0;
  for (; *s; ++s)
    if (*s != 1) ++n;
  return n;
}

}  // namespace

// Mode 7 is monochrome and is ruled out first. The second call asks for EGA information; a BIOS
// lacking that function leaves BL at 0x10, which means the adapter is neither EGA nor VGA.
bool adapter_is_cga() {
  pc::Regs r;
  r.ax = 0x0F00;
  pc::int10(r);
  if (r.al() == 7) return false;
  pc::Regs e;
  e.ax = 0x1200;
  e.bx = 0x0010;
  pc::int10(e);
  return e.bl() == 0x10;
}

// Coordinates are one-based and inclusive, and the source is packed at w * 2 bytes per row, not
// 160. The source address is computed from the row number, so a skipped row does not shift the
// later ones.
void block_write(int left, int top, int right, int bottom, const std::uint8_t* cells) {
  int w = right - left + 1;
  if (w <= 0 || bottom < top) return;
  if (screen_state.direct_video) {
    bool cga = adapter_is_cga();
    std::uint16_t status = 0x3DA;
    for (int row = top; row <= bottom; ++row) {
      const std::uint8_t* src = cells + (row - top) * w * 2;
      if (!direct_in_range(row - 1, left - 1, w)) continue;
      if (cga) {
        for (int i = 0; i < w; ++i) {
          // An interrupt between the wait and the two stores could push them out of the retrace.
          // Enabling interrupts again after each cell keeps the blocked time short.
          pc::cli();
          cga_wait_retrace(status);
          std::uint8_t* dst = direct_addr(row - 1, left - 1 + i);
          dst[0] = src[2 * i];
          dst[1] = src[2 * i + 1];
          pc::sti();
        }
      } else {
        std::memcpy(direct_addr(row - 1, left - 1), src, std::size_t(w) * 2);
      }
    }
    return;
  }
  // The BIOS writes at the cursor, so every cell moves it; the position is read here and put back
  // at the end.
  pc::Regs pos;
  pos.ax = 0x0300;
  pc::int10(pos);
  for (int row = top; row <= bottom; ++row) {
    const std::uint8_t* src = cells + (row - top) * w * 2;
    for (int i = 0; i < w; ++i) {
      bios_goto(row - 1, left - 1 + i);
      pc::Regs r;
      r.ax = std::uint16_t(0x0900 | src[2 * i]);
      r.bx = src[2 * i + 1];
      r.cx = 1;
      pc::int10(r);
    }
  }
  bios_goto(pos.dh(), pos.dl());
}

void block_read(int left, int top, int right, int bottom, std::uint8_t* cells) {
  int w = right - left + 1;
  if (w <= 0 || bottom < top) return;
  if (screen_state.direct_video) {
    bool cga = adapter_is_cga();
    for (int row = top; row <= bottom; ++row) {
      std::uint8_t* dst = cells + (row - top) * w * 2;
      if (!direct_in_range(row - 1, left - 1, w)) {
        // Rows out of range come back as zeros, so the caller does not see stale buffer contents.
        std::memset(dst, 0, std::size_t(w) * 2);
        continue;
      }
      if (cga) {
        for (int i = 0; i < w; ++i) {
          pc::cli();
          cga_wait_retrace(0x3DA);
          const std::uint8_t* src = direct_addr(row - 1, left - 1 + i);
          dst[2 * i] = src[0];
          dst[2 * i + 1] = src[1];
          pc::sti();
        }
      } else {
        std::memcpy(dst, direct_addr(row - 1, left - 1), std::size_t(w) * 2);
      }
    }
    return;
  }
  pc::Regs pos;
  pos.ax = 0x0300;
  pc::int10(pos);
  for (int row = top; row <= bottom; ++row) {
    std::uint8_t* dst = cells + (row - top) * w * 2;
    for (int i = 0; i < w; ++i) {
      bios_goto(row - 1, left - 1 + i);
      pc::Regs r;
      r.ax = 0x0800;
      pc::int10(r);
      dst[2 * i] = r.al();
      dst[2 * i + 1] = r.ah();
    }
  }
  bios_goto(pos.dh(), pos.dl());
}

// Takes zero-based positions and converts for block_write: row 4, column 10, count 5 becomes
// columns 11 to 15 of row 5. Cells past column 80 are dropped silently.
void write_cells(int row, int col, const std::uint8_t* cells, int count) {
  count = clip_count(col, count);
  if (count <= 0 || row < 0) return;
  if (via_block_copy()) {
    block_write(col + 1, row + 1, col + count, row + 1, cells);
    return;
  }
  if (!direct_in_range(row, col, count)) return;
  std::memcpy(direct_addr(row, col), cells, std::size_t(count) * 2);
}

// Only the clipped count is filled; with a bad column or a negative row the buffer stays
// untouched.
void read_cells(int row, int col, std::uint8_t* cells, int count) {
  count = clip_count(col, count);
  if (count <= 0 || row < 0) return;
  if (via_block_copy()) {
    block_read(col + 1, row + 1, col + count, row + 1, cells);
    return;
  }
  if (!direct_in_range(row, col, count)) {
    std::memset(cells, 0, std::size_t(count) * 2);
    return;
  }
  std::memcpy(cells, direct_addr(row, col), std::size_t(count) * 2);
}

// Columns a to b, both inclusive, are shown inverse; b below a highlights nothing. Short text is
// padded with spaces to overwrite the old row.
void put_row(int row, const char* text, int a, int b) {
  std::uint8_t cells[81 * 2];
  a = std::min(a, 80);
  b = std::min(b, 80);
  const std::uint8_t n = normal_colour(), inv = inverse_colour();
  const char* s = text ? text : "";
  for (int i = 0; i < 80; ++i) {
    cells[2 * i] = *s ? std::uint8_t(*s++) : ' ';
    cells[2 * i + 1] = (i >= a && i <= b) ? inv : n;
  }
  const ScreenSetup& st = screen_setup();
  if (st.word_wrap && *st.word_wrap && row < screen_state.text_rows && st.right_margin) {
    // Marks the right margin by attribute only, keeping the character. Margin 70 with a view
    // starting at 10 marks column 60.
    int m = int(*st.right_margin) - (st.view_left ? st.view_left() : 0);
    if (m > 0 && m < 80) cells[2 * m + 1] = inv;
  }
  write_cells(row, 0, cells, 80);
}

void put_row_attr(int row, const char* text, std::uint8_t attr) {
  std::uint8_t cells[81 * 2];
  int w = std::clamp<int>(screen_state.screen_cols, 1, 80);
  const char* s = text ? text : "";
  for (int i = 0; i < w; ++i) {
    cells[2 * i] = *s ? std::uint8_t(*s++) : ' ';
    cells[2 * i + 1] = attr;
  }
  write_cells(row, 0, cells, w);
}

void put_text(int row, int col, const char* text, int start) {
  std::uint8_t cells[81 * 2];
  const std::uint8_t n = normal_colour(), inv = inverse_colour();
  bool editor = screen_is_editor();
  // In the editor, start is a flag: nonzero begins normal, zero begins inverse. Elsewhere it is
  // the attribute byte itself.
  std::uint8_t first = editor ? (start ? n : inv) : std::uint8_t(start);
  std::uint8_t cur = first;
  int k = 0;
  for (const char* s = text ? text : ""; *s && k < 80; ++s) {
    if (*s == 1) {
      if (editor) cur = cur == n ? inv : n;
      else cur = cur == first ? inv : first;
      continue;
    }
    cells[2 * k] = std::uint8_t(*s);
    cells[2 * k + 1] = cur;
    ++k;
  }
  write_cells(row, col, cells, k);
}

// Reads the cells back first so that the characters survive the attribute change.
void set_attr_run(int row, int col, int count, std::uint8_t attr) {
  std::uint8_t cells[81 * 2];
  count = clip_count(col, count);
  if (count <= 0) return;
  read_cells(row, col, cells, count);
  for (int i = 0; i < count; ++i) cells[2 * i + 1] = attr;
  write_cells(row, col, cells, count);
}

void fill_rows(int first, int last, char ch) {
  std::uint8_t cells[81 * 2];
  // Non-blank fill uses the normal background as foreground on the inverse background: normal 0x17
  // and inverse 0x30 give 0x01 | 0x30 = 0x31.
  std::uint8_t attr = ch == ' ' ? normal_colour()
                                : std::uint8_t((normal_colour() >> 4) | (inverse_colour() & 0x70));
  // Rounds down to an even number of columns, at most 80.
  int cols = std::min<int>(pc::bda_u16(pc::bda_columns), 80) / 2 * 2;
  for (int i = 0; i < cols; ++i) {
    cells[2 * i] = std::uint8_t(ch);
    cells[2 * i + 1] = attr;
  }
  for (int r = first; r <= last; ++r) write_cells(r, 0, cells, cols);
}

// The buffer must hold screen_rows * 160 bytes, 4000 for 25 rows; restore_screen expects the same
// layout.
void save_screen(std::uint8_t* buffer) {
  for (int r = 0; r < screen_state.screen_rows; ++r) read_cells(r, 0, buffer + r * row_bytes, 80);
}

void restore_screen(const std::uint8_t* buffer) {
  for (int r = 0; r < screen_state.screen_rows; ++r) write_cells(r, 0, buffer + r * row_bytes, 80);
}

void restore_interrupted_screen(const std::uint8_t* buffer) {
  restore_screen(buffer);
  pc::Regs r;
  r.ax = 0x0200;
  r.bx = std::uint16_t(screen_state.initial_page << 8);
  r.dx = screen_state.initial_cursor_pos;
  pc::int10(r);
}

// Stores the pointer only. A change made while drawing off-screen does not redirect the drawing,
// since g_offscreen keeps the earlier buffer until offscreen_end.
void set_background_buffer(std::uint8_t* buffer) { g_background = buffer; }
std::uint8_t* background_buffer() { return g_background; }

// Bounds are zero-based and inclusive. Clamping happens before the source address is formed, so
// left -3 and right 5 copy six cells from column 0.
void restore_rect(int left, int top, int right, int bottom) {
  if (!g_background) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, std::min<int>(screen_state.screen_cols, 80) - 1);
  bottom = std::min(bottom, screen_state.screen_rows - 1);
  if (right < left) return;
  for (int r = top; r <= bottom; ++r)
    write_cells(r, left, g_background + r * row_bytes + left * 2, right - left + 1);
}

// Row and highlight positions count from inside the frame, hence the + 1 offsets and the width w -
// 2. Unlike in put_row, the end h2 is exclusive.
void put_framed_row(const FrameWindow& win, int row, const char* text, int h1, int h2,
                    std::uint8_t attr) {
  std::uint8_t cells[81 * 2];
  int w = win.w;
  int n = std::clamp(w - 2, 0, 80);
  if (h1 > w) h1 = w - 2;
  if (h2 > w) h2 = w - 2;
  const std::uint8_t inv = inverse_colour();
  const char* s = text ? text : "";
  for (int i = 0; i < n; ++i) {
    cells[2 * i] = *s ? std::uint8_t(*s++) : ' ';
    cells[2 * i + 1] = (i >= h1 && i < h2) ? inv : attr;
  }
  write_cells(row + 1, win.x + 1, cells, n);
}

void offscreen_begin() {
  // Calls do not nest: a second begin returns early, as it would otherwise save the off-screen
  // state over the real one.
  if (g_offscreen || !g_background) return;
  g_saved = {screen_state.video_segment, screen_state.video_offset, screen_state.output_path};
  g_offscreen = g_background;
  screen_state.video_segment = 0;
  screen_state.video_offset = 0;
  screen_state.output_path = path_direct;
}

// Without a matching begin this does nothing, so the empty g_saved is never applied. The drawn
// cells stay in the background buffer, from which restore_rect can then show them.
void offscreen_end() {
  if (!g_offscreen) return;
  g_offscreen = nullptr;
  screen_state.video_segment = g_saved.seg;
  screen_state.video_offset = g_saved.off;
  screen_state.output_path = g_saved.path;
}

// Visible length of a text with highlight toggles (used by the prompts).
int screen_visible_len(const char* s) { return visible_len(s ? s : ""); }
