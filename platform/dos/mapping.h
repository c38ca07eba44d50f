// A private view of a file in memory: its pages are read from the file when
// first touched (no copy is made of pages only read), and a page written in
// the view becomes this process's own copy; the file itself changes only by
// the ordinary writes.  For a program that reads a large file at random
// places and changes a few of them (the builder's word data file).
//
// The view is valid while the file keeps at least the length mapped: another
// process that cuts the file meanwhile makes a touch beyond the new end
// fail (the programs that write these files hold their lock while they run).
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

class private_mapping {
 public:
  private_mapping() = default;
  ~private_mapping() { unmap(); }
  private_mapping(const private_mapping&) = delete;
  private_mapping& operator=(const private_mapping&) = delete;
  private_mapping(private_mapping&& o) noexcept { *this = static_cast<private_mapping&&>(o); }
  private_mapping& operator=(private_mapping&& o) noexcept;

  // Maps the first length bytes of the open file (a handle with no buffered
  // writes waiting) into a view of room bytes
  // (room >= length); the bytes past length read as zero and may be
  // written like the others.  False, with nothing mapped, when the host
  // cannot map the file.
  bool map(int handle, std::size_t length, std::size_t room);
  // A view of the whole first length bytes for reading only, its pages all
  // taken in at once (for a pass over every byte).
  bool map_to_read(int handle, std::size_t length);
  void unmap();
  std::uint8_t* data() const { return data_; }
  std::size_t room() const { return room_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t room_ = 0;
};

}  // namespace dos
