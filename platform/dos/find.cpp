/*
 * Finds ordinary, visible files in one directory by wildcard. find_first splits the pattern, opens
 * the directory and stores the open stream in a shared state. It and find_next then pull entries
 * through next_match until one fits, and drop the state when none is left. ordinary_names walks a
 * directory in one go with a stream of its own, and wildcard_match depends on no search at all.
 */
#include "platform/dos/find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>

#include "platform/dos/error.h"
#include "platform/dos/path.h"
#include "platform/dos/stamp.h"

namespace dos {

// Copies of a find_data share this state, so advancing one copy advances the others; the directory
// closes when the last copy lets go.
struct find_state {
  DIR* dir = nullptr;
  std::string dir_path;  // with trailing "/", or ""
  std::string pattern;
  ~find_state() {
    if (dir) ::closedir(dir);
  }
};

namespace {

bool match_from(const char* p, const char* n) {
  // Iterative "*" matching with one backtrack point.
  const char* star = nullptr;
  const char* star_n = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      star_n = n;
    } else if (*p == '?' ||
               (*p && std::toupper(static_cast<unsigned char>(*p)) ==
                          std::toupper(static_cast<unsigned char>(*n)))) {
      ++p;
      ++n;
    } else if (star) {
      // The last "*" takes one more character and matching resumes after it. With "*.c" and
      // "a.b.c", the "." first matches at index 1, "c" fails on "b", and the retries reach ".c" at
      // index 3.
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  return *p == 0;
}

// Fills out with the next ordinary, visible file that matches.
int next_match(find_data& out) {
  find_state& s = *out.state;
  while (dirent* e = ::readdir(s.dir)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    if (!wildcard_match(s.pattern, name)) continue;
    struct stat st;
    // stat follows links, so a link to an ordinary file is found and a dangling one is skipped.
    if (::stat((s.dir_path + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    stamp stp = stamp_from_time(st.st_mtime);
    out.name = name;
    out.size = static_cast<long>(st.st_size);
    out.date = stp.date;
    out.time = stp.time;
    out.attrib = (st.st_mode & 0222) ? 0x20 : 0x21;  // archive, read-only
    return 0;
  }
  return -1;
}

}  // namespace

bool wildcard_match(const std::string& pattern, const std::string& name) {
  if (pattern == "*.*") return true;
  if (match_from(pattern.c_str(), name.c_str())) return true;
  // "NAME.*" also matches NAME without an extension, as on DOS.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
      name.find('.') == std::string::npos)
    return match_from(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
  return false;
}

int find_first(const std::string& pattern, find_data& out) {
  path_parts parts = split_path(pattern);
  std::string dir = parts.dir;
  if (!dir.empty()) dir = resolve_path(dir);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  auto state = std::make_shared<find_state>();
  state->dir_path = dir;
  state->pattern = parts.name + parts.ext;
  state->dir = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!state->dir) {
    set_last_error(err_path_not_found);
    return -1;
  }
  out.state = state;
  if (next_match(out) != 0) {
    out.state.reset();
    set_last_error(err_file_not_found);
    return -1;
  }
  return 0;
}

std::vector<std::string> ordinary_names(const std::string& dir) {
  std::vector<std::string> out;
  std::string d = dir;
  if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
  // The directory as find_first takes it from "dir/*.*".
  d = split_path(d + "*.*").dir;
  if (!d.empty()) d = resolve_path(d);
  if (!d.empty() && d.back() != '/') d += '/';
  DIR* h = ::opendir(d.empty() ? "." : d.c_str());
  if (!h) return out;
  while (dirent* e = ::readdir(h)) {
    if (e->d_name[0] == '.' || e->d_name[0] == 0) continue;
    bool ordinary = e->d_type == DT_REG;
    // Some file systems leave the type unknown, and a link's type says nothing of its target; only
    // these entries cost a stat call.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      ordinary = ::stat((d + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    if (ordinary) out.emplace_back(e->d_name);
  }
  ::closedir(h);
  return out;
}

int find_next(find_data& data) {
  if (!data.state || !data.state->dir) {
    set_last_error(err_no_more_files);
    return -1;
  }
  if (next_match(data) != 0) {
    // Closes the directory once no copy shares the state, and makes later calls on this find_data
    // fail at the first test with the same error.
    data.state.reset();
    set_last_error(err_no_more_files);
    return -1;
  }
  return 0;
}

}  // namespace dos
