// Key scripts: any text either parses or gives a message, never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pc/headless.h"
#include "platform/pc/kitty.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<pc::ScriptEvent> ev;
  std::string err;
  if (!pc::parse_key_script(text, &ev, &err) && err.empty()) std::abort();
  bool incomplete = false;
  if (auto r = pc::parse_kitty(text, &incomplete)) {
    if (r->length == 0 || r->length > text.size()) std::abort();
  }
  return 0;
}
