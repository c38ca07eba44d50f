// Placeholder bodies until the emulation lands.
#include "platform/pc/frontend.h"
#include "platform/pc/keys.h"
#include "platform/pc/pc.h"

namespace pc {
namespace { std::uint8_t scratch[0x100000]; }
Adapter adapter() { return Adapter::vga; }
void int10(Regs&) {}
// A set zero flag is how the keyboard interrupt 16h says that no key is waiting, so a caller that
// polls sees an empty buffer. The other registers keep what the caller put in them.
void int16(Regs& r) { r.zf = true; }
void int28() {}
// Real-mode addressing: a segment counts 16-byte paragraphs, so 0x0040:0x0017 gives 0x400 + 0x17 =
// index 0x417. Different pairs can name the same byte: 0x0041:0x0007 is 0x417 too.
std::uint8_t* mem(std::uint16_t seg, std::uint16_t off) { return &scratch[(std::uint32_t(seg) << 4) + off]; }
std::uint8_t bda_u8(std::uint16_t) { return 0; }
std::uint16_t bda_u16(std::uint16_t) { return 0; }
std::uint32_t bda_u32(std::uint16_t) { return 0; }
std::uint32_t ticks() { return 0; }
std::uint8_t port_in(std::uint16_t) { return 0; }
void port_out(std::uint16_t, std::uint8_t) {}
void port_out_w(std::uint16_t, std::uint16_t) {}
std::uint64_t port_reads(std::uint16_t) { return 0; }
void speaker_on(unsigned) {}
void speaker_off() {}
CursorView cursor_view() { return {}; }
PageView page_view() { return {}; }
bool put_key(std::uint16_t) { return false; }
int keys_waiting() { return 0; }
void set_shift_flags(std::uint8_t) {}
void reset(Adapter, int) {}
void set_host_rows(int) {}
int host_rows() { return 25; }
bool start() { return true; }
void stop() {}
bool started() { return false; }
bool headless() { return true; }
// Throws a plain int, which a handler for std::exception does not catch.
void Session::fail() { throw 1; }
void input_wait() {}
void idle_poll() {}
void present() {}
FrontEnd* frontend() { return nullptr; }
void set_frontend(FrontEnd*) {}
// The object is static so that the returned reference stays valid after the call.
const Settings& settings() { static Settings s; return s; }
std::optional<std::uint16_t> key_word(const KeyPress&) { return std::nullopt; }
std::optional<KeyPress> parse_key_name(std::string_view) { return std::nullopt; }
std::string key_word_name(std::uint16_t) { return {}; }
std::uint8_t char_scan(char, bool*) { return 0; }
}  // namespace pc
