// What lets a run trust its keyed index files without walking them.
//
// Before a run changes anything it walks both keyed index files and checks
// that every entry points at a record of its data file (a damaged index is
// refused).  A run that ends well notes in the lock file <name>.ixl what it
// leaves: a hash of each keyed index file's bytes, their lengths, and the
// lengths and set size of the data files the entries point into.  When the
// next run finds exactly that again, the files are the ones that were sound,
// and the walk would find nothing; any change of their bytes or of the
// data files' lengths brings the walk back.
//
// After that record the run notes the directories it found with no two
// names of one key spelling, each with its stamp (identity and change
// time) and a hash of each of its names: a directory found again with that
// stamp has no case twins and need not be listed, and a name whose hash it
// lacks is not in it.  Then the names in mixed case met in those
// directories (README.Debian, Makefile), each once: how a reader spells a
// key's name first when it looks for it without a listing.  Only directories whose time was settled
// when they were listed are noted.  The lock file holds nothing else (its
// lock is taken on the file, whatever it holds).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/dirstat.h"
#include "platform/dos/twinfree.h"

struct keyed_files_state {
  std::uint64_t wix_hash = 0, fix_hash = 0;
  std::int64_t wix_length = -1, fix_length = -1, wdt_length = -1, fdt_length = -1;
  std::uint32_t set_size = 0, flags = 0;
  bool operator==(const keyed_files_state&) const = default;
};

// The state of the database's files as they are on the disk now.  False
// when one of them cannot be read.  known: the hashes and lengths of the
// keyed index files, when the caller knows them to be unchanged.
bool keyed_files_now(const std::string& name, keyed_files_state& out, const keyed_files_state* known = nullptr);

// The directories without case twins, by the path the builder took.
using dir_stamps = std::unordered_map<std::string, dos::dir_note>;

// What the last run noted; false when there is none (or it is not whole).
bool noted_keyed_files(const std::string& name, keyed_files_state& out);
// *spellings (when given) gets the names in mixed case met in them, each
// once, sorted.
bool noted_directories(const std::string& name, dir_stamps& out, std::vector<std::string>* spellings = nullptr);
// Those directories and spellings in one table (for a reader, which knows
// the directories by their identity, not by the path the builder took).
bool noted_directory_table(const std::string& name, dos::twin_free_table& out);

// Notes both (a failure to write them only costs the next run its walk and
// its listings).
void note_run(const std::string& name, const keyed_files_state& state, const dir_stamps& dirs,
              const std::vector<std::string>& spellings = {});
