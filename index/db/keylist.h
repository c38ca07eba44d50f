// Every entry of an open keyed index file in key order, taken from one read
// of the whole file instead of node by node through the node cache: for a
// reader that walks a whole file index, perhaps several times (ixseek's
// file list, the rescan of candidate files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dos/mapping.h"
#include "recfile/recfile.h"

class key_list {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const char* key(std::size_t i) const { return reinterpret_cast<const char*>(entry(i) + 8); }
  std::int32_t record_position(std::size_t i) const { return get32(entry(i) + 4); }
  // Entry i as index_next copies it out.
  void copy_out(std::size_t i, index_entry& e) const;
  void clear();

  // Reads the file behind h whole and lists its entries, the root taken from
  // h's header as index_open read it.  True when every node reached is sound
  // as the keyed index library checks it (its own position, its used bytes
  // and entries, no deeper than the header's levels, never a node of its own
  // path, keys strictly ascending): then the list is exactly what
  // index_first and index_next give.  False, with the list empty, when the
  // file cannot be read so or anything about it is not sound; a caller then
  // walks it with index_next, which reports the fault as it always does.
  bool read(const index_handle& h);

 private:
  const std::uint8_t* entry(std::size_t i) const { return base_ + entries_[i]; }
  static std::int32_t get32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
  }
  // The file as mapped (or, where it cannot be, read), its header replaced
  // by the handle's; the entries are listed by their offsets in it.
  dos::private_mapping mapped_;
  std::unique_ptr<std::uint8_t[]> read_;
  std::uint8_t* base_ = nullptr;
  std::vector<std::uint32_t> entries_;
};
