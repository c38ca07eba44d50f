// UTF-8 text on the PC screen: each character takes one cell, shown by the
// CP437 glyph for it, or by a replacement glyph where CP437 has none.  Text
// that is not valid UTF-8 keeps one cell per byte, as on a PC.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The cell shown for a character CP437 has no glyph for.
constexpr std::uint8_t replacement_cell = 0xFE;  // a small square

// The length (1 to 4) of the valid UTF-8 sequence at p, its code point in
// *u; 0 when the bytes at p (before end) are no valid sequence.
int utf8_sequence(const char* p, const char* end, char32_t* u);

// True when [p, end) is valid UTF-8 holding at least one character beyond
// ASCII.  With cut_ends, a sequence cut off at either end (text taken from
// the middle of a file) does not count against it.
bool is_utf8_text(const char* p, const char* end, bool cut_ends = false);

// The cell byte for code point u: ASCII as it is, else CP437's glyph, else
// replacement_cell.
std::uint8_t cell_for(char32_t u);

// The cells of a text: one per character when it is UTF-8 (is_utf8_text,
// a sequence cut off at its end dropped), else the bytes unchanged.
std::string utf8_cells(const std::string& text);

// The text's width in cells (characters for UTF-8, else bytes).
std::size_t cell_width(const std::string& text);

}  // namespace pc
