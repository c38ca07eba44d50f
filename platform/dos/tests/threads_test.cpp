// Threads spread over the processors, and values made once for many
// threads.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos/cores.h"
#include "platform/dos/path.h"

namespace {

// The processors after one go round all the others; a thread started on a
// given processor keeps to it, one started anywhere may then run on all of
// the process's.
TEST(Threads, SpreadThreadsKeepToTheirProcessorOrRunAnywhere) {
  const unsigned cores = dos::usable_cores();
  const int here = dos::current_processor();
  std::set<int> seen;
  for (unsigned n = 1; n <= 2 * cores; ++n) {
    const int c = dos::processor_after(here, n);
    if (cores < 2) {
      EXPECT_EQ(c, -1);
      continue;
    }
    EXPECT_NE(c, here) << n;
    cpu_set_t set;
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    EXPECT_TRUE(CPU_ISSET(c, &set)) << c;
    seen.insert(c);
  }
  if (cores >= 2) {
    EXPECT_EQ(seen.size(), cores - (here >= 0 ? 1 : 0));
  }

  // Started anywhere: then free to run on all of them.
  std::atomic<unsigned> free_on{0};
  dos::spread_thread any([&] { free_on = dos::usable_cores(); });
  ASSERT_TRUE(any.joinable());
  any.join();
  EXPECT_FALSE(any.joinable());
  EXPECT_EQ(free_on.load(), cores);
  // Started on a given processor: it keeps to it.
  const int cpu = dos::processor_after(here, 1);
  if (cpu < 0) return;
  std::atomic<int> ran_on{-1};
  std::atomic<unsigned> kept_to{0};
  dos::spread_thread given([&] {
    ran_on = dos::current_processor();
    kept_to = dos::usable_cores();
  }, cpu);
  given.join();
  EXPECT_EQ(ran_on.load(), cpu);
  EXPECT_EQ(kept_to.load(), 1u);
  // (The process's processors are still all of them.)
  EXPECT_EQ(dos::usable_cores(), cores);
}

// Many threads asking for one key get the one value, made once; a maker
// that fails leaves it to the next one to try.
TEST(Threads, OnceMapMakesEachValueOnceForAllThreads) {
  dos::once_map<int> values;
  std::atomic<int> makes{0};
  std::vector<dos::spread_thread> threads;
  std::vector<int> got(8 * 50, -1);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        got[static_cast<std::size_t>(t * 50 + i)] = values.get(std::to_string(i % 10), [&, i] {
          ++makes;
          return i % 10 + 100;
        });
    });
  for (dos::spread_thread& t : threads) t.join();
  EXPECT_EQ(makes.load(), 10);
  for (std::size_t j = 0; j < got.size(); ++j) EXPECT_EQ(got[j], static_cast<int>(j % 50 % 10) + 100) << j;

  EXPECT_THROW(values.get("bad", []() -> int { throw std::runtime_error("no"); }), std::runtime_error);
  EXPECT_EQ(values.made("bad"), nullptr);
  EXPECT_EQ(values.get("bad", [] { return 7; }), 7);
  ASSERT_NE(values.made("bad"), nullptr);
  EXPECT_EQ(*values.made("bad"), 7);
}

}  // namespace
