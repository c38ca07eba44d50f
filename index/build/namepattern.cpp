/*
 * Tests file names against patterns with ? and *, taking ASCII letters of either case as equal.
 * Pattern and name are both cut at their last dot and the halves compared apart, so a star before
 * the dot does not cover the extension. split_list_words cuts text at blanks and line ends into a
 * list such as name_matches_any takes.
 */
#include "index/build/namepattern.h"

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void split(const std::string& s, std::string& name, std::string& ext, bool& has_ext) {
  std::size_t dot = s.rfind('.');
  if (dot == std::string::npos) {
    name = s;
    ext.clear();
    has_ext = false;
  } else {
    name = s.substr(0, dot);
    ext = s.substr(dot + 1);
    has_ext = true;
  }
}

bool part_match(const std::string& pat, const std::string& name) {
  for (std::size_t i = 0; i < pat.size(); ++i) {
    // The star is tested before the name's length, so "AB*" also accepts "AB"; whatever follows
    // the star in this half is not looked at.
    if (pat[i] == '*') return true;
    if (i >= name.size()) return false;
    if (pat[i] == '?') continue;
    if (fold(pat[i]) != fold(name[i])) return false;
  }
  return true;
}

}  // namespace

bool name_pattern_match(const std::string& pattern, const std::string& name) {
  std::string pn, pe, nn, ne;
  bool p_ext, n_ext;
  split(pattern, pn, pe, p_ext);
  split(name, nn, ne, n_ext);
  if (!part_match(pn, nn)) return false;
  if (!p_ext) return true;
  return part_match(pe, ne);
}

bool name_matches_any(const std::vector<std::string>& patterns, const std::string& name) {
  for (const std::string& p : patterns)
    if (name_pattern_match(p, name)) return true;
  return false;
}

std::vector<std::string> split_list_words(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!cur.empty()) out.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}
