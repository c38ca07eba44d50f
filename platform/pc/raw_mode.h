// The raw terminal modes both hosts of the real terminal use: no echo, no
// line editing, no signals from keys, 8-bit input and output passed as is.
#pragma once

#include <termios.h>

namespace pc {

// saved with raw input and output; vmin is how many bytes a read waits for.
inline struct termios raw_termios(const struct termios& saved, int vmin) {
  struct termios raw = saved;
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~tcflag_t(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = cc_t(vmin);
  raw.c_cc[VTIME] = 0;
  return raw;
}

}  // namespace pc
