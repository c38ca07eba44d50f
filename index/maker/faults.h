// Test points of the builder: CORVEL_IXMAKE_KILL_AT=N ends the process with
// SIGKILL at the N-th point, CORVEL_IXMAKE_BREAK_AT=N raises SIGINT there
// (Ctrl-Break).  Points are passed at every word entered, every file begun
// and completed, and every record and step of a rebuild; without the
// settings a point costs one count.
#pragma once

extern long g_fault_points;  // points passed so far
extern long g_fault_next;    // the next point that acts; 0 for none

void fault_point_slow();

inline void fault_point() {
  if (++g_fault_points == g_fault_next) fault_point_slow();
}

// Reads the settings (once, at the start of a run).
void fault_init();
