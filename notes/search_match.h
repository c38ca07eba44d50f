// The comparison rule of the notes' searches: a pattern without an
// upper-case letter matches without regard to case, one with an upper-case
// letter only exactly.  Matching is substring matching of the pattern's
// whole length at each position.
#pragma once

#include <string_view>

// True when the pattern holds an upper-case letter (exact comparison).
bool pattern_exact(std::string_view pattern);

// Does the pattern stand at position pos of the text?
bool match_at(std::string_view text, int pos, std::string_view pattern, bool exact);

// The first position from `from` on (positions 0 to length - pattern
// length) where the pattern stands, or -1.
int find_forward(std::string_view text, int from, std::string_view pattern, bool exact);
// The first position from `from` down to 0 where it stands, or -1.
int find_backward(std::string_view text, int from, std::string_view pattern, bool exact);
