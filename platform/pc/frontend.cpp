// Choosing, starting and stopping the front end; the CORVEL_ settings.
#include "platform/pc/frontend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/exec.h"
#include "platform/pc/frontend_impl.h"
#include "platform/pc/pc.h"

namespace pc {

namespace {
// Owned here after a successful start(): stop() deletes it.
FrontEnd* g_fe = nullptr;
bool g_started = false;
bool g_headless = false;

int env_int(const char* name, int dflt, int lo, int hi) {
  const char* s = std::getenv(name);
  if (!s || !*s) return dflt;
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // Text with no leading number gives the default, but trailing text is ignored and the value
  // clamped: "60x" for a range of 24 to 50 gives 50.
  if (end == s) return dflt;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return int(v);
}

std::string env_str(const char* name) {
  const char* s = std::getenv(name);
  return s ? s : "";
}

void stop_at_exit() { stop(); }

// "cls" clears the emulated screen the program shows (blanks in light grey
// on black, cursor at the top left), in both front ends.
int emulated_cls() {
  PageView p = page_view();
  // Without cells to clear, the cursor is still sent home below.
  if (p.cells) {
    std::uint8_t* cells = const_cast<std::uint8_t*>(p.cells);
    for (int i = 0; i < p.rows * p.cols; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = 0x07;
    }
  }
  Regs r;
  r.ax = 0x0200;
  r.bx = std::uint16_t(bda_u8(bda_active_page) << 8);
  r.dx = 0;
  int10(r);
  present();
  return 0;
}
}  // namespace

const Settings& settings() {
  static const Settings s = [] {
    Settings r;
    r.keys = env_str("CORVEL_KEYS");
    r.keys_file = env_str("CORVEL_KEYS_FILE");
    r.dump_file = env_str("CORVEL_SCREEN_DUMP");
    // Either form of key script implies the headless front end, whatever CORVEL_HEADLESS says.
    r.headless = !r.keys.empty() || !r.keys_file.empty() || env_str("CORVEL_HEADLESS") == "1";
    r.rows = env_int("CORVEL_ROWS", 25, 24, 50);
    r.adapter = env_str("CORVEL_ADAPTER");
    r.shift_hold = env_int("CORVEL_SHIFT_HOLD", 9, 0, 1000);
    r.kitty = env_str("CORVEL_KITTY") != "0";
    return r;
  }();
  return s;
}

// Unknown, empty or mixed-case names fall through to vga.
Adapter adapter_from_setting(const std::string& name) {
  if (name == "ega" || name == "EGA") return Adapter::ega;
  if (name == "cga" || name == "CGA") return Adapter::cga;
  if (name == "mono" || name == "mda" || name == "MONO" || name == "MDA") return Adapter::mda;
  return Adapter::vga;
}

FrontEnd* frontend() { return g_fe; }
void set_frontend(FrontEnd* fe) { g_fe = fe; }

bool started() { return g_started; }
bool headless() { return g_headless; }

bool start() {
  if (g_started) return true;
  const Settings& s = settings();
  Adapter a = adapter_from_setting(s.adapter);
  if (s.headless) {
    std::string error;
    FrontEnd* fe = make_headless_frontend(s, &error);
    if (!fe) {
      std::fprintf(stderr, "corvel: %s\n", error.c_str());
      return false;
    }
    g_headless = true;
    g_fe = fe;
    reset(a, s.rows);
  } else {
    std::string error;
    int rows = 25;
    FrontEnd* fe = make_terminal_frontend(s, &rows, &error);
    if (!fe) {
      std::fprintf(stderr, "corvel: cannot use the terminal: %s\n", error.c_str());
      return false;
    }
    g_fe = fe;
    reset(a, rows);
  }
  // Set only once a front end exists, so after a failed start a later call tries again.
  g_started = true;
  dos::set_cls_handler(emulated_cls);
  // exit() destroys no automatic objects, so a Session in main would not run its destructor; this
  // handler stops the front end then.
  std::atexit(stop_at_exit);
  install_signal_handlers();
  return true;
}

void stop() {
  if (!g_started) return;
  // Cleared first, so that a second call, such as the exit handler's after a Session has ended,
  // returns at once.
  g_started = false;
  dos::set_cls_handler(nullptr);
  if (g_fe) {
    g_fe->stop();
    delete g_fe;
    g_fe = nullptr;
  }
}

void Session::fail() { std::exit(1); }

// Without a front end these forwarding calls do nothing, so they may be made before start() and
// after stop().
void input_wait() {
  if (g_fe) g_fe->input_wait();
}
void idle_poll() {
  if (g_fe) g_fe->idle_poll();
}
void present() {
  if (g_fe) g_fe->present();
}
namespace {
InputSink g_sink = nullptr;
}
void set_input_sink(InputSink sink) {
  // Stored before the notice, so a front end that asks input_sink() from sink_changed() gets the
  // new value.
  g_sink = sink;
  if (g_fe) g_fe->sink_changed();
}
InputSink input_sink() { return g_sink; }

std::string key_word_bytes(std::uint16_t word) {
  std::uint8_t ascii = std::uint8_t(word), sc = std::uint8_t(word >> 8);
  // A low byte of 0 or 0xE0 marks a key without a character; the scan code in the high byte then
  // decides.
  if (ascii != 0 && ascii != 0xE0) {
    // Backspace, with scan code 0x0E, sends DEL; any other word with 0x08 as its low byte sends
    // 0x08 itself.
    if (word == 0x0E08) return "\x7f";
    return std::string(1, char(ascii));
  }
  switch (sc) {
    case 0x48: return "\x1b[A";
    case 0x50: return "\x1b[B";
    case 0x4D: return "\x1b[C";
    case 0x4B: return "\x1b[D";
    case 0x47: return "\x1b[H";
    case 0x4F: return "\x1b[F";
    case 0x49: return "\x1b[5~";
    case 0x51: return "\x1b[6~";
    case 0x52: return "\x1b[2~";
    case 0x53: return "\x1b[3~";
    case 0x0F: return "\x1b[Z";
    case 0x73: return "\x1b[1;5D";
    case 0x74: return "\x1b[1;5C";
    case 0x77: return "\x1b[1;5H";
    case 0x75: return "\x1b[1;5F";
    case 0x84: return "\x1b[5;5~";
    case 0x76: return "\x1b[6;5~";
    default: break;
  }
  static const char* fkeys[10] = {"\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~",
                                  "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  if (sc >= 0x3B && sc <= 0x44) return fkeys[sc - 0x3B];
  // Alt with a letter or digit: ESC and the key's character.
  static const char alt_letters[] = "qwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm";
  if (sc >= 0x10 && sc <= 0x32) {
    // Indexed by scan code from 0x10: 0x1E gives entry 14, 'a'. The zero and return entries mark
    // positions with no bytes here and fall through to the empty string.
    char c = alt_letters[sc - 0x10];
    if (c && c != '\r') return std::string("\x1b") + c;
  }
  // The digit row runs 1 to 9 and then 0: 0x78 gives '1', 0x80 gives '9' and 0x81 gives '0'.
  if (sc >= 0x78 && sc <= 0x81) return std::string("\x1b") + char(sc == 0x81 ? '0' : '1' + (sc - 0x78));
  return "";
}

namespace {
bool g_ctrl_z_stops = false;
}
void set_ctrl_z_stops(bool on) { g_ctrl_z_stops = on; }
bool ctrl_z_stops() { return g_ctrl_z_stops; }

void suspend() {
  if (g_fe) g_fe->suspend();
}
namespace {
bool g_keep_alternate = false;
}
// Takes effect when read through keep_alternate_screen(); no front end is notified, unlike with
// the input sink.
void set_keep_alternate_screen(bool on) { g_keep_alternate = on; }
bool keep_alternate_screen() { return g_keep_alternate; }
void resume() {
  if (g_fe) g_fe->resume();
}
void hold_until_key() {
  if (g_fe) g_fe->hold_until_key();
}

}  // namespace pc
