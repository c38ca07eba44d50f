/*
 * Counts the processors open to the process and starts threads on chosen ones. processor_after and
 * the spread_thread constructor share one affinity mask, read once and kept. The constructor puts
 * a starting mask into the thread's attributes and hands a heap record to run, which may widen the
 * mask before calling the function.
 */
#include "platform/dos/cores.h"

#include <sched.h>

#include <memory>
#include <thread>

namespace dos {

unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

int current_processor() { return ::sched_getcpu(); }

namespace {

// The processors of the process as its first thread to ask found them (a
// spread thread's own are one processor for a moment).
const cpu_set_t& process_processors() {
  static const cpu_set_t set = [] {
    cpu_set_t s;
    CPU_ZERO(&s);
    // An empty set makes processor_after return -1 and leaves new threads unplaced.
    if (::sched_getaffinity(0, sizeof s, &s) != 0) CPU_ZERO(&s);
    return s;
  }();
  return set;
}

}  // namespace

// With processors 0, 2 and 5 and cpu 2, n = 1 gives 5 and n = 2 wraps round to 0. cpu itself is
// never counted.
int processor_after(int cpu, unsigned n) {
  const cpu_set_t& set = process_processors();
  if (CPU_COUNT(&set) < 2) return -1;
  if (cpu < 0 || cpu >= CPU_SETSIZE) cpu = 0;
  for (int c = cpu;;) {
    c = (c + 1) % CPU_SETSIZE;
    if (!CPU_ISSET(c, &set) || c == cpu) continue;
    if (--n == 0) return c;
  }
}

namespace {

struct start {
  std::function<void()> fn;
  cpu_set_t allowed;  // the process's processors, for the thread once it runs
  bool widen = false;
};

void* run(void* arg) {
  // The thread owns the record from here and frees it.
  std::unique_ptr<start> s(static_cast<start*>(arg));
  if (s->widen) ::sched_setaffinity(0, sizeof s->allowed, &s->allowed);
  s->fn();
  return nullptr;
}

}  // namespace

spread_thread::spread_thread(std::function<void()> fn, int cpu) {
  auto s = std::make_unique<start>();
  s->fn = std::move(fn);
  s->allowed = process_processors();
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  if (CPU_COUNT(&s->allowed) > 1) {
    cpu_set_t first;
    const bool keep = cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &s->allowed);
    if (keep) {
      CPU_ZERO(&first);
      CPU_SET(cpu, &first);
    } else {
      first = s->allowed;
      const int here = ::sched_getcpu();
      if (here >= 0 && here < CPU_SETSIZE) CPU_CLR(here, &first);
    }
    // Widened later only if the starting mask was accepted and no processor of its own was given.
    s->widen = ::pthread_attr_setaffinity_np(&attr, sizeof first, &first) == 0 && !keep;
  }
  start* raw = s.release();
  running_ = ::pthread_create(&thread_, &attr, run, raw) == 0;
  if (!running_) delete raw;  // (no thread to be had: joinable() says so)
  ::pthread_attr_destroy(&attr);
}

spread_thread& spread_thread::operator=(spread_thread&& o) noexcept {
  if (this != &o) {
    // A thread still held must be joined before its handle is overwritten.
    join();
    thread_ = o.thread_;
    running_ = o.running_;
    o.running_ = false;
  }
  return *this;
}

void spread_thread::join() {
  if (!running_) return;
  ::pthread_join(thread_, nullptr);
  running_ = false;
}

}  // namespace dos
