/*
 * Keeps in g_fault_next the nearest point still to act, so that the inline count in faults.h calls
 * fault_point_slow only there.
 */
#include "index/maker/faults.h"

#include <csignal>
#include <initializer_list>
#include <cstdlib>

long g_fault_points = 0;
long g_fault_next = 0;

namespace {
long g_kill_at = 0, g_break_at = 0;

long setting(const char* name) {
  const char* v = std::getenv(name);
  long n = v && *v ? std::atol(v) : 0;
  return n > 0 ? n : 0;
}

// With kill at 5 and break at 3, 3 is armed first and 5 after it.
void arm() {
  g_fault_next = 0;
  for (long at : {g_kill_at, g_break_at})
    if (at > g_fault_points && (g_fault_next == 0 || at < g_fault_next)) g_fault_next = at;
}
}  // namespace

void fault_init() {
  g_kill_at = setting("CORVEL_IXMAKE_KILL_AT");
  g_break_at = setting("CORVEL_IXMAKE_BREAK_AT");
  g_fault_points = 0;
  arm();
}

void fault_point_slow() {
  if (g_fault_points == g_kill_at) std::raise(SIGKILL);  // as kill -9: nothing is flushed
  if (g_fault_points == g_break_at) std::raise(SIGINT);
  arm();
}
