// One directory held open while the files in it are looked at: a file is
// then found by its name in that directory, with no walk of the whole path
// for every file, and the directory is listed through the same handle.
// For a program that goes through many files of few directories in turn
// (the builder over a sorted list of files).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/file.h"

namespace dos {

class directory_handle {
 public:
  directory_handle() = default;
  ~directory_handle();
  directory_handle(const directory_handle&) = delete;
  directory_handle& operator=(const directory_handle&) = delete;

  // Holds dir ("" the current directory; "a/b/" or "a/b"), exactly as
  // written: no case fallback; the path of a name is dir + name.  The directory held before is given up unless
  // it is the same one.  When dir cannot be held, the calls below take the
  // path calls themselves.
  void use(std::string_view dir);

  // The calls of file.h and find.h for the path dir + name, where name is
  // one component.  Each is what the path call would give, one host lookup
  // of name where the path call looks up every component.
  int look_ordinary(const char* name, file_info& info);
  int open_ordinary(const char* name, file_info& info);
  // Right after a look at the same name, a file this process's user owns
  // and may read, on a local file system whose permissions are its mode
  // bits, needs no further host call.
  bool readable(const char* name);
  // ordinary_names(dir) for the held directory.
  std::vector<std::string> ordinary_names();

 private:
  void give_up();
  bool mode_bits_decide(unsigned long device, const std::string& path);
  std::string dir_;  // as given to use(), with a trailing "/" ("" the current one)
  bool used_ = false;
  int fd_ = -1;  // the held directory, -1 when not held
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
