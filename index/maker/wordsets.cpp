#include "index/maker/wordsets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dos/cores.h"
#include "platform/dos/file.h"

chunked_bytes& chunked_bytes::operator=(chunked_bytes&& o) noexcept {
  if (this != &o) {
    clear();
    chunks_ = std::move(o.chunks_);
    mapped_ = o.mapped_;
    view_ = std::move(o.view_);
    size_ = o.size_;
    o.chunks_.clear();
    o.mapped_ = 0;
    o.size_ = 0;
  }
  return *this;
}

void chunked_bytes::resize(std::size_t n) {
  if (n < size_) {
    // Bytes past the new end must read as zero when the run grows again.
    std::size_t keep = (n + chunk - 1) >> chunk_bits;
    if (n & (chunk - 1)) std::memset(chunks_[n >> chunk_bits] + (n & (chunk - 1)), 0, chunk - (n & (chunk - 1)));
    for (std::size_t k = keep; k < chunks_.size(); ++k)
      if (k >= mapped_) std::free(chunks_[k]);
    chunks_.resize(keep);
    if (mapped_ > keep) mapped_ = keep;
    size_ = n;
    return;
  }
  std::size_t need = (n + chunk - 1) >> chunk_bits;
  while (chunks_.size() < need) {
    auto* p = static_cast<std::uint8_t*>(std::calloc(1, chunk));
    if (!p) throw std::bad_alloc();
    chunks_.push_back(p);
  }
  size_ = n;
}

void chunked_bytes::clear() {
  for (std::size_t k = mapped_; k < chunks_.size(); ++k) std::free(chunks_[k]);
  chunks_.clear();
  mapped_ = 0;
  view_.unmap();
  size_ = 0;
}

bool chunked_bytes::map_file(int handle, std::size_t length) {
  clear();
  const std::size_t count = (length + chunk - 1) >> chunk_bits;
  if (count == 0 || !view_.map(handle, length, count << chunk_bits)) return false;
  for (std::size_t k = 0; k < count; ++k) chunks_.push_back(view_.data() + (k << chunk_bits));
  mapped_ = count;
  size_ = length;
  return true;
}

std::uint8_t* chunked_bytes::piece(std::size_t pos, std::size_t n, std::size_t& got) {
  std::size_t off = pos & (chunk - 1);
  got = chunk - off < n ? chunk - off : n;
  return chunks_[pos >> chunk_bits] + off;
}

void chunked_bytes::copy_out(std::size_t pos, std::uint8_t* out, std::size_t n) {
  while (n) {
    std::size_t got;
    std::uint8_t* p = piece(pos, n, got);
    std::memcpy(out, p, got);
    out += got;
    pos += got;
    n -= got;
  }
}

void chunked_bytes::copy_in(std::size_t pos, const std::uint8_t* in, std::size_t n) {
  while (n) {
    std::size_t got;
    std::uint8_t* p = piece(pos, n, got);
    std::memcpy(p, in, got);
    in += got;
    pos += got;
    n -= got;
  }
}

void word_sets::attach(int handle, std::uint16_t set_size, bool fast) {
  handle_ = handle;
  set_size_ = set_size;
  // A word data file too large to keep in memory is worked on directly.
  fast_ = fast && dos::file_length(handle) <= max_held;
  loaded_ = false;
  pending_.clear();
  image_.clear();
  dirty_.clear();
}

void word_sets::detach() {
  pending_.clear();
  loaded_ = false;
  image_.clear();
  dirty_.clear();
  dirty_.shrink_to_fit();
  handle_ = -1;
}

void word_sets::mark_range(std::size_t from, std::size_t to) {
  if (to <= from || to <= static_cast<std::size_t>(word_header_size)) return;
  if (from < static_cast<std::size_t>(word_header_size)) from = word_header_size;
  std::size_t first = (from - word_header_size) / set_size_;
  std::size_t last = (to - word_header_size - 1) / set_size_;
  if (last >= dirty_.size()) dirty_.resize(last + 1, 0);
  for (std::size_t k = first; k <= last; ++k) dirty_[k] = 1;
}

int word_sets::load() {
  if (loaded_) return 0;
  long len = dos::file_length(handle_);
  if (len < 0) return -1;
  // The file's pages are taken into the view as they are touched; the
  // sets not touched are never read at all.
  const bool mapped = image_.map_file(handle_, static_cast<std::size_t>(len));
  if (!mapped) image_.resize(static_cast<std::size_t>(len));
  for (std::size_t at = 0; !mapped && at < static_cast<std::size_t>(len);) {
    std::size_t got;
    std::uint8_t* p = image_.piece(at, static_cast<std::size_t>(len) - at, got);
    if (dos::read_at(handle_, static_cast<long>(at), p, got) != static_cast<long>(got)) return -1;
    at += got;
  }
  disk_length_ = len;
  long sets = len > word_header_size ? (len - word_header_size + set_size_ - 1) / set_size_ : 0;
  dirty_.assign(static_cast<std::size_t>(sets), 0);
  loaded_ = true;
  return 0;
}

long word_sets::length() {
  // Until the sets are loaded the file holds them all.
  if (!fast_ || !loaded_) return dos::file_length(handle_);
  return static_cast<long>(image_.size());
}

long word_sets::read_raw(long pos, std::uint8_t* out, std::size_t count) {
  if (!fast_) {
    if (pos < 0) return -1;
    return dos::read_at(handle_, pos, out, count);
  }
  if (load() != 0 || pos < 0) return -1;
  clear_pending();
  long size = static_cast<long>(image_.size());
  if (pos >= size) return 0;
  std::size_t n = static_cast<std::size_t>(size - pos) < count ? static_cast<std::size_t>(size - pos) : count;
  image_.copy_out(static_cast<std::size_t>(pos), out, n);
  return static_cast<long>(n);
}

long word_sets::read_set(long pos, std::uint8_t* out) {
  if (!fast_) {
    if (dos::seek(handle_, pos, dos::seek_from::start) != pos) return -1;
    return dos::read(handle_, out, set_size_);
  }
  return read_raw(pos, out, set_size_);
}

long word_sets::write_set(long pos, const std::uint8_t* in) {
  if (!fast_) {
    if (dos::seek(handle_, pos, dos::seek_from::start) != pos) return -1;
    return dos::write(handle_, in, set_size_);
  }
  if (load() != 0 || pos < word_header_size) return -1;
  clear_pending();
  std::size_t end = static_cast<std::size_t>(pos) + set_size_;
  if (end > image_.size()) image_.resize(end);
  image_.copy_in(static_cast<std::size_t>(pos), in, set_size_);
  mark_range(static_cast<std::size_t>(pos), end);
  return set_size_;
}

int word_sets::add_bit(long pos, long n) {
  if (!loaded_ && load() != 0) return -1;
  if (pos < word_header_size || static_cast<std::size_t>(pos) + set_size_ > image_.size()) return -1;
  std::uint8_t& byte = image_[static_cast<std::size_t>(pos + n / 8)];
  std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (n % 8));
  // A file has one waiting clearing at most, and the file being scanned is
  // the one whose clearing came last: the search goes from the end.
  for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
    pending_clear& p = *it;
    if (p.n != n) continue;
    std::size_t set = static_cast<std::size_t>(pos - word_header_size) / set_size_;
    if (set >= p.sets || p.set_again(set)) break;
    // The first setting since the file's bits were to be cleared: newly set
    // whatever the old bit says.
    p.again[set >> 6] |= std::uint64_t{1} << (set & 63);
    // A bit the set has already stays as the file has it: nothing to write
    // (and no page of a view made the process's own).
    if (!(byte & mask)) {
      byte |= mask;
      std::size_t at = static_cast<std::size_t>(pos + n / 8);
      mark_range(at, at + 1);
    }
    return 1;
  }
  if (byte & mask) return 0;
  byte |= mask;
  std::size_t at = static_cast<std::size_t>(pos + n / 8);
  mark_range(at, at + 1);
  return 1;
}

long word_sets::append_empty() {
  if (load() != 0) return -1;
  long pos = static_cast<long>(image_.size());
  // A new set starts at the end of the file, as an append would, also when
  // a damaged file's length is not a whole number of sets.
  image_.resize(image_.size() + set_size_);
  mark_range(static_cast<std::size_t>(pos), image_.size());
  return pos;
}

int word_sets::remove_bit(long n) {
  if (fast_) {
    if (load() != 0) return -1;
    // The same file twice in a run: its first clearing is done first (which
    // empties the list being looked through, so the look ends there).
    for (const pending_clear& p : pending_)
      if (p.n == n) {
        clear_pending();
        break;
      }
    std::size_t size = image_.size();
    std::size_t sets = size > static_cast<std::size_t>(word_header_size)
                           ? (size - word_header_size + set_size_ - 1) / set_size_
                           : 0;
    pending_.push_back(pending_clear{n, sets, std::vector<std::uint64_t>((sets + 63) / 64, 0)});
    return 0;
  }
  std::uint8_t mask = static_cast<std::uint8_t>(~(0x80 >> (n % 8)));
  long byte = n / 8;
  if (!fast_) {
    long len = dos::file_length(handle_);
    if (len < 0) return -1;
    for (long p = word_header_size; p < len; p += set_size_) {
      std::uint8_t b = 0;
      if (dos::seek(handle_, p + byte, dos::seek_from::start) != p + byte) return -1;
      if (dos::read(handle_, &b, 1) < 0) return -1;
      b &= mask;
      if (dos::seek(handle_, p + byte, dos::seek_from::start) != p + byte) return -1;
      if (dos::write(handle_, &b, 1) != 1) return -1;
    }
    return 0;
  }
  return 0;
}

// One pass over the sets for every file waiting: each set's bit of each
// file cleared unless it was set again since.  Every byte's outcome stands
// alone, so the sets that lie whole in the file as it is on the disk are
// shared out among threads in contiguous runs; the rest (sets cut short at
// the end, or newer than some file's clearing) follow on this thread.
void word_sets::clear_pending() {
  if (pending_.empty()) return;
  std::vector<pending_clear> files;
  files.swap(pending_);
  // Each file's byte, mask and bits, worked out once for the whole pass.
  struct clearing {
    std::size_t off, sets;
    std::uint8_t mask;
    const pending_clear* file;
  };
  std::vector<clearing> todo;
  todo.reserve(files.size());
  std::vector<std::uint32_t> offs;
  std::vector<std::uint8_t> masks;
  for (const pending_clear& f : files) {
    todo.push_back({static_cast<std::size_t>(f.n / 8), f.sets, static_cast<std::uint8_t>(0x80 >> (f.n % 8)), &f});
    offs.push_back(static_cast<std::uint32_t>(f.n / 8));
    masks.push_back(static_cast<std::uint8_t>(0x80 >> (f.n % 8)));
  }
  // Sets every file's clearing covers and that lie whole in the file as it
  // is on the disk: there no byte lies past the end, and where none of the
  // files' bits is set nothing changes, which one test of the bytes
  // together shows.
  std::size_t common = todo[0].sets;
  for (const clearing& c : todo) common = c.sets < common ? c.sets : common;
  std::size_t size = image_.size();
  const std::size_t on_disk = std::min(size, static_cast<std::size_t>(disk_length_ > 0 ? disk_length_ : 0));
  const std::size_t whole_sets = on_disk > static_cast<std::size_t>(word_header_size)
                                     ? (on_disk - word_header_size) / set_size_
                                     : 0;
  const std::size_t shared = std::min(common, whole_sets);

  // The sets [from, to): the ones below shared test their bytes together
  // first; any other may have to grow the file, so only this thread runs
  // them.
  auto clear_sets = [&](std::size_t from, std::size_t to) {
    const std::size_t count = todo.size();
    for (std::size_t set = from; set < to; ++set) {
      const std::size_t p = word_header_size + set * set_size_;
      if (p >= size) break;
      // The set in one piece of memory when it is (it is unless it crosses
      // a chunk's end or the end of the file).
      std::size_t whole = 0;
      std::uint8_t* row = p + set_size_ <= size ? image_.piece(p, set_size_, whole) : nullptr;
      if (whole < set_size_) row = nullptr;
      if (row && set < shared) {
        unsigned any = 0;
        for (std::size_t i = 0; i < count; ++i) any |= row[offs[i]] & masks[i];
        if (!any) continue;
      }
      for (const clearing& c : todo) {
        if (set >= c.sets) continue;
        const std::size_t at = p + c.off;
        // A set cut short by the end of the file: the byte written back
        // lands at the end, as a one-byte write there would.
        if (!row && at >= size) {
          if (c.file->set_again(set)) continue;
          image_.resize(at + 1);
          size = image_.size();
        }
        std::uint8_t& byte = row ? row[c.off] : image_[at];
        // Only a byte that changes is written to (a view's page is read only).
        if (!(byte & c.mask) && at < static_cast<std::size_t>(disk_length_)) continue;
        if (c.file->set_again(set)) continue;
        byte = static_cast<std::uint8_t>(byte & ~c.mask);
        mark_range(at, at + 1);
      }
    }
  };

  std::size_t threads = std::min<std::size_t>(dos::usable_cores(), max_clear_threads);
  threads = std::min(threads, shared * set_size_ / (bytes_per_thread ? bytes_per_thread : 1));
  if (threads > 1) {
    // Every shared set has its flag already: the threads never grow it.
    if (dirty_.size() < shared) dirty_.resize(shared, 0);
    std::vector<dos::spread_thread> workers;
    workers.reserve(threads - 1);
    const std::size_t step = (shared + threads - 1) / threads;
    // Each thread starts on a processor of its own, this one's excepted.
    const int here = dos::current_processor();
    // The runs no thread could be started for are done here too.
    std::size_t started_to = std::min(shared, step);
    for (std::size_t t = 1; t < threads; ++t) {
      const std::size_t from = std::min(shared, t * step), to = std::min(shared, (t + 1) * step);
      dos::spread_thread w([&clear_sets, from, to] { clear_sets(from, to); },
                           dos::processor_after(here, static_cast<unsigned>(t)));
      if (!w.joinable()) break;
      workers.push_back(std::move(w));
      started_to = to;
    }
    clear_sets(0, std::min(shared, step));
    clear_sets(started_to, shared);
    for (dos::spread_thread& w : workers) w.join();
    clear_sets(shared, static_cast<std::size_t>(-1));
  } else {
    clear_sets(0, static_cast<std::size_t>(-1));
  }
}

int word_sets::flush() {
  if (!fast_ || !loaded_) return 0;
  clear_pending();
  std::size_t size = image_.size();
  std::size_t sets = dirty_.size();
  std::size_t k = 0;
  // Clean sets between two changed ones are rewritten with their own bytes
  // when that saves a separate write.
  const std::size_t gap_sets = set_size_ ? 4096 / set_size_ + 1 : 1;
  while (k < sets) {
    if (!dirty_[k]) {
      ++k;
      continue;
    }
    std::size_t j = k + 1, last = k;
    while (j < sets && j - last <= gap_sets) {
      if (dirty_[j]) last = j;
      ++j;
    }
    std::size_t from = word_header_size + k * set_size_;
    std::size_t to = word_header_size + (last + 1) * set_size_;
    if (to > size) to = size;
    while (from < to) {
      std::size_t got;
      std::uint8_t* p = image_.piece(from, to - from, got);
      if (dos::write_at(handle_, static_cast<long>(from), p, got) != static_cast<long>(got)) return -1;
      from += got;
    }
    for (std::size_t z = k; z <= last; ++z) dirty_[z] = 0;
    k = last + 1;
  }
  disk_length_ = static_cast<long>(size);
  return 0;
}

void word_sets::adopt(chunked_bytes&& bytes) {
  if (!fast_) return;
  pending_.clear();
  image_ = std::move(bytes);
  disk_length_ = static_cast<long>(image_.size());
  long len = disk_length_;
  long sets = len > word_header_size ? (len - word_header_size + set_size_ - 1) / set_size_ : 0;
  dirty_.assign(static_cast<std::size_t>(sets), 0);
  loaded_ = true;
}
