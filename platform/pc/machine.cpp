// The emulated PC: memory, BIOS data area, INT 10h video, INT 16h keyboard,
// CRT ports and speaker.  Single-threaded, like the programs it serves.
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/pc/ems.h"
#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"

namespace pc {

namespace {

// Keeps an emulated PC in one megabyte of bytes and serves BIOS calls, ports and front-end views
// from it. Mode, rows, cursor positions and the key ring live in the BIOS data area, so a program
// reading memory through mem sees what the services work with; v holds the rest. Services that
// touch this memory first run init_if_needed, which sets up the ring and a text mode once. Keys go
// from put_key through the ring to int16, which hands their modifiers back to the front end.
// Changes of mode or row count end in notify_mode.
constexpr std::uint32_t mem_size = 0x100000;
std::uint8_t memory[mem_size];
std::uint8_t scratch_byte;

// Adapter state that the BIOS data area has no field for. reset replaces the whole struct, which
// also clears initialised and so makes the next init_if_needed set the machine up again.
struct Video {
  Adapter adapter = Adapter::vga;
  int host_rows = 25;
  bool text = true;
  int pending_scan_lines = 0;  // 12h/30h request, taken by the next mode set
  int scan_lines = 0;          // of the current mode; 0 the adapter's default
  std::uint8_t crtc_index = 0;
  std::uint8_t crtc[32] = {};
  std::uint64_t retrace_phase = 0;
  std::map<std::uint16_t, std::uint64_t> reads;
  bool initialised = false;
  bool rows_from_host = false;  // the rows came from a mode set (not a font load)
};
Video v;
std::vector<BiosCall>* g_log = nullptr;
// The modifiers each key in the BIOS buffer was pressed with, by slot.
constexpr std::uint8_t mods_unknown = 0xFF;
// Runs parallel to the 16 words of the key ring; slot_mods maps a ring offset to its index here.
std::uint8_t kbd_mods[16];

std::uint16_t get16(std::uint32_t a) { return std::uint16_t(memory[a] | (memory[a + 1] << 8)); }
void put16(std::uint32_t a, std::uint16_t x) {
  memory[a] = std::uint8_t(x);
  memory[a + 1] = std::uint8_t(x >> 8);
}
constexpr std::uint32_t bda = 0x400;
// A text mode sized by the terminal gets at least 24 rows, not the PC's 25:
// 24 rows is the usual terminal size, and a 25-row screen shown on it would
// lose its bottom line, which holds the programs' prompt menus.
constexpr int min_text_rows = 24;

std::uint8_t mode() { return memory[bda + bda_video_mode]; }
int columns() { return get16(bda + bda_columns); }
int rows() { return memory[bda + bda_rows_minus_1] + 1; }
std::uint32_t video_base() { return mode() == 7 ? 0xB0000 : 0xB8000; }
int page_size() { return get16(bda + bda_page_size); }
// Eight pages of 4096 bytes fill the 32 KB of colour text memory exactly. Past 25 rows a page is
// larger, and just page 0 is offered.
int max_pages() {
  if (mode() == 7) return 1;
  return rows() > 25 ? 1 : 8;
}

bool mode_valid(int m) {
  switch (v.adapter) {
    case Adapter::mda: return m == 7;
    case Adapter::cga: return m >= 0 && m <= 6;
    case Adapter::ega: return (m >= 0 && m <= 6) || (m >= 0x0D && m <= 0x10);
    case Adapter::vga: return (m >= 0 && m <= 6) || (m >= 0x0D && m <= 0x13);
  }
  return false;
}
bool is_text_mode(int m) { return m <= 3 || m == 7; }

int char_height_default() {
  switch (v.adapter) {
    case Adapter::mda: return 14;
    case Adapter::cga: return 8;
    case Adapter::ega: return 14;
    case Adapter::vga: return 16;
  }
  return 16;
}

// The shape is kept twice: INT 10h function 03h answers from the BIOS word, while cursor_view
// reads the CRT registers. Setting both here keeps them in step; a direct port write changes the
// register alone.
void set_cursor_regs(std::uint16_t shape) {
  put16(bda + bda_cursor_shape, shape);
  v.crtc[0x0A] = std::uint8_t(shape >> 8);
  v.crtc[0x0B] = std::uint8_t(shape);
}

// Columns must already be stored, because the page size comes from them. Up to 25 rows the size is
// the fixed 4096 or 2048; above that it is rounded up to 256 bytes, so 43 rows of 80 take 6880
// bytes and get 6912.
void set_rows(int r) {
  memory[bda + bda_rows_minus_1] = std::uint8_t(r - 1);
  int size = r * columns() * 2;
  if (r <= 25) size = columns() == 80 ? 4096 : 2048;
  else size = (size + 255) & ~255;
  put16(bda + bda_page_size, std::uint16_t(size));
}

void notify_mode() {
  if (FrontEnd* fe = frontend()) fe->mode_changed();
}

void set_mode(std::uint8_t al) {
  int m = al & 0x7F;
  // A mode the adapter lacks changes nothing, and a pending scan line request stays for the next
  // valid mode set.
  if (!mode_valid(m)) return;
  v.scan_lines = v.pending_scan_lines;
  v.pending_scan_lines = 0;
  v.text = is_text_mode(m);
  memory[bda + bda_video_mode] = std::uint8_t(m);
  int cols = (m == 0 || m == 1 || m == 4 || m == 5 || m == 0x0D || m == 0x13) ? 40 : 80;
  put16(bda + bda_columns, std::uint16_t(cols));
  int r = 25;
  v.rows_from_host = v.text && cols == 80;
  // Only 80-column text follows the terminal: 60 host rows give 50, 10 give 24. 40-column and
  // graphics modes stay at 25.
  if (v.rows_from_host) r = std::clamp(v.host_rows, min_text_rows, 50);
  set_rows(r);
  put16(bda + bda_page_start, 0);
  for (int p = 0; p < 8; ++p) put16(bda + bda_cursor_pos + 2 * p, 0);
  memory[bda + bda_active_page] = 0;
  put16(bda + bda_crt_port, m == 7 ? 0x3B4 : 0x3D4);
  put16(bda + bda_char_height, std::uint16_t(char_height_default()));
  set_cursor_regs(m == 7 ? 0x0B0C : 0x0607);
  // Bit 7 of AL asks for the screen contents to be kept: 83h sets mode 3 without clearing.
  // Otherwise the full 32 KB is filled, so the hidden pages are blank too.
  if (!(al & 0x80)) {
    // The cell taken once: a byte stored into memory could be v itself for
    // all the compiler knows, which kept the loop from being vectorised.
    const std::uint8_t ch = v.text ? 0x20 : 0, attr = v.text ? 0x07 : 0;
    std::uint8_t* cells = memory + (m == 7 ? 0xB0000 : 0xB8000);
    for (std::uint32_t a = 0; a < 0x8000; a += 2) {
      cells[a] = ch;
      cells[a + 1] = attr;
    }
  }
  // Comes last, so that a front end reading the views from its callback finds the new mode
  // complete.
  notify_mode();
}

// Font loads with row recalculation (AL = 11h 8x14, 12h 8x8, 14h 8x16).
void load_font(std::uint8_t al) {
  if (v.adapter == Adapter::cga || v.adapter == Adapter::mda) return;
  if (!v.text || mode() == 7) return;
  // Row counts are scan lines over character height: 400 / 8 = 50 and 350 / 8 = 43. The 400 must
  // have been asked for through function 12h before the mode set; a mode set without that request
  // takes the smaller counts.
  bool lines400 = v.adapter == Adapter::vga && v.scan_lines == 400;
  int r, h;
  switch (al) {
    case 0x11: r = lines400 ? 28 : 25; h = 14; break;
    case 0x12: r = lines400 ? 50 : 43; h = 8; break;
    case 0x14:
      if (v.adapter != Adapter::vga) return;
      r = 25; h = 16; break;
    default: return;  // loads without recalculation change nothing we show
  }
  set_rows(r);
  // The program has now picked the row count itself, so set_host_rows must leave it alone on a
  // terminal resize.
  v.rows_from_host = false;
  put16(bda + bda_char_height, std::uint16_t(h));
  put16(bda + bda_page_start, 0);
  memory[bda + bda_active_page] = 0;
  // Puts the cursor on the last two lines of the character: height 8 gives 0607h, height 16 gives
  // 0E0Fh.
  set_cursor_regs(std::uint16_t(((h - 2) << 8) | (h - 1)));
  notify_mode();
}

// Does no range check of its own. With 80 columns and 25 rows, page 1, row 2, column 3 is B8000h +
// 1000h + 146h = B9146h.
std::uint32_t cell_addr(int page, int row, int col) {
  return video_base() + std::uint32_t(page) * std::uint32_t(page_size()) +
         std::uint32_t((row * columns() + col) * 2);
}

// Writes at the cursor of the active page and advances it. The cell's attribute is left as it was,
// and a line feed keeps the column, so a new line needs both CR and LF.
void teletype(std::uint8_t ch) {
  int page = memory[bda + bda_active_page];
  std::uint16_t pos = get16(bda + bda_cursor_pos + 2 * page);
  int row = pos >> 8, col = pos & 0xFF;
  int cols = columns(), nrows = rows();
  if (ch == '\r') col = 0;
  else if (ch == '\n') ++row;
  else if (ch == 8) { if (col > 0) --col; }
  else if (ch == 7) { speaker_on(800); speaker_off(); }
  else {
    std::uint32_t a = cell_addr(page, row, col);
    memory[a] = ch;
    if (++col >= cols) { col = 0; ++row; }
  }
  if (row >= nrows) {
    std::uint32_t base = cell_addr(page, 0, 0);
    std::uint32_t line = std::uint32_t(cols * 2);
    // Source and destination overlap by all but one line, hence memmove. The last line still holds
    // its old text afterwards and is blanked below.
    std::memmove(&memory[base], &memory[base + line], line * (nrows - 1));
    for (int c = 0; c < cols; ++c) {
      memory[base + line * (nrows - 1) + c * 2] = ' ';
      memory[base + line * (nrows - 1) + c * 2 + 1] = 0x07;
    }
    row = nrows - 1;
  }
  put16(bda + bda_cursor_pos + 2 * page, std::uint16_t((row << 8) | col));
}

void init_if_needed() {
  if (v.initialised) return;
  // Set before the work, because set_mode notifies the front end, and a callback that asks for a
  // view would come back in here.
  v.initialised = true;
  put16(bda + bda_kbd_start, bda_kbd_buffer);
  put16(bda + bda_kbd_end, bda_kbd_buffer + 32);
  put16(bda + bda_kbd_head, bda_kbd_buffer);
  put16(bda + bda_kbd_tail, bda_kbd_buffer);
  set_mode(v.adapter == Adapter::mda ? 7 : 3);
  ems_install();
}

// Brings in what changes outside the emulation: ticks and shift flags. Without a front end the
// tick count is written as 0.
void sync() {
  init_if_needed();
  FrontEnd* fe = frontend();
  std::uint32_t t = fe ? fe->ticks() : 0;
  put16(bda + bda_ticks, std::uint16_t(t));
  put16(bda + bda_ticks + 2, std::uint16_t(t >> 16));
  if (fe) fe->refresh_flags();
}

}  // namespace

Adapter adapter() { return v.adapter; }

void reset(Adapter a, int host) {
  // Before the first reset the memory is still as the process began, all
  // zero: clearing it again would touch every page of the megabyte.
  static bool used = false;
  if (used) std::memset(memory, 0, sizeof memory);
  used = true;
  // Adapter and host rows go in between this and init_if_needed, whose mode set depends on both.
  // The BIOS log pointer is outside v and survives a reset.
  v = Video{};
  std::memset(kbd_mods, mods_unknown, sizeof kbd_mods);
  ems_reset();
  dos_memory_reset();
  v.adapter = a;
  v.host_rows = std::clamp(host, 1, 200);
  init_if_needed();
}

void set_host_rows(int r) {
  init_if_needed();
  v.host_rows = std::clamp(r, 1, 200);
  // A text mode sized by the terminal follows it; what the BIOS reports is
  // what programs that read the rows (Passive) see next.
  if (v.rows_from_host && memory[bda + bda_active_page] == 0) {
    int nr = std::clamp(v.host_rows, min_text_rows, 50);
    if (nr != rows()) {
      set_rows(nr);
      notify_mode();
    }
  }
}
int host_rows() { return v.host_rows; }

std::uint8_t* mem(std::uint16_t seg, std::uint16_t off) {
  init_if_needed();
  std::uint32_t a = (std::uint32_t(seg) << 4) + off;
  // The sum is not wrapped at 1 MB: FFFF:0010 gives 100000h and lands on the scratch byte. That
  // byte is shared, so what one stray write leaves there shows up in the next stray read.
  if (a >= mem_size) return &scratch_byte;
  return &memory[a];
}

std::uint8_t bda_u8(std::uint16_t off) { sync(); return memory[bda + off]; }
std::uint16_t bda_u16(std::uint16_t off) { sync(); return get16(bda + off); }
std::uint32_t bda_u32(std::uint16_t off) {
  sync();
  return std::uint32_t(get16(bda + off)) | (std::uint32_t(get16(bda + off + 2)) << 16);
}

std::uint32_t ticks() { return bda_u32(bda_ticks); }

void set_bios_log(std::vector<BiosCall>* log) { g_log = log; }

void int10(Regs& r) {
  init_if_needed();
  // Logged before the switch, because several functions return values in the same registers.
  if (g_log) g_log->push_back({'v', r.ax, r.bx, r.cx, r.dx});
  switch (r.ah()) {
    case 0x00: set_mode(r.al()); break;
    case 0x01: set_cursor_regs(r.cx); break;
    case 0x02:
      // The data area has eight position words. The position itself is stored unchecked, which is
      // why functions 08h and 09h test row and column before touching a cell.
      if (r.bh() < 8) put16(bda + bda_cursor_pos + 2 * r.bh(), r.dx);
      break;
    case 0x03:
      r.cx = get16(bda + bda_cursor_shape);
      r.dx = r.bh() < 8 ? get16(bda + bda_cursor_pos + 2 * r.bh()) : 0;
      break;
    case 0x05:
      if (v.text && r.al() < max_pages()) {
        memory[bda + bda_active_page] = r.al();
        put16(bda + bda_page_start, std::uint16_t(r.al() * page_size()));
      }
      break;
    case 0x08: {
      if (!v.text || r.bh() >= max_pages()) { r.ax = 0; break; }
      std::uint16_t pos = get16(bda + bda_cursor_pos + 2 * r.bh());
      int row = pos >> 8, col = pos & 0xFF;
      if (row >= rows() || col >= columns()) { r.ax = 0; break; }
      std::uint32_t a = cell_addr(r.bh(), row, col);
      r.ax = std::uint16_t(memory[a] | (memory[a + 1] << 8));
      break;
    }
    case 0x09: {
      if (!v.text || r.bh() >= max_pages()) break;
      std::uint16_t pos = get16(bda + bda_cursor_pos + 2 * r.bh());
      int row = pos >> 8, col = pos & 0xFF;
      if (row >= rows() || col >= columns()) break;
      // The repeat count stops at the end of the page: from row 24, column 70 of an 80 by 25
      // screen there are 2000 - 1990 = 10 cells, however large CX is. The cursor does not move.
      int cells = rows() * columns() - (row * columns() + col);
      std::uint32_t a = cell_addr(r.bh(), row, col);
      for (int i = 0; i < r.cx && i < cells; ++i) {
        memory[a + 2 * i] = r.al();
        memory[a + 2 * i + 1] = r.bl();
      }
      break;
    }
    case 0x0E:
      if (v.text) teletype(r.al());
      break;
    case 0x0F:
      r.set_al(mode());
      r.set_ah(std::uint8_t(columns()));
      r.set_bh(memory[bda + bda_active_page]);
      break;
    case 0x11: load_font(r.al()); break;
    case 0x12:
      if (v.adapter == Adapter::cga || v.adapter == Adapter::mda) break;
      if (r.bl() == 0x10) {
        r.set_bh(0);     // colour
        r.set_bl(3);     // 256 KB
        r.cx = 0x0009;
      } else if (r.bl() == 0x30 && v.adapter == Adapter::vga) {
        static const int lines[3] = {200, 350, 400};
        if (r.al() <= 2) {
          // Takes effect at the next mode set, not now. AL = 12h tells the caller the request was
          // accepted; a value above 2 leaves AL as it came.
          v.pending_scan_lines = lines[r.al()];
          r.set_al(0x12);
        }
      }
      break;
    default: break;
  }
}

namespace {
bool kbd_empty() { return get16(bda + bda_kbd_head) == get16(bda + bda_kbd_tail); }
// Ring pointers are offsets from 0040:0000, not addresses. Callers check kbd_empty first, as an
// empty ring would give an old word.
std::uint16_t kbd_front() { return get16(bda + get16(bda + bda_kbd_head)); }
std::uint8_t& slot_mods(std::uint16_t off) {
  // Offset 22h gives (22h - 1Eh) / 2 = slot 2. The mask keeps the index inside the array whatever
  // a program has written to the ring pointers.
  return kbd_mods[((off - get16(bda + bda_kbd_start)) / 2) & 15];
}
void kbd_pop() {
  std::uint16_t old = get16(bda + bda_kbd_head);
  std::uint8_t mods = slot_mods(old);
  std::uint16_t h = std::uint16_t(old + 2);
  // The end offset is one past the last slot: after 3Ch comes 3Eh, which wraps to 1Eh.
  if (h >= get16(bda + bda_kbd_end)) h = get16(bda + bda_kbd_start);
  put16(bda + bda_kbd_head, h);
  if (mods != mods_unknown)
    if (FrontEnd* fe = frontend()) fe->key_taken(mods);
}
}  // namespace

bool put_key(std::uint16_t word) { return put_key(word, mods_unknown); }

bool put_key(std::uint16_t word, unsigned mods) {
  init_if_needed();
  std::uint16_t t = get16(bda + bda_kbd_tail);
  std::uint16_t n = std::uint16_t(t + 2);
  if (n >= get16(bda + bda_kbd_end)) n = get16(bda + bda_kbd_start);
  // One slot stays free, which limits the ring to 15 keys. If the tail could catch up with the
  // head, a full ring would look like an empty one.
  if (n == get16(bda + bda_kbd_head)) return false;
  put16(bda + t, word);
  slot_mods(t) = std::uint8_t(mods);
  put16(bda + bda_kbd_tail, n);
  return true;
}

int keys_waiting() {
  init_if_needed();
  int h = get16(bda + bda_kbd_head), t = get16(bda + bda_kbd_tail);
  int n = (t - h) / 2;
  // A wrapped tail gives a negative difference: head 3Ah and tail 20h make -13, and adding 16
  // gives the 3 keys waiting.
  if (n < 0) n += 16;
  return n;
}

void set_shift_flags(std::uint8_t f) { init_if_needed(); memory[bda + bda_shift_flags] = f; }

void int16(Regs& r) {
  init_if_needed();
  switch (r.ah()) {
    case 0x00:
    case 0x10:
      sync();
      while (kbd_empty()) {
        // With no front end no key can arrive, so the call returns 0 instead of looping forever.
        if (!frontend()) { r.ax = 0; return; }
        pc::input_wait();
        sync();
      }
      r.ax = kbd_front();
      kbd_pop();
      break;
    case 0x01:
    case 0x11:
      sync();
      // The front end gets one poll when the ring is empty, then the answer is given without
      // waiting. The key stays in the ring, and AX is untouched when there is none.
      if (kbd_empty()) {
        pc::idle_poll();
        sync();
      }
      r.zf = kbd_empty();
      if (!r.zf) r.ax = kbd_front();
      break;
    case 0x02:
    case 0x12:
      sync();
      r.set_al(memory[bda + bda_shift_flags]);
      break;
    default: break;
  }
}

void int28() {
  if (FrontEnd* fe = frontend()) fe->dos_idle();
}

std::uint8_t port_in(std::uint16_t port) {
  init_if_needed();
  ++v.reads[port];
  bool status = (port == 0x3DA && v.adapter != Adapter::mda) ||
                (port == 0x3BA && v.adapter == Adapter::mda);
  if (!status) return 0xFF;
  // The beam: bit 0 (display disabled / horizontal retrace) goes on and off
  // at every read, bit 3 (vertical retrace) once in a while.
  std::uint64_t ph = v.retrace_phase++;
  std::uint8_t b = std::uint8_t(ph & 1);
  if ((ph & 0x1FF) >= 0x1F0) b |= 0x08;
  return b;
}

void port_out(std::uint16_t port, std::uint8_t value) {
  init_if_needed();
  std::uint16_t crt = get16(bda + bda_crt_port);
  // The mask matches the 32 entries of crtc, so a selected index cannot run past the array.
  if (port == crt) v.crtc_index = value & 0x1F;
  else if (port == crt + 1) v.crtc[v.crtc_index] = value;
}

void port_out_w(std::uint16_t port, std::uint16_t value) {
  if (g_log) g_log->push_back({'o', port, value, 0, 0});
  // Index first, then data, as the second write goes to the register the first one selected. Value
  // 200Ah on port 3D4h selects 0Ah and stores 20h, which hides the cursor.
  port_out(port, std::uint8_t(value));
  port_out(std::uint16_t(port + 1), std::uint8_t(value >> 8));
}

std::uint64_t port_reads(std::uint16_t port) {
  auto it = v.reads.find(port);
  return it == v.reads.end() ? 0 : it->second;
}

void speaker_on(unsigned hz) {
  if (FrontEnd* fe = frontend()) fe->beep(hz);
}
void speaker_off() {}

CursorView cursor_view() {
  init_if_needed();
  CursorView c;
  int page = memory[bda + bda_active_page];
  std::uint16_t pos = get16(bda + bda_cursor_pos + 2 * page);
  c.row = pos >> 8;
  c.col = pos & 0xFF;
  std::uint8_t s = v.crtc[0x0A], e = v.crtc[0x0B];
  c.start = s & 0x1F;
  c.end = e & 0x1F;
  c.hidden = (s & 0x20) != 0 || !v.text ||
             (c.start > c.end && v.adapter == Adapter::vga);
  return c;
}

PageView page_view() {
  init_if_needed();
  PageView p;
  p.rows = rows();
  p.cols = columns();
  p.text = v.text;
  // Points straight into the emulated memory, so later writes by the program show through it. It
  // has to be fetched again after a page switch or mode change.
  if (v.text) p.cells = &memory[video_base() + get16(bda + bda_page_start)];
  return p;
}

}  // namespace pc
