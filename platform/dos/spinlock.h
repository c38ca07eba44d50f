// Waiting without sleeping in the host, for waits that are short: a lookup
// in a shared table, another thread's making of a value it is about to
// have.  On some virtual machines a thread woken from a sleep waits up to a
// clock tick (milliseconds) before it runs again, which is far longer than
// what it waited for.
#pragma once

#include <sched.h>

#include <atomic>

namespace dos {

// Spins a while, then gives the processor up for a moment (still runnable).
inline void wait_a_moment(unsigned& spins) {
  if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  } else {
    ::sched_yield();
  }
}

// A lock for short holds.
class spin_lock {
 public:
  void lock() {
    unsigned spins = 0;
    while (held_.exchange(true, std::memory_order_acquire))
      while (held_.load(std::memory_order_relaxed)) wait_a_moment(spins);
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

}  // namespace dos
