/*
 * Decides whether a file name fits wildcard patterns: one pattern, a list, or a prepared set. The
 * name is cut once at its last dot, and part_match then compares name part and extension
 * separately. The prepared set puts patterns such as "*.TXT" into buckets by the first character
 * of the extension, so a lookup tries one bucket and the general patterns, yet answers as
 * name_matches_any would for the same list. split_list_words cuts a text into words at blanks and
 * line ends.
 */
#include "index/maker/namepattern.h"

#include <string_view>

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Name part and extension (after the last "."), as views of s.
void split(std::string_view s, std::string_view& name, std::string_view& ext, bool& has_ext) {
  // Only the last dot cuts: "a.tar.gz" gives "a.tar" and "gz", and ".profile" gives an empty name
  // part.
  std::size_t dot = s.rfind('.');
  has_ext = dot != std::string_view::npos;
  name = has_ext ? s.substr(0, dot) : s;
  ext = has_ext ? s.substr(dot + 1) : std::string_view();
}

// An empty pattern part matches everything, so "A." accepts "A.TXT" just as "A" does.
bool part_match(std::string_view pat, std::string_view name) {
  for (std::size_t i = 0; i < pat.size(); ++i) {
    // Tested before the name's length, so "AB*" matches "AB" while "AB?" does not.
    if (pat[i] == '*') return true;
    if (i >= name.size()) return false;
    if (pat[i] == '?') continue;
    if (fold(pat[i]) != fold(name[i])) return false;
  }
  return true;
}

// The pattern against a name split already.
bool split_match(std::string_view pattern, std::string_view nn, std::string_view ne) {
  std::string_view pn, pe;
  bool p_ext;
  split(pattern, pn, pe, p_ext);
  if (!part_match(pn, nn)) return false;
  if (!p_ext) return true;
  return part_match(pe, ne);
}

}  // namespace

bool name_pattern_match(const std::string& pattern, const std::string& name) {
  std::string_view nn, ne;
  bool n_ext;
  split(name, nn, ne, n_ext);
  return split_match(pattern, nn, ne);
}

bool name_matches_any(const std::vector<std::string>& patterns, const std::string& name) {
  std::string_view nn, ne;
  bool n_ext;
  split(name, nn, ne, n_ext);
  for (const std::string& p : patterns)
    if (split_match(p, nn, ne)) return true;
  return false;
}

name_pattern_set::name_pattern_set(const std::vector<std::string>& patterns) {
  for (const std::string& p : patterns) {
    std::string_view pn, pe;
    bool p_ext;
    split(p, pn, pe, p_ext);
    // The name part "*" matches every name; an extension that begins with a
    // letter or digit of its own needs a name whose extension begins so.
    if (pn == "*" && p_ext && !pe.empty() && pe[0] != '*' && pe[0] != '?')
      by_extension_[static_cast<unsigned char>(fold(pe[0]))].emplace_back(pe);
    else
      general_.push_back(p);
  }
}

bool name_pattern_set::matches(std::string_view name) const {
  std::string_view nn, ne;
  bool n_ext;
  split(name, nn, ne, n_ext);
  // Stored extensions are never empty, so a name without one could not match in a bucket.
  if (!ne.empty())
    for (const std::string& pe : by_extension_[static_cast<unsigned char>(fold(ne[0]))])
      if (part_match(pe, ne)) return true;
  for (const std::string& p : general_)
    if (split_match(p, nn, ne)) return true;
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
