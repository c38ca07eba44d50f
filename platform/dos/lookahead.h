// Looks at the files of a long list ahead of the program that goes through
// them, on several threads: each file's status and each directory's stamp,
// taken in the order of the list.  A run over many unchanged files then
// waits for its host calls about once per thread instead of once per file.
// A look taken ahead is as old as the time it waited; a program takes it
// only for a decision that a later change leaves safe (that a file is
// unchanged since it was last indexed), and looks again at any file it opens.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/cores.h"
#include "platform/dos/dirstat.h"

namespace dos {

class look_ahead {
 public:
  look_ahead() = default;
  ~look_ahead();
  look_ahead(const look_ahead&) = delete;
  look_ahead& operator=(const look_ahead&) = delete;

  // Starts looking at the paths, as written ("dir/name" or "name"), on
  // threads - 1 threads (the program's own, waiting in get(), takes a part
  // no thread has begun); paths with "\" are not looked at.  The texts the
  // paths view stay until the looks are stopped.  Fewer than min_paths paths
  // are not worth the threads: no looks are taken for them.
  void start(std::vector<std::string_view> paths, unsigned threads, std::size_t min_paths = 64);
  // The same for the paths make() gives, called on a thread of the looks'
  // own (the program goes on meanwhile).
  void start(std::function<std::vector<std::string_view>()> make, unsigned threads, std::size_t min_paths = 64);

  // The look at paths[i], waiting for it; nullptr when none was taken (then
  // the caller looks itself).  dir gets the stamp of the path's directory,
  // taken just before its files were looked at, when it has one.
  const ahead_look* get(std::size_t i, const dir_stamp** dir);

  // Stops the threads (the looks not taken yet are not).
  void stop();

 private:
  struct group {  // consecutive paths of one directory
    std::size_t first = 0, end = 0;
    std::size_t leaf = 0;  // where the names start in each path
    bool stamped = false, held = false;
    dir_stamp stamp;
    std::atomic<int> ready{0};
  };
  struct stamp_cache;
  void prepare();  // the groups of paths_
  void work();
  void look_group(group& gr, stamp_cache& stamps);

  std::vector<std::string_view> paths_;
  std::vector<ahead_look> looks_;
  std::unique_ptr<group[]> groups_;
  std::size_t group_count_ = 0;
  std::vector<std::size_t> group_of_;  // for each path
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<int> prepared_{0};  // paths_ and the groups are made
  std::vector<spread_thread> threads_;
};

}  // namespace dos
