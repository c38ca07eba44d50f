// The notes' hot keys in the input a terminal sends to a hosted program:
// Ctrl+Alt+U and Ctrl+Alt+N as the terminal spells them (ESC Ctrl+U, ESC
// Ctrl+N; the kitty keyboard protocol's CSI 117;7u and CSI 110;7u; xterm's
// modifyOtherKeys CSI 27;7;117~ and CSI 27;7;110~) are taken out, everything
// else passes unchanged.  Text pasted between the bracketed-paste marks
// passes as it is, hot keys included.
#pragma once

#include <cstddef>
#include <string>

namespace pc {

class HotKeyFilter {
 public:
  struct Result {
    std::string pass;  // bytes for the program
    int hot_keys = 0;  // hot keys taken out
  };
  // Terminal input in pieces as read.  A trailing ESC or an unfinished
  // CSI sequence that may still become a hot key is held back until the
  // next piece, or until release().
  Result feed(const char* data, std::size_t n);
  // Whether bytes are held back, and giving them up (no more input came
  // in time: a lone ESC is the Esc key).
  bool holding() const { return !held_.empty(); }
  std::string release();

 private:
  std::string held_;
  bool in_paste_ = false;
};

}  // namespace pc
