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

// The order of names with A-Z folded onto a-z, then byte by byte.
bool folded_less(std::string_view a, std::string_view b);

// Directories noted without case twins, in one piece: each directory's
// stamp and where the hashes of its names (sorted) lie in names; and the
// names in mixed case met in them.
struct twin_free_table {
  struct dir {
    dir_stamp stamp;
    std::uint32_t first = 0, count = 0;
  };
  std::vector<dir> dirs;  // by device, then inode, once sort() is done
  std::vector<std::uint32_t> names;
  std::vector<std::string> spellings;  // in folded_less order

  void add(const dir_note& note);
  void sort();
  // The directory of that identity, or null.
  const dir* find(std::uint64_t device, std::uint64_t inode) const;
};

class twin_free_dirs {
 public:
  // Takes the directories of the table as known twin-free, with its
  // spellings (before any use).
  void trust(std::shared_ptr<const twin_free_table> table);
  // The same for notes made here.
  void trust(const std::vector<dir_note>& notes);
  bool empty() const { return !table_ || table_->dirs.empty(); }

  // Whether the directory dir ("" the current one; with or without its
  // trailing "/") is trusted as it stands now: one status call, made once
  // per directory.
  bool holds(const std::string& dir);
  // True when dir is trusted as it stands now and has no entry named name
  // in any case (a status call of dir every time, for a run that may see
  // its directories change).
  bool lacks_now(const std::string& dir, std::string_view name) const;

  // Notes the spellings of the names met in a listing, for spellings()
  // (those in mixed case: the others are tried anyway).
  void learn_all(const dir_listing& listing);
  // The spellings worth a look for a name given in upper case (A-Z): those
  // learned for it, those of the table, in lower case, and as given.
  std::vector<std::string> spellings(const std::string& upper);

 private:
  using entry = twin_free_table::dir;
  std::shared_ptr<const twin_free_table> table_;
  // Per directory as asked for: its entry when it is trusted as it stands.
  const entry* held(const std::string& dir);
  const entry* held_now(const std::string& dir) const;
  bool lacks_in(const entry* e, std::string_view name) const;
  once_map<const entry*> held_;
  void note_spelling(std::string_view name);  // learned_mutex_ held
  std::shared_mutex learned_mutex_;
  std::unordered_map<std::string, std::vector<std::string>> learned_;  // by upper-case spelling
};

// The directories a program trusts for the whole run, for the case fallback
// of resolve_path and file_exists (null: none), through trusted_lacks().  Set once, before
// other threads use it.
void use_twin_free(std::shared_ptr<twin_free_dirs> dirs);
twin_free_dirs* trusted_twin_free();
// True when the directories trusted for the run show that dir has no name
// like name in any case: no listing could find one.
bool trusted_lacks(const std::string& dir, std::string_view name);

}  // namespace dos
