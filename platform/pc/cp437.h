// Code page 437 glyphs as Unicode, for showing PC screen cells on a UTF-8
// terminal and in screen dumps.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

char32_t cp437_to_unicode(std::uint8_t b);
// The byte showing code point u, or -1.  (A blank maps to 0x20.)
int cp437_from_unicode(char32_t u);
std::string cp437_utf8(std::uint8_t b);
void append_utf8(std::string& s, char32_t u);
// A UTF-8 line of glyphs back to CP437 bytes ('?' for unknown ones).
std::string cp437_line_from_utf8(const std::string& text);

}  // namespace pc
