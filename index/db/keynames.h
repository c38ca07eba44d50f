// File keys are upper case, so names that differ only in letter case
// (Foo.txt, foo.txt) share a key.  A reader turns a key back into the name
// spelt as the key spells it when the directory has one, else into the
// first name of the directory (in directory order) that matches without
// regard to case.  These helpers give that choice for a whole directory at
// once, for the builder (which indexes only that name) and for readers
// that open many files of one directory.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos/path.h"
#include "platform/dos/twinfree.h"

struct key_name {
  std::string name;  // the name a key leads to
  int count = 0;     // names of the directory with this key spelling
};

// The ordinary files of a directory ("" the current one; with or without
// its trailing "/") by their names in upper case.
using key_names = std::unordered_map<std::string, key_name>;
key_names list_key_names(const std::string& dir);
// The same for the names of a directory listed already.
key_names key_names_of(const std::vector<std::string>& names);

// The name in upper case (ASCII letters only, as in file keys).
std::string key_spelling(const std::string& name);

// Turns file keys back into host paths for a reader: the key's directory is
// looked for from the current directory and, for a relative key that is not
// found there, beside the index (keys keep the paths as ixmake was given
// them, and the index usually stands at the top of the tree it indexes).
// The name spelt as the key spells it is looked at first; only when there
// is none is the directory listed, once, and the name is the one
// list_key_names gives.  Safe to use from several threads at once: a
// directory is resolved and listed by the first thread that needs it.
class key_paths {
 public:
  // index_dir: the directory of the index name ("" for the current one).
  explicit key_paths(std::string index_dir) : index_dir_(std::move(index_dir)) { resolver_.use_twin_free(&twins_); }
  // Directories with these stamps hold no case twins (the builder's note):
  // in them a name is looked for under its likely spellings before the
  // directory is listed.  Before the first find().
  void trust_twin_free(std::shared_ptr<const dos::twin_free_table> noted) { twins_.trust(std::move(noted)); }
  void trust_twin_free(const std::vector<dos::dir_note>& notes) { twins_.trust(notes); }
  // The host path of the file a key names, or "" when neither place has it.
  // *looked (when given) tells that the path was found an ordinary file by
  // a look just now.
  std::string find(const std::string& key, bool* looked = nullptr);

 private:
  std::string index_dir_;
  dos::twin_free_dirs twins_;
  dos::once_map<std::shared_ptr<const dos::dir_listing>> dirs_;
  // A key's directory as the host spells it (with its trailing "/"), and
  // whether it is trusted to hold no case twins, found once per directory.
  struct dir_state {
    std::string dir, with_slash;
    bool twin_free = false;
  };
  dos::once_map<dir_state> resolved_;
  dos::path_resolver resolver_;
};
