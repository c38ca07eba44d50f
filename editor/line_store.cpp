// The line store: growable arrays for the line table and for each line.
//
// A growable array is one heap block: a header holding the element count n,
// then the elements; the array is addressed by its first element.  The
// block always holds ceil(n / chunk) chunks and is reallocated only when
// that number changes; at n = 0 it is freed and the pointer becomes null.
#include "editor/line_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/chars.h"
#include "editor/display.h"
#include "editor/status.h"
#include "editor/workspace.h"
#include "screen/prompt.h"

namespace {

bool g_exact = false;
long g_alloc_limit = -1;

// The header before the first element: 2 bytes for a line, a pointer's
// alignment for the line table.
template <class T>
constexpr std::size_t header_size() { return alignof(T) > 2 ? alignof(T) : 2; }

template <class T>
std::uint16_t& count_of(T* p) {
  return *reinterpret_cast<std::uint16_t*>(reinterpret_cast<char*>(p) - header_size<T>());
}

template <class T>
int count(const T* p) {
  return p ? count_of(const_cast<T*>(p)) : 0;
}

template <class T>
int chunk() {
  if constexpr (sizeof(T) == 1) return g_exact ? 1 : 8;
  else return g_exact ? 16001 : 128;
}

int chunks_for(int n, int c) { return (n + c - 1) / c; }

void* allocate(void* old, std::size_t bytes) {
  if (g_alloc_limit == 0) return nullptr;
  void* p = std::realloc(old, bytes);
  if (p && g_alloc_limit > 0) --g_alloc_limit;
  return p;
}

// Lines read in by the loader are cut one after another from a few large
// pools instead of taking a heap block each: a 15998-line file then costs
// a handful of allocations and touches fewer pages.  A pooled line that has
// to grow moves to a block of its own; a pool is freed when the last of its
// lines is gone.
struct Pool {
  char* start;
  std::size_t used;
  int live;
};
constexpr std::size_t pool_size = 256 * 1024;
// A fixed table, so that no heap block of its own lands behind the line
// table and stops it growing in place.  Full, lines get blocks of their own.
constexpr int max_pools = 1024;
Pool g_pools[max_pools];
int g_pool_count = 0;

Pool* pool_of(const char* block) {
  for (int k = 0; k < g_pool_count; ++k)
    if (block >= g_pools[k].start && block < g_pools[k].start + pool_size) return &g_pools[k];
  return nullptr;
}

// bytes from the newest pool (a new one when it is full), or null.
char* pool_take(std::size_t bytes) {
  if (g_pool_count == 0 || pool_size - g_pools[g_pool_count - 1].used < bytes) {
    if (g_pool_count == max_pools) return nullptr;
    char* start = static_cast<char*>(std::malloc(pool_size));
    if (!start) return nullptr;
    g_pools[g_pool_count++] = Pool{start, 0, 0};
  }
  Pool& p = g_pools[g_pool_count - 1];
  char* block = p.start + p.used;
  p.used += bytes;
  ++p.live;
  return block;
}

void pool_release(Pool* p) {
  if (--p->live > 0) return;
  std::free(p->start);
  Pool* end = g_pools + g_pool_count;
  std::copy(p + 1, end, p);
  --g_pool_count;
}

// Frees a line's or the table's block, pooled or not.
void release(char* block) {
  if (Pool* p = pool_of(block)) pool_release(p);
  else std::free(block);
}

// Gives the array n elements (new ones uninitialised).  0, or -1 with the
// array unchanged.
template <class T>
int resize(T*& p, int n) {
  int old = count(p);
  if (n == old) return 0;
  if (n > max_table || n < 0) return -1;
  if (n == 0) {
    release(reinterpret_cast<char*>(p) - header_size<T>());
    p = nullptr;
    return 0;
  }
  int c = chunk<T>();
  int want = chunks_for(n, c);
  if (!p || want != chunks_for(old, c)) {
    char* block = p ? reinterpret_cast<char*>(p) - header_size<T>() : nullptr;
    std::size_t bytes = sizeof(T) * std::size_t(c) * std::size_t(want) + header_size<T>();
    char* fresh;
    Pool* pool = block ? pool_of(block) : nullptr;
    if (pool && want < chunks_for(old, c)) {
      fresh = block;   // a pooled line shrinks in place
    } else if (pool) {
      fresh = static_cast<char*>(allocate(nullptr, bytes));
      if (!fresh) return -1;
      std::memcpy(fresh, block, sizeof(T) * std::size_t(old) + header_size<T>());
      pool_release(pool);
    } else if (block && want < chunks_for(old, c)) {
      // Shrinking: a refused shrink keeps the larger block.
      fresh = static_cast<char*>(std::realloc(block, bytes));
      if (!fresh) fresh = block;
    } else {
      fresh = static_cast<char*>(allocate(block, bytes));
      if (!fresh) return -1;
    }
    p = reinterpret_cast<T*>(fresh + header_size<T>());
  }
  count_of(p) = std::uint16_t(n);
  return 0;
}

// A new line of n elements (its NUL included) cut from a pool, with the
// room the chunk rule gives it; counts as one allocation for the test seam.
int take_pooled(char*& p, int n) {
  if (g_alloc_limit == 0) return -1;
  std::size_t bytes = std::size_t(chunks_for(n, chunk<char>()) * chunk<char>()) + header_size<char>();
  bytes = (bytes + 1) & ~std::size_t(1);   // the count stays 2-byte aligned
  char* block = pool_take(bytes);
  if (!block) return -1;
  if (g_alloc_limit > 0) --g_alloc_limit;
  p = block + header_size<char>();
  count_of(p) = std::uint16_t(n);
  return 0;
}

char*& line_ref(Workspace* w, int i) { return w->lines[i]; }

// The table at least n entries long, new entries empty.
int extend_table(Workspace* w, int n) {
  int old = count(w->lines);
  if (n <= old) return 0;
  if (resize(w->lines, n) < 0) return -1;
  std::fill(w->lines + old, w->lines + n, nullptr);
  return 0;
}

// Line i gets length len (its NUL included in the block); characters up to
// min(old, len) kept, the NUL written.  The table must hold line i.
int set_length(Workspace* w, int i, int len) {
  char*& p = line_ref(w, i);
  if (len == 0) {
    resize(p, 0);
    return 0;
  }
  if (resize(p, len + 1) < 0) return -1;
  p[len] = '\0';
  return 0;
}

bool shown_in_both(const Workspace* w) { return w == cur_ws && other_ws == current_ws; }

void shift_other_view(const Workspace* w, int i, int k, bool inserted) {
  if (!shown_in_both(w) || k <= 0) return;
  auto move = [&](std::uint16_t& v) {
    int x = v;
    if (inserted) {
      if (i <= x) x += k;
    } else if (x >= i + k) {
      x -= k;
    } else if (x > i) {
      x = i;
    }
    v = std::uint16_t(std::clamp(x, 0, max_line));
  };
  int top = other_view.top_line;
  move(other_view.top_line);
  move(other_view.cur_line);
  if (windows_split && i < top + other_window.height) draw_other_window();
}

}  // namespace

void set_exact_chunks(bool exact) { g_exact = exact; }
bool exact_chunks() { return g_exact; }
void set_allocation_limit(long n) { g_alloc_limit = n; }

int line_count(const Workspace* w) { return count(w->lines); }

const char* line_text(const Workspace* w, int i) {
  if (i < 0 || i >= count(w->lines)) return nullptr;
  return w->lines[i];
}

int line_bytes(const Workspace* w, int i) {
  const char* p = line_text(w, i);
  return p ? count(p) - 1 : 0;
}

int line_length(const Workspace* w, int i) {
  const char* p = line_text(w, i);
  if (!p) return 0;
  return w->utf8 ? chars::count(p, count(p) - 1, true) : count(p) - 1;
}

int table_capacity(const Workspace* w) {
  return w->lines ? chunks_for(count(w->lines), chunk<char*>()) * chunk<char*>() : 0;
}

int line_capacity(const Workspace* w, int i) {
  const char* p = line_text(w, i);
  return p ? chunks_for(count(p), chunk<char>()) * chunk<char>() : 0;
}

int insert_lines(Workspace* w, int i, int k) {
  int n = count(w->lines);
  if (k <= 0 || i < 0 || i >= n) return 0;
  if (n + k > max_table || resize(w->lines, n + k) < 0) return -1;
  std::memmove(w->lines + i + k, w->lines + i, sizeof(char*) * std::size_t(n - i));
  std::fill(w->lines + i, w->lines + i + k, nullptr);
  w->altered = 1;
  shift_other_view(w, i, k, true);
  return 0;
}

int delete_lines(Workspace* w, int i, int k) {
  int n = count(w->lines);
  if (i < 0 || i >= n || k <= 0) return 0;
  k = std::min(k, n - i);
  for (int j = i; j < i + k; ++j) resize(w->lines[j], 0);
  std::memmove(w->lines + i, w->lines + i + k, sizeof(char*) * std::size_t(n - i - k));
  resize(w->lines, n - k);
  w->altered = 1;
  drop_trailing_empty(w);
  shift_other_view(w, i, k, false);
  return 0;
}

void drop_trailing_empty(Workspace* w) {
  int n = count(w->lines);
  int m = n;
  while (m > 0 && w->lines[m - 1] == nullptr) --m;
  if (m != n) resize(w->lines, m);
}

int open_gap(Workspace* w, int i, int c, int k) {
  if (i < 0 || c < 0 || k < 0) return -1;
  int old_count = count(w->lines);
  if (extend_table(w, i + 1) < 0) return -1;
  int len = line_length(w, i);
  int bytes = line_bytes(w, i);
  int at = chars::byte_at(w, i, std::min(c, len));
  int grow = k + std::max(0, c - len);
  if (grow == 0) return 0;
  if (bytes + grow + 1 > max_table || set_length(w, i, bytes + grow) < 0) {
    if (count(w->lines) != old_count) resize(w->lines, old_count);
    return -1;
  }
  char* p = w->lines[i];
  std::memmove(p + at + grow, p + at, std::size_t(bytes - at));
  std::memset(p + at, ' ', std::size_t(grow));
  w->altered = 1;
  return 0;
}

int write_text(Workspace* w, int i, int c, const char* s) {
  return write_text(w, i, c, s, int(std::strlen(s)));
}

int write_text(Workspace* w, int i, int c, const char* s, int len) {
  if (c < 0 || len < 0) return -1;
  int end = c + chars::count(s, len, w->utf8);
  int have = line_length(w, i);
  if (have < end && open_gap(w, i, end, 0) < 0) return -1;
  if (len == 0) return 0;
  // The characters of columns c .. end - 1 give way to s; in a UTF-8
  // workspace they may take more or fewer bytes than s.
  int b0 = chars::byte_at(w, i, c), b1 = chars::byte_at(w, i, end);
  if (b1 - b0 != len) {
    int bytes = line_bytes(w, i);
    int want = bytes - (b1 - b0) + len;
    if (want + 1 > max_table) return -1;
    if (want > bytes && set_length(w, i, want) < 0) return -1;
    char* p = w->lines[i];
    std::memmove(p + b0 + len, p + b1, std::size_t(bytes - b1));
    if (want < bytes) set_length(w, i, want);
  }
  std::memmove(w->lines[i] + b0, s, std::size_t(len));
  w->altered = 1;
  return 0;
}

int put_line(Workspace* w, int i, const char* s, int len) {
  if (len <= 0) return open_gap(w, i, 0, 0);
  if (len + 1 > max_table) return -1;
  int old_count = count(w->lines);
  if (extend_table(w, i + 1) < 0) return -1;
  char* p = nullptr;
  if (take_pooled(p, len + 1) < 0 && resize(p, len + 1) < 0) {
    if (count(w->lines) != old_count) resize(w->lines, old_count);
    return -1;
  }
  std::memcpy(p, s, std::size_t(len));
  p[len] = '\0';
  resize(w->lines[i], 0);
  w->lines[i] = p;
  w->altered = 1;
  return 0;
}

int delete_chars(Workspace* w, int i, int c, int k) {
  int len = line_length(w, i);
  if (c < 0 || c >= len || k <= 0) return 0;
  k = std::min(k, len - c);
  int bytes = line_bytes(w, i);
  int b0 = chars::byte_at(w, i, c), b1 = chars::byte_at(w, i, c + k);
  char* p = w->lines[i];
  std::memmove(p + b0, p + b1, std::size_t(bytes - b1));
  set_length(w, i, bytes - (b1 - b0));
  w->altered = 1;
  drop_trailing_empty(w);
  return 0;
}

int write_chars(Workspace* w, int i, int c, const Workspace* w2, int i2, int c2, int k) {
  if (c2 < 0) return -1;
  // A copy first: the source may be the very line that is reallocated.
  std::string tmp = chars::columns(w2, i2, c2, k);
  // Between a UTF-8 workspace and one of PC characters the characters
  // keep the glyphs they show.
  if (w2->utf8 != w->utf8)
    tmp = w->utf8 ? chars::from_pc(tmp.data(), int(tmp.size()), true)
                  : chars::to_pc(tmp.data(), int(tmp.size()));
  return write_text(w, i, c, tmp.data(), int(tmp.size()));
}

int split_line(Workspace* w, int i, int c) {
  int len = line_length(w, i);
  int n = count(w->lines);
  bool inserted = i + 1 < n;
  if (insert_lines(w, i + 1, 1) < 0) {
    error_box(wex_err_memory);
    return -1;
  }
  if (c < len) {
    if (write_chars(w, i + 1, 0, w, i, c, len - c) < 0) {
      if (inserted) delete_lines(w, i + 1, 1);
      error_box(wex_err_memory);
      return -1;
    }
    // Shrinking line i cannot fail; trailing empties stay (line i + 1 has text).
    set_length(w, i, chars::byte_at(w, i, c));
    w->altered = 1;
  }
  return 0;
}

int join_lines(Workspace* w, int i, int c) {
  if (line_length(w, i + 1) > 0) {
    if (write_chars(w, i, c, w, i + 1, 0, to_line_end) < 0) return -1;
  }
  return delete_lines(w, i + 1, 1);
}

int leading_spaces(const Workspace* w, int i) {
  const char* p = line_text(w, i);
  int n = 0;
  if (p)
    while (p[n] == ' ') ++n;
  return n;
}

void trim_trailing(Workspace* w, int i) {
  int len = line_bytes(w, i);
  const char* p = line_text(w, i);
  int n = len;
  while (n > 0 && p[n - 1] == ' ') --n;
  if (n != len) set_length(w, i, n);
}
