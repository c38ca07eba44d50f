#include "platform/dos/path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace dos {

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// A name in directory dir equal to comp without regard to case, or "".
std::string match_in_dir(const std::string& dir, const std::string& comp) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, comp.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string host_separators(const std::string& path) {
  std::string out = path;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

path_parts split_path(const std::string& path) {
  std::string p = host_separators(path);
  path_parts parts;
  std::size_t slash = p.rfind('/');
  std::string last = p;
  if (slash != std::string::npos) {
    parts.dir = p.substr(0, slash + 1);
    last = p.substr(slash + 1);
  }
  // "." and ".." are directory names, not extensions.
  if (last == "." || last == "..") {
    parts.name = last;
    return parts;
  }
  std::size_t dot = last.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    parts.name = last;
  } else {
    parts.name = last.substr(0, dot);
    parts.ext = last.substr(dot);
  }
  return parts;
}

namespace {

std::string ascii_lower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The walk of resolve_path, with the search for one component in a
// directory given: match(dir, comp) is the name found, or "".
template <class Match>
std::string resolve_walk(const std::string& path, Match match) {
  if (path.empty() || exists(path)) return path;
  std::string p = host_separators(path);
  if (exists(p)) return p;

  std::string out = p[0] == '/' ? "/" : "";
  std::vector<std::string> comps;
  std::size_t i = 0;
  while (i < p.size()) {
    std::size_t next = p.find('/', i);
    if (next == std::string::npos) next = p.size();
    if (next > i) comps.push_back(p.substr(i, next - i));
    i = next + 1;
  }
  bool trailing = p.back() == '/';
  bool matching = true;
  for (std::size_t k = 0; k < comps.size(); ++k) {
    std::string comp = comps[k];
    if (matching && comp != "." && comp != ".." && !exists(out + comp)) {
      std::string m = match(out, comp);
      if (m.empty())
        matching = false;
      else
        comp = m;
    }
    out += comp;
    if (k + 1 < comps.size() || trailing) out += '/';
  }
  return out;
}

}  // namespace

std::string path_resolver::resolve(const std::string& path) {
  return resolve_walk(path, [this](const std::string& dir, const std::string& comp) -> std::string {
    auto it = listings_.find(dir);
    if (it == listings_.end()) {
      it = listings_.emplace(dir, std::unordered_map<std::string, std::string>{}).first;
      if (DIR* d = ::opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* e = ::readdir(d)) it->second.emplace(ascii_lower(e->d_name), e->d_name);
        ::closedir(d);
      }
    }
    auto m = it->second.find(ascii_lower(comp));
    return m == it->second.end() ? std::string() : m->second;
  });
}

std::string resolve_path(const std::string& path) { return resolve_walk(path, match_in_dir); }

std::string real_path(const std::string& path) {
  std::string r = resolve_path(path);
  char* full = ::realpath(r.c_str(), nullptr);
  if (!full) return r;
  std::string out(full);
  std::free(full);
  return out;
}

std::string program_dir() {
  std::vector<char> buf(4096);
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  std::string exe(buf.data(), static_cast<std::size_t>(n));
  std::size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return "./";
  return exe.substr(0, slash + 1);
}

std::string executable_name(const std::string& path) {
  std::string r = resolve_path(path);
  if (exists(r)) return r;
  if (path.size() > 4 && ::strcasecmp(path.c_str() + path.size() - 4, ".exe") == 0) {
    std::string bare = resolve_path(path.substr(0, path.size() - 4));
    if (exists(bare)) return bare;
  }
  return path;
}

}  // namespace dos
