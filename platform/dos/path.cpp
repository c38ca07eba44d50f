#include "platform/dos/path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/dos/twinfree.h"

namespace dos {

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// A name in directory dir equal to comp without regard to case, or "".
std::string match_in_dir(const std::string& dir, const std::string& comp) {
  if (trusted_lacks(dir, comp)) return {};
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

// The walk of resolve_path, with the search for one component in a
// directory given: match(dir, comp) is the name found, or "";
// known(dir, comp) is 1 when dir is known to hold the name comp as
// written, 0 when it is known not to, -1 when only a look can tell.
template <class Match, class Known>
std::string resolve_walk(const std::string& path, Match match, Known known) {
  if (path.empty()) return path;
  std::string p = host_separators(path);
  std::string out = p[0] == '/' ? "/" : "";
  std::vector<std::string> comps;
  std::size_t i = 0;
  while (i < p.size()) {
    std::size_t next = p.find('/', i);
    if (next == std::string::npos) next = p.size();
    if (next > i) comps.push_back(p.substr(i, next - i));
    i = next + 1;
  }
  // A path whose first name is known to be missing as written cannot exist
  // as written.
  if (comps.empty() || comps[0] == "." || comps[0] == ".." || known(out, comps[0]) != 0) {
    if (exists(path)) return path;
    if (p != path && exists(p)) return p;
  }

  bool trailing = p.back() == '/';
  bool matching = true;
  for (std::size_t k = 0; k < comps.size(); ++k) {
    std::string comp = comps[k];
    int here = matching && comp != "." && comp != ".." ? known(out, comp) : 1;
    if (here < 0) here = exists(out + comp) ? 1 : 0;
    if (here == 0) {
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

namespace {

std::shared_ptr<dir_listing> read_listing(const std::string& dir) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return nullptr;
  auto out = std::make_shared<dir_listing>();
  std::string prefix = dir;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  while (dirent* e = ::readdir(d)) {
    bool ordinary = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      ordinary = ::stat((prefix + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    out->add(e->d_name, ordinary);
  }
  ::closedir(d);
  return out;
}

// A kept listing and the directory's status when it was taken.
struct kept_listing {
  std::mutex mutex;  // held while the directory is looked at and listed
  bool kept = false;
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec changed = {};  // the change time, which no program can set
  std::shared_ptr<const dir_listing> listing;
  // Whether the listing stands for the directory of that status.
  bool current(const struct stat& st) const {
    return kept && device == st.st_dev && inode == st.st_ino && changed.tv_sec == st.st_ctim.tv_sec &&
           changed.tv_nsec == st.st_ctim.tv_nsec;
  }
};

std::atomic<bool> keeping{false};
std::shared_mutex kept_mutex;  // lookups share it
std::unordered_map<std::string, std::unique_ptr<kept_listing>> kept;

kept_listing* find_kept(const std::string& dir) {
  std::shared_lock<std::shared_mutex> hold(kept_mutex);
  auto it = kept.find(dir);
  return it == kept.end() ? nullptr : it->second.get();
}

// A directory changed this many seconds or more before it is listed is
// taken as settled: any later change gives it another change time.
constexpr long settled_seconds = 2;

// The first name of dir equal to comp without regard to case, or "".
std::string kept_match(const std::string& dir, const std::string& comp) {
  if (trusted_lacks(dir, comp)) return {};
  std::shared_ptr<const dir_listing> l = list_directory(dir);
  long i = l ? l->first_folded(comp) : -1;
  return i < 0 ? std::string() : std::string(l->name(static_cast<std::size_t>(i)));
}

}  // namespace

namespace {

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::size_t folded_hash(std::string_view s) {
  std::size_t h = 14695981039346656037ull;
  for (char c : s) h = (h ^ static_cast<unsigned char>(fold(c))) * 1099511628211ull;
  return h;
}

bool folded_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

}  // namespace

long dir_listing::first_folded(std::string_view s) const {
  if (slots_.empty()) return -1;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t k = folded_hash(s) & mask;; k = (k + 1) & mask) {
    long v = slots_[k];
    if (v == 0) return -1;
    if (folded_equal(name(static_cast<std::size_t>(v - 1)), s)) return v - 1;
  }
}

void dir_listing::grow() {
  std::vector<long> old = std::move(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
  const std::size_t mask = slots_.size() - 1;
  for (long v : old) {
    if (v == 0) continue;
    std::size_t k = folded_hash(name(static_cast<std::size_t>(v - 1))) & mask;
    while (slots_[k] != 0) k = (k + 1) & mask;
    slots_[k] = v;
  }
}

void dir_listing::add(std::string_view n, bool ordinary) {
  entry e;
  e.at = static_cast<std::uint32_t>(names_.size());
  e.length = static_cast<std::uint32_t>(n.size());
  e.ordinary = ordinary;
  names_.append(n);
  const long i = static_cast<long>(entries_.size());
  entries_.push_back(e);
  if ((entries_.size() + 1) * 2 > slots_.size()) grow();  // grow() may already hold this one
  long first = first_folded(n);
  if (first >= 0 && first != i) {
    // A twin: chained after the last of its name.
    entry& f = entries_[static_cast<std::size_t>(first)];
    entries_[static_cast<std::size_t>(f.last < 0 ? first : f.last)].next = i;
    f.last = i;
    return;
  }
  if (first == i) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t k = folded_hash(n) & mask;
  while (slots_[k] != 0) k = (k + 1) & mask;
  slots_[k] = i + 1;
}

std::shared_ptr<const dir_listing> list_directory(const std::string& dir) {
  if (!keeping.load()) return read_listing(dir);
  kept_listing* k = find_kept(dir);
  if (!k) {
    std::unique_lock<std::shared_mutex> hold(kept_mutex);
    std::unique_ptr<kept_listing>& p = kept[dir];
    if (!p) p = std::make_unique<kept_listing>();
    k = p.get();
  }
  std::lock_guard<std::mutex> hold(k->mutex);
  struct stat st;
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) {
    k->kept = false;
    return read_listing(dir);
  }
  if (k->current(st)) return k->listing;
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::shared_ptr<const dir_listing> l = read_listing(dir);
  k->kept = l && st.st_ctim.tv_sec + settled_seconds <= now.tv_sec;
  k->device = st.st_dev;
  k->inode = st.st_ino;
  k->changed = st.st_ctim;
  k->listing = k->kept ? l : nullptr;
  return l;
}

std::shared_ptr<const dir_listing> kept_listing_of(const std::string& dir) {
  if (!keeping.load()) return nullptr;
  kept_listing* k = find_kept(dir);
  if (!k) return nullptr;
  std::lock_guard<std::mutex> hold(k->mutex);
  struct stat st;
  if (!k->kept || ::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !k->current(st)) return nullptr;
  return k->listing;
}

void keep_listings(bool on) {
  keeping.store(on);
  if (!on) {
    std::unique_lock<std::shared_mutex> hold(kept_mutex);
    kept.clear();
  }
}

bool path_resolver::kept_here(const std::string& dir) {
  // A listing made already (the current directory's, at the start) answers
  // every name with no look at the host: it is taken over.
  if (listings_.made(dir)) return true;
  std::shared_ptr<const dir_listing> l = kept_listing_of(dir);
  if (!l) return false;
  listings_.get(dir, [&] { return l; });
  return true;
}

std::string path_resolver::resolve(const std::string& path) {
  auto match = [this](const std::string& dir, const std::string& comp) -> std::string {
    if (twins_ && !kept_here(dir) && twins_->holds(dir)) {
      // The only name of its spelling there: whichever spelling is found
      // (the one as written among them) is the one a listing would give.
      std::string up = comp;
      for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      std::vector<std::string> tries = twins_->spellings(up);
      if (up != comp) tries.push_back(comp);
      for (const std::string& s : tries)
        if (exists(dir + s)) return s;
    }
    const std::shared_ptr<const dir_listing>& l = listings_.get(dir, [&] {
      std::shared_ptr<const dir_listing> made = list_directory(dir);
      if (twins_ && made) twins_->learn_all(*made);
      return made;
    });
    long i = l ? l->first_folded(comp) : -1;
    return i < 0 ? std::string() : std::string(l->name(static_cast<std::size_t>(i)));
  };
  // A directory listed already answers without a look at the host.  In a
  // directory without case twins the name as written is one of the
  // spellings match() looks at: no look of its own first.
  auto known = [this](const std::string& dir, const std::string& comp) -> int {
    if (twins_ && !kept_here(dir) && twins_->holds(dir)) return 0;
    const std::shared_ptr<const dir_listing>* l = listings_.made(dir);
    if (!l || !*l) return -1;
    for (long i = (*l)->first_folded(comp); i >= 0; i = (*l)->next_folded(static_cast<std::size_t>(i)))
      if ((*l)->name(static_cast<std::size_t>(i)) == comp) return 1;
    return 0;
  };
  return resolve_walk(path, match, known);
}

std::string resolve_path(const std::string& path) {
  auto unknown = [](const std::string&, const std::string&) { return -1; };
  if (keeping.load()) return resolve_walk(path, kept_match, unknown);
  return resolve_walk(path, match_in_dir, unknown);
}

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
