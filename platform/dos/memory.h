// Memory in large pages.  On some machines (a virtual one, say) the first
// touch of every fresh 4 KiB page costs microseconds of its own: a program
// that fills tens of megabytes of tables pays that thousands of times, where
// pages of 2 MiB would take one touch for each.
#pragma once

#include <cstddef>

namespace dos {

// Lets the heap grow in steps of at least step bytes, with allocations up
// to that size taken from it, and asks the host for large pages wherever the
// heap lies.  Nothing changes where the host has no large pages.
void prefer_large_pages(std::size_t step);

}  // namespace dos
