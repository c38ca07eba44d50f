// Fuzz target: arbitrary bytes loaded as a file into a workspace, saved
// back and loaded again.  The second load must give the same lines as the
// first (what a load keeps survives a save), a UTF-8 workspace must hold
// valid UTF-8 only, and nothing may crash, leak or
// read out of bounds on the way.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/params.h"
#include "editor/files.h"
#include "editor/line_store.h"
#include "editor/wex.h"
#include "editor/workspace.h"
#include "platform/dos/utf8.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"

namespace {

std::vector<std::string> lines_of(const Workspace* w) {
  std::vector<std::string> v;
  for (int i = 0; i < line_count(w); ++i) {
    const char* t = line_text(w, i);
    v.push_back(t ? t : "");
  }
  return v;
}

std::unique_ptr<pc::Headless> g_front;

// A fresh editor whose error boxes each find a key.
void fresh_editor() {
  std::vector<pc::ScriptEvent> ev;
  std::string err;
  pc::parse_key_script("x x x x x x x x", &ev, &err);
  pc::set_frontend(nullptr);
  g_front = std::make_unique<pc::Headless>(std::move(ev));
  g_front->set_exit_at_end(false);
  pc::set_frontend(g_front.get());
  pc::reset(pc::Adapter::vga, 25);
  key_flush();
  prompt_release();
  start_editor_screen();
}

std::string g_dir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Memory-backed when possible: every input is written, saved with a sync
  // and read back.
  char tmpl[] = "/dev/shm/wex-fuzz-XXXXXX";
  if (access("/dev/shm", W_OK) != 0) std::snprintf(tmpl, sizeof tmpl, "/tmp/wex-fuzz-XXXXXX");
  const char* d = mkdtemp(tmpl);
  if (!d || chdir(d) != 0) std::abort();
  g_dir = d;
  wex_params() = wex_shipped;
  wex_params().video_method = 0;
  wex_params().make_backups = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the tab width, as a patched parameter block could.
  if (size > 0) {
    wex_params().tab_width = std::uint8_t(2 + data[0] % 79);
    ++data;
    --size;
  }
  std::FILE* f = std::fopen("in", "wb");
  if (!f) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  fresh_editor();
  load_file(cur_ws, "in");
  std::vector<std::string> first = lines_of(cur_ws);
  const bool utf8 = cur_ws->utf8;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const std::string& l = first[i];
    if (line_length(cur_ws, int(i)) > 998 || l.find('\r') != std::string::npos ||
        l.find('\n') != std::string::npos || l.find('\t') != std::string::npos)
      std::abort();
    // A UTF-8 workspace holds UTF-8 only.
    for (std::size_t k = 0; utf8 && k < l.size();) {
      char32_t u;
      int n = dos::utf8_sequence(l.data() + k, l.data() + l.size(), &u);
      if (n == 0) std::abort();
      k += std::size_t(n);
    }
  }
  if (first.size() > 15998) std::abort();

  std::snprintf(cur_ws->file_name, sizeof cur_ws->file_name, "out");
  save_current();
  fresh_editor();
  load_file(cur_ws, "out");
  if (lines_of(cur_ws) != first || cur_ws->utf8 != utf8) std::abort();
  reset_workspaces();
  std::remove("out");
  return 0;
}
