// Finding and patching a parameter block in any bytes: the block found is
// the first marker with room for the block, and patching it changes only
// the block's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/params.h"
#include "configure/target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the block length (the three layouts and others).
  const std::size_t lengths[] = {9, 13, 70, 0, 1, 200};
  std::size_t len = lengths[data[0] % 6];
  const std::uint8_t* bytes = data + 1;
  std::size_t n = size - 1;

  long at = cfg::locate_block(bytes, n, len);
  long first = find_param_block(bytes, n);
  if (at >= 0) {
    if (at != first) std::abort();
    if (std::size_t(at) + param_marker_len + len > n) std::abort();
  } else if (first >= 0 && std::size_t(first) + param_marker_len + len <= n) {
    std::abort();
  }
  if (at < 0) return 0;

  std::string image(reinterpret_cast<const char*>(bytes), n);
  std::string before = image;
  std::memset(image.data() + at + param_marker_len, 0xA5, len);
  if (image.size() != before.size()) std::abort();
  for (std::size_t i = 0; i < n; ++i) {
    bool in_block = i >= std::size_t(at) + param_marker_len && i < std::size_t(at) + param_marker_len + len;
    if (!in_block && image[i] != before[i]) std::abort();
  }
  // The marker stays where it was and is still the first.
  if (cfg::locate_block(reinterpret_cast<const std::uint8_t*>(image.data()), n, len) != at) std::abort();
  return 0;
}
