#include "platform/dos/mapping.h"

#include <sys/mman.h>
#include <unistd.h>

namespace dos {

private_mapping& private_mapping::operator=(private_mapping&& o) noexcept {
  if (this != &o) {
    unmap();
    data_ = o.data_;
    room_ = o.room_;
    o.data_ = nullptr;
    o.room_ = 0;
  }
  return *this;
}

bool private_mapping::map(int handle, std::size_t length, std::size_t room) {
  unmap();
  if (room < length || room == 0) return false;
  // Zero pages for the whole room first, then the file over its start: the
  // room past the file's last page stays zero pages, never a touch beyond
  // the end of the file.
  void* p = ::mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return false;
  if (length > 0 &&
      ::mmap(p, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, handle, 0) == MAP_FAILED) {
    ::munmap(p, room);
    return false;
  }
  data_ = static_cast<std::uint8_t*>(p);
  room_ = room;
  return true;
}

bool private_mapping::map_to_read(int handle, std::size_t length) {
  unmap();
  if (length == 0) return false;
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, handle, 0);
  if (p == MAP_FAILED) return false;
  data_ = static_cast<std::uint8_t*>(p);
  room_ = length;
  return true;
}

void private_mapping::unmap() {
  if (data_) ::munmap(data_, room_);
  data_ = nullptr;
  room_ = 0;
}

}  // namespace dos
