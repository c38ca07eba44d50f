// The run journal <name>.ixj: what lets a builder run that is killed at any
// moment leave a database the next run can open and complete.
//
// The keyed index files write their nodes back lazily and the word sets are
// kept in memory, so between two consistent points the files on the disk are
// a mixture of old and new.  The journal holds, from the last consistent
// point (a checkpoint) on:
//   - a copy of both keyed index files as they were at the checkpoint;
//   - for every file whose processing began, a begin record (before any of
//     the database files is touched for it; when all four files are held
//     in memory between checkpoints, as in the ordinary mode, nothing on
//     the disk changes while a file is processed and no begin is needed);
//   - for every file that was completed, a commit record with everything
//     needed to redo it: its file record, its file key, its new words with
//     their set positions, and the sets that got its bit.
// A file's result line is printed only after its commit record is written.
//
// recover_journal() at the start of the next run puts the keyed index files
// back to their copies and inserts the committed keys again in the same
// order (which gives the same bytes the interrupted run would have written),
// rewrites the committed file records, recomputes the bits of every file the
// journal names from its commit records, and drops the file that was being
// processed (a new file disappears; a changed one keeps no words and a zero
// time stamp, so the next run indexes it again).  The journal exists only
// while a run is writing; a run that ends normally deletes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/db/access.h"
#include "index/db/database.h"

struct journal_commit {
  std::uint32_t file_number = 0;
  bool update = false;
  std::int32_t record_position = 0;
  std::uint8_t record[file_record_size] = {};
  std::string file_key;  // new files only
  std::vector<std::pair<std::int32_t, std::string>> new_words;  // in insertion order
  std::vector<std::int32_t> set_positions;                      // sets that got the bit
};

class build_journal {
 public:
  void init(const std::string& name) { path_ = name + journal_ext; name_ = name; }
  bool active() const { return handle_ >= 0 && state_ == 1; }

  // Before a database is created: flags say which files this run creates
  // (1 .wdt, 2 .wix, 4 .fdt, 8 .fix); a crash before the next checkpoint
  // deletes them.  0 or -1.
  int mark_creating(unsigned flags);
  // The four files are whole on the disk: copy the keyed index files and
  // start an empty record list.  0 or -1.
  int checkpoint(long wdt_length, long fdt_length, unsigned set_size);
  // The database on the disk is consistent and nothing is to be redone.
  int void_records();
  int begin_file(std::uint32_t n, bool update, std::int32_t record_position);
  int commit_file(const journal_commit& c);
  // The word half has grown in memory only: the records from here on name
  // sets of a layout the disk never had, so recovery ends at this mark (the
  // files committed after it are simply indexed again by the next run).
  int mark_held_growth();
  // The word half, empty so far, is held in memory from here on at its set
  // size (no growth): the records name rows as after a held growth.
  int mark_held_sets();
  // Bytes of records since the checkpoint.
  long record_bytes() const { return record_bytes_; }
  // Deletes the journal (the run ended with everything on the disk).
  int finish();

 private:
  int open_handle();
  int write_header(unsigned state, unsigned created, long wdt, long fdt, long wix, long fix, unsigned set_size);
  int append(char type, const std::vector<std::uint8_t>& payload);

  std::string path_, name_;
  int handle_ = -1;
  unsigned state_ = 0;
  long end_ = 0;
  long record_bytes_ = 0;
};

// Recovers the database from a journal left by a killed run.  0 (no journal,
// or recovered), -1 when the journal or the database cannot be repaired
// (text in *why).  Must run after recover_word_files() and before the
// database is opened.
int recover_journal(const std::string& name, std::string* why);
