// Starting and stopping the front end that presents the emulated PC.
//
// An interactive program's main() does, before anything touches the screen:
//
//     int main(int argc, char** argv) {
//       pc::Session session;          // terminal or headless front end
//       ...                           // screen_init(...), then the program
//     }
//
// The front end is the headless one when CORVEL_KEYS or CORVEL_KEYS_FILE is
// set (or CORVEL_HEADLESS=1), else the terminal one on /dev/tty.  Both are
// stopped (terminal restored, last screen dump written) when the Session
// ends, on exit(), and on SIGINT, SIGTERM, SIGHUP and fatal signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// Starts the front end once; later calls do nothing.  Returns false (after
// printing why on stderr) when no terminal can be used.
bool start();
// Restores the terminal / writes the exit dump.  Safe to call twice.
void stop();
bool started();
bool headless();

struct Session {
  Session() { if (!start()) fail(); }
  ~Session() { stop(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  [[noreturn]] static void fail();
};

// The program is about to wait for a key: its own key queue and the BIOS
// buffer are empty.  The terminal front end redraws and waits up to one tick
// for input; the headless one runs its script up to the next key.
void input_wait();
// The program polls without waiting (kbd_peek found nothing): the screen is
// redrawn when a tick has passed; the headless clock moves on one tick.
void idle_poll();
// Shows the emulated screen now (terminal), e.g. before a long computation.
void present();
// Before running another program in the terminal (a DOS shell, a command,
// "cls"): leaves the alternate screen and puts the terminal modes back.
// resume() takes the terminal again and redraws everything.  The terminal
// is taken over at the first drawing or key wait, so text printed before a
// program draws anything stays on the normal screen.
void suspend();
void resume();
// While set (the notes popped up over a hosted program), suspend() stays on
// the terminal's alternate screen: a command run from the notes writes
// there, and the program's screen behind it stays as it was.
void set_keep_alternate_screen(bool on);
bool keep_alternate_screen();
// Between suspend() and resume(): waits for one key and drops it, so that
// what a command printed stays in view until the user has read it (the
// emulated screen is not drawn meanwhile).  Headless: the script's next key.
void hold_until_key();

// Terminal input handed over as bytes (for a program hosted on a pty): while
// a sink is set, input goes to it instead of becoming PC keys.  The headless
// front end passes the script's keys as the bytes an xterm would send.
using InputSink = void (*)(const char* bytes, std::size_t n);
void set_input_sink(InputSink sink);
InputSink input_sink();
// The bytes an xterm sends for a PC key word ("" when none).
std::string key_word_bytes(std::uint16_t word);

// For programs in which Ctrl-Z means nothing: in a terminal it then stops
// the program, as in a shell (the terminal is given back, and taken again
// and redrawn when the program is continued).  Off by default, where Ctrl-Z
// is a key.
void set_ctrl_z_stops(bool on);
bool ctrl_z_stops();

// Exit status a headless program ends with when its key script runs out
// while the program waits for a key.
constexpr int headless_script_end_status = 3;

// --- interface between the emulated PC and a front end -------------------
struct FrontEnd {
  virtual ~FrontEnd() = default;
  virtual std::uint32_t ticks() = 0;
  virtual void input_wait() = 0;
  virtual void idle_poll() = 0;
  virtual void present() = 0;
  virtual void beep(unsigned hz) = 0;
  // Brings the shift flags at 0040:0017 up to date (the hold rule).
  virtual void refresh_flags() {}
  // INT 16h took a key out of the BIOS buffer; mods are the modifiers it was
  // put there with (see put_key).  The hold rule starts again from here.
  virtual void key_taken(unsigned mods) { (void)mods; }
  // The emulated screen's mode or size changed.
  virtual void mode_changed() {}
  // INT 28h (DOS idle): the terminal reads input and redraws; the headless
  // clock does not move.
  virtual void dos_idle() { idle_poll(); }
  // Gives the terminal back while another program runs, and takes it again.
  virtual void suspend() {}
  virtual void resume() {}
  virtual void hold_until_key() {}
  // An input sink was set or cleared (the terminal stops or resumes its
  // keyboard protocol so that the hosted program gets plain bytes).
  virtual void sink_changed() {}
  virtual void stop() = 0;
};
// The current front end (null before start()).
FrontEnd* frontend();
// Installs a front end directly (tests of the library run with a headless
// front end built in-process).
void set_frontend(FrontEnd* fe);

// Settings from the environment, read once.
struct Settings {
  std::string keys;          // CORVEL_KEYS: headless key script text
  std::string keys_file;     // CORVEL_KEYS_FILE: headless key script file
  std::string dump_file;     // CORVEL_SCREEN_DUMP: where dumps go ("" stderr)
  bool headless = false;     // CORVEL_HEADLESS=1 or a key script given
  int rows = 25;             // CORVEL_ROWS: headless screen rows (25..50)
  std::string adapter;       // CORVEL_ADAPTER: vga (default), ega, cga, mono
  int shift_hold = 9;        // CORVEL_SHIFT_HOLD: ticks the modifiers of a key stay in the flags
  bool kitty = true;         // CORVEL_KITTY=0 turns the kitty keyboard query off
};
const Settings& settings();

}  // namespace pc
