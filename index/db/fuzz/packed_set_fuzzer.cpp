// Unpacks arbitrary bytes as a packed file set and builds a word table
// from them; a packed set that unpacks is packed again and must come back
// the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "index/db/database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t set_size = 1 + (data[0] | (data[1] << 8)) % 4096;
  const std::uint8_t* in = data + 2;
  std::size_t n = size - 2;
  std::vector<std::uint8_t> out(set_size);
  long used = unpack_set(in, n, out.data(), set_size);
  if (used >= 0) {
    std::vector<std::uint8_t> again(packed_max_size(set_size));
    std::size_t len = pack_set(out.data(), set_size, again.data());
    if (len > again.size()) std::abort();
    std::vector<std::uint8_t> back(set_size);
    if (unpack_set(again.data(), len, back.data(), set_size) != static_cast<long>(len) || back != out) std::abort();
  }
  std::string text(reinterpret_cast<const char*>(in), n);
  bool table[256];
  build_word_table(text.c_str(), table);
  return 0;
}
