// Internal to the front ends: construction and signal handling.
#pragma once

#include <string>

#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"

namespace pc {

Adapter adapter_from_setting(const std::string& name);
FrontEnd* make_headless_frontend(const Settings& s, std::string* error);
// rows gets the terminal's row count.
FrontEnd* make_terminal_frontend(const Settings& s, int* rows, std::string* error);

// Every signal whose default action ends the process: put the terminal back
// (the bytes set by set_signal_restore, written with write(2)) and end the
// process by the same signal.  SIGTSTP puts it back and stops; after
// SIGCONT take_continued() is true once and the terminal takes the screen
// again.  SIGWINCH sets a flag the terminal reads.
void install_signal_handlers();
void set_signal_restore(int fd, const std::string& bytes);
bool take_winch();
bool take_continued();
// Stops the process as Ctrl-Z in a shell would (nothing when the program was
// started with SIGTSTP ignored).
void stop_process();
// Puts the saved termios back (async-signal-safe; no-op when none saved).
void restore_terminal_modes();

}  // namespace pc
