// Directories known to hold no two names that differ only in letter case,
// each by its stamp, as the builder found them when it listed them.  In such
// a directory a name found under any spelling is the only one of its key, so
// a look at a likely spelling stands in for a listing of the directory: the
// listing could only have given that same name.  A directory whose stamp has
// moved on since (an entry made, removed or renamed) is no longer one of
// them.  Safe to use from several threads at once.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dirstat.h"
#include "platform/dos/path.h"

namespace dos {

class twin_free_dirs {
 public:
  // Takes the directories of these stamps as known twin-free (before any
  // use).
  void trust(const std::vector<dir_stamp>& stamps);
  bool empty() const { return trusted_.empty(); }

  // Whether the directory dir ("" the current one; with or without its
  // trailing "/") is trusted as it stands now: one status call, made once
  // per directory.
  bool holds(const std::string& dir);

  // Notes the spellings of the names met in a listing, for spellings()
  // (those in mixed case: the others are tried anyway).
  void learn_all(const dir_listing& listing);
  // The spellings worth a look for a name given in upper case (A-Z): those
  // learned for it, in lower case, and as given.
  std::vector<std::string> spellings(const std::string& upper);

 private:
  struct key {
    std::uint64_t device, inode;
    bool operator==(const key&) const = default;
  };
  struct key_hash {
    std::size_t operator()(const key& k) const { return k.device * 1000003u ^ k.inode; }
  };
  std::unordered_map<key, dir_stamp, key_hash> trusted_;
  once_map<bool> held_;
  void note_spelling(std::string_view name);  // learned_mutex_ held
  std::shared_mutex learned_mutex_;
  std::unordered_map<std::string, std::vector<std::string>> learned_;  // by upper-case spelling
};

}  // namespace dos
