// Every entry of an open keyed index file in key order, taken from one read
// of the whole file instead of node by node through the node cache: for a
// reader that walks a whole file index, perhaps several times (ixseek's
// file list, the rescan of candidate files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recfile/recfile.h"

class key_list {
 public:
  std::size_t size() const { return positions_.size(); }
  bool empty() const { return positions_.empty(); }
  const char* key(std::size_t i) const { return keys_.data() + key_at_[i]; }
  std::int32_t record_position(std::size_t i) const { return positions_[i]; }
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
  std::vector<std::int32_t> positions_;
  std::vector<std::int32_t> children_;
  std::vector<std::uint32_t> key_at_;  // offsets into keys_
  std::string keys_;                   // the keys, each ended by a NUL
};
