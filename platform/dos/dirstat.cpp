#include "platform/dos/dirstat.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_set>

#include "platform/dos/error.h"
#include "platform/dos/find.h"
#include "platform/dos/stamp.h"

namespace dos {

namespace {

// The name as one component: what the path calls would take it for only
// when it has no separator of either kind.
bool one_component(const char* name) { return *name && !std::strpbrk(name, "/\\"); }

// Local file systems that decide an owner's read permission by the mode
// bits alone (no server to ask, no permission call of their own).
bool mode_bits_file_system(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x01021994:  // tmpfs
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0xF2F52010:  // f2fs
      return true;
    default:
      return false;
  }
}

}  // namespace

directory_handle::~directory_handle() { give_up(); }

void directory_handle::give_up() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  used_ = false;
  opened_ = false;
  stamp_ahead_ = false;
  looked_.clear();
}

void directory_handle::use(std::string_view dir) {
  const bool slash = dir.empty() || dir.back() == '/' || dir.back() == '\\';
  if (used_ && dir_.size() == dir.size() + (slash ? 0 : 1) && dir_.compare(0, dir.size(), dir) == 0) return;
  give_up();
  std::string d(dir);
  if (!slash) d += '/';
  dir_ = d;
  used_ = true;
}

bool directory_handle::hold() {
  if (opened_) return fd_ >= 0;
  opened_ = true;
  // A directory named with "\" is left to the path calls, which take no
  // such path.
  if (dir_.find('\\') != std::string::npos) return false;
  const char* p = dir_.empty() ? "." : dir_.c_str();
  // Opened for listing when that is allowed; else a path handle, which like
  // the walk of a path needs only search permission on the directories.
  fd_ = ::open(p, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  listable_ = fd_ >= 0;
  listed_ = false;
  if (fd_ < 0) fd_ = ::open(p, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd_ >= 0;
}

int directory_handle::look_ordinary(const char* name, file_info& info) {
  looked_.clear();
  if (!one_component(name) || !hold()) return dos::look_ordinary(dir_ + name, info);
  struct stat st;
  if (::fstatat(fd_, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) {
    set_last_error(err_file_not_found);
    return -1;
  }
  static const uid_t user = ::geteuid();
  looked_ = name;
  looked_owner_readable_ = st.st_uid == user && (st.st_mode & S_IRUSR);
  looked_device_ = static_cast<unsigned long>(st.st_dev);
  info.modified = stamp_from_time(st.st_mtime);
  info.size = static_cast<long>(st.st_size);
  return 0;
}

int directory_handle::took_look(const char* name, const ahead_look& look, file_info& info) {
  looked_.clear();
  if (!look.ordinary) {
    set_last_error(err_file_not_found);
    return -1;
  }
  looked_ = name;
  looked_owner_readable_ = look.owner_readable;
  looked_device_ = look.device;
  info = look.info;
  return 0;
}

void directory_handle::took_stamp(const dir_stamp& st) {
  if (stamp_ahead_) return;
  stamp_ahead_ = true;
  stamp_ = st;
}

int directory_handle::open_ordinary(const char* name, file_info& info) {
  if (!one_component(name) || !hold()) {
    looked_.clear();
    return dos::open_ordinary(dir_ + name, info);
  }
  // The look comes first, as in dos::open_ordinary: a device or a pipe is
  // never opened.
  if (look_ordinary(name, info) != 0) return -1;
  int h = ::openat(fd_, name, O_RDONLY | O_CLOEXEC);
  if (h >= 0 && h <= 2) {
    // Never in the place of standard input, output or error.
    int moved = ::fcntl(h, F_DUPFD_CLOEXEC, 3);
    int err = errno;
    ::close(h);
    errno = err;
    h = moved;
  }
  if (h < 0) return fail_from_errno();
  return h;
}

bool directory_handle::readable(const char* name) {
  if (!one_component(name)) return dos::readable(dir_ + name);
  if (looked_owner_readable_ && looked_ == name && mode_bits_decide(looked_device_, dir_ + name)) return true;
  if (!hold()) return dos::readable(dir_ + name);
  return ::faccessat(fd_, name, R_OK, AT_EACCESS) == 0;
}

bool directory_handle::mode_bits_decide(unsigned long device, const std::string& path) {
  for (const auto& d : devices_)
    if (d.first == device) return d.second;
  struct statfs fs;
  const bool decide = ::statfs(path.c_str(), &fs) == 0 && mode_bits_file_system(fs.f_type);
  devices_.emplace_back(device, decide);
  return decide;
}

bool mixed_case(std::string_view name) {
  bool small = false, capital = false;
  for (char c : name) {
    small = small || (c >= 'a' && c <= 'z');
    capital = capital || (c >= 'A' && c <= 'Z');
  }
  return small && capital;
}

std::uint32_t folded_name_hash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    const unsigned char b = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    h = (h ^ b) * 16777619u;
  }
  return h;
}

std::vector<std::string> directory_handle::ordinary_names(bool* distinct, std::vector<std::uint32_t>* names,
                                                          std::vector<std::string>* mixed) {
  if (distinct) *distinct = false;
  if (names) names->clear();
  if (mixed) mixed->clear();
  if (!hold()) return dos::ordinary_names(dir_);
  std::vector<std::string> out;
  if (!listable_ || (listed_ && ::lseek(fd_, 0, SEEK_SET) != 0)) return out;
  listed_ = true;
  std::unordered_set<std::string> spellings;
  bool all_distinct = true, whole = false;
  alignas(8) char buffer[32768];
  for (;;) {
    ssize_t n = ::getdents64(fd_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    whole = n == 0;
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += e->d_reclen;
      const bool dots = std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0;
      if (distinct && all_distinct && !dots) {
        std::string up = e->d_name;
        for (char& c : up)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        all_distinct = spellings.insert(std::move(up)).second;
      }
      if (names && !dots) names->push_back(folded_name_hash(e->d_name));
      if (mixed && mixed_case(e->d_name)) mixed->emplace_back(e->d_name);
      if (e->d_name[0] == '.' || e->d_name[0] == 0) continue;
      bool ordinary = e->d_type == DT_REG;
      if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
        struct stat st;
        ordinary = ::fstatat(fd_, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
      }
      if (ordinary) out.emplace_back(e->d_name);
    }
  }
  if (distinct) *distinct = whole && all_distinct;
  if (names) {
    std::sort(names->begin(), names->end());
    names->erase(std::unique(names->begin(), names->end()), names->end());
  }
  return out;
}

namespace {

void stamp_from(const struct stat& st, dir_stamp& out) {
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.seconds = st.st_ctim.tv_sec;
  out.nanoseconds = st.st_ctim.tv_nsec;
}

}  // namespace

bool directory_stamp(const std::string& dir, dir_stamp& out) {
  struct stat st;
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp_from(st, out);
  return true;
}

bool directory_handle::stamp(dir_stamp& out) {
  if (stamp_ahead_) {
    out = stamp_;
    return true;
  }
  struct stat st;
  if (!hold() || ::fstat(fd_, &st) != 0) return false;
  stamp_from(st, out);
  return true;
}

bool directory_handle::settled(const dir_stamp& st) {
  // The clock the file systems take their times from; a change after now
  // is stamped at now or later, which is more than two seconds after st.
  struct timespec now;
  if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
  return st.seconds + 2 < now.tv_sec;
}

}  // namespace dos
