#include "platform/dos/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace dos {

void prefer_large_pages(std::size_t step) {
#ifdef MADV_HUGEPAGE
  const int n = static_cast<int>(step);
  // Large blocks come from the heap too (not mappings of their own), the
  // heap grows by step at a time and keeps what is freed at its top.
  ::mallopt(M_MMAP_THRESHOLD, n);
  ::mallopt(M_TOP_PAD, n);
  ::mallopt(M_TRIM_THRESHOLD, 2 * n);
  // The heap is grown by a step now, and its pages from here on are asked
  // for as large ones (the heap's later growth keeps to that part first).
  void* block = std::malloc(step / 2);
  if (!block) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(block) & ~(page - 1);
  std::free(block);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(::sbrk(0)) & ~(page - 1);
  // (Where the allocator keeps no heap of its own there, as under a
  // sanitizer, the block lies elsewhere and nothing is asked.)
  if (to > from && to - from <= 4 * step) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)step;
#endif
}

}  // namespace dos
