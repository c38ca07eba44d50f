// The emulated PC, the key words, the key-script notation and the kitty
// keyboard reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/pc/headless.h"
#include "platform/pc/keys.h"
#include "platform/pc/kitty.h"
#include "platform/pc/pc.h"
#include "platform/pc/testing/headless_run.h"

namespace {

// Keeps two failures apart: 0, with a test failure recorded, for a name that does not parse, and
// 0xFFFF for a name that parses but has no key word.
std::uint16_t word_of(const char* name) {
  std::optional<pc::KeyPress> k = pc::parse_key_name(name);
  EXPECT_TRUE(k.has_value()) << name;
  if (!k) return 0;
  std::optional<std::uint16_t> w = pc::key_word(*k);
  return w ? *w : 0xFFFF;
}

// Asks the video BIOS (AH = 0x0F) rather than reading memory, so the tests see the mode a program
// would see.
int mode() {
  pc::Regs r;
  r.ax = 0x0F00;
  pc::int10(r);
  return r.al();
}
int rows() { return pc::bda_u8(pc::bda_rows_minus_1) + 1; }
// For calls tested by their effect: the registers that come back are dropped, and the tests look
// at mode(), rows() or memory afterwards.
void call(std::uint16_t ax, std::uint16_t bx = 0) {
  pc::Regs r;
  r.ax = ax;
  r.bx = bx;
  pc::int10(r);
}

}  // namespace

// A key word has the scan code in its high byte and the character in its low byte: a is 0x1E61,
// scan code 0x1E and character 0x61. Ctrl turns the character into 0x01 and keeps the scan code,
// while Alt+x has character 0, so only its scan code 0x2D identifies it.
TEST(KeyWords, PcKeyboardTable) {
  struct Case { const char* name; std::uint16_t word; };
  const Case cases[] = {
    {"a", 0x1E61}, {"A", 0x1E41}, {"Shift+a", 0x1E41}, {"1", 0x0231}, {"!", 0x0221},
    {"Ctrl+A", 0x1E01}, {"Ctrl+a", 0x1E01}, {"Alt+X", 0x2D00}, {"Alt+x", 0x2D00},
    {"Alt+1", 0x7800}, {"Alt+0", 0x8100}, {"Alt+-", 0x8200}, {"Ctrl+Alt+U", 0x1600},
    {"Enter", 0x1C0D}, {"Esc", 0x011B}, {"Tab", 0x0F09}, {"Shift+Tab", 0x0F00},
    {"Backspace", 0x0E08}, {"Ctrl+Backspace", 0x0E7F}, {"Space", 0x3920},
    {"F1", 0x3B00}, {"F10", 0x4400}, {"Shift+F1", 0x5400}, {"Ctrl+F10", 0x6700}, {"Alt+F5", 0x6C00},
    {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00}, {"Right", 0x4D00},
    {"Shift+Up", 0x4838}, {"Shift+Left", 0x4B34}, {"Shift+Right", 0x4D36}, {"Shift+Down", 0x5032},
    {"Ctrl+Left", 0x7300}, {"Ctrl+Right", 0x7400}, {"Ctrl+Home", 0x7700}, {"Ctrl+End", 0x7500},
    {"Ctrl+PgUp", 0x8400}, {"Ctrl+PgDn", 0x7600}, {"Home", 0x4700}, {"End", 0x4F00},
    {"PgUp", 0x4900}, {"PgDn", 0x5100}, {"Ins", 0x5200}, {"Del", 0x5300},
    {"Ctrl+[", 0x1A1B}, {"Ctrl+6", 0x071E},
  };
  for (const Case& c : cases) EXPECT_EQ(word_of(c.name), c.word) << c.name;
  EXPECT_EQ(word_of("Ctrl+1"), 0xFFFF) << "no PC key";
  EXPECT_FALSE(pc::parse_key_name("Hyper+A"));
  EXPECT_FALSE(pc::parse_key_name("F13"));
  // The way back from word to name is not one to one: Alt+X and Alt+x share 0x2D00, which is named
  // with the small letter.
  EXPECT_EQ(pc::key_word_name(0x7600), "Ctrl+PgDn");
  EXPECT_EQ(pc::key_word_name(0x1E61), "'a'");
  EXPECT_EQ(pc::key_word_name(0x2D00), "Alt+x");
}

TEST(KeyScript, Notation) {
  std::vector<pc::ScriptEvent> ev;
  std::string err;
  ASSERT_TRUE(pc::parse_key_script(
      "# comment\n\"Hi \\\"x\\\"\" Enter { Up Up } wait 18 dump dump:after +Ctrl Right -Ctrl "
      "ScrollLock key:0x2C1A resize 43 \"\\x82\"", &ev, &err)) << err;
  // Quoted text gives one event per character, so the six characters of Hi "x" are events 0 to 5
  // and Enter is event 6. The braces make a single event of two keys, and the comment line makes
  // none; the last event is the one byte 0x82.
  ASSERT_EQ(ev.size(), 18u);
  EXPECT_EQ(ev[0].keys[0].ch, 'H');
  EXPECT_EQ(ev[3].keys[0].ch, '"');
  EXPECT_EQ(ev[6].kind, pc::ScriptEvent::key);
  EXPECT_EQ(ev[7].kind, pc::ScriptEvent::group);
  EXPECT_EQ(ev[7].keys.size(), 2u);
  EXPECT_EQ(ev[8].kind, pc::ScriptEvent::wait);
  EXPECT_EQ(ev[8].n, 18);
  EXPECT_EQ(ev[9].kind, pc::ScriptEvent::dump);
  EXPECT_EQ(ev[10].label, "after");
  EXPECT_EQ(ev[11].kind, pc::ScriptEvent::press);
  EXPECT_EQ(ev[11].flag, pc::flag_ctrl);
  EXPECT_EQ(ev[13].kind, pc::ScriptEvent::release);
  EXPECT_EQ(ev[14].kind, pc::ScriptEvent::toggle);
  EXPECT_EQ(ev[15].word, 0x2C1A);
  EXPECT_EQ(ev[16].n, 43);
  EXPECT_EQ(std::uint8_t(ev[17].keys[0].ch), 0x82);
  // Besides unknown names and unclosed quotes or braces, these cover a missing or non-numeric
  // count, a key word above 16 bits, and a dump or a lock key inside a group.
  for (const char* bad : {"Hyper+Q", "\"open", "{ Up", "}", "wait", "wait x", "{ dump }", "key:0x1FFFF",
                          "{ CapsLock a } x y"}) {
    std::vector<pc::ScriptEvent> e;
    EXPECT_FALSE(pc::parse_key_script(bad, &e, &err)) << bad;
    EXPECT_FALSE(err.empty());
  }
}

TEST(Kitty, Reports) {
  bool inc = false;
  auto r = pc::parse_kitty("\x1b[97;5u", &inc);
  // The modifier field is 1 plus a bit mask, so 5 means 4, Ctrl, and 3 means 2, Alt. A number
  // after its colon is the event type: 1 for a press, 3 for a release. The length, 7 here, counts
  // the ESC too.
  ASSERT_TRUE(r);
  EXPECT_EQ(r->length, 7u);
  ASSERT_TRUE(r->key);
  EXPECT_EQ(r->key->ch, 'a');
  EXPECT_EQ(r->key->mods, unsigned(pc::mod_ctrl));
  EXPECT_FALSE(r->release);
  r = pc::parse_kitty("\x1b[57442;5:3u", &inc);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->modifier);
  EXPECT_TRUE(r->release);
  EXPECT_EQ(r->modifier_flag, pc::flag_ctrl);
  r = pc::parse_kitty("\x1b[1;3:1A", &inc);
  ASSERT_TRUE(r && r->key);
  EXPECT_EQ(r->key->sc, pc::sc_up);
  EXPECT_EQ(r->key->mods, unsigned(pc::mod_alt));
  r = pc::parse_kitty("\x1b[6;5~", &inc);
  ASSERT_TRUE(r && r->key);
  EXPECT_EQ(pc::key_word(*r->key).value(), 0x7600);
  r = pc::parse_kitty("\x1b[57359u", &inc);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->scroll_lock);
  r = pc::parse_kitty("\x1b[233u", &inc);
  ASSERT_TRUE(r && r->key);
  // The report carries the Unicode number 233, but the key's character is the code page 437 byte.
  EXPECT_EQ(std::uint8_t(r->key->ch), 0x82) << "e acute";
  // The keypad with Num Lock off, and its operators.
  struct Kp { const char* report; std::uint16_t word; };
  const Kp keypad[] = {
    {"\x1b[57417u", 0x4B00}, {"\x1b[57420;5u", 0x9100}, {"\x1b[57423u", 0x4700},
    {"\x1b[57422u", 0x5100}, {"\x1b[57426u", 0x5300}, {"\x1b[57414u", 0x1C0D},
    {"\x1b[57412u", 0x0C2D}, {"\x1b[57409u", 0x342E},
  };
  // Keypad keys have report numbers of their own but still give ordinary key words: 57414 becomes
  // 0x1C0D, the same as Enter.
  for (const Kp& k : keypad) {
    r = pc::parse_kitty(k.report, &inc);
    ASSERT_TRUE(r && r->key) << k.report + 1;
    EXPECT_EQ(pc::key_word(*r->key).value_or(0), k.word) << k.report + 1;
  }
  // With the associated text the terminal has applied Caps Lock, Shift and
  // the keyboard layout already.
  const Kp texts[] = {
    {"\x1b[97;65;65u", 0x1E41},    // Caps Lock on: A
    {"\x1b[49;2;33u", 0x0221},     // Shift+1: !
    {"\x1b[38;2;49u", 0x0231},     // a layout whose shifted & key types 1
    {"\x1b[113;;64u", 0x0340},     // AltGr+q typing @
    {"\x1b[97;5;1u", 0x1E01},      // Ctrl+a: the key, not the text
  };
  // The third field is the text typed, and it decides the word, scan code included: q with text 64
  // gives 0x0340, where 0x03 belongs to the 2 key that carries @ on a PC keyboard. Text 1 is a
  // control code, so there the key and its modifiers count.
  for (const Kp& k : texts) {
    r = pc::parse_kitty(k.report, &inc);
    ASSERT_TRUE(r && r->key) << k.report + 1;
    EXPECT_EQ(pc::key_word(*r->key).value_or(0), k.word) << k.report + 1;
  }
  // An empty result has two meanings, told apart by inc: true when the sequence is cut short and
  // more bytes may complete it, false when it is complete but is no key.
  EXPECT_FALSE(pc::parse_kitty("\x1b[12;3", &inc));
  EXPECT_TRUE(inc);
  EXPECT_FALSE(pc::parse_kitty("\x1b[?1u", &inc)) << "a reply, not a key";
  EXPECT_FALSE(inc);
}

TEST(Cp437, RoundTrip) {
  // b is an int because an 8-bit counter would wrap before reaching 256 and never end the loop.
  // Byte 0 is left out; the other control codes take part through their glyphs, such as the arrow
  // for 0x18.
  for (int b = 1; b < 256; ++b) {
    std::string s = pc::cp437_utf8(std::uint8_t(b));
    std::string back = pc::cp437_line_from_utf8(s);
    ASSERT_EQ(back.size(), 1u) << b;
    EXPECT_EQ(std::uint8_t(back[0]), b) << b;
  }
  EXPECT_EQ(pc::cp437_utf8(0xB0), "\u2591");
  EXPECT_EQ(pc::cp437_utf8(0x18), "\u2191");
}

class Machine : public ::testing::Test {
 protected:
  // Each test starts without a front end. Tests that install a local Headless must still clear it
  // themselves before returning, since the pointer would otherwise outlive the object until the
  // next test.
  void SetUp() override { pc::set_frontend(nullptr); }
};

TEST_F(Machine, PowerOnAndModeSets) {
  pc::reset(pc::Adapter::vga, 40);
  EXPECT_EQ(mode(), 3);
  EXPECT_EQ(rows(), 40) << "a mode set takes the terminal's rows";
  pc::reset(pc::Adapter::vga, 70);
  EXPECT_EQ(rows(), 50) << "at most 50";
  pc::reset(pc::Adapter::vga, 24);
  EXPECT_EQ(rows(), 24) << "a 24-row terminal keeps its bottom line";
  pc::reset(pc::Adapter::vga, 10);
  EXPECT_EQ(rows(), 24) << "at least 24";
  call(0x0012);
  EXPECT_EQ(mode(), 0x12);
  // Mode 0x12 is graphics, so the page view must not be taken as character cells.
  EXPECT_FALSE(pc::page_view().text);
  call(0x0007);
  EXPECT_EQ(mode(), 0x12) << "no mode 7 on a colour adapter";
  pc::reset(pc::Adapter::mda, 25);
  EXPECT_EQ(mode(), 7);
  EXPECT_EQ(pc::bda_u16(pc::bda_crt_port), 0x3B4);
  // The monochrome adapter has only mode 7, so asking for mode 3 leaves it there.
  call(0x0003);
  EXPECT_EQ(mode(), 7);
  pc::reset(pc::Adapter::cga, 25);
  call(0x0012);
  EXPECT_EQ(mode(), 3) << "no VGA modes on a CGA";
}

TEST_F(Machine, FontLoadsByAdapter) {
  struct Case { pc::Adapter a; bool lines400; std::uint8_t font; int want; };
  const Case cases[] = {
    {pc::Adapter::vga, true, 0x11, 28}, {pc::Adapter::vga, true, 0x12, 50},
    {pc::Adapter::vga, false, 0x12, 43}, {pc::Adapter::vga, false, 0x11, 25},
    {pc::Adapter::ega, false, 0x12, 43}, {pc::Adapter::ega, true, 0x12, 43},
    {pc::Adapter::cga, true, 0x12, 25}, {pc::Adapter::mda, false, 0x12, 25},
  };
  // The rows are scan lines divided by font height. Font 0x11 is 14 lines high and 0x12 is 8: 400
  // lines give 28 or 50 rows, 350 lines give 25 or 43. The EGA stays at 350 even when 400 are
  // asked for, and CGA and MDA keep 25 rows.
  for (const Case& c : cases) {
    pc::reset(c.a, 25);
    // The scan-line choice takes effect at the next mode set, so it has to come before it; the
    // font load must follow, since a mode set brings back the default font.
    if (c.lines400) call(0x1202, 0x30);
    call(c.a == pc::Adapter::mda ? 0x0007 : 0x0003);
    call(std::uint16_t(0x1100 | c.font), 0);
    EXPECT_EQ(rows(), c.want) << int(c.a) << " " << c.lines400 << " " << int(c.font);
  }
}

TEST_F(Machine, EgaInformationCallAnswersOnlyOnEgaAndVga) {
  for (pc::Adapter a : {pc::Adapter::mda, pc::Adapter::cga, pc::Adapter::ega, pc::Adapter::vga}) {
    pc::reset(a, 25);
    pc::Regs r;
    r.ax = 0x1200;
    r.bx = 0x10;
    pc::int10(r);
    bool answers = a == pc::Adapter::ega || a == pc::Adapter::vga;
    // 0x10 in BL selects the call, and an adapter that does not know it leaves BL alone, so a
    // changed BL is the sign of an answer.
    EXPECT_EQ(r.bl() != 0x10, answers) << int(a);
  }
}

TEST_F(Machine, PagesCursorAndCells) {
  pc::reset(pc::Adapter::vga, 25);
  call(0x0501);
  EXPECT_EQ(pc::bda_u8(pc::bda_active_page), 1);
  // A page of 80 x 25 cells takes 4000 bytes, rounded up to 4096, so page 1 starts there.
  EXPECT_EQ(pc::bda_u16(pc::bda_page_start), 4096);
  pc::Regs r;
  r.ax = 0x0200;
  r.bx = 0x0100;
  r.dx = 0x0203;
  pc::int10(r);
  r.ax = 0x0941;
  r.bx = 0x011E;
  r.cx = 3;
  pc::int10(r);
  // DX = 0x0203 put page 1's cursor at row 2, column 3, and the write covers three cells, columns
  // 3 to 5. Rows are 160 bytes long and cells two, character then attribute: the first character
  // is at 4096 + 320 + 6, the last attribute at 4096 + 320 + 11.
  EXPECT_EQ(*pc::mem(0xB800, 4096 + 2 * 160 + 3 * 2), 'A');
  EXPECT_EQ(*pc::mem(0xB800, 4096 + 2 * 160 + 5 * 2 + 1), 0x1E);
  EXPECT_EQ(pc::page_view().cells, pc::mem(0xB800, 4096));
  pc::CursorView c = pc::cursor_view();
  EXPECT_EQ(c.row, 2);
  // Function 9 writes without moving the cursor, so the read below finds the first A again:
  // attribute 0x1E in AH, character 0x41 in AL.
  EXPECT_EQ(c.col, 3);
  r.ax = 0x0800;
  r.bx = 0x0100;
  pc::int10(r);
  EXPECT_EQ(r.ax, 0x1E41);
  pc::reset(pc::Adapter::vga, 50);
  call(0x0501);
  EXPECT_EQ(pc::bda_u8(pc::bda_active_page), 0) << "one page at 50 rows";
}

TEST_F(Machine, KeyboardBufferHoldsFifteenKeys) {
  pc::reset(pc::Adapter::vga, 25);
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc::put_key(std::uint16_t(0x1E61 + i)));
  // The BIOS ring has 16 slots, one kept free so that full and empty differ; the sixteenth key is
  // therefore refused.
  EXPECT_FALSE(pc::put_key(0x1111));
  EXPECT_EQ(pc::keys_waiting(), 15);
  pc::Regs r;
  r.ax = 0x0100;
  pc::int16(r);
  // Function 1 only peeks: a clear zero flag means a key is waiting, and it stays in the buffer.
  // Function 0 then returns the same key and removes it, leaving 14.
  EXPECT_FALSE(r.zf);
  EXPECT_EQ(r.ax, 0x1E61);
  r.ax = 0x0000;
  pc::int16(r);
  EXPECT_EQ(r.ax, 0x1E61);
  EXPECT_EQ(pc::keys_waiting(), 14);
  pc::set_shift_flags(0x14);
  r.ax = 0x0200;
  pc::int16(r);
  EXPECT_EQ(r.al(), 0x14);
}

TEST_F(Machine, HeadlessClockAndShiftHold) {
  std::vector<pc::ScriptEvent> ev;
  std::string err;
  ASSERT_TRUE(pc::parse_key_script("Alt+W wait 5 +Shift x", &ev, &err));
  pc::Headless h(std::move(ev), 9);
  h.set_exit_at_end(false);
  pc::set_frontend(&h);
  pc::reset(pc::Adapter::vga, 25);
  pc::input_wait();
  EXPECT_EQ(pc::keys_waiting(), 1);
  EXPECT_EQ(pc::bda_u8(pc::bda_shift_flags) & pc::flag_alt, pc::flag_alt);
  // Taking in Alt+W leaves the Alt flag set for a while, as if the key were still down; advancing
  // the clock by the 9 given to the constructor releases it.
  h.advance(9);
  EXPECT_EQ(pc::bda_u8(pc::bda_shift_flags) & pc::flag_alt, 0) << "the hold ends";
  pc::Regs r;
  r.ax = 0;
  pc::int16(r);
  std::uint32_t t0 = pc::ticks();
  int waits = 0;
  // The unsigned difference stays right even if the tick counter wraps.
  while (pc::ticks() - t0 < 5) {
    pc::input_wait();
    ++waits;
  }
  EXPECT_EQ(pc::keys_waiting(), 0) << "nothing before the pause is over";
  // The pause over, each wait takes one script event: first the Shift press, then x. With exit at
  // end switched off, a wait after the last event throws.
  pc::input_wait();
  EXPECT_EQ(pc::bda_u8(pc::bda_shift_flags) & pc::flag_lshift, pc::flag_lshift);
  pc::input_wait();
  r.ax = 0;
  pc::int16(r);
  EXPECT_EQ(r.ax, 0x2D58) << "held Shift makes x an X";
  EXPECT_THROW(pc::input_wait(), pc::ScriptEnded);
  pc::set_frontend(nullptr);
}

namespace {
std::string g_sunk;
// A plain function with no object to write to, so the bytes gather in a global that the test must
// clear first.
void sink(const char* b, std::size_t n) { g_sunk.append(b, n); }
}  // namespace

TEST_F(Machine, InputSinkGetsXtermBytes) {
  EXPECT_EQ(pc::key_word_bytes(0x1E61), "a");
  EXPECT_EQ(pc::key_word_bytes(0x4800), "\x1b[A");
  EXPECT_EQ(pc::key_word_bytes(0x2D00), "\x1bx");
  EXPECT_EQ(pc::key_word_bytes(0x4400), "\x1b[21~");
  EXPECT_EQ(pc::key_word_bytes(0x0E08), "\x7f");
  std::vector<pc::ScriptEvent> ev;
  std::string err;
  ASSERT_TRUE(pc::parse_key_script("\"ls\" Enter Up", &ev, &err));
  pc::Headless h(std::move(ev));
  h.set_exit_at_end(false);
  pc::set_frontend(&h);
  pc::reset(pc::Adapter::vga, 25);
  g_sunk.clear();
  pc::set_input_sink(sink);
  // One wait per event: l, s, Enter and Up. With a sink set, their bytes go there instead of the
  // keyboard buffer, which is why no key is waiting afterwards.
  for (int i = 0; i < 4; ++i) pc::input_wait();
  // The sink is global state; left in place, it would take the keys of later tests.
  pc::set_input_sink(nullptr);
  EXPECT_EQ(g_sunk, "ls\r\x1b[A");
  EXPECT_EQ(pc::keys_waiting(), 0);
  pc::set_frontend(nullptr);
}

TEST_F(Machine, HeadlessCapsLock) {
  std::vector<pc::ScriptEvent> ev;
  std::string err;
  ASSERT_TRUE(pc::parse_key_script("CapsLock { a Shift+a A 1 Ctrl+a }", &ev, &err));
  pc::Headless h(std::move(ev));
  h.set_exit_at_end(false);
  pc::set_frontend(&h);
  pc::reset(pc::Adapter::vga, 25);
  // The first wait takes CapsLock, the second the whole group, so all five keys are in the buffer
  // together.
  pc::input_wait();
  pc::input_wait();
  std::vector<std::uint16_t> got;
  while (pc::keys_waiting()) {
    pc::Regs r;
    r.ax = 0;
    pc::int16(r);
    got.push_back(r.ax);
  }
  // Caps Lock swaps the case of letters: a gives A, while Shift+a and A both give a. The digit and
  // Ctrl+a are unaffected.
  EXPECT_EQ(got, (std::vector<std::uint16_t>{0x1E41, 0x1E61, 0x1E61, 0x0231, 0x1E01}));
  pc::set_frontend(nullptr);
}
