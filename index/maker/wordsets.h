// The file sets of an open word data file (.wdt) as the builder writes them.
//
// In the ordinary (fast) mode the whole file is held in memory once it is
// first needed and written back in large pieces by flush(); only the sets
// that changed are written, so the file's bytes are exactly those of a
// set-by-set update.  With CORVEL_PLAIN_IO=1 every read and write goes to
// the file at once, one set at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "index/db/database.h"
#include "platform/dos/mapping.h"

// A growable run of bytes in 1 MB chunks: it never moves what it holds, and
// new room comes zeroed from the allocator.  It can start as a private view
// of a file (map_file), whose pages are read when first touched.
class chunked_bytes {
 public:
  static constexpr std::size_t chunk_bits = 20, chunk = std::size_t{1} << chunk_bits;
  chunked_bytes() = default;
  ~chunked_bytes() { clear(); }
  chunked_bytes(const chunked_bytes&) = delete;
  chunked_bytes& operator=(const chunked_bytes&) = delete;
  chunked_bytes(chunked_bytes&& o) noexcept { *this = static_cast<chunked_bytes&&>(o); }
  chunked_bytes& operator=(chunked_bytes&& o) noexcept;
  std::size_t size() const { return size_; }
  std::uint8_t& operator[](std::size_t i) { return chunks_[i >> chunk_bits][i & (chunk - 1)]; }
  // Grows (zero bytes) or shrinks to n.
  void resize(std::size_t n);
  void clear();
  // The first length bytes of the open file, as a private view of it (what
  // is changed here stays here).  False, and empty, when the host cannot.
  bool map_file(int handle, std::size_t length);
  void append(const std::uint8_t* in, std::size_t n) {
    std::size_t at = size_;
    resize(size_ + n);
    copy_in(at, in, n);
  }
  void copy_out(std::size_t pos, std::uint8_t* out, std::size_t n);
  void copy_in(std::size_t pos, const std::uint8_t* in, std::size_t n);
  // The contiguous piece at pos: its address and how many bytes (<= n).
  std::uint8_t* piece(std::size_t pos, std::size_t n, std::size_t& got);

 private:
  std::vector<std::uint8_t*> chunks_;  // the first mapped_ lie in view_, the rest are allocated
  std::size_t mapped_ = 0;
  dos::private_mapping view_;
  std::size_t size_ = 0;
};

class word_sets {
 public:
  // Larger word data files are not held in memory.
  static constexpr long max_held = 1L << 30;

  // Takes an open .wdt handle (read/write) and the plain set size.
  void attach(int handle, std::uint16_t set_size, bool fast);
  void detach();  // forgets the memory copy (after flush)

  int handle() const { return handle_; }
  bool fast() const { return fast_; }
  std::uint16_t set_size() const { return set_size_; }

  // The length of the file as the builder sees it (with unwritten sets).
  long length();

  // Reads set_size bytes at pos into out; returns the count read (short at
  // the end of the file, -1 on an error).
  long read_set(long pos, std::uint8_t* out);
  // Writes set_size bytes at pos; returns the count written.
  long write_set(long pos, const std::uint8_t* in);
  // Reads up to count bytes at pos (rebuilds).  Count read or -1.
  long read_raw(long pos, std::uint8_t* out, std::size_t count);

  // Fast path of the scan: sets bit n of the set at pos when it is not set
  // yet.  1 newly set, 0 already set, -1 the set lies outside the file.
  int add_bit(long pos, long n);
  // Asks the processor for the byte add_bit(pos, n) will change.
  void prefetch(long pos, long n) {
    std::size_t at = static_cast<std::size_t>(pos + n / 8);
    if (pos >= 0 && at < image_.size()) __builtin_prefetch(&image_[at], 1);
  }
  // Appends an empty set (fast mode); returns its position.
  long append_empty();

  // Clears bit n in every set.  0, or -1 on a read or write failure.  In
  // the fast mode the clearing waits until the sets are next read or
  // written out, so that the files changed in a run cost one pass over the
  // sets together instead of one pass each; a bit set again in between
  // stays set, and add_bit reports it as newly set, as after the clearing.
  int remove_bit(long n);

  // Writes every changed set to the file.  0, or -1 on a write failure.
  int flush();

  // The clearing pass takes one more thread (up to max_clear_threads) for
  // every bytes_per_thread of sets: threads pay off only on a large pass,
  // which is bound by memory and page faults.
  static constexpr std::size_t max_clear_threads = 4;
  std::size_t bytes_per_thread = std::size_t{16} << 20;

  // Takes bytes known to equal the whole file as it is on the disk (a
  // rebuild's new file), instead of reading them back.
  void adopt(chunked_bytes&& bytes);

 private:
  int load();
  void mark_range(std::size_t from, std::size_t to);
  void clear_pending();

  // A file whose bits wait to be cleared: per set that existed then,
  // whether the bit was set again since.
  struct pending_clear {
    long n;
    std::size_t sets;                    // the sets there were
    std::vector<std::uint64_t> again;    // one bit per set: set again since
    bool set_again(std::size_t set) const { return (again[set >> 6] >> (set & 63)) & 1; }
  };
  std::vector<pending_clear> pending_;

  int handle_ = -1;
  std::uint16_t set_size_ = 8;
  bool fast_ = true;
  bool loaded_ = false;
  chunked_bytes image_;               // bytes from position 0 (header bytes unused)
  std::vector<std::uint8_t> dirty_;   // one flag per set
  long disk_length_ = 0;              // length of the file on disk
};
