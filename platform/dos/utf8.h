// UTF-8, the usual encoding of names and text on this host: telling it from
// the byte-per-character text of a PC, and its width in characters.
#pragma once

#include <cstddef>
#include <string>

namespace dos {

// The length (1 to 4) of the valid UTF-8 sequence at p, its code point in
// *u; 0 when the bytes at p (before end) are no valid sequence.
int utf8_sequence(const char* p, const char* end, char32_t* u);

// True when [p, end) is valid UTF-8 holding at least one character beyond
// ASCII.  With cut_ends, a sequence cut off at either end (text taken from
// the middle of a file) does not count against it.
bool is_utf8_text(const char* p, const char* end, bool cut_ends = false);

// Columns the text takes: characters for UTF-8 text, else bytes.
std::size_t text_columns(const std::string& text);

}  // namespace dos
