// How many processors this process may run on, for work split over threads.
#pragma once

namespace dos {

// The processors the process is allowed to run on (its affinity mask, as
// taskset or a container sets it), at least 1.
unsigned usable_cores();

}  // namespace dos
