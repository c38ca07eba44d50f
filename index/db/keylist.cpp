/*
 * Builds the key-ordered entry list from one image of a keyed index file. read() checks the
 * handle's header as the root, maps the file or, failing that, reads it into memory, and walks the
 * tree with a small explicit stack, checking each further node before stepping into it. The list
 * holds only offsets into that image, so a pointer from key() is good only until the next clear()
 * or read().
 */
#include "index/db/keylist.h"

#include <cstring>
#include <new>

#include "platform/dos/file.h"

namespace {

constexpr int off_used = index_off_used;
constexpr int off_first = index_off_first;
constexpr int off_entries = index_off_entries;
constexpr int off_levels = index_off_levels;

int get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

}  // namespace

void key_list::copy_out(std::size_t i, index_entry& e) const {
  e.child = get32(entry(i));
  e.record_position = record_position(i);
  std::strcpy(e.key, key(i));
}

void key_list::clear() {
  mapped_.unmap();
  read_.reset();
  base_ = nullptr;
  entries_.clear();
}

bool key_list::read(const index_handle& h) {
  clear();
  const int levels = get16(h.header + off_levels);
  if (levels < 1 || levels > index_max_levels || !index_node_sound(h.header, 0)) return false;
  long length = dos::file_length(h.file);
  if (length < index_header_size || length > 0x7FFFFFFFL) return false;
  // Mapped, the pages come straight from the file's cache; only the first
  // one, which takes the handle's header, is copied.
  const std::size_t size = static_cast<std::size_t>(length);
  if (mapped_.map(h.file, size, size)) {
    base_ = mapped_.data();
  } else {
    read_.reset(new (std::nothrow) std::uint8_t[size]);
    if (!read_ || dos::read_at(h.file, 0, read_.get(), size) != length) {
      clear();
      return false;
    }
    base_ = read_.get();
  }
  std::memcpy(base_, h.header, index_header_size);
  const std::uint8_t* file = base_;
  entries_.reserve(static_cast<std::size_t>(length) / 64);

  // An in-order walk: a node's first child's subtree, then each entry
  // followed by its child's subtree.
  struct frame {
    const std::uint8_t* node;
    std::int32_t position;
    int next;  // offset of the next entry, -1 before the first child
  };
  // The levels check above bounds this stack: a child is entered only when its depth is below
  // levels, which is at most index_max_levels.
  frame path[index_max_levels];
  path[0] = {file, 0, -1};
  int depth = 0;
  const char* last = nullptr;
  bool ok = true;
  while (ok && depth >= 0) {
    frame& f = path[depth];
    const int used = get16(f.node + off_used);
    std::int32_t child;
    if (f.next == -1) {
      child = get32(f.node + off_first);
      f.next = 0;
    } else if (f.next < used) {
      const std::uint8_t* e = f.node + off_entries + f.next;
      const char* key = reinterpret_cast<const char*>(e + 8);
      if (last && std::strcmp(key, last) <= 0) {
        ok = false;
        break;
      }
      last = key;
      entries_.push_back(static_cast<std::uint32_t>(e - file));
      child = get32(e);
      // An entry is 8 bytes of numbers, the key and its NUL, so "beta" takes 4 + 9 = 13 bytes.
      // Moving on before the descent lets the parent resume at the right entry.
      f.next += static_cast<int>(std::strlen(key)) + 9;
    } else {
      --depth;
      continue;
    }
    // -1 stands for no subtree; the same node goes on with its next entry.
    if (child == -1) continue;
    const int below = depth + 1;
    ok = below < levels && child >= index_header_size && (child - index_header_size) % index_node_size == 0 &&
         child <= length - index_node_size;
    // A child equal to a node on the current path would make the walk go round in a loop.
    for (int k = 0; ok && k <= depth; ++k) ok = path[k].position != child;
    if (!ok) break;
    const std::uint8_t* n = file + child;
    if (!index_node_sound(n, child)) {
      ok = false;
      break;
    }
    path[below] = {n, child, -1};
    depth = below;
  }
  if (!ok) clear();
  return ok;
}
