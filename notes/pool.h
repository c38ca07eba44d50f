// The note pool: every byte the notes programs allocate (notes, their
// descriptions and lines, the pile and window-stack arrays, the cut buffer,
// the screen buffers) comes from one arena of at most 64 KB, addressed by
// one segment and 16-bit offsets, kept in expanded memory when a manager
// is present and otherwise in pile_memory_k KB of conventional memory.
//
// Using it:
//     void* p = pool_alloc(40);          // null when the pool is full:
//     if (!p) { show_error(1); ... }     //   the caller reports error 1
//     pool_free(p);
//     int pct = free_percent();          // the "Free" figure
//
// The pool is created by the first pool_alloc.  Blocks never move except
// through pool_realloc (and the growable arrays of lines.h, which use it),
// so a pointer stays good until its block is freed or reallocated.
//
// Values stored inside the pool use the little-endian wrappers below, which
// have no alignment (a block may start at any byte): le16 / leu16 / le32
// read and write like integers; far_ptr holds a far pointer (offset low
// word, segment high word) to another place in the pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// ---- values inside the pool ----------------------------------------------
template <class T>
class le {
 public:
  le() = default;
  explicit le(T v) { set(v); }
  operator T() const {
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) u = std::make_unsigned_t<T>((u << 8) | b_[i]);
    return T(u);
  }
  le& operator=(T v) { set(v); return *this; }
  le& operator+=(T v) { set(T(T(*this) + v)); return *this; }
  le& operator-=(T v) { set(T(T(*this) - v)); return *this; }
  le& operator|=(T v) { set(T(T(*this) | v)); return *this; }
  le& operator&=(T v) { set(T(T(*this) & v)); return *this; }
  le& operator^=(T v) { set(T(T(*this) ^ v)); return *this; }
  le& operator++() { return *this += T(1); }
  le& operator--() { return *this -= T(1); }
  T operator++(int) { T old = *this; *this += T(1); return old; }
  T operator--(int) { T old = *this; *this -= T(1); return old; }

 private:
  void set(T v) {
    auto u = std::make_unsigned_t<T>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) b_[i] = std::uint8_t(u >> (8 * i));
  }
  std::uint8_t b_[sizeof(T)] = {};
};
using le16 = le<std::int16_t>;
using leu16 = le<std::uint16_t>;
using le32 = le<std::uint32_t>;
static_assert(sizeof(le16) == 2 && alignof(le16) == 1 && sizeof(le32) == 4);

// A stored far pointer: 4 bytes, offset then segment; 0:0 is null.
struct far_ptr {
  le32 raw;
  void* get() const;
  void set(const void* p);
  explicit operator bool() const { return std::uint32_t(raw) != 0; }
  template <class T> T* as() const { return static_cast<T*>(get()); }
};
static_assert(sizeof(far_ptr) == 4 && alignof(far_ptr) == 1);

// The far pointer (segment << 16 | offset) of a host pointer into the pool
// or into emulated DOS memory, and back.  0 for null.
std::uint32_t far_of(const void* p);
void* from_far(std::uint32_t f);

// ---- the allocator -----------------------------------------------------------
void* pool_alloc(unsigned n);
void pool_free(void* p);
// Allocates n bytes, copies n bytes of the old block (the new block's size
// when the old one is smaller) and frees the old one; null (old block kept)
// when there is no room.  pool_realloc(nullptr, n) is pool_alloc(n).
void* pool_realloc(void* p, unsigned n);

// The "Free" figure: min(100, (P - U) / (P / 100) + 1).
int free_percent();
// Records the 100 % mark: P = pool end - free top, U = 0 (start-up, after
// the cut buffer record and the screen buffers are allocated; creates the
// pool when nothing has been allocated yet).
void pool_mark_full();
// Called whenever the "Free" figure may have changed (the status line sets
// it to redraw its field).
void set_pool_changed_hook(void (*fn)());

// jexrun: while the user's program runs outside a pop-up, requests go to
// DOS memory allocation (n / 16 + 1 paragraphs) instead of the pool.
enum class alloc_mode { pool, dos };
void set_alloc_mode(alloc_mode m);
alloc_mode current_alloc_mode();

// Where the pool lives (the pop-up maps its pages; tests look).
struct pool_state {
  bool created = false;
  bool in_ems = false;
  int ems_handle = -1;          // the manager's handle when in_ems
  std::uint16_t segment = 0;    // pool segment (the page frame in EMS)
  unsigned size = 0;            // usable bytes: 65520 in EMS, else (K x 64 - 1) x 16
  unsigned free_top = 0;        // offset: everything above is unused
  unsigned free_head = 0;       // offset of the first free block, 0 for none
  long used = 0;                // U, bytes in blocks handed out since the mark
  long mark = 0;                // P
};
const pool_state& pool_info();
// Bytes in the free list (tests).
unsigned pool_free_list_bytes();
// The block size word of an allocation (tests).
unsigned pool_block_size(const void* p);
// jexrun's end: gives the expanded-memory pages back.  The pool is gone.
void pool_release_ems();
// Tests: forgets the pool (the emulated memory is reset separately).
void pool_reset();
