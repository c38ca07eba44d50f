// The parameter-block marker, built and compared byte by byte so that the
// only copy of its text in a program is the one in front of its block.
#include "config/params.h"

#include <cstring>

namespace {
// The marker's bytes in a scrambled order with their positions, so no run of
// them appears in the constant data.
struct MarkerByte { std::uint8_t pos; std::uint8_t ch; };
constexpr MarkerByte marker_bytes[param_marker_len] = {
  {5, 'R'}, {0, '$'}, {9, '$'}, {3, 'P'}, {7, 'S'}, {1, '$'},
  {6, 'M'}, {10, '$'}, {4, 'A'}, {2, '$'}, {8, '$'},
};
}  // namespace

void write_param_marker(std::uint8_t* out) {
  for (const MarkerByte& b : marker_bytes) out[b.pos] = b.ch;
}

bool is_param_marker(const std::uint8_t* p) {
  for (const MarkerByte& b : marker_bytes)
    if (p[b.pos] != b.ch) return false;
  return true;
}

long find_param_block(const std::uint8_t* data, std::size_t size) {
  if (size < param_marker_len) return -1;
  for (std::size_t i = 0; i + param_marker_len <= size; ++i) {
    if (data[i] == '$' && is_param_marker(data + i)) return long(i);
  }
  return -1;
}
