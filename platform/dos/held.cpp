// Memory-held files (see set_held in file.h): the whole file in memory,
// changed 4 KB pages written back at release.  The file is taken in at the
// first read, write or length asked of the held handle, so that a held file
// the run never touches costs nothing, and as a private view of the file, so
// that the pages never touched are never read.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/mapping.h"

namespace dos {

namespace {

constexpr std::size_t page = 4096;

struct held_file {
  bool loaded = false;
  // The file's bytes: size of them in a block of capacity, a private view
  // of the file (pages read when first touched, a page written becoming
  // the process's own) or, where the file cannot be mapped or has outgrown
  // its view, memory of the process's own.
  unsigned char* data = nullptr;
  std::size_t size = 0, capacity = 0;
  private_mapping view;
  std::unique_ptr<unsigned char[]> own;
  std::vector<unsigned char> dirty;  // one flag per page
  bool any_dirty = false;
  // Room for n bytes; new bytes up to n are zero.
  void grow_to(std::size_t n) {
    if (n > capacity) {
      std::size_t cap = n * 2 + page;
      std::unique_ptr<unsigned char[]> more(new unsigned char[cap]);
      if (size) std::memcpy(more.get(), data, size);
      own = std::move(more);
      view.unmap();
      data = own.get();
      capacity = cap;
    }
    std::memset(data + size, 0, n - size);
    size = n;
  }
};

std::vector<std::unique_ptr<held_file>>& table() {
  static std::vector<std::unique_ptr<held_file>> t;
  return t;
}

held_file* held_of(int h) {
  auto& t = table();
  if (h < 0 || static_cast<std::size_t>(h) >= t.size()) return nullptr;
  return t[static_cast<std::size_t>(h)].get();
}

// The held file of h, read in when this is its first use; nullptr when h is
// not held.  A file that cannot be read in is held no longer: the call then
// goes to the file itself, which reports the failure.
held_file* loaded_of(int h) {
  held_file* f = held_of(h);
  if (!f || f->loaded) return f;
  struct stat st;
  bool ok = ::fstat(h, &st) == 0;
  std::size_t size = ok ? static_cast<std::size_t>(st.st_size) : 0, done = 0;
  if (ok) {
    f->capacity = size + size / 2 + 16 * page;
    if (size > 0 && f->view.map(h, size, f->capacity)) {
      f->data = f->view.data();
      done = size;
    } else {
      f->own.reset(new unsigned char[f->capacity]);
      f->data = f->own.get();
    }
  }
  while (ok && done < size) {
    ssize_t n = ::pread(h, f->data + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  if (!ok) {
    table()[static_cast<std::size_t>(h)].reset();
    return nullptr;
  }
  f->size = size;
  f->dirty.assign((size + page - 1) / page, 0);
  f->loaded = true;
  return f;
}

int write_back(int h, held_file& f) {
  if (!f.any_dirty) return 0;
  std::size_t pages = f.dirty.size();
  for (std::size_t k = 0; k < pages;) {
    if (!f.dirty[k]) {
      ++k;
      continue;
    }
    std::size_t j = k;
    while (j < pages && f.dirty[j]) ++j;
    std::size_t from = k * page, to = j * page < f.size ? j * page : f.size;
    std::size_t done = 0;
    while (from + done < to) {
      ssize_t n = ::pwrite(h, f.data + from + done, to - from - done, static_cast<off_t>(from + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        set_last_error(n == 0 ? err_disk_full : error_from_errno(errno));
        return -1;
      }
      done += static_cast<std::size_t>(n);
    }
    for (std::size_t z = k; z < j; ++z) f.dirty[z] = 0;
    k = j;
  }
  f.any_dirty = false;
  return 0;
}

}  // namespace

int set_held(int h, bool on) {
  if (h < 0) {
    set_last_error(err_invalid_handle);
    return -1;
  }
  if (!on) return held_release(h);
  if (plain_io() || held_of(h)) return 0;
  struct stat st;
  if (::fstat(h, &st) != 0) return fail_from_errno();
  if (!S_ISREG(st.st_mode)) return 0;
  auto f = std::make_unique<held_file>();
  auto& t = table();
  if (static_cast<std::size_t>(h) >= t.size()) t.resize(static_cast<std::size_t>(h) + 1);
  t[static_cast<std::size_t>(h)] = std::move(f);
  return 0;
}

int held_release(int h) {
  held_file* f = held_of(h);
  if (!f) return 0;
  int rc = write_back(h, *f);
  table()[static_cast<std::size_t>(h)].reset();
  return rc;
}

bool held_read(int h, long pos, void* buffer, std::size_t count, long& result) {
  held_file* f = loaded_of(h);
  if (!f) return false;
  if (pos < 0) {
    set_last_error(err_unlisted);
    result = -1;
    return true;
  }
  std::size_t size = f->size, at = static_cast<std::size_t>(pos);
  std::size_t n = at >= size ? 0 : (size - at < count ? size - at : count);
  if (n) std::memcpy(buffer, f->data + at, n);
  result = static_cast<long>(n);
  return true;
}

bool held_write(int h, long pos, const void* buffer, std::size_t count, long& result) {
  held_file* f = loaded_of(h);
  if (!f) return false;
  if (pos < 0) {
    set_last_error(err_unlisted);
    result = -1;
    return true;
  }
  std::size_t at = static_cast<std::size_t>(pos), end = at + count;
  if (end > f->size) {
    f->grow_to(end);
    f->dirty.resize((end + page - 1) / page, 0);
  }
  if (count) {
    std::memcpy(f->data + at, buffer, count);
    for (std::size_t k = at / page; k <= (end - 1) / page; ++k) f->dirty[k] = 1;
    f->any_dirty = true;
  }
  result = static_cast<long>(count);
  return true;
}

bool held_length(int h, long& result) {
  held_file* f = loaded_of(h);
  if (!f) return false;
  result = static_cast<long>(f->size);
  return true;
}

}  // namespace dos
