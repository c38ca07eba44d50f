#include "editor/key_watch.h"

#include "platform/pc/pc.h"
#include "screen/prompt.h"

KeyWatch::KeyWatch() : last_(pc::ticks()) {}

bool KeyWatch::key_taken() {
  if (pc::ticks() == last_) return false;
  key_poll();
  // Read after the poll: a poll may move the clock itself (the headless
  // clock moves at every empty poll), and that is no tick of work.
  last_ = pc::ticks();
  if (key_pending() == 0) return false;
  key_get();
  return true;
}
