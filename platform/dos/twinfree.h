// Directories known to hold no two names that differ only in letter case,
// each by its stamp, as the builder found them when it listed them.  In such
// a directory a name found under any spelling is the only one of its key, so
// a look at a likely spelling stands in for a listing of the directory: the
// listing could only have given that same name.  A directory whose stamp has
// moved on since (an entry made, removed or renamed) is no longer one of
// them.  Safe to use from several threads at once.
#pragma once

#include <memory>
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
  // Takes the directories of these notes as known twin-free (before any
  // use).
  void trust(std::vector<dir_note> notes);
  bool empty() const { return trusted_.empty(); }

  // Whether the directory dir ("" the current one; with or without its
  // trailing "/") is trusted as it stands now: one status call, made once
  // per directory.
  bool holds(const std::string& dir);
  // True when dir is trusted and has no entry named name in any case.
  bool lacks(const std::string& dir, std::string_view name);
  // lacks() with a status call of dir every time, for a run that may see
  // its directories change.
  bool lacks_now(const std::string& dir, std::string_view name) const;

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
  std::unordered_map<key, dir_note, key_hash> trusted_;
  // Per directory as asked for: its note when it is trusted as it stands.
  const dir_note* held(const std::string& dir);
  const dir_note* held_now(const std::string& dir) const;
  once_map<const dir_note*> held_;
  void note_spelling(std::string_view name);  // learned_mutex_ held
  std::shared_mutex learned_mutex_;
  std::unordered_map<std::string, std::vector<std::string>> learned_;  // by upper-case spelling
};

// The directories a program trusts for the whole run, for the case fallback
// of resolve_path (null: none), which asks lacks_now().  Set once, before
// other threads use it.
void use_twin_free(std::shared_ptr<twin_free_dirs> dirs);
twin_free_dirs* trusted_twin_free();

}  // namespace dos
