// Rebuilding the word files: growth by 64 file numbers, compression to
// packed sets and decompression, all through the same frame: the new word
// data file and word index are written as <name>.twd and <name>.twi, the
// old ones are renamed to .wdk and .wik, the new ones take their names, and
// the old ones are deleted.
//
// Every step of the switch is checked; a failed rename puts back what was
// renamed before it.  A run that stops anywhere in the frame (a crash, the
// machine going down) leaves a state that recover_word_files() at the start
// of the next run completes or rolls back: the new files are put on the disk
// before the first rename, so once the old data file has been renamed away
// the new files are known to be whole and the switch is finished; before
// that the extra files are simply deleted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "index/maker/wordhalf.h"

enum class rebuild_kind { grow, compress, decompress };

// Rebuilds the word half in place (the two word files must be open and on
// the disk as the caller wants them kept).  before_switch runs once the new
// files are complete and just before the first rename; a non-zero result
// stops the rebuild as a failure.  0, or -1 on failure (whatever files exist
// then stay; the word half may be closed).
// on_record, when given, is told every key with its new position;
// *walked_all says whether the walk reached the last key of the old index.
// after_switch runs right after the last rename, while the old files are
// still there as .wdk and .wik (a crash before it returns leaves them, and
// recover_word_files reports the switch as done).
int rebuild_word_files(word_half& w, rebuild_kind kind, const std::function<int()>& before_switch,
                       const std::function<void(const char* key, std::int32_t pos)>& on_record = {},
                       bool* walked_all = nullptr, const std::function<void()>& after_switch = {});

// New word files laid out directly: the header, then one set of
// header.set_size bytes for every key, in the order of keys.  The first
// `sorted` keys (ascending) make the new index as a growth would; the rest
// are inserted after them, in order, as words met later would be.
struct word_layout {
  word_data_header header;
  std::vector<std::string> keys;
  std::size_t sorted = 0;
  std::function<void(std::size_t i, std::uint8_t* out)> record;  // set_size bytes of keys[i]
};

// Writes and switches in the files of a layout through the frame of a
// rebuild (same files, same switch, same recovery); the old word files need
// not be up to date.  0 or -1 as rebuild_word_files.  With keep_copy the
// sets written stay in memory as the word half's sets; without it they are
// streamed to the file and read back only if needed again.
int write_word_files(word_half& w, const word_layout& src,
                     const std::function<void(const char* key, std::int32_t pos)>& on_record,
                     const std::function<void()>& after_switch, bool keep_copy = true);

// A fresh word half held from its first scan, whose set size is not
// expected to change: its new word index (<name>.twi) is made now, and the
// words are inserted on a thread of their own as the scan meets them
// (key_feed::add through w.feed).  write_word_files then finds the index
// made, when its layout is the words in the order fed at this set size.
// Nothing is started where the index cannot be held or the thread started.
void start_key_feed(word_half& w);
// Gives the feed up (before a growth changes the set size and the order).
void stop_key_feed(word_half& w);

// Completes or rolls back a rebuild left by an earlier run.  0 (nothing to
// do, or rolled back), 1 (a switch had begun and is now complete: the word
// files are the new ones), -1 when the files are in a state it cannot sort
// out (text in *why).
int recover_word_files(const std::string& name, std::string* why);
