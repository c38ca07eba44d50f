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

void* large_block(std::size_t bytes) {
  // Mapped with room to start on a large page's edge, the rest given back.
  const std::size_t align = large_block_size;
  void* raw = ::mmap(nullptr, bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (at + align - 1) & ~(align - 1);
  if (start > at) ::munmap(raw, start - at);
  const std::uintptr_t end = start + bytes, mapped_end = at + bytes + align;
  if (mapped_end > end) ::munmap(reinterpret_cast<void*>(end), mapped_end - end);
#ifdef MADV_HUGEPAGE
  ::madvise(reinterpret_cast<void*>(start), bytes, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(start);
}

void free_large_block(void* block, std::size_t bytes) {
  if (block) ::munmap(block, bytes);
}

}  // namespace dos
