// Finding a parameter block in any bytes: the offset found must hold the
// marker, and no earlier offset may.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  long at = find_param_block(data, size);
  if (at >= 0) {
    if (std::size_t(at) + param_marker_len > size || !is_param_marker(data + at)) std::abort();
    for (long i = 0; i < at; ++i)
      if (std::size_t(i) + param_marker_len <= size && is_param_marker(data + i)) std::abort();
  }
  return 0;
}
