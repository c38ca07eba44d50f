#include "index/maker/namepattern.h"

#include <string_view>

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Name part and extension (after the last "."), as views of s.
void split(std::string_view s, std::string_view& name, std::string_view& ext, bool& has_ext) {
  std::size_t dot = s.rfind('.');
  has_ext = dot != std::string_view::npos;
  name = has_ext ? s.substr(0, dot) : s;
  ext = has_ext ? s.substr(dot + 1) : std::string_view();
}

bool part_match(std::string_view pat, std::string_view name) {
  for (std::size_t i = 0; i < pat.size(); ++i) {
    if (pat[i] == '*') return true;
    if (i >= name.size()) return false;
    if (pat[i] == '?') continue;
    if (fold(pat[i]) != fold(name[i])) return false;
  }
  return true;
}

}  // namespace

bool name_pattern_match(const std::string& pattern, const std::string& name) {
  std::string_view pn, pe, nn, ne;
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
