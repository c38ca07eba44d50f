#include "editor/key_watch.h"

#include "platform/pc/pc.h"
#include "screen/prompt.h"

KeyWatch::KeyWatch() : last_(pc::ticks()) {}

bool KeyWatch::key_taken() {
  std::uint32_t t = pc::ticks();
  if (t == last_) return false;
  last_ = t;
  key_poll();
  if (key_pending() == 0) return false;
  key_get();
  return true;
}
