// UTF-8 text on the PC screen: each character takes one cell, shown by the
// CP437 glyph for it, or by a replacement glyph where CP437 has none.  Text
// that is not valid UTF-8 keeps one cell per byte, as on a PC.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/utf8.h"

namespace pc {

// The cell shown for a character CP437 has no glyph for.
constexpr std::uint8_t replacement_cell = 0xFE;  // a small square

// The cell byte for code point u: ASCII as it is, else CP437's glyph, else
// replacement_cell.
std::uint8_t cell_for(char32_t u);

// The cells of a text: one per character when it is UTF-8 (is_utf8_text,
// a sequence cut off at its end dropped), else the bytes unchanged.
std::string utf8_cells(const std::string& text);

}  // namespace pc
