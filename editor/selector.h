// The file selector of Load: the names matching a pattern, a page of six
// columns at a time, chosen with the cursor keys.
#pragma once

#include <string>

// The path of the chosen file (the pattern's directory and its name), ""
// for Esc, or the pattern itself when no ordinary file matches it.
std::string select_file(const std::string& pattern);

// How a file name is shown in its 12-cell slot: characters a PC screen
// cannot show (control characters, bytes that are no UTF-8, characters
// without a code page 437 glyph) become "?", a longer name is cut with
// "\xAF" in its last cell.
std::string slot_text(const std::string& name);
