// Long commands (Count, Global) stop when a key is pressed.  Looking at the
// keyboard costs a poll, so it is looked at once per timer tick: often
// enough to answer at once, rarely enough not to slow the work.
#pragma once

#include <cstdint>

class KeyWatch {
 public:
  KeyWatch();
  // True when a key arrived since the last tick; the key is taken.
  bool key_taken();

 private:
  std::uint32_t last_;
};
