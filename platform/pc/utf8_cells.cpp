/*
 * Checks the whole text as UTF-8 first, then decodes it sequence by sequence, mapping each code
 * point through cell_for.
 */
#include "platform/pc/utf8_cells.h"

#include "platform/dos/utf8.h"
#include "platform/pc/cp437.h"

namespace pc {

std::uint8_t cell_for(char32_t u) {
  if (u < 0x80) return static_cast<std::uint8_t>(u);
  // Kept as an int: a negative result means no glyph, which a byte could not tell apart.
  int b = cp437_from_unicode(u);
  return b < 0 ? replacement_cell : static_cast<std::uint8_t>(b);
}

std::string utf8_cells(const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (!dos::is_utf8_text(p, end, true)) return text;
  while (p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80) ++p;  // the cut-off start
  std::string out;
  while (p < end) {
    char32_t u;
    int n = dos::utf8_sequence(p, end, &u);
    if (n == 0) break;  // the cut-off end
    out += static_cast<char>(cell_for(u));
    p += n;
  }
  return out;
}

}  // namespace pc
