// Substring tests for the text, description and reference searches.
#include "notes/search_match.h"

namespace {
// Folds A to Z alone; another byte, such as an accented letter, passes unchanged and matches only
// itself.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
}  // namespace

bool pattern_exact(std::string_view pattern) {
  for (char c : pattern)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

bool match_at(std::string_view text, int pos, std::string_view pattern, bool exact) {
  // The sign is tested first, since a negative pos cast to size_t would become huge.
  if (pos < 0 || pattern.empty() || std::size_t(pos) + pattern.size() > text.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char a = text[std::size_t(pos) + i], b = pattern[i];
    if (exact ? a != b : lower(a) != lower(b)) return false;
  }
  return true;
}

int find_forward(std::string_view text, int from, std::string_view pattern, bool exact) {
  if (pattern.empty()) return -1;
  // Negative when the pattern is longer than the text, so the loop below does not run.
  int last = int(text.size()) - int(pattern.size());
  for (int p = from < 0 ? 0 : from; p <= last; ++p)
    if (match_at(text, p, pattern, exact)) return p;
  return -1;
}

int find_backward(std::string_view text, int from, std::string_view pattern, bool exact) {
  if (pattern.empty()) return -1;
  int last = int(text.size()) - int(pattern.size());
  // A start behind last is pulled back: "abcabc" searched for "abc" from 6 begins at 3 and matches
  // there.
  for (int p = from > last ? last : from; p >= 0; --p)
    if (match_at(text, p, pattern, exact)) return p;
  return -1;
}
