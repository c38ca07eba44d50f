/*
 * Passes words from the scanning thread to one inserting thread through append-only chunks,
 * without a lock on the word path. The scan writes a word's bytes first and raises the published
 * count after, and the thread reads no further than that count. The mutex guards just the two end
 * flags. Results are judged after the join, when the thread can change nothing more.
 */
#include "index/maker/keyfeed.h"

#include <cstring>

key_feed::key_feed(const index_handle& index, long first, long step) : index_(index), first_(first), step_(step) {
  chunks_[0].reset(new char[chunk_bytes]);
  thread_ = dos::spread_thread([this] { run(); });
}

key_feed::~key_feed() { stop(); }

void key_feed::add(const char* word, int len) {
  if (overflowed_) return;
  // (A key longer than the index takes would be refused there anyway.)
  if (len < 1 || len > index_max_key) {
    overflowed_ = true;
    return;
  }
  const std::size_t need = static_cast<std::size_t>(len) + 1;
  // One byte always stays for the mark that ends a chunk.
  if (at_ + need + 1 > chunk_bytes) {
    if (chunk_ + 1 >= max_chunks) {
      overflowed_ = true;
      return;
    }
    // The new chunk and the end mark become visible with the next published word, so the reader
    // cannot reach either too early.
    chunks_[chunk_ + 1].reset(new char[chunk_bytes]);
    chunks_[chunk_][at_] = 0;
    ++chunk_;
    at_ = 0;
  }
  char* p = chunks_[chunk_].get() + at_;
  p[0] = static_cast<char>(len);
  std::memcpy(p + 1, word, static_cast<std::size_t>(len));
  at_ += need;
  // The thread looks for new words every few milliseconds of its own: the
  // scan takes no call to wake it.
  published_.store(++added_, std::memory_order_release);
}

void key_feed::run() {
  std::size_t done = 0, chunk = 0, at = 0;
  try {
    for (;;) {
      const std::size_t ready = published_.load(std::memory_order_acquire);
      while (done < ready) {
        const char* p = chunks_[chunk].get() + at;
        const auto len = static_cast<unsigned char>(p[0]);
        if (len == 0) {
          ++chunk;
          at = 0;
          continue;
        }
        index_entry e;
        std::memcpy(e.key, p + 1, len);
        e.key[len] = 0;
        // With first 5 and step 3, the third key (done is 2) gets position 11.
        e.record_position = static_cast<std::int32_t>(first_ + static_cast<long>(done) * step_);
        if (index_insert(e, index_) != 1) {
          failed_ = true;
          return;
        }
        at += len + 1u;
        ++done;
      }
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, look_every, [&] { return stopping_ || closing_; });
      if (stopping_) return;
      // Words published since the count was last read get another round before the thread ends.
      if (closing_ && published_.load(std::memory_order_acquire) == done) return;
    }
  } catch (...) {
    thrown_ = std::current_exception();
    failed_ = true;
  }
}

void key_feed::end_thread(bool abandon) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    (abandon ? stopping_ : closing_) = true;
    wake_.notify_one();
  }
  thread_.join();
}

bool key_feed::finish() {
  if (!running()) return false;
  end_thread(false);
  return !failed_ && !overflowed_ && !thrown_;
}

void key_feed::stop() {
  if (running()) end_thread(true);
  // The join comes first, because the thread inserts into this index until it ends.
  if (index_open_) index_discard(index_);
  index_open_ = false;
}
