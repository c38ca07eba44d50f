// Opens arbitrary bytes as a keyed index file and works on it: walks both
// ways, looks keys up, inserts, appends and closes.  Every damaged file must end in
// the library's fatal message (caught here), never in a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "recfile/recfile.h"

namespace {

struct fatal_error {};
void throwing_hook(const char*, long) { throw fatal_error{}; }

const std::string& scratch() {
  static const std::string path = "/tmp/recfile_fuzz_" + std::to_string(::getpid()) + ".wix";
  return path;
}

void walk(index_handle& h) {
  index_entry e;
  int steps = 0;
  for (int r = index_first(e, h); r == 1 && steps < 100000; r = index_next(e, h)) ++steps;
  steps = 0;
  for (int r = index_last(e, h); r == 1 && steps < 100000; r = index_prev(e, h)) ++steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  index_fatal_hook = throwing_hook;
  FILE* f = std::fopen(scratch().c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);

  // Keys to look up and insert come from the tail of the input.
  std::string tail(reinterpret_cast<const char*>(data) + (size > 40 ? size - 40 : 0), size > 40 ? 40 : size);
  index_handle h;
  try {
    index_open(scratch().c_str(), h, index_access::read_write);
    walk(h);
    for (std::size_t i = 0; i + 4 <= tail.size(); i += 4) {
      index_entry e;
      std::memcpy(e.key, tail.data() + i, 4);
      e.key[4] = 0;
      index_find(e, h);
      std::memcpy(e.key, tail.data() + i, 4);
      e.key[4] = 0;
      index_seek(e, h);
      index_next(e, h);
      index_prev(e, h);
    }
    for (int i = 0; i < 30; ++i) {
      index_entry e;
      std::snprintf(e.key, sizeof e.key, "%.*s%03d%s", 20, tail.c_str(), i, std::string(60, 'k').c_str());
      index_insert(e, h);
    }
    // Appends: keys after everything, then one from the input that may not be.
    for (int i = 0; i < 20; ++i) {
      index_entry e;
      std::snprintf(e.key, sizeof e.key, "\xff\xff%03d%.*s", i, 20, tail.c_str());
      index_append(e, h);
    }
    index_entry stray;
    std::snprintf(stray.key, sizeof stray.key, "%.*s", 20, tail.c_str());
    index_append(stray, h);
    walk(h);
    index_close(h);
  } catch (const fatal_error&) {
    index_discard(h);
  }
  std::remove(scratch().c_str());
  return 0;
}
