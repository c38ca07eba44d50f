// Paths: splitting, the case fallback and the program's own directory.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/spinlock.h"

namespace dos {

struct path_parts {
  std::string drive;  // always empty on this host
  std::string dir;    // with its trailing "/", "" when there is none
  std::string name;   // without the extension
  std::string ext;    // with its ".", "" when there is none
};

// Splits a path; "\" counts as a separator as well as "/", and the
// directory comes back with "/" separators.
path_parts split_path(const std::string& path);

// Replaces every "\" with "/".
std::string host_separators(const std::string& path);

// The path as it exists on disk: the path itself when it exists as written,
// otherwise each component matched without regard to case (the first match
// in directory order).  A path that matches nothing comes back as written
// (with host separators).
std::string resolve_path(const std::string& path);

// One directory's names in directory order ("." and ".." included), with
// the names that are equal without regard to case (ASCII letters) chained
// together for a quick lookup.
class dir_listing {
 public:
  std::size_t size() const { return entries_.size(); }
  std::string_view name(std::size_t i) const { return {names_.data() + entries_[i].at, entries_[i].length}; }
  // An ordinary file (a link followed), as find_first sees it.
  bool ordinary(std::size_t i) const { return entries_[i].ordinary; }
  // The first entry whose name equals s without regard to case, or -1.
  long first_folded(std::string_view s) const;
  // The next entry after i with a name equal to i's without regard to case,
  // or -1.
  long next_folded(std::size_t i) const { return entries_[i].next; }

  void add(std::string_view name, bool ordinary);  // while listing

 private:
  struct entry {
    std::uint32_t at = 0;
    std::uint32_t length = 0;
    long next = -1;  // the next entry of the same name without regard to case
    long last = -1;  // on the first of such entries: the last one so far
    bool ordinary = false;
  };
  std::string names_;
  std::vector<entry> entries_;
  std::vector<long> slots_;  // open addressing: entry index + 1, 0 empty
  void grow();
};

// Lists a directory ("" the current one; with or without its trailing "/"),
// the path taken as written; null when it cannot be listed.  With
// keep_listings on, a listing is kept and given again, one status call
// instead of a listing, while the directory's change time shows no change
// since (only a directory already unchanged for a while when it was listed
// is kept, so a change in the same clock tick cannot pass unseen).
std::shared_ptr<const dir_listing> list_directory(const std::string& dir);
// The listing list_directory would give again without listing (one status
// call), or null when none is kept for dir or it is out of date.
std::shared_ptr<const dir_listing> kept_listing_of(const std::string& dir);
// Turns the keeping of listings on or off for the rest of the run (off at
// start).  While on, the case fallback of resolve_path takes its listings
// from list_directory too.  For a program that looks up many names in few
// directories (a directory it changes is listed again).
void keep_listings(bool on);

// A value per text key, made once by the first thread that asks for it
// while others asking for the same key wait for it; safe to use from several
// threads at once.  Nobody waits in the host: the table's lock is held for a
// lookup only, and a thread waiting for another's value spins and yields.
template <class T>
class once_map {
 public:
  template <class Make>
  const T& get(const std::string& key, Make make) {
    slot* s = find(key);
    if (!s) {
      std::lock_guard<spin_lock> hold(lock_);
      std::unique_ptr<slot>& p = slots_[key];
      if (!p) p = std::make_unique<slot>();
      s = p.get();
    }
    int state = s->state.load(std::memory_order_acquire);
    if (state != made_) {
      if (state == none_ && s->state.compare_exchange_strong(state, making_, std::memory_order_acquire)) {
        try {
          s->value = make();
        } catch (...) {
          s->state.store(none_, std::memory_order_release);
          throw;
        }
        s->state.store(made_, std::memory_order_release);
      } else {
        unsigned spins = 0;
        while ((state = s->state.load(std::memory_order_acquire)) != made_) {
          // (A maker that failed left it to the next one to try.)
          if (state == none_) return get(key, make);
          wait_a_moment(spins);
        }
      }
    }
    return s->value;
  }
  // The value when it has been made already, else null.
  const T* made(const std::string& key) {
    slot* s = find(key);
    if (!s || s->state.load(std::memory_order_acquire) != made_) return nullptr;
    return &s->value;
  }

 private:
  static constexpr int none_ = 0, making_ = 1, made_ = 2;
  struct slot {
    std::atomic<int> state{none_};
    T value{};
  };
  // (Slots never move once made.)
  slot* find(const std::string& key) {
    std::lock_guard<spin_lock> hold(lock_);
    auto it = slots_.find(key);
    return it == slots_.end() ? nullptr : it->second.get();
  }
  spin_lock lock_;
  std::unordered_map<std::string, std::unique_ptr<slot>> slots_;
};

// resolve_path for many paths at once: each directory searched without
// regard to case is listed once and kept, for a reader that opens many
// files of one tree (the directories are taken as unchanging meanwhile).
// Safe to use from several threads at once.
class twin_free_dirs;
class path_resolver {
 public:
  std::string resolve(const std::string& path);
  // In a directory that twins holds, a name not found as written is looked
  // for under its likely spellings before the directory is listed.
  void use_twin_free(twin_free_dirs* twins) { twins_ = twins; }

 private:
  // Whether dir has a listing here, a kept one taken over if need be.
  bool kept_here(const std::string& dir);
  once_map<std::shared_ptr<const dir_listing>> listings_;
  twin_free_dirs* twins_ = nullptr;
};

// The file a path finally names, symbolic links followed (after the case
// fallback); the path as resolve_path gives it when that fails.
std::string real_path(const std::string& path);

// The directory of the running executable, with a trailing "/".
std::string program_dir();

// The executable-name rule: "ixseek.exe" is looked for as named and, when
// it does not exist, without ".exe".  Returns the name that exists, or the
// name as given when neither does.
std::string executable_name(const std::string& path);

}  // namespace dos
