#include "platform/dos/lookahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>


#include "platform/dos/stamp.h"

namespace dos {

namespace {

// A directory with more files than this is looked at in parts, so that the
// threads share it and the program waits for no long part.
constexpr std::size_t part_paths = 48;

std::size_t name_start(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

// The stamps of the last times met by one thread.  Files often share a
// modification time (a tree unpacked from one archive or copied at once),
// and the local time of each one is otherwise asked of localtime_r, which
// takes a lock of the whole process.
struct look_ahead::stamp_cache {
  struct entry {
    std::time_t t = 0;
    stamp s;
    bool set = false;
  };
  entry e[16];
  stamp of(std::time_t t) {
    entry& c = e[static_cast<std::uint64_t>(t) % 16];
    if (!c.set || c.t != t) c = {t, stamp_from_time(t), true};
    return c.s;
  }
};

look_ahead::~look_ahead() { stop(); }

void look_ahead::stop() {
  stopping_.store(true, std::memory_order_relaxed);
  // The first thread has started the others before it ends.
  for (spread_thread& t : threads_) t.join();
  threads_.clear();
}

void look_ahead::start(std::vector<std::string_view> paths, unsigned threads, std::size_t min_paths) {
  start([paths = std::move(paths)]() mutable { return std::move(paths); }, threads, min_paths);
}

void look_ahead::start(std::function<std::vector<std::string_view>()> make, unsigned threads, std::size_t min_paths) {
  stop();
  stopping_.store(false, std::memory_order_relaxed);
  next_.store(0, std::memory_order_relaxed);
  prepared_.store(0, std::memory_order_relaxed);
  paths_.clear();
  group_count_ = 0;
  groups_.reset();
  group_of_.clear();
  if (threads < 2) {
    prepared_.store(1, std::memory_order_release);
    return;
  }
  // The program itself looks while it waits, so one thread fewer.  The
  // first thread makes the paths and their groups, then starts the others
  // (the program goes on meanwhile); each starts on a processor of its own,
  // the program's excepted.
  const unsigned n = threads - 1;
  const int here = current_processor();
  threads_.resize(n);
  threads_[0] = spread_thread(
      [this, n, here, min_paths, make = std::move(make)] {
        paths_ = make();
        if (paths_.size() >= min_paths) prepare();
        prepared_.store(1, std::memory_order_release);
        prepared_.notify_all();
        if (group_count_ == 0) return;
        for (unsigned t = 1; t < n && t < group_count_; ++t)
          threads_[t] = spread_thread([this] { work(); }, processor_after(here, t + 1));
        work();
      },
      processor_after(here, 1));
  if (!threads_[0].joinable()) {
    // No thread to be had: the program looks itself.
    threads_.clear();
    prepared_.store(1, std::memory_order_release);
  }
}

void look_ahead::prepare() {
  looks_.assign(paths_.size(), ahead_look{});
  group_of_.resize(paths_.size());
  // Runs of one directory, cut into parts.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t i = 0;
  while (i < paths_.size()) {
    const std::size_t leaf = name_start(paths_[i]);
    std::size_t j = i + 1;
    while (j < paths_.size() && j - i < part_paths && name_start(paths_[j]) == leaf &&
           paths_[j].compare(0, leaf, paths_[i], 0, leaf) == 0)
      ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  groups_ = std::make_unique<group[]>(runs.size());
  for (std::size_t k = 0; k < runs.size(); ++k) {
    group& gr = groups_[k];
    gr.first = runs[k].first;
    gr.end = runs[k].second;
    gr.leaf = name_start(paths_[gr.first]);
    for (std::size_t p = gr.first; p < gr.end; ++p) group_of_[p] = k;
  }
  group_count_ = runs.size();
}

void look_ahead::work() {
  // (Named for a debugger's or top's list of threads.)
  ::pthread_setname_np(::pthread_self(), "look-ahead");
  stamp_cache stamps;
  for (;;) {
    if (stopping_.load(std::memory_order_relaxed)) return;
    const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
    if (k >= group_count_) return;
    look_group(groups_[k], stamps);
  }
}

void look_ahead::look_group(group& gr, stamp_cache& stamps) {
  const std::string_view first = paths_[gr.first];
  int fd = -1;
  if (first.substr(0, gr.leaf).find('\\') == std::string_view::npos) {
    const std::string dir = gr.leaf ? std::string(first.substr(0, gr.leaf)) : std::string(".");
    fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd >= 0) {
    gr.held = true;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
      gr.stamped = true;
      gr.stamp.device = static_cast<std::uint64_t>(st.st_dev);
      gr.stamp.inode = static_cast<std::uint64_t>(st.st_ino);
      gr.stamp.seconds = st.st_ctim.tv_sec;
      gr.stamp.nanoseconds = st.st_ctim.tv_nsec;
    }
    static const uid_t user = ::geteuid();
    std::string name;
    for (std::size_t p = gr.first; p < gr.end; ++p) {
      name.assign(paths_[p].substr(gr.leaf));
      ahead_look& l = looks_[p];
      if (name.empty() || ::fstatat(fd, name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      l.ordinary = true;
      l.info.modified = stamps.of(st.st_mtime);
      l.info.size = static_cast<long>(st.st_size);
      l.owner_readable = st.st_uid == user && (st.st_mode & S_IRUSR);
      l.device = static_cast<unsigned long>(st.st_dev);
    }
    ::close(fd);
  }
  gr.ready.store(1, std::memory_order_release);
  gr.ready.notify_all();
}

const ahead_look* look_ahead::get(std::size_t i, const dir_stamp** dir) {
  *dir = nullptr;
  if (!prepared_.load(std::memory_order_acquire)) {
    if (threads_.empty()) return nullptr;
    prepared_.wait(0, std::memory_order_acquire);
  }
  if (i >= group_of_.size()) return nullptr;
  group& gr = groups_[group_of_[i]];
  if (!gr.ready.load(std::memory_order_acquire)) {
    if (stopping_.load(std::memory_order_relaxed)) return nullptr;
    // Not taken by a thread yet: this one looks at it itself.
    const std::size_t k = group_of_[i];
    std::size_t expected = k;
    if (next_.load(std::memory_order_relaxed) <= k &&
        next_.compare_exchange_strong(expected, k + 1, std::memory_order_relaxed)) {
      stamp_cache stamps;
      look_group(gr, stamps);
    } else {
      gr.ready.wait(0, std::memory_order_acquire);
    }
  }
  // A name with "\\" is not one component: no look was taken for it.
  if (!gr.held || paths_[i].find('\\') != std::string_view::npos) return nullptr;
  if (gr.stamped) *dir = &gr.stamp;
  return &looks_[i];
}

}  // namespace dos
