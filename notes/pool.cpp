// The note pool: a first-fit allocator over one segment, with an
// address-ordered free list and a free top.
#include "notes/pool.h"

#include <algorithm>

#include "config/params.h"
#include "notes/filecoding.h"
#include "platform/pc/ems.h"
#include "platform/pc/pc.h"

namespace {

// A freed block must hold its 2-byte size word and the 4-byte link to the next free block, so no
// smaller block is handed out.
constexpr unsigned min_block = 6;
// Offset 0 is a real block, the first one cut from a new pool, so the end of the list needs a
// value that no offset can take.
constexpr unsigned no_block = 0xFFFFFFFF;

pool_state g;
unsigned g_head = no_block;   // offset of the first free block
alloc_mode g_mode = alloc_mode::pool;
void (*g_hook)() = nullptr;

std::uint8_t* base() { return pc::mem(g.segment, 0); }
std::uint8_t* linear0() { return pc::mem(0, 0); }

unsigned get16(unsigned off) { return unsigned(base()[off] | (base()[off + 1] << 8)); }
void put16(unsigned off, unsigned v) {
  base()[off] = std::uint8_t(v);
  base()[off + 1] = std::uint8_t(v >> 8);
}
// A free block: its size word, then a far pointer to the next free block.
unsigned next_of(unsigned off) {
  std::uint32_t f = std::uint32_t(get16(off + 2)) | (std::uint32_t(get16(off + 4)) << 16);
  return f == 0 ? no_block : unsigned(f & 0xFFFF);
}
void set_next(unsigned off, unsigned next) {
  // The link carries the pool's segment, so a next block at offset 0 is stored as segment:0 and
  // stays distinct from the 0:0 that ends the list.
  std::uint32_t f = next == no_block ? 0 : (std::uint32_t(g.segment) << 16) | next;
  put16(off + 2, f & 0xFFFF);
  put16(off + 4, f >> 16);
}

void changed() {
  if (g_hook) g_hook();
}

// Four expanded-memory pages mapped into the page frame, when a manager is
// there with room; false (nothing kept) otherwise.
bool create_in_ems() {
  const std::uint8_t* vec = pc::mem(0, 0x67 * 4);
  std::uint16_t seg = std::uint16_t(vec[2] | (vec[3] << 8));
  if (std::memcmp(pc::mem(seg, 10), "EMMXXXX0", 8) != 0) return false;
  pc::Regs r;
  r.ax = 0x4000;
  pc::int67(r);
  if (r.ah() != 0) return false;
  r.ax = 0x4200;
  pc::int67(r);
  if (r.ah() != 0 || r.bx < 4) return false;
  r.ax = 0x4300;
  r.bx = 4;
  pc::int67(r);
  if (r.ah() != 0) return false;
  std::uint16_t handle = r.dx;
  r.ax = 0x4100;
  pc::int67(r);
  bool ok = r.ah() == 0;
  std::uint16_t frame = r.bx;
  for (int k = 0; ok && k < 4; ++k) {
    pc::Regs m;
    m.ax = std::uint16_t(0x4400 | k);
    m.bx = std::uint16_t(k);
    m.dx = handle;
    pc::int67(m);
    ok = m.ah() == 0;
  }
  // The handle is owned by now: if the page frame query or a mapping failed, the pages must go
  // back before conventional memory is tried.
  if (!ok) {
    pc::Regs rel;
    rel.ax = 0x4500;
    rel.dx = handle;
    pc::int67(rel);
    return false;
  }
  g.in_ems = true;
  g.ems_handle = handle;
  g.segment = frame;
  g.size = 0xFFF * 16;
  return true;
}

bool create_conventional() {
  // k * 64 is the size in paragraphs. At 64 KB that is 4096, and leaving one out gives 4095 * 16 =
  // 65520 bytes, so offsets fit in 16 bits.
  unsigned k = std::clamp<unsigned>(notes_params().pile_memory_k, 10, 64);
  std::uint16_t seg = pc::dos_alloc(std::uint16_t(k * 64));
  if (!seg) return false;
  g.in_ems = false;
  g.ems_handle = -1;
  g.segment = seg;
  g.size = (k * 64 - 1) * 16;
  return true;
}

bool ensure_pool() {
  if (g.created) return true;
  if (!create_in_ems() && !create_conventional()) return false;
  g.created = true;
  g.free_top = 0;
  g_head = no_block;
  g.free_head = 0;
  g.used = 0;
  g.mark = 0;
  return true;
}

bool in_pool(const void* p) {
  if (!g.created || !p) return false;
  const std::uint8_t* b = base();
  const std::uint8_t* q = static_cast<const std::uint8_t*>(p);
  return q >= b && q < b + g.size;
}

}  // namespace

// ---- far pointers -----------------------------------------------------------

std::uint32_t far_of(const void* p) {
  if (!p) return 0;
  if (in_pool(p)) {
    unsigned off = unsigned(static_cast<const std::uint8_t*>(p) - base());
    return (std::uint32_t(g.segment) << 16) | off;
  }
  // Memory outside the pool gets a normalised pointer with an offset of 0 to 15: linear 12345h
  // becomes 1234:0005.
  std::uint32_t lin = std::uint32_t(static_cast<const std::uint8_t*>(p) - linear0());
  return ((lin >> 4) << 16) | (lin & 15);
}

void* from_far(std::uint32_t f) {
  if (f == 0) return nullptr;
  return pc::mem(std::uint16_t(f >> 16), std::uint16_t(f));
}

void* far_ptr::get() const { return from_far(raw); }
void far_ptr::set(const void* p) { raw = far_of(p); }

// ---- allocation --------------------------------------------------------------

void* pool_alloc(unsigned n) {
  // DOS blocks bypass the pool and its used count. A request for 40 bytes takes 40 / 16 + 1 = 3
  // paragraphs.
  if (g_mode == alloc_mode::dos) {
    if (n > 0xFFEF) return nullptr;
    std::uint16_t seg = pc::dos_alloc(std::uint16_t(n / 16 + 1));
    return seg ? pc::mem(seg, 0) : nullptr;
  }
  if (!ensure_pool() || n > 0xFFF0) return nullptr;
  unsigned req = std::max(n + 2, min_block);
  unsigned prev = no_block;
  for (unsigned cur = g_head; cur != no_block; prev = cur, cur = next_of(cur)) {
    unsigned sz = get16(cur);
    if (sz < req) continue;
    // A rest of 6 bytes or more can live on as a free block. With 40 free bytes at offset 100, a
    // request for 20 needs 22: the free block shrinks to 18, the new one starts at 118 and the
    // caller gets 120.
    if (sz - req > 5) {
      // Cut from the high end: the free block keeps its place in the list.
      put16(cur, sz - req);
      unsigned blk = cur + sz - req;
      put16(blk, req);
      g.used += long(req);
      return base() + blk + 2;
    }
    // Otherwise the whole block goes out with up to 5 spare bytes. Its size word keeps the full
    // size, so pool_free recovers them too.
    unsigned next = next_of(cur);
    if (prev == no_block) g_head = next;
    else set_next(prev, next);
    g.free_head = g_head == no_block ? 0 : g_head;
    g.used += long(sz);
    return base() + cur + 2;
  }
  if (g.size - g.free_top < req) return nullptr;
  unsigned blk = g.free_top;
  g.free_top += req;
  put16(blk, req);
  g.used += long(req);
  changed();
  return base() + blk + 2;
}

void pool_free(void* p) {
  if (!p) return;
  // The address decides, not the present mode, so a block can be freed after the mode has changed.
  if (!in_pool(p)) {
    std::uint32_t lin = std::uint32_t(static_cast<std::uint8_t*>(p) - linear0());
    pc::dos_free(std::uint16_t(lin >> 4));
    return;
  }
  unsigned blk = unsigned(static_cast<std::uint8_t*>(p) - base()) - 2;
  unsigned sz = get16(blk);
  if (sz < min_block || blk + sz > g.free_top) return;  // not a block of ours
  g.used -= long(sz);
  // Into the list at its address.
  unsigned prev = no_block, cur = g_head;
  // The list must stay sorted by address, since the merge below compares a block only with its
  // successor in the list.
  while (cur != no_block && cur < blk) {
    prev = cur;
    cur = next_of(cur);
  }
  if (cur == blk) return;  // already free
  set_next(blk, cur);
  if (prev == no_block) g_head = blk;
  else set_next(prev, blk);
  // Merge every free block with the one directly behind it.
  prev = no_block;
  unsigned last = no_block;
  for (cur = g_head; cur != no_block;) {
    unsigned next = next_of(cur);
    // After a merge cur stays put and is compared with its new successor, so a block freed between
    // two free ones joins both.
    if (next != no_block && cur + get16(cur) == next) {
      put16(cur, get16(cur) + get16(next));
      set_next(cur, next_of(next));
      continue;
    }
    prev = last;
    last = cur;
    cur = next;
  }
  // A last free block that reaches the free top gives its room back to it.
  if (last != no_block && last + get16(last) == g.free_top) {
    // The free block before last becomes the end of the list. It cannot touch the new free top, or
    // the two would have been merged above.
    g.free_top = last;
    if (prev == no_block) g_head = no_block;
    else set_next(prev, no_block);
  }
  g.free_head = g_head == no_block ? 0 : g_head;
  changed();
}

void* pool_realloc(void* p, unsigned n) {
  // The new block is taken before the old one is freed, so the pool needs room for both at once.
  void* q = pool_alloc(n);
  if (!q) return nullptr;
  if (p) {
    unsigned old = in_pool(p) ? pool_block_size(p) - 2 : n;
    std::memcpy(q, p, std::min(n, old));
    pool_free(p);
  }
  return q;
}

// ---- the "Free" figure -------------------------------------------------------

int free_percent() {
  long p = g.mark;
  // With P = 60000 the divisor is 600: U = 30000 gives 50 + 1 = 51, and U = 0 gives 101, clamped
  // to 100. The lower bound of 1 avoids a division by zero when P is below 100.
  long div = std::max(1L, p / 100);
  long v = (p - g.used) / div + 1;
  return int(std::clamp(v, 0L, 100L));
}

void pool_mark_full() {
  ensure_pool();
  // Blocks handed out earlier count in neither P nor U. Freeing one later can take used below
  // zero; the clamp in free_percent then holds the figure at 100.
  g.mark = long(g.size) - long(g.free_top);
  g.used = 0;
  changed();
}

void set_pool_changed_hook(void (*fn)()) { g_hook = fn; }

void set_alloc_mode(alloc_mode m) { g_mode = m; }
alloc_mode current_alloc_mode() { return g_mode; }

const pool_state& pool_info() { return g; }

unsigned pool_free_list_bytes() {
  unsigned n = 0;
  for (unsigned cur = g_head; cur != no_block; cur = next_of(cur)) n += get16(cur);
  return n;
}

unsigned pool_block_size(const void* p) {
  if (!in_pool(p)) return 0;
  return get16(unsigned(static_cast<const std::uint8_t*>(p) - base()) - 2);
}

void pool_release_ems() {
  if (!g.created || !g.in_ems) return;
  pc::Regs r;
  r.ax = 0x4500;
  r.dx = std::uint16_t(g.ems_handle);
  pc::int67(r);
  forget_file_codings();
  // With created false again, the next pool_alloc in pool mode builds a new pool. The hook and the
  // mode stay as they are.
  g = pool_state{};
  g_head = no_block;
}

void pool_reset() {
  forget_file_codings();
  g = pool_state{};
  g_head = no_block;
  g_mode = alloc_mode::pool;
}
