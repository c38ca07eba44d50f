// What standard input is: the keyboard, or text handed to the program.
#pragma once

namespace dos {

// True when standard input brings text: a pipe, a socket, or a redirected
// file that is not empty.  A terminal, a device such as /dev/null and an
// empty file bring none (a program started with "< /dev/null" behaves as
// one started from a terminal).
bool input_is_piped();

}  // namespace dos
