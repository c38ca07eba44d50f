// Name patterns of the exclusion file and the builder's own skip list.
//
// Pattern and name are each split into a name part and an extension (after
// the last "."); the parts are compared character by character without
// regard to the case of A-Z: "*" ends a part with a match, "?" matches any
// character, a name part running out first is no match, and a name longer
// than the pattern still matches.  A pattern without an extension matches
// every extension ("README" matches README.TXT and README1.DOC).
#pragma once

#include <string>
#include <vector>

bool name_pattern_match(const std::string& pattern, const std::string& name);

// True when the name matches one of the patterns.
bool name_matches_any(const std::vector<std::string>& patterns, const std::string& name);

// Splits text into words at spaces, tabs, carriage returns and line feeds
// (the layout of exclusion files and list files).
std::vector<std::string> split_list_words(const std::string& text);
