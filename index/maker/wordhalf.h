// The word half of an open index database as the builder holds it: the
// word data file with its header and sets, and the word index.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/maker/keyfeed.h"
#include "index/maker/wordsets.h"
#include "index/db/database.h"
#include "recfile/recfile.h"

struct word_half {
  std::string name;  // database base name
  int wdt = -1;
  index_handle wix;
  bool wix_open = false;
  word_data_header header;
  word_sets sets;
  std::vector<std::uint8_t> set_buffer;  // set_size bytes: the file-set buffer
  bool fast = true;
  // The word files were made from nothing by this run: a rebuild need not
  // force them to the disk before its switch, since a run that stops early
  // leaves files the next run deletes, and no older data rests on them.
  bool created = false;
  // The new word index being filled while the scan goes on (see
  // start_key_feed), or none.
  std::unique_ptr<key_feed> feed;
};

// <name><ext>, e.g. db_file(name, ".wdt").
inline std::string db_file(const std::string& name, const char* ext) { return name + ext; }
