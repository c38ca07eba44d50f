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
#include <string_view>
#include <vector>

bool name_pattern_match(const std::string& pattern, const std::string& name);

// True when the name matches one of the patterns.
bool name_matches_any(const std::vector<std::string>& patterns, const std::string& name);

// name_matches_any for one list of patterns tried on many names: a pattern
// "*.X..." is tried only on names whose extension begins with X's letter.
class name_pattern_set {
 public:
  name_pattern_set() = default;
  explicit name_pattern_set(const std::vector<std::string>& patterns);
  bool matches(std::string_view name) const;

 private:
  std::vector<std::string> general_;             // every other pattern
  std::vector<std::string> by_extension_[256];   // the extension parts, by first letter (A-Z folded)
};

// Splits text into words at spaces, tabs, carriage returns and line feeds
// (the layout of exclusion files and list files).
std::vector<std::string> split_list_words(const std::string& text);
