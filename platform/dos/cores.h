// How many processors this process may run on, and threads spread over
// them, for work split over threads.
#pragma once

#include <pthread.h>

#include <functional>

namespace dos {

// The processors the process is allowed to run on (its affinity mask, as
// taskset or a container sets it), at least 1.
unsigned usable_cores();

// The processor the calling thread runs on now, or -1.
int current_processor();
// The processor n places after cpu among those the process may run on
// (counting round), or -1 when it may run on cpu alone.
int processor_after(int cpu, unsigned n);

// A thread started off its creator's processor.  The schedulers of some
// virtual machines take idle processors for busy: they queue a new thread
// behind its busy creator for up to a clock tick (milliseconds), and move
// threads that share out a burst of work onto each other's processors.
// For a few milliseconds of work split over threads, each thread keeps to
// a processor of its own.  Joined when it ends, if not before.
class spread_thread {
 public:
  spread_thread() = default;
  // Runs fn on processor cpu, which it keeps to (a processor of the
  // process's); when cpu < 0, first on any processor but the caller's, and
  // then on any of the process's.  When no thread can be started, fn is not
  // run and joinable() is false.
  explicit spread_thread(std::function<void()> fn, int cpu = -1);
  ~spread_thread() { join(); }
  spread_thread(const spread_thread&) = delete;
  spread_thread& operator=(const spread_thread&) = delete;
  spread_thread(spread_thread&& o) noexcept : thread_(o.thread_), running_(o.running_) { o.running_ = false; }
  spread_thread& operator=(spread_thread&& o) noexcept;

  bool joinable() const { return running_; }
  void join();

 private:
  pthread_t thread_{};
  bool running_ = false;
};

}  // namespace dos
