#include "recfile/recfile.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/memory.h"

const char* const index_msg_open = "ERROR - CANNOT OPEN/CLOSE FILE";
const char* const index_msg_read = "ERROR WHILE READING FILE";
const char* const index_msg_write = "ERROR WHILE WRITING FILE";

namespace {
// The host's reason for the failed call that ends the program, or null.
const char* g_fatal_reason = nullptr;
}  // namespace

void index_fatal_default(const char* message, long record_number) {
  std::printf("\n  %s - Record Number %ld\n", message, record_number);
  std::fflush(stdout);
  if (g_fatal_reason) std::fprintf(stderr, "  Reason: %s.\n", g_fatal_reason);
  std::exit(1);
}
index_fatal_fn index_fatal_hook = index_fatal_default;

namespace {

constexpr int off_own = index_off_own;
constexpr int off_used = index_off_used;
constexpr int off_first = index_off_first;
constexpr int off_entries = index_off_entries;
constexpr int off_free_head = index_off_free_head;
constexpr int off_levels = index_off_levels;
constexpr int cache_slots = 32;

[[noreturn]] void fatal(const char* message, long record, const char* reason = nullptr) {
  g_fatal_reason = reason;
  index_fatal_hook(message, record);
  std::exit(1);
}

// A host call failed: its reason, when it gave one, goes with the message
// (the callers clear the DOS error before the call, so a short read at the
// end of a file gives none).
[[noreturn]] void fatal_io(const char* message, long record) {
  int err = dos::last_error();
  fatal(message, record, err != 0 ? dos::error_reason(err) : nullptr);
}

std::int32_t get32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24));
}
int get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
void put32(std::uint8_t* p, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
void put16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Accessors on a node's bytes.
int used(const std::uint8_t* n) { return get16(n + off_used); }
std::int32_t first_child(const std::uint8_t* n) { return get32(n + off_first); }
const std::uint8_t* entry_at(const std::uint8_t* n, int off) { return n + off_entries + off; }
std::uint8_t* entry_at(std::uint8_t* n, int off) { return n + off_entries + off; }
std::int32_t entry_child(const std::uint8_t* n, int off) { return get32(entry_at(n, off)); }
const char* entry_key(const std::uint8_t* n, int off) { return reinterpret_cast<const char*>(entry_at(n, off) + 8); }
int entry_size(const std::uint8_t* n, int off) { return static_cast<int>(std::strlen(entry_key(n, off))) + 9; }

// Offset of the last entry that starts before `limit`, or -1 when none.
int last_before(const std::uint8_t* n, int limit) {
  int o = 0, last = -1;
  while (o < limit && o < used(n)) {
    last = o;
    o += entry_size(n, o);
  }
  return last;
}

// A node read from disk must describe itself soundly before anything walks
// it: its own position, its used bytes, and entries that end exactly at
// used_bytes with keys of at most 99 characters.
bool node_sound(const std::uint8_t* n, std::int32_t position, index_node_table* table = nullptr) {
  if (table) table->valid = false;
  if (get32(n + off_own) != position) return false;
  int u = used(n);
  if (u < 0 || u > index_entries_size) return false;
  int o = 0, count = 0;
  while (o < u) {
    if (o + 9 > u) return false;
    if (table) table->at[count++] = static_cast<std::int16_t>(o);
    const std::uint8_t* key = entry_at(n, o) + 8;
    int limit = u - o - 8;
    if (limit > index_max_key + 1) limit = index_max_key + 1;
    const void* nul = std::memchr(key, 0, static_cast<std::size_t>(limit));
    if (!nul) return false;
    o += static_cast<int>(static_cast<const std::uint8_t*>(nul) - key) + 9;
  }
  if (o != u) return false;
  if (table) {
    table->count = static_cast<std::int16_t>(count);
    table->valid = true;
  }
  return true;
}

struct cache_slot {
  bool dirty = false;
  int file = 0;
  std::int32_t position = -1;
  std::uint8_t node[index_node_size] = {};
};

bool plausible_position(std::int32_t pos) {
  return pos >= index_header_size && (pos - index_header_size) % index_node_size == 0;
}

cache_slot g_cache[cache_slots];
index_node_table g_tables[cache_slots];  // the entry offsets of each slot's node
int g_current = 0;

// The nodes of a file held out of the cache (index_hold_nodes): node k at
// position 1030 + 1024 k, with its table.  Both lie in blocks of large pages
// that never move: the inserts of a whole word index go to nodes all over
// them.
class node_store {
 public:
  int file = 0;
  std::vector<std::uint8_t*> nodes;
  std::vector<index_node_table*> tables;

  node_store() = default;
  node_store(const node_store&) = delete;
  node_store& operator=(const node_store&) = delete;
  ~node_store() {
    for (void* b : blocks_) dos::free_large_block(b, dos::large_block_size);
  }
  // A new zeroed node at the end, with an empty table.
  std::uint8_t* add() {
    nodes.push_back(static_cast<std::uint8_t*>(carve(node_room_, node_left_, index_node_size)));
    tables.push_back(new (carve(table_room_, table_left_, sizeof(index_node_table))) index_node_table());
    return nodes.back();
  }

 private:
  // size bytes from the block at room (left of them there), a new block
  // when that one is used up.
  void* carve(std::uint8_t*& room, std::size_t& left, std::size_t size) {
    if (left < size) {
      void* b = dos::large_block(dos::large_block_size);
      if (!b) throw std::bad_alloc();
      blocks_.push_back(b);
      room = static_cast<std::uint8_t*>(b);
      left = dos::large_block_size;
    }
    void* p = room;
    room += size;
    left -= size;
    return p;
  }
  std::vector<void*> blocks_;
  std::uint8_t* node_room_ = nullptr;
  std::uint8_t* table_room_ = nullptr;
  std::size_t node_left_ = 0, table_left_ = 0;
};
// The held files' stores.  A file is used by one thread at a time, and
// threads may hold files of their own: a thread looks only at the slot of
// its own file, found by the file's number, which a slot takes after its
// store and gives up before the store goes (and before the file closes, so
// the number is not another's yet).
constexpr int store_slots = 8;
struct store_slot {
  std::atomic<int> file{0};  // 0 free, -1 being filled
  node_store* store = nullptr;
};
store_slot g_stores[store_slots];

node_store* store_of(int file) {
  for (store_slot& slot : g_stores)
    if (slot.file.load(std::memory_order_acquire) == file) return slot.store;
  return nullptr;
}

// Whether a slot is free (holding is the main thread's, so it stays so
// until add_store takes it).
bool store_slot_free() {
  for (const store_slot& slot : g_stores)
    if (slot.file.load(std::memory_order_acquire) == 0) return true;
  return false;
}

// False when every slot is taken.
bool add_store(std::unique_ptr<node_store> st) {
  for (store_slot& slot : g_stores) {
    int free = 0;
    if (!slot.file.compare_exchange_strong(free, -1, std::memory_order_acquire)) continue;
    slot.store = st.release();
    slot.file.store(slot.store->file, std::memory_order_release);
    return true;
  }
  return false;
}

void drop_store(int file) {
  for (store_slot& slot : g_stores)
    if (slot.file.load(std::memory_order_acquire) == file) {
      node_store* st = slot.store;
      slot.store = nullptr;
      slot.file.store(0, std::memory_order_release);
      delete st;
      return;
    }
}

// The table of a node buffer: the root's in the handle, a cached or held
// node's beside it; none for other buffers.
index_node_table* table_of(index_handle& h, const std::uint8_t* n) {
  if (n == h.header) return &h.root_table;
  if (node_store* st = store_of(h.file)) {
    const std::int32_t pos = get32(n + off_own);
    if (!plausible_position(pos)) return nullptr;
    const std::size_t k = static_cast<std::size_t>((pos - index_header_size) / index_node_size);
    return k < st->nodes.size() && st->nodes[k] == n ? st->tables[k] : nullptr;
  }
  const auto at = reinterpret_cast<std::uintptr_t>(n), first = reinterpret_cast<std::uintptr_t>(&g_cache[0]);
  if (at < first || at >= first + sizeof g_cache) return nullptr;
  const std::size_t i = (at - first) / sizeof(cache_slot);
  return n == g_cache[i].node ? &g_tables[i] : nullptr;
}

// The entry offsets of a sound node, from its bytes.
void build_table(const std::uint8_t* n, index_node_table& t) {
  int u = used(n), o = 0, count = 0;
  while (o < u && count < static_cast<int>(sizeof t.at / sizeof t.at[0])) {
    t.at[count++] = static_cast<std::int16_t>(o);
    o += entry_size(n, o);
  }
  t.count = static_cast<std::int16_t>(count);
  t.valid = o == u;
}

// Changes whenever node bytes may change: a slot loaded, an insertion, a
// file opened, created or closed.  A cursor found to fit its node stays so
// while it is unchanged.  Each thread counts its own: its cursors are over
// its own files.
thread_local unsigned long g_node_epoch = 1;
struct node_change {
  node_change() { ++g_node_epoch; }
  ~node_change() { ++g_node_epoch; }
};
bool g_cache_ready = false;

void init_cache() {
  if (g_cache_ready) return;
  for (cache_slot& s : g_cache) {
    s.dirty = false;
    s.file = 0;
    s.position = -1;
  }
  g_current = 0;
  g_cache_ready = true;
}

void write_block(int file, std::int32_t pos, const std::uint8_t* data, int size) {
  dos::set_last_error(0);
  if (dos::write_at(file, pos, data, static_cast<std::size_t>(size)) != size) fatal_io(index_msg_write, pos);
}

void write_back(cache_slot& s) {
  if (s.dirty && s.position >= 0) write_block(s.file, s.position, s.node, index_node_size);
  s.dirty = false;
}

// The next slot round-robin from the current one, written back and handed
// to (file, pos).  It becomes current.
cache_slot& take_slot(int file, std::int32_t pos) {
  ++g_node_epoch;
  g_current = (g_current + 1) % cache_slots;
  cache_slot& s = g_cache[g_current];
  write_back(s);
  s.file = file;
  s.position = pos;
  s.dirty = false;
  g_tables[g_current].valid = false;
  return s;
}


// The node at `level` with position `pos`; the root for level 0.
std::uint8_t* fetch(index_handle& h, int level, std::int32_t pos) {
  if (level == 0) {
    h.path[0].position = 0;
    return h.header;
  }
  if (level >= index_max_levels || !plausible_position(pos)) fatal(index_msg_read, pos);
  for (int k = 0; k < level; ++k)
    if (h.path[k].position == pos) fatal(index_msg_read, pos);  // points back up the path
  if (node_store* st = store_of(h.file)) {
    const std::size_t k = static_cast<std::size_t>((pos - index_header_size) / index_node_size);
    if (k >= st->nodes.size()) fatal(index_msg_read, pos);
    h.path[level].position = pos;
    return st->nodes[k];
  }
  for (int i = 0; i < cache_slots; ++i) {
    cache_slot& s = g_cache[i];
    if (s.file == h.file && s.position == pos) {
      g_current = i;
      h.path[level].position = pos;
      return s.node;
    }
  }
  cache_slot& s = take_slot(h.file, pos);
  dos::set_last_error(0);
  if (dos::read_at(h.file, pos, s.node, index_node_size) != index_node_size ||
      !node_sound(s.node, pos, &g_tables[g_current])) {
    s.position = -1;
    fatal_io(index_msg_read, pos);
  }
  h.path[level].position = pos;
  return s.node;
}

void mark_dirty(index_handle& h, int level) {
  if (level == 0)
    h.header_dirty = true;
  else if (!store_of(h.file))  // (held nodes are all written at close)
    g_cache[g_current].dirty = true;
}

std::uint8_t* cursor_node(index_handle& h) { return fetch(h, h.level, h.path[h.level].position); }

// Level below `level`, refusing a tree deeper than the header says or than
// the path can hold.
int down(const index_handle& h, int level, std::int32_t child) {
  int next = level + 1;
  if (next >= index_max_levels || next >= get16(h.header + off_levels)) fatal(index_msg_read, child);
  return next;
}

// Scans a node for key: true when an equal key is met; offset is the equal
// entry's, or the last smaller entry's (-1 when none).  With the node's
// table (its keys known to be in order) the scan halves its way through the
// entries; the answer is the one the walk below gives.
bool scan(const std::uint8_t* n, const char* key, std::int16_t& offset, index_node_table* table = nullptr) {
  if (table) {
    if (!table->valid) build_table(n, *table);
    if (table->valid) {
      int lo = 0, hi = table->count;  // the first entry not smaller than key is in [lo, hi]
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        const char* k = entry_key(n, table->at[mid]);
        // Most keys differ in their first byte: no call for those.
        int c = key[0] != k[0] ? static_cast<unsigned char>(key[0]) - static_cast<unsigned char>(k[0])
                               : std::strcmp(key, k);
        if (c == 0) {
          offset = table->at[mid];
          return true;
        }
        if (c < 0)
          hi = mid;
        else
          lo = mid + 1;
      }
      offset = static_cast<std::int16_t>(lo > 0 ? table->at[lo - 1] : -1);
      return false;
    }
  }
  int u = used(n);
  int o = 0, last = -1;
  while (o < u) {
    int c = std::strcmp(key, entry_key(n, o));
    if (c == 0) {
      offset = static_cast<std::int16_t>(o);
      return true;
    }
    if (c < 0) break;
    last = o;
    o += entry_size(n, o);
  }
  offset = static_cast<std::int16_t>(last);
  return false;
}

// Search from the root.  A lookup stops at the first equal key; the
// insertion search always ends in a leaf and tells whether it met the key.
bool search(index_handle& h, const char* key, bool stop_early) {
  int level = 0;
  std::uint8_t* n = fetch(h, 0, 0);
  bool met = false;
  for (;;) {
    bool found = scan(n, key, h.path[level].offset, h.ordered ? table_of(h, n) : nullptr);
    h.level = level;
    if (found && stop_early) return true;
    met = met || found;
    int off = h.path[level].offset;
    std::int32_t child = off == -1 ? first_child(n) : entry_child(n, off);
    if (child == -1) return met;
    level = down(h, level, child);
    n = fetch(h, level, child);
  }
}

void copy_out(const std::uint8_t* n, int off, index_entry& e) {
  const std::uint8_t* p = entry_at(n, off);
  e.child = get32(p);
  e.record_position = get32(p + 4);
  std::memcpy(e.key, p + 8, static_cast<std::size_t>(entry_size(n, off) - 8));
}

// A position for a new node: the head of the free list, else the end.
// Nothing in this system releases nodes, so a free list can only come from
// a damaged file; its head must not name a node in use (cached or on the
// cursor's path), or two buffers would hold one node.
std::int32_t new_position(index_handle& h) {
  // (A file is held only with no free list.)
  if (node_store* st = store_of(h.file))
    return static_cast<std::int32_t>(index_header_size + index_node_size * static_cast<long>(st->nodes.size()));
  std::int32_t head = get32(h.header + off_free_head);
  if (head != -1) {
    bool in_use = !plausible_position(head);
    for (const cache_slot& s : g_cache)
      if (s.file == h.file && s.position == head) in_use = true;
    for (const index_path_element& p : h.path)
      if (p.position == head) in_use = true;
    std::uint8_t next[4];
    if (in_use || dos::read_at(h.file, head, next, 4) != 4) fatal(index_msg_read, head);
    put32(h.header + off_free_head, get32(next));
    h.header_dirty = true;
    return head;
  }
  long len = dos::file_length(h.file);
  if (len < 0 || len > 0x7FFFFFFFL - index_node_size) fatal(index_msg_write, len < 0 ? 0 : len);
  return static_cast<std::int32_t>(len);
}

// True when off is -1, used_bytes or the start of an entry of node n.  A
// cursor that does not fit its node can only come from a damaged file.
bool cursor_fits(const std::uint8_t* n, int off, const index_node_table* table = nullptr) {
  int u = used(n);
  if (off == -1 || off == u) return true;
  if (off < 0 || off > u) return false;
  if (table && table->valid) return std::binary_search(table->at, table->at + table->count, off);
  int o = 0;
  while (o < off) o += entry_size(n, o);
  return o == off;
}

// The node at the cursor's level, refusing a cursor offset that does not fit.
std::uint8_t* checked_cursor_node(index_handle& h, int level) {
  std::uint8_t* n = fetch(h, level, h.path[level].position);
  index_path_element& p = h.path[level];
  if (p.fits_epoch == g_node_epoch && p.fits_position == p.position && p.fits_offset == p.offset) return n;
  if (!cursor_fits(n, p.offset, table_of(h, n))) fatal(index_msg_read, p.position);
  p.fits_position = p.position;
  p.fits_offset = p.offset;
  p.fits_epoch = g_node_epoch;
  return n;
}

void insert_bytes(index_handle& h, std::uint8_t* n, int at, const std::uint8_t* entry, int size) {
  int u = used(n);
  std::memmove(entry_at(n, at + size), entry_at(n, at), static_cast<std::size_t>(u - at));
  std::memcpy(entry_at(n, at), entry, static_cast<std::size_t>(size));
  put16(n + off_used, u + size);
  // The table takes the new entry at its place, the ones after it moved up.
  index_node_table* t = table_of(h, n);
  if (!t || !t->valid) return;
  int k = t->count;
  while (k > 0 && t->at[k - 1] >= at) --k;
  if ((k < t->count && t->at[k] != at) || t->count + 1 > static_cast<int>(sizeof t->at / sizeof t->at[0])) {
    t->valid = false;
    return;
  }
  for (int j = t->count; j > k; --j) t->at[j] = static_cast<std::int16_t>(t->at[j - 1] + size);
  t->at[k] = static_cast<std::int16_t>(at);
  ++t->count;
}

int bytes_size(const std::uint8_t* entry) {
  return static_cast<int>(std::strlen(reinterpret_cast<const char*>(entry + 8))) + 9;
}

// Splits the node at `level` (entries U bytes) that cannot take entry N at
// offset b.  Leaves the middle entry, whose child is the new right node, in M.
void split(index_handle& h, int level, std::uint8_t* node, const std::uint8_t* N, int b,
           std::uint8_t M[sizeof(index_entry)]) {
  int U = used(node);
  int m = last_before(node, U / 2 + 4);
  if (index_node_table* t = table_of(h, node)) t->valid = false;
  int n_size = bytes_size(N);
  if (m == b) {
    std::memcpy(M, N, static_cast<std::size_t>(n_size));
  } else {
    int ms = entry_size(node, m);
    std::memcpy(M, entry_at(node, m), static_cast<std::size_t>(ms));
    std::memmove(entry_at(node, m), entry_at(node, m + ms), static_cast<std::size_t>(U - m - ms));
    U -= ms;
    put16(node + off_used, U);
  }
  int m_size = bytes_size(M);

  std::int32_t rpos = new_position(h);
  node_store* st = store_of(h.file);
  std::uint8_t* right = st ? st->add() : take_slot(h.file, rpos).node;
  std::memset(right, 0, index_node_size);
  put32(right + off_own, rpos);
  std::memcpy(entry_at(right, 0), entry_at(node, m), static_cast<std::size_t>(U - m));
  put16(right + off_used, U - m);
  put32(right + off_first, get32(M));
  put16(node + off_used, m);
  put32(M, rpos);

  if (b < m) {
    insert_bytes(h, node, b, N, n_size);
  } else if (b > m) {
    int rb = b - m - m_size;
    insert_bytes(h, right, rb, N, n_size);
    h.path[level].position = rpos;
    h.path[level].offset = static_cast<std::int16_t>(rb);
  }
  if (!st) write_block(h.file, rpos, right, index_node_size);
}

// The root was split and M must go up: the old root moves out as the left
// half and a new root holds M alone.
void new_root(index_handle& h, const std::uint8_t* M) {
  for (int k = index_max_levels - 1; k > 0; --k) h.path[k] = h.path[k - 1];
  std::uint8_t left[index_node_size];
  std::memcpy(left, h.header, index_node_size);
  std::int32_t lpos = new_position(h);
  put32(left + off_own, lpos);
  if (node_store* st = store_of(h.file))
    std::memcpy(st->add(), left, index_node_size);
  else
    write_block(h.file, lpos, left, index_node_size);
  int ms = bytes_size(M);
  h.root_table.valid = false;
  put32(h.header + off_first, lpos);
  std::memcpy(entry_at(h.header, 0), M, static_cast<std::size_t>(ms));
  put16(h.header + off_used, ms);
  h.level = 0;
  h.path[0].position = 0;
  h.path[0].offset = 0;
  put16(h.header + off_levels, get16(h.header + off_levels) + 1);
  h.header_dirty = true;
}

void reset_cursor(index_handle& h) {
  h.level = 0;
  for (index_path_element& p : h.path) p = index_path_element{};
  h.path[0].position = 0;
  h.path[0].offset = -1;
}

}  // namespace

int index_create(const char* name, index_handle& h) {
  node_change change;
  init_cache();
  dos::set_last_error(0);
  int f = dos::create(name);
  if (f < 1) fatal_io(index_msg_open, 0);
  h.file = f;
  std::memset(h.header, 0, sizeof h.header);
  put32(h.header + off_own, 0);
  put16(h.header + off_used, 0);
  put32(h.header + off_first, -1);
  put32(h.header + off_free_head, -1);
  put16(h.header + off_levels, 1);
  reset_cursor(h);
  h.header_dirty = false;
  h.ordered = true;
  h.root_table.valid = false;
  write_block(f, 0, h.header, index_header_size);
  return 1;
}

int index_open(const char* name, index_handle& h, index_access access) {
  node_change change;
  init_cache();
  dos::set_last_error(0);
  int f = dos::open(name, access == index_access::read_write ? dos::open_mode::read_write : dos::open_mode::read);
  if (f < 1) fatal_io(index_msg_open, 0);
  h.file = f;
  if (dos::read_at(f, 0, h.header, index_header_size) != index_header_size) fatal_io(index_msg_read, 0);
  if (!index_header_sound(h.header)) fatal(index_msg_read, 0);
  h.header_dirty = false;
  h.ordered = access == index_access::read_write;
  h.root_table.valid = false;
  reset_cursor(h);
  return 1;
}

int index_close(index_handle& h) {
  node_change change;
  if (h.header_dirty) write_block(h.file, 0, h.header, index_header_size);
  h.header_dirty = false;
  if (node_store* st = store_of(h.file)) {
    for (std::size_t k = 0; k < st->nodes.size(); ++k)
      write_block(h.file, static_cast<std::int32_t>(index_header_size + index_node_size * static_cast<long>(k)),
                  st->nodes[k], index_node_size);
    drop_store(h.file);
  }
  for (cache_slot& s : g_cache)
    if (s.file == h.file && s.position != -1) write_back(s);
  for (cache_slot& s : g_cache)
    if (s.file == h.file) s.position = -1;
  int f = h.file;
  h.file = 0;
  dos::set_last_error(0);
  if (dos::close(f) != 0) fatal_io(index_msg_write, 0);
  return 1;
}

void index_discard(index_handle& h) {
  node_change change;
  drop_store(h.file);
  for (cache_slot& s : g_cache)
    if (s.file == h.file) {
      s.position = -1;
      s.dirty = false;
    }
  if (h.file > 0) dos::close(h.file);
  h.file = 0;
  h.header_dirty = false;
}

int index_hold_nodes(index_handle& h) {
  node_change change;
  if (store_of(h.file)) return 1;
  if (get32(h.header + off_free_head) != -1 || !store_slot_free()) return 0;
  const long len = dos::file_length(h.file);
  if (len < index_header_size || (len - index_header_size) % index_node_size != 0) return 0;
  // The file's cached nodes go to the file first, then every node comes in.
  for (cache_slot& s : g_cache)
    if (s.file == h.file && s.position != -1) {
      write_back(s);
      s.position = -1;
    }
  auto st = std::make_unique<node_store>();
  st->file = h.file;
  for (long pos = index_header_size; pos < len; pos += index_node_size) {
    std::uint8_t* n = st->add();
    dos::set_last_error(0);
    if (dos::read_at(h.file, pos, n, index_node_size) != index_node_size) fatal_io(index_msg_read, pos);
    if (!node_sound(n, static_cast<std::int32_t>(pos), st->tables.back())) fatal(index_msg_read, pos);
  }
  if (!add_store(std::move(st))) return 0;
  return 1;
}

static int insert_at_cursor(index_entry& entry, index_handle& h, std::size_t klen, bool checked = true);

int index_insert(index_entry& entry, index_handle& h) {
  node_change change;
  std::size_t klen = ::strnlen(entry.key, sizeof entry.key);
  if (klen > static_cast<std::size_t>(index_max_key)) return -1;
  if (search(h, entry.key, false)) return 0;
  // The path holds 8 levels: refuse a key that could make the root split
  // once the tree is that deep.
  if (get16(h.header + off_levels) >= index_max_levels &&
      used(h.header) + static_cast<int>(sizeof(index_entry)) > index_entries_size)
    return -1;

  return insert_at_cursor(entry, h, klen);
}

// Steps 2 to 6 of an insertion, the cursor standing where the insertion
// search left it.
static int insert_at_cursor(index_entry& entry, index_handle& h, std::size_t klen, bool checked) {
  entry.child = -1;
  std::uint8_t N[sizeof(index_entry)];
  std::uint8_t M[sizeof(index_entry)];
  put32(N, -1);
  put32(N + 4, entry.record_position);
  std::memcpy(N + 8, entry.key, klen + 1);
  N[8 + klen] = 0;

  int level = h.level;
  std::uint8_t* node = checked ? checked_cursor_node(h, level) : cursor_node(h);
  bool did_split = false;
  for (;;) {
    int off = h.path[level].offset;
    int b = off == -1 ? 0 : off + entry_size(node, off);
    h.path[level].offset = static_cast<std::int16_t>(b);
    mark_dirty(h, level);
    int size = bytes_size(N);
    if (used(node) + size <= index_entries_size) {
      insert_bytes(h, node, b, N, size);
      break;
    }
    split(h, level, node, N, b, M);
    did_split = true;
    --level;
    if (level < 0) {
      new_root(h, M);
      break;
    }
    node = checked ? checked_cursor_node(h, level) : fetch(h, level, h.path[level].position);
    std::memcpy(N, M, sizeof M);
  }
  if (did_split) search(h, entry.key, false);
  return 1;
}

namespace {
// Where the last append left the rightmost leaf: a following append on the
// same file finds its path in the cursor without walking the nodes again
// (each thread's own).
struct append_mark {
  int file = -1;
  std::int32_t leaf = -1;
  int used = -1;
  int levels = 0;
};
thread_local append_mark g_append;
}  // namespace

int index_append(index_entry& entry, index_handle& h) {
  node_change change;
  std::size_t klen = ::strnlen(entry.key, sizeof entry.key);
  if (klen > static_cast<std::size_t>(index_max_key) || klen == 0) return index_insert(entry, h);
  int levels = get16(h.header + off_levels);
  bool trusted = g_append.file == h.file && g_append.levels == levels && h.level == levels - 1 &&
                 h.path[h.level].position == g_append.leaf && used(cursor_node(h)) == g_append.used;
  // And every level's cursor entry is the last of its node, on one path.
  for (int level = 0; trusted && level < levels; ++level) {
    std::uint8_t* n = fetch(h, level, h.path[level].position);
    int off = h.path[level].offset;
    std::int32_t below = level + 1 < levels ? h.path[level + 1].position : -1;
    trusted = off >= 0 && off + 9 <= used(n) && off + entry_size(n, off) == used(n) && entry_child(n, off) == below;
  }
  if (!trusted) {
    // Walk the rightmost path: the last entry at every level.
    int level = 0;
    std::uint8_t* n = fetch(h, 0, 0);
    for (;;) {
      int u = used(n);
      h.path[level].offset = static_cast<std::int16_t>(u > 0 ? last_before(n, u) : -1);
      h.level = level;
      int off = h.path[level].offset;
      std::int32_t child = off == -1 ? first_child(n) : entry_child(n, off);
      if (child == -1) break;
      level = down(h, level, child);
      n = fetch(h, level, child);
    }
  }
  std::uint8_t* leaf = cursor_node(h);
  int off = h.path[h.level].offset;
  // An empty leaf below the root (only in a damaged file) says nothing
  // about the keys above it: the ordinary insertion decides.
  if (off == -1 ? h.level > 0 : std::strcmp(entry.key, entry_key(leaf, off)) <= 0) {
    g_append.file = -1;
    return index_insert(entry, h);
  }
  // Inner levels hold only keys smaller than the leaf's last one, so the
  // key is greater than all: the insertion search would give this path.
  if (levels >= index_max_levels && used(h.header) + static_cast<int>(sizeof(index_entry)) > index_entries_size)
    return -1;
  int rc = insert_at_cursor(entry, h, klen, false);
  g_append.file = h.file;
  g_append.levels = get16(h.header + off_levels);
  g_append.leaf = h.path[h.level].position;
  g_append.used = used(cursor_node(h));
  return rc;
}

int index_find(index_entry& entry, index_handle& h) {
  entry.key[index_max_key] = 0;
  if (!search(h, entry.key, true)) return 0;
  copy_out(cursor_node(h), h.path[h.level].offset, entry);
  return 1;
}

int index_seek(index_entry& entry, index_handle& h) {
  entry.key[index_max_key] = 0;
  if (search(h, entry.key, true)) {
    copy_out(cursor_node(h), h.path[h.level].offset, entry);
    return 1;
  }
  return index_next(entry, h) == 1 ? 0 : -2;
}

int index_first(index_entry& entry, index_handle& h) {
  int level = 0;
  std::uint8_t* n = fetch(h, 0, 0);
  h.path[0].offset = -1;
  std::int32_t c;
  while ((c = first_child(n)) != -1) {
    level = down(h, level, c);
    n = fetch(h, level, c);
    h.path[level].offset = -1;
  }
  h.level = level;
  return index_next(entry, h);
}

int index_last(index_entry& entry, index_handle& h) {
  int level = 0;
  std::uint8_t* n = fetch(h, 0, 0);
  while (used(n) > 0) {
    int off = last_before(n, used(n));
    h.path[level].offset = static_cast<std::int16_t>(off);
    std::int32_t c = entry_child(n, off);
    if (c == -1) break;
    level = down(h, level, c);
    n = fetch(h, level, c);
  }
  h.level = level;
  h.path[level].offset = static_cast<std::int16_t>(used(n));
  return index_prev(entry, h);
}

namespace {

// The key of the current entry, when the cursor stands on one ("" otherwise).
// A walk step must move strictly past it; a step that does not can only
// come from a damaged file (a node reached twice), and stopping it there
// keeps every walk finite.
bool current_key(index_handle& h, const std::uint8_t* n, char out[index_max_key + 1]) {
  int off = h.path[h.level].offset;
  if (off < 0 || off >= used(n)) return false;
  std::strcpy(out, entry_key(n, off));
  return true;
}

void check_order(index_handle& h, bool had, const char* before, const std::uint8_t* n, bool forward) {
  if (!had) return;
  int c = std::strcmp(entry_key(n, h.path[h.level].offset), before);
  if (forward ? c <= 0 : c >= 0) fatal(index_msg_read, h.path[h.level].position);
}

}  // namespace

int index_next(index_entry& entry, index_handle& h) {
  int level = h.level;
  std::uint8_t* n = checked_cursor_node(h, level);
  char before[index_max_key + 1];
  bool had = current_key(h, n, before);
  int off = h.path[level].offset;
  std::int32_t sub = off == -1 ? first_child(n) : off >= used(n) ? -1 : entry_child(n, off);
  while (sub != -1) {
    level = down(h, level, sub);
    n = fetch(h, level, sub);
    h.path[level].offset = -1;
    h.level = level;
    sub = first_child(n);
  }
  for (;;) {
    int u = used(n);
    off = h.path[level].offset;
    int next = off == -1 ? 0 : off >= u ? u : off + entry_size(n, off);
    h.path[level].offset = static_cast<std::int16_t>(next);
    if (next < u) {
      // The next entry of a node whose offset fit: it fits too.
      index_path_element& p = h.path[level];
      p.fits_position = p.position;
      p.fits_offset = p.offset;
      p.fits_epoch = g_node_epoch;
      break;
    }
    if (level == 0) {
      h.level = 0;
      return -2;
    }
    --level;
    h.level = level;
    n = checked_cursor_node(h, level);
  }
  h.level = level;
  check_order(h, had, before, n, true);
  copy_out(n, h.path[level].offset, entry);
  return 1;
}

int index_prev(index_entry& entry, index_handle& h) {
  // Before the root's first entry is before every key: where a fresh open
  // and an earlier -2 leave the cursor.  (Descending into the first child
  // from there would give a key from the middle of the index.)
  if (h.level == 0 && h.path[0].offset == -1) return -2;
  int level = h.level;
  std::uint8_t* n = checked_cursor_node(h, level);
  char before[index_max_key + 1];
  bool had = current_key(h, n, before);
  int off = h.path[level].offset;
  off = off > 0 ? last_before(n, off) : -1;
  h.path[level].offset = static_cast<std::int16_t>(off);
  std::int32_t sub = off == -1 ? first_child(n) : entry_child(n, off);
  while (sub != -1) {
    level = down(h, level, sub);
    n = fetch(h, level, sub);
    h.level = level;
    off = used(n) > 0 ? last_before(n, used(n)) : -1;
    h.path[level].offset = static_cast<std::int16_t>(off);
    sub = off == -1 ? first_child(n) : entry_child(n, off);
  }
  if (h.path[level].offset == -1) {
    do {
      if (level == 0) {
        h.level = 0;
        return -2;
      }
      --level;
    } while (h.path[level].offset == -1);
    h.level = level;
    n = checked_cursor_node(h, level);
    if (h.path[level].offset >= used(n)) fatal(index_msg_read, h.path[level].position);
  }
  h.level = level;
  check_order(h, had, before, n, false);
  copy_out(n, h.path[level].offset, entry);
  return 1;
}

bool index_node_sound(const std::uint8_t* node, std::int32_t position) { return node_sound(node, position); }

bool index_header_sound(const std::uint8_t header[index_header_size]) {
  int levels = get16(header + off_levels);
  return node_sound(header, 0) && levels >= 1 && levels <= index_max_levels;
}

int index_level_count(const index_handle& h) { return get16(h.header + off_levels); }
