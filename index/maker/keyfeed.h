// The keys of a new word index inserted on a thread of their own while the
// scan goes on: the scan hands each new word over as it meets it, and the
// thread inserts the words in that order, as the scan would have inserted
// them, into an index held whole in memory (which takes no host call and no
// part in the node cache of the scanning thread).  When the word files are
// written the index is complete, or nearly: only the words of the last
// moments are left to insert.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/dos/cores.h"
#include "recfile/recfile.h"

class key_feed {
 public:
  // Takes over index (created and held by the caller); the key added k-th
  // (from 0) gets the record position first + k * step.  running() tells
  // whether the thread started.
  key_feed(const index_handle& index, long first, long step);
  ~key_feed();  // stops the thread and discards the index
  key_feed(const key_feed&) = delete;
  key_feed& operator=(const key_feed&) = delete;

  bool running() const { return thread_.joinable(); }
  long step() const { return step_; }
  std::size_t added() const { return added_; }

  // A word of 1 to 99 bytes (no NUL), on the scanning thread; any other
  // leaves the index of no use (finish says false).
  void add(const char* word, int len);

  // Waits for every word added to be in the index.  True when they all went
  // in; false when one was refused (the index is then of no use).
  bool finish();
  // The index, after a true finish: the caller closes it (or discards it).
  index_handle take_index() {
    index_open_ = false;
    return index_;
  }
  // Ends the thread at once and closes the index without writing it.
  void stop();

 private:
  static constexpr std::size_t chunk_bytes = std::size_t{1} << 20;
  static constexpr std::size_t max_chunks = 1024;
  static constexpr std::chrono::milliseconds look_every{2};

  void run();
  void end_thread(bool abandon);

  index_handle index_;
  bool index_open_ = true;
  long first_, step_;
  // The words, each as its length byte and its bytes, in chunks that never
  // move; a length byte 0 sends the reader on to the next chunk.
  std::unique_ptr<char[]> chunks_[max_chunks];
  std::size_t chunk_ = 0, at_ = 0;  // where the next word goes
  std::size_t added_ = 0;
  bool overflowed_ = false;
  std::atomic<std::size_t> published_{0};  // words the thread may read
  std::atomic<bool> failed_{false};
  std::exception_ptr thrown_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool closing_ = false, stopping_ = false;  // under mutex_
  dos::spread_thread thread_;
};
