// Running a program on a pseudo-terminal with the notes a hot key away.
//
// The program's output goes straight on to the real terminal (so colours,
// the alternate screen, mouse modes and bracketed paste behave as they do
// without the host) and into a terminal emulator that keeps its screen.
// Terminal input goes to the program, except the hot keys (Ctrl+Alt+U,
// Ctrl+Alt+N; see hot_keys.h), which set the request flag.  The pop-up
// handler runs when it is safe:
//   - at once when the program's output has all been passed on and the
//     program writes nothing more (it waits, for input or otherwise);
//   - else at the next tick (18.2 Hz) at which the output read so far has
//     been passed on up to the end of a sequence.
// Before the handler runs the program's screen, cursor and modes are saved;
// the handler draws the notes through the terminal front end and returns
// when they are left; then the program's screen is put back as it was, and
// what the program wrote meanwhile (kept in the pseudo-terminal) follows.
// A terminal smaller than 80 x 24 refuses the pop-up with a beep.
//
//     pc::Session session;
//     pc::set_pop_up_handler(show_notes);
//     pc::HostResult r = pc::host_program(path, {"less", "file"});
//
// The terminal is put back on every way out; the program gets SIGHUP when
// the terminal goes away or the host is ended by a signal.
#pragma once

#include <string>
#include <vector>

namespace pc {

using PopUpHandler = void (*)();
// Null: hot keys are passed on to the program like any other key.
void set_pop_up_handler(PopUpHandler handler);
PopUpHandler pop_up_handler();

struct HostResult {
  bool started = false;  // the program was run
  int exit_status = 0;   // its exit status when it ended by exit
  int signal = 0;        // the signal that ended it, else 0
  std::string error;     // why it could not be run
  bool ok() const { return started && signal == 0 && exit_status == 0; }
};

// Runs the program at path (already looked up) with args (args[0] is the
// name it sees) and waits until it ends (pc::start() is called when it has
// not been).  With the headless front end there is no terminal: the
// program just runs, with the host's own handles.
HostResult host_program(const std::string& path, const std::vector<std::string>& args);

// Rings the terminal's bell whether or not the front end shows a screen
// (the attention beep after a message on standard output).
void terminal_bell();

// True while the pop-up handler runs.
bool popped_up();

// The smallest terminal the notes are drawn on.
constexpr int pop_up_min_rows = 24, pop_up_min_cols = 80;

}  // namespace pc
