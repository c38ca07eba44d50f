// The emulated IBM PC seen by the interactive programs: text video memory,
// the BIOS data area, the INT 10h video and INT 16h keyboard services, the
// CRT status port, the PC speaker and the timer tick.  A front end (terminal
// or headless, see frontend.h) shows the active video page and feeds keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// Register set for the BIOS calls.  Only what the services use.
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool zf = false;  // zero flag on return (INT 16h function 01h)

  std::uint8_t ah() const { return std::uint8_t(ax >> 8); }
  std::uint8_t al() const { return std::uint8_t(ax); }
  std::uint8_t bh() const { return std::uint8_t(bx >> 8); }
  std::uint8_t bl() const { return std::uint8_t(bx); }
  std::uint8_t ch() const { return std::uint8_t(cx >> 8); }
  std::uint8_t cl() const { return std::uint8_t(cx); }
  std::uint8_t dh() const { return std::uint8_t(dx >> 8); }
  std::uint8_t dl() const { return std::uint8_t(dx); }
  void set_ah(std::uint8_t v) { ax = std::uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_al(std::uint8_t v) { ax = std::uint16_t((ax & 0xFF00) | v); }
  void set_bh(std::uint8_t v) { bx = std::uint16_t((bx & 0x00FF) | (v << 8)); }
  void set_bl(std::uint8_t v) { bx = std::uint16_t((bx & 0xFF00) | v); }
};

// The display adapter being emulated.  It decides which video calls work:
// CGA and MDA know no font loads or EGA information call, only the VGA can
// select 400 scan lines, only the MDA has mode 7 (at segment 0xB000).
enum class Adapter { mda, cga, ega, vga };
Adapter adapter();

// BIOS services.
void int10(Regs& r);  // video: functions 00h 01h 02h 03h 05h 08h 09h 0Eh 0Fh 11h 12h
void int16(Regs& r);  // keyboard: functions 00h 01h 02h (and 10h 11h 12h)
void int28();         // DOS idle: gives the front end a chance to run

// Real-mode memory: the BIOS data area at 0040:0000 and the text video
// memory at B000:0000 and B800:0000 (32 KB each).  Any other address gives
// a scratch byte, so a stray access never writes outside the emulation.
std::uint8_t* mem(std::uint16_t seg, std::uint16_t off);

// BIOS data area fields, read fresh (the tick count and the shift flags are
// brought up to date before they are returned).
std::uint8_t bda_u8(std::uint16_t off);
std::uint16_t bda_u16(std::uint16_t off);
std::uint32_t bda_u32(std::uint16_t off);

// Offsets in the BIOS data area.
enum : std::uint16_t {
  bda_shift_flags = 0x17,   // byte: 1 RShift 2 LShift 4 Ctrl 8 Alt 16 Scroll 32 Num 64 Caps 128 Ins
  bda_shift_flags2 = 0x18,  // byte: keys held (16 Scroll Lock held, ...)
  bda_kbd_head = 0x1A,      // word: offset of the next key in the buffer
  bda_kbd_tail = 0x1C,      // word: offset of the next free slot
  bda_kbd_buffer = 0x1E,    // 16 words
  bda_video_mode = 0x49,    // byte
  bda_columns = 0x4A,       // word
  bda_page_size = 0x4C,     // word
  bda_page_start = 0x4E,    // word: byte offset of the active page
  bda_cursor_pos = 0x50,    // 8 words, one per page: high row, low column
  bda_cursor_shape = 0x60,  // word: high start line, low end line
  bda_active_page = 0x62,   // byte
  bda_crt_port = 0x63,      // word: 0x3D4 colour, 0x3B4 monochrome
  bda_ticks = 0x6C,         // dword: timer ticks since start
  bda_kbd_start = 0x80,     // word
  bda_kbd_end = 0x82,       // word
  bda_rows_minus_1 = 0x84,  // byte
  bda_char_height = 0x85,   // word
};

// Timer ticks (18.2 Hz).  The terminal front end counts from the monotonic
// clock, the headless one from its virtual clock.  Also kept at 0040:006C.
std::uint32_t ticks();

// I/O ports.  0x3DA (0x3BA on the MDA) is the CRT status port: bit 0 goes on
// and off as the emulated beam moves, bit 3 marks vertical retrace.  Writes
// to the CRT controller (the port in 0040:0063) select a register and set it;
// registers 0Ah and 0Bh are the cursor start and end lines.
std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);
void port_out_w(std::uint16_t port, std::uint16_t value);
// How many times a port has been read (tests count the retrace waits).
std::uint64_t port_reads(std::uint16_t port);

// Records every INT 10h call (its registers on entry) and every port word
// written (port, value), for tests of call sequences; null stops it.
struct BiosCall { char kind; std::uint16_t ax, bx, cx, dx; };  // kind 'v' INT 10h, 'o' port out
void set_bios_log(std::vector<BiosCall>* log);

// Interrupts off and on around the snow-checked copy.  No effect here.
inline void cli() {}
inline void sti() {}

// The PC speaker: a tone of hz until speaker_off.  The terminal front end
// rings the bell once per tone; the headless one records it.
void speaker_on(unsigned hz);
void speaker_off();

// The emulated cursor as the front end shows it.
struct CursorView {
  int row = 0, col = 0;  // on the active page
  int start = 6, end = 7;  // scan lines
  bool hidden = false;   // start line bit 5 set, or start > end on EGA/VGA
};
CursorView cursor_view();

// The active page as the front end shows it: rows x cols cells, each a
// character byte then an attribute byte, row by row.  Null in graphics modes.
struct PageView {
  const std::uint8_t* cells = nullptr;
  int rows = 25, cols = 80;
  bool text = true;
};
PageView page_view();

// Keyboard buffer (what the front ends fill).  put_key returns false when the
// 15-key BIOS buffer is full; keys_waiting counts the keys in it.  A front
// end gives the modifiers (mod_shift, mod_ctrl, mod_alt of keys.h) the key
// was pressed with: when INT 16h takes the key out of the buffer they are
// handed back to it (FrontEnd::key_taken), so that the shift flags show the
// modifiers of the key being read even when keys were typed ahead.
bool put_key(std::uint16_t key_word);
bool put_key(std::uint16_t key_word, unsigned mods);
int keys_waiting();
void set_shift_flags(std::uint8_t flags);

// Emulated machine state back to power-on (tests).  rows is the terminal's
// (or headless) row count that text mode sets take.
void reset(Adapter a, int rows);
// The row count a text mode set takes (updated on a terminal resize).
void set_host_rows(int rows);
int host_rows();

}  // namespace pc
