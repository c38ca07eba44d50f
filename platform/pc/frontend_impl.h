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

// SIGINT, SIGTERM, SIGHUP and the fatal signals: put the terminal back (the
// bytes set by set_signal_restore, written with write(2)) and end the
// process by the same signal.  SIGWINCH sets a flag the terminal reads.
void install_signal_handlers();
void set_signal_restore(int fd, const std::string& bytes);
bool take_winch();
// Puts the saved termios back (async-signal-safe; no-op when none saved).
void restore_terminal_modes();

}  // namespace pc
