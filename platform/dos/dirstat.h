// One directory held open while the files in it are looked at: a file is
// then found by its name in that directory, with no walk of the whole path
// for every file, and the directory is listed through the same handle.
// For a program that goes through many files of few directories in turn
// (the builder over a sorted list of files).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/file.h"

namespace dos {

// What tells one state of a directory's entries from another: the
// directory itself and its change time (which every change of its entries
// moves on, and which, unlike the modification time, no program can set).
struct dir_stamp {
  std::uint64_t device = 0, inode = 0;
  std::int64_t seconds = 0, nanoseconds = 0;
  bool operator==(const dir_stamp&) const = default;
};

// A directory found with no two names that differ only in letter case:
// its stamp then, and folded_name_hash of each of its names (every kind of
// entry, sorted), which tells for sure that a name is not there while the
// stamp holds.
struct dir_note {
  dir_stamp stamp;
  std::vector<std::uint32_t> names;
  bool operator==(const dir_note&) const = default;
};

// One file as look_ordinary saw it, with what directory_handle::readable
// needs to decide without a call of its own (a look taken ahead).
struct ahead_look {
  bool ordinary = false;  // an ordinary file was found as written
  file_info info;
  bool owner_readable = false;  // this process's user owns it and may read it by its mode bits
  unsigned long device = 0;
};

// A hash of a name with A-Z folded onto a-z (as names are matched without
// regard to case).
std::uint32_t folded_name_hash(std::string_view name);
// True when the name has both small and capital letters (A-Z, a-z).
bool mixed_case(std::string_view name);

// The stamp of the directory dir, the path as written ("" the current one);
// false when it cannot be had.
bool directory_stamp(const std::string& dir, dir_stamp& out);

class directory_handle {
 public:
  directory_handle() = default;
  ~directory_handle();
  directory_handle(const directory_handle&) = delete;
  directory_handle& operator=(const directory_handle&) = delete;

  // Holds dir ("" the current directory; "a/b/" or "a/b"), exactly as
  // written: no case fallback; the path of a name is dir + name.  The directory held before is given up unless
  // it is the same one.  When dir cannot be held, the calls below take the
  // path calls themselves.  The directory is opened when a call first needs
  // it.
  void use(std::string_view dir);
  // A look at name in the held directory taken ahead (look_ahead), in the
  // place of look_ordinary's own: look_ordinary's result, and readable
  // decides from it as after that look.
  int took_look(const char* name, const ahead_look& look, file_info& info);
  // The held directory's stamp taken ahead, which stamp() then gives (the
  // first one given since use() changed the directory).
  void took_stamp(const dir_stamp& st);

  // The calls of file.h and find.h for the path dir + name, where name is
  // one component.  Each is what the path call would give, one host lookup
  // of name where the path call looks up every component.
  int look_ordinary(const char* name, file_info& info);
  int open_ordinary(const char* name, file_info& info);
  // Right after a look at the same name, a file this process's user owns
  // and may read, on a local file system whose permissions are its mode
  // bits, needs no further host call.
  bool readable(const char* name);
  // ordinary_names(dir) for the held directory; *distinct tells whether the
  // names of all its entries, of every kind, differ in their upper-case (A-Z)
  // spelling.
  // *names (when given) gets folded_name_hash of the names of all its
  // entries, sorted, and *mixed those of its names that mix small and
  // capital letters.
  std::vector<std::string> ordinary_names(bool* distinct = nullptr, std::vector<std::uint32_t>* names = nullptr,
                                          std::vector<std::string>* mixed = nullptr);

  // The held directory's stamp; false when there is none to be had.
  bool stamp(dir_stamp& out);
  // True when the stamp's time lies far enough behind the clock that any
  // later change of the directory's entries gives it another stamp, on
  // file systems that keep times in steps of up to two seconds.
  static bool settled(const dir_stamp& st);

 private:
  void give_up();
  bool hold();  // opens the directory when that was not tried yet; true when held
  bool mode_bits_decide(unsigned long device, const std::string& path);
  std::string dir_;  // as given to use(), with a trailing "/" ("" the current one)
  bool used_ = false;
  bool opened_ = false;  // the open was tried
  int fd_ = -1;  // the held directory, -1 when not held
  bool stamp_ahead_ = false;  // stamp_ was taken ahead
  dir_stamp stamp_;
  bool listable_ = false;  // fd_ was opened for reading its entries
  bool listed_ = false;    // and they were read (it is no longer at the start)
  // The last name looked at, whether its owner (this process's user) may
  // read it by its mode bits, and its device.
  std::string looked_;
  bool looked_owner_readable_ = false;
  unsigned long looked_device_ = 0;
  // Devices met, and whether their file system decides by mode bits alone.
  std::vector<std::pair<unsigned long, bool>> devices_;
};

}  // namespace dos
