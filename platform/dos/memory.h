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

// A zeroed block of bytes in large pages where the host has them, for a
// table that is filled and walked at random (each touch of a 4 KiB page
// there may miss the processor's page tables); nullptr when no memory is
// to be had.  Given back with free_large_block and the same size.
constexpr std::size_t large_block_size = std::size_t{2} << 20;
void* large_block(std::size_t bytes);
void free_large_block(void* block, std::size_t bytes);

}  // namespace dos
