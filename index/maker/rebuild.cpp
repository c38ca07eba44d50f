#include "index/maker/rebuild.h"

#include "index/maker/faults.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/dos/commit.h"
#include "platform/dos/cores.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"

namespace {

bool exists(const std::string& p) { return dos::file_exists(p); }

// Deletes a file that may not exist.  False only when it exists and stays.
bool remove_if_there(const std::string& p) {
  if (!exists(p)) return true;
  return dos::remove(p) == 0 || !exists(p);
}

// Puts a closed file's data on the disk.
int commit_path(const std::string& p) {
  int h = dos::open(p, dos::open_mode::read);
  if (h < 0) return -1;
  int rc = dos::commit(h);
  dos::close(h);
  return rc;
}

std::string dir_of(const std::string& name) { return dos::split_path(name).dir; }

int reopen(word_half& w) {
  w.wdt = dos::open(db_file(w.name, ".wdt"), dos::open_mode::read_write);
  if (w.wdt < 1) return -1;
  std::uint8_t hb[word_header_size];
  if (dos::read_at(w.wdt, 0, hb, word_header_size) != word_header_size) return -1;
  w.header = decode_word_header(hb);
  index_open(db_file(w.name, ".wix").c_str(), w.wix, index_access::read_write);
  w.wix_open = true;
  dos::set_held(w.wix.file, true);
  w.sets.attach(w.wdt, w.header.set_size, w.fast);
  w.set_buffer.assign(w.header.set_size, 0);
  return 0;
}

// Steps 5 to 8 of every rebuild: the new files go to the disk before any
// rename, then the switch, the reopening and the deletion of the old files.
int finish_rebuild(word_half& w, int t, index_handle& ti, const std::string& twi, bool ok,
                   const std::function<int()>& before_switch, const std::function<void()>& after_switch, bool keep,
                   chunked_bytes& copy) {
  const std::string wdt = db_file(w.name, ".wdt"), wix = db_file(w.name, ".wix");
  const std::string twd = db_file(w.name, ".twd");
  const std::string wdk = db_file(w.name, ".wdk"), wik = db_file(w.name, ".wik");
  // 5: close everything; the new files go to the disk before any rename
  // (unless the database is this run's own, with nothing older to protect).
  if (ok && !w.created && dos::commit(t) != 0) ok = false;
  if (dos::close(t) != 0) ok = false;
  index_close(ti);
  if (!ok) return -1;
  if (!w.created && commit_path(twi) != 0) return -1;
  w.sets.detach();
  bool closed = dos::close(w.wdt) == 0;
  w.wdt = -1;
  index_close(w.wix);
  w.wix_open = false;
  if (!closed) return -1;
  fault_point();
  if (before_switch && before_switch() != 0) return -1;

  // 6: the switch, each step checked; a failure puts back what was moved.
  if (!remove_if_there(wdk) || !remove_if_there(wik)) return -1;
  fault_point();
  if (dos::rename(wdt, wdk) != 0) return -1;
  fault_point();
  if (dos::rename(twd, wdt) != 0) {
    dos::rename(wdk, wdt);
    return -1;
  }
  fault_point();
  if (dos::rename(wix, wik) != 0) {
    if (dos::rename(wdt, twd) == 0) dos::rename(wdk, wdt);
    return -1;
  }
  fault_point();
  if (dos::rename(twi, wix) != 0) {
    if (dos::rename(wik, wix) == 0 && dos::rename(wdt, twd) == 0) dos::rename(wdk, wdt);
    return -1;
  }
  fault_point();
  dos::commit_directory(dir_of(w.name));
  if (after_switch) after_switch();
  fault_point();

  // 7, 8: work on the new files; the old ones go.
  if (reopen(w) != 0) return -1;
  if (keep && static_cast<long>(copy.size()) == dos::file_length(w.wdt)) w.sets.adopt(std::move(copy));
  fault_point();
  remove_if_there(wdk);
  fault_point();
  remove_if_there(wik);
  return 0;
}

}  // namespace

int rebuild_word_files(word_half& w, rebuild_kind kind, const std::function<int()>& before_switch,
                       const std::function<void(const char* key, std::int32_t pos)>& on_record, bool* walked_all,
                       const std::function<void()>& after_switch) {
  if (walked_all) *walked_all = false;
  const std::string twd = db_file(w.name, ".twd"), twi = db_file(w.name, ".twi");

  // 1, 2: the new files.
  remove_if_there(twd);
  int t = dos::create(twd);
  if (t < 1) return -1;
  if (w.fast) dos::set_buffered(t, true);
  remove_if_there(twi);
  index_handle ti;
  index_create(twi.c_str(), ti);
  dos::set_held(ti.file, true);

  // 3: buffers and the new header.
  const std::size_t old_size = w.header.set_size;
  word_data_header nh = w.header;
  long n_records = 0;
  switch (kind) {
    case rebuild_kind::grow: {
      nh.file_capacity = static_cast<std::uint16_t>(nh.file_capacity + 64);
      nh.set_size = static_cast<std::uint16_t>(nh.set_size + 8);
      long len = w.sets.length();
      n_records = len > word_header_size ? (len - word_header_size) / static_cast<long>(old_size) : 0;
      break;
    }
    case rebuild_kind::compress:
      nh.flags = static_cast<std::uint16_t>(nh.flags | flag_packed);
      n_records = static_cast<long>(w.header.word_count);
      break;
    case rebuild_kind::decompress:
      nh.flags = static_cast<std::uint16_t>(nh.flags & ~flag_packed);
      n_records = static_cast<long>(w.header.word_count);
      break;
  }
  std::vector<std::uint8_t> grow_buf, plain, coded;
  if (kind == rebuild_kind::grow) {
    grow_buf.assign(old_size + 8, 0);
  } else {
    plain.assign(old_size, 0);
    coded.assign(packed_max_size(old_size), 0);
  }
  std::uint8_t hb[word_header_size];
  encode_word_header(nh, hb);
  bool ok = dos::write(t, hb, word_header_size) == word_header_size;
  // The new file's bytes, kept for the memory copy of the sets (not for
  // packed sets, which the builder does not work on).
  const bool keep = w.fast && w.sets.fast() && kind != rebuild_kind::compress;
  chunked_bytes copy;
  if (keep) copy.append(hb, word_header_size);

  // 4: every word in key order.
  long new_pos = word_header_size;
  index_entry e;
  int r = ok ? index_first(e, w.wix) : -2;
  for (long count = 0; ok && r == 1 && count < n_records; ++count) {
    const std::uint8_t* rec = nullptr;
    long rec_len = 0;
    if (kind == rebuild_kind::grow) {
      if (w.sets.read_raw(e.record_position, grow_buf.data(), old_size) < 0) { ok = false; break; }
      rec = grow_buf.data();
      rec_len = static_cast<long>(grow_buf.size());
    } else if (kind == rebuild_kind::compress) {
      if (w.sets.read_raw(e.record_position, plain.data(), old_size) < 0) { ok = false; break; }
      rec_len = static_cast<long>(pack_set(plain.data(), old_size, coded.data()));
      rec = coded.data();
    } else {
      long got = w.sets.read_raw(e.record_position, coded.data(), coded.size());
      if (got < 0 || unpack_set(coded.data(), static_cast<std::size_t>(got), plain.data(), old_size) < 0) {
        ok = false;
        break;
      }
      rec = plain.data();
      rec_len = static_cast<long>(old_size);
    }
    fault_point();
    if (dos::write(t, rec, static_cast<std::size_t>(rec_len)) != rec_len) { ok = false; break; }
    if (keep) copy.append(rec, static_cast<std::size_t>(rec_len));
    index_entry ne;
    std::memcpy(ne.key, e.key, sizeof ne.key);
    ne.record_position = static_cast<std::int32_t>(new_pos);
    new_pos += rec_len;
    // Keys come in ascending order: the fast path appends without a search.
    if ((w.fast ? index_append(ne, ti) : index_insert(ne, ti)) != 1) break;
    if (on_record) on_record(ne.key, ne.record_position);
    r = index_next(e, w.wix);
  }
  if (walked_all) *walked_all = ok && r == -2;

  return finish_rebuild(w, t, ti, twi, ok, before_switch, after_switch, keep, copy);
}

namespace {

// Two buffers of records: the one being written, and the next, filled by a
// thread of its own (or, without it, filled when it is taken).
class record_pipe {
 public:
  record_pipe(std::size_t bytes, bool threaded) : threaded_(threaded) {
    for (auto& b : buf_) b.resize(bytes);
  }
  ~record_pipe() { stop(); }
  void fill_all(std::size_t count, std::function<void(std::size_t, std::uint8_t*)> fill) {
    fill_ = std::move(fill);
    count_ = count;
    if (threaded_) filler_ = dos::spread_thread([this] { run(); });
  }
  // Buffer b, filled.
  std::uint8_t* take(std::size_t b) {
    std::uint8_t* p = buf_[b % 2].data();
    if (!filler_.joinable()) {
      fill_(b, p);
      return p;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return filled_ > b; });
    return p;
  }
  void give_back(std::size_t b) {
    if (!filler_.joinable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = b + 1;
    changed_.notify_all();
  }
  // Ends the filling (the buffers not taken are not needed).
  void stop() {
    if (!filler_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      changed_.notify_all();
    }
    filler_.join();
  }

 private:
  void run() {
    for (std::size_t b = 0; b < count_; ++b) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        // Buffer b % 2 is free once buffer b - 2 is written.
        changed_.wait(lock, [&] { return stopping_ || b < written_ + 2; });
        if (stopping_) return;
      }
      fill_(b, buf_[b % 2].data());
      std::lock_guard<std::mutex> lock(mutex_);
      filled_ = b + 1;
      changed_.notify_all();
    }
  }

  bool threaded_;
  std::vector<std::uint8_t> buf_[2];
  std::function<void(std::size_t, std::uint8_t*)> fill_;
  std::size_t count_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t filled_ = 0, written_ = 0;  // under mutex_
  bool stopping_ = false;
  dos::spread_thread filler_;
};

}  // namespace

void start_key_feed(word_half& w) {
  if (w.feed || !w.fast || dos::usable_cores() < 2) return;
  const std::string twi = db_file(w.name, ".twi");
  if (!remove_if_there(twi)) return;
  index_handle ti;
  index_create(twi.c_str(), ti);
  dos::set_held(ti.file, true);
  if (index_hold_nodes(ti) != 1) {
    index_close(ti);
    remove_if_there(twi);
    return;
  }
  w.feed = std::make_unique<key_feed>(ti, word_header_size, w.header.set_size);
  if (!w.feed->running()) stop_key_feed(w);
}

void stop_key_feed(word_half& w) {
  if (!w.feed) return;
  w.feed->stop();
  w.feed.reset();
  remove_if_there(db_file(w.name, ".twi"));
}

int write_word_files(word_half& w, const word_layout& src,
                     const std::function<void(const char* key, std::int32_t pos)>& on_record,
                     const std::function<void()>& after_switch, bool keep_copy) {
  const std::string twd = db_file(w.name, ".twd"), twi = db_file(w.name, ".twi");
  const std::size_t size = src.header.set_size;
  // The index the scan fed is this layout's when it holds the keys in their
  // order at this set size.
  const bool fed = w.feed && src.sorted == 0 && w.feed->step() == static_cast<long>(size) &&
                   w.feed->added() == src.keys.size() && w.feed->finish();
  index_handle ti;
  if (fed) {
    ti = w.feed->take_index();
    w.feed.reset();
  } else {
    stop_key_feed(w);
  }
  remove_if_there(twd);
  int t = dos::create(twd);
  if (t < 1) {
    if (fed) index_discard(ti);
    return -1;
  }
  dos::set_buffered(t, true);
  // Exactly the file's size: every record is written, or the file goes.
  dos::reserve(t, static_cast<long>(word_header_size + src.keys.size() * size));
  if (!fed) {
    remove_if_there(twi);
    index_create(twi.c_str(), ti);
    dos::set_held(ti.file, true);
    // Every key goes in: the whole new index is held, not just 32 of its nodes.
    index_hold_nodes(ti);
  }

  // The keys go into the held index while the records are written, on a
  // thread of their own when the fast way is taken: the two share nothing,
  // and a held index takes no host call before it is closed.  The keys met
  // after the growth are inserted as the scan would have inserted them;
  // the insertions find their way from the root, so the nodes are those of
  // the scan's.
  bool keys_ok = true;
  std::exception_ptr keys_failed;
  auto insert_keys = [&] {
    try {
      for (std::size_t i = 0; keys_ok && i < src.keys.size(); ++i) {
        index_entry ne;
        const std::string& k = src.keys[i];
        std::memcpy(ne.key, k.data(), k.size());
        ne.key[k.size()] = 0;
        ne.record_position = static_cast<std::int32_t>(word_header_size + i * size);
        if (!fed && (i < src.sorted ? index_append(ne, ti) : index_insert(ne, ti)) != 1) keys_ok = false;
        if (keys_ok && on_record) on_record(ne.key, ne.record_position);
      }
    } catch (...) {
      keys_failed = std::current_exception();
    }
  };
  dos::spread_thread keys_thread;
  if (w.fast && (!fed || on_record)) keys_thread = dos::spread_thread(insert_keys);
  std::uint8_t hb[word_header_size];
  encode_word_header(src.header, hb);
  chunked_bytes copy;
  bool ok = true;
  if (keep_copy) {
    copy.resize(word_header_size + src.keys.size() * size);
    copy.copy_in(0, hb, word_header_size);
    std::vector<std::uint8_t> rec(size, 0);
    for (std::size_t i = 0; i < src.keys.size(); ++i) {
      src.record(i, rec.data());
      copy.copy_in(word_header_size + i * size, rec.data(), size);
    }
    for (std::size_t at = 0; ok && at < copy.size();) {
      std::size_t got;
      std::uint8_t* p = copy.piece(at, copy.size() - at, got);
      if (dos::write(t, p, got) != static_cast<long>(got)) ok = false;
      at += got;
    }
  } else {
    // The records go out through buffers of whole records; in the fast way
    // a thread fills the next buffer while this one is written.
    const std::size_t per = std::max<std::size_t>(1, (std::size_t{4} << 20) / size);
    const std::size_t count = src.keys.size(), buffers = (count + per - 1) / per;
    ok = dos::write(t, hb, word_header_size) == word_header_size;
    record_pipe pipe(per * size, w.fast && buffers > 1);
    pipe.fill_all(buffers, [&](std::size_t b, std::uint8_t* out) {
      const std::size_t from = b * per, n = std::min(per, count - from);
      for (std::size_t j = 0; j < n; ++j) src.record(from + j, out + j * size);
    });
    for (std::size_t b = 0; ok && b < buffers; ++b) {
      const std::size_t n = std::min(per, count - b * per);
      if (dos::write(t, pipe.take(b), n * size) != static_cast<long>(n * size)) ok = false;
      pipe.give_back(b);
    }
    pipe.stop();
  }
  if (keys_thread.joinable())
    keys_thread.join();
  else if (!fed || on_record)
    insert_keys();
  if (keys_failed) std::rethrow_exception(keys_failed);
  ok = ok && keys_ok;
  fault_point();
  return finish_rebuild(w, t, ti, twi, ok, {}, after_switch, keep_copy, copy);
}

int recover_word_files(const std::string& name, std::string* why) {
  const std::string wdt = db_file(name, ".wdt"), wix = db_file(name, ".wix");
  const std::string twd = db_file(name, ".twd"), twi = db_file(name, ".twi");
  const std::string wdk = db_file(name, ".wdk"), wik = db_file(name, ".wik");
  auto fail = [&](const char* text) {
    if (why) *why = text;
    return -1;
  };
  bool changed = false;
  const bool switched = exists(wdk) || exists(wik);
  // The old data file was renamed away: the new files were whole by then.
  if (!exists(wdt) && exists(wdk)) {
    if (exists(twd)) {
      if (dos::rename(twd, wdt) != 0) return fail("cannot rename the new word data file");
    } else if (dos::rename(wdk, wdt) != 0) {
      return fail("cannot rename the old word data file back");
    }
    changed = true;
  }
  if (exists(wdk) && exists(wdt) && !exists(twd)) {
    // The new data file is in place; finish the word index.
    if (exists(twi)) {
      if (exists(wix)) {
        if (!remove_if_there(wik)) return fail("cannot delete the old word index");
        if (dos::rename(wix, wik) != 0) return fail("cannot rename the old word index");
      }
      if (dos::rename(twi, wix) != 0) return fail("cannot rename the new word index");
      changed = true;
    } else if (!exists(wix)) {
      return fail("the word index is missing");
    }
  }
  if (exists(wdt) && exists(wix)) {
    // Whatever is left is either the old copies of a finished switch or the
    // unfinished new files of a rebuild that never switched.
    remove_if_there(wdk);
    remove_if_there(wik);
    remove_if_there(twd);
    remove_if_there(twi);
  }
  if (changed) dos::commit_directory(dos::split_path(name).dir);
  return switched ? 1 : 0;
}
