// Fuzz target: a text (UTF-8 or not) loaded into a workspace, then edited by
// a run of keys chosen by the input: typing PC characters, the cursor,
// deletes, Cut and Paste in all styles, search and replace, reformatting.
// Every line must keep its bytes as the line store counts them, and a
// UTF-8 workspace must hold valid UTF-8 only.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "config/params.h"
#include "editor/dispatch.h"
#include "editor/files.h"
#include "editor/line_store.h"
#include "editor/search.h"
#include "editor/tests/editor_machine.h"
#include "editor/workspace.h"
#include "platform/dos/utf8.h"
#include "platform/pc/headless.h"
#include "platform/pc/testing/headless_keys.h"

namespace {

const char* const tokens[] = {
    "a", "\"\\x81\"", "\"\\x94\\xE1\"", "\"\\xFE\"", "Space", "Enter", "BS", "Del", "Tab",
    "Shift+Tab", "Up", "Down", "Left", "Right", "Home", "End", "Ctrl+Left", "Ctrl+Right",
    "Ctrl+Home", "Ctrl+End", "PgDn", "Ctrl+O", "Alt+W", "Alt+B", "Alt+E", "Alt+L", "F6", "Ins",
    "{ Right Right Down End }", "{ \"\\x82x y\" Enter }", "F5 Down Right c", "F5 Right Right d",
    "F5 l Down d", "F5 b Down Right Right c", "F5 b Down Right + + - Esc", "F5 r Right + - Esc",
    "F5 l Down m Up Enter", "F3 p \"\\x81\" Enter r \"\\x94\\x94\" Enter g Esc",
    "F3 p \"k\\x99\" Enter PgUp f Esc", "F3 p \"e\" Enter c x Esc", "F9 r", "F9 s", "Ctrl+N",
    "Ctrl+B", "Alt+1 Alt+3 Alt+0",
};
constexpr std::size_t token_count = sizeof tokens / sizeof tokens[0];

std::unique_ptr<pc::Headless> g_front;

void check(const Workspace* w) {
  if (!w) return;
  if (line_count(w) > max_table) std::abort();
  for (int i = 0; i < line_count(w); ++i) {
    const char* p = line_text(w, i);
    const int n = p ? int(std::strlen(p)) : 0;
    if (n != line_bytes(w, i) || line_length(w, i) > n) std::abort();
    for (int b = 0; w->utf8 && b < n;) {
      char32_t u;
      int k = dos::utf8_sequence(p + b, p + n, &u);
      if (k == 0) std::abort();
      b += k;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/dev/shm/wex-edit-fuzz-XXXXXX";
  if (access("/dev/shm", W_OK) != 0) std::snprintf(tmpl, sizeof tmpl, "/tmp/wex-edit-fuzz-XXXXXX");
  const char* d = mkdtemp(tmpl);
  if (!d || chdir(d) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the settings, the second how much of the rest is
  // the text; each byte after the text is one token of keys.
  wex_params() = wex_shipped;
  wex_params().video_method = 0;
  wex_params().make_backups = 0;
  wex_params().entry_mode = data[0] & 1;
  wex_params().cut_style = std::uint8_t((data[0] >> 1) % 3);
  wex_params().word_wrap = (data[0] >> 3) & 1;
  wex_params().right_margin = std::uint8_t(20 + (data[0] >> 4));
  std::size_t text_len = std::min<std::size_t>(size - 2, std::size_t(data[1]) * 8);
  const std::uint8_t* text = data + 2;
  std::FILE* f = std::fopen("in", "wb");
  if (!f) std::abort();
  if (text_len) std::fwrite(text, 1, text_len, f);
  std::fclose(f);

  std::string script;
  for (std::size_t k = 2 + text_len; k < size && k < 2 + text_len + 200; ++k) {
    script += tokens[data[k] % token_count];
    script += ' ';
  }
  script += " Esc Esc";
  std::string err;
  if (!pc::use_headless("x x x " + script, g_front, &err)) std::abort();
  editor_machine_start(25);
  reset_search();
  load_file(cur_ws, "in");
  try {
    while (run_one_key()) {}
  } catch (const pc::ScriptEnded&) {
  }
  for (Workspace* w : workspaces) check(w);
  if (cur_ws->cur_col > max_column || cur_ws->cur_line > max_line) std::abort();
  pc::set_frontend(nullptr);
  g_front.reset();
  reset_workspaces();
  return 0;
}
