// Writing the current workspace to its file.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "config/params.h"
#include "editor/files.h"
#include "editor/line_store.h"
#include "editor/status.h"
#include "editor/workspace.h"
#include "platform/dos/dos.h"
#include "platform/dos/replace_file.h"
#include "platform/dos/write_target.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

bool ask_overwrite(const std::string& name);

// Writes every line and its line end through a buffer of size bytes.
// 0, or -1 with the DOS error set (1 for a write that wrote short).
int write_lines(int h, const Workspace* w, char* buf, std::size_t size) {
  const char* eol = w->crlf ? "\r\n" : "\n";
  std::size_t eol_len = w->crlf ? 2 : 1;
  std::size_t used = 0;
  auto flush = [&]() {
    if (used == 0) return 0;
    long n = dos::write(h, buf, used);
    if (n < 0) return -1;
    if (std::size_t(n) < used) {
      dos::set_last_error(dos::err_disk_full);
      return -1;
    }
    used = 0;
    return 0;
  };
  int count = line_count(w);
  for (int i = 0; i < count; ++i) {
    std::size_t len = std::size_t(line_bytes(w, i));
    if (used + len + eol_len > size && flush() < 0) return -1;
    if (len) std::memcpy(buf + used, line_text(w, i), len);
    std::memcpy(buf + used + len, eol, eol_len);
    used += len + eol_len;
  }
  return flush();
}

}  // namespace

std::string backup_name(const std::string& name) {
  std::size_t n = name.size();
  std::size_t from = n >= 4 ? n - 4 : 0;
  std::size_t dot = name.rfind('.');
  std::string base = dot != std::string::npos && dot >= from ? name.substr(0, dot) : name;
  return base + ".bak";
}

void save_current() {
  Workspace* w = cur_ws;
  std::string name = w->file_name;
  if (name.empty()) {
    input_field("Save:", "Filename", file_name_max, file_name_buffer);
    if (!file_name_buffer[0]) return;
    name = file_name_buffer;
    if (dos::file_exists(name) && !ask_overwrite(name)) return;
    clear_prompt();
  }

  // The buffer holds at least the longest line and its line end.
  std::size_t longest = 0;
  for (int i = 0; i < line_count(w); ++i) longest = std::max(longest, std::size_t(line_bytes(w, i)));
  std::size_t least = longest + 2;
  std::unique_ptr<char[]> buf;
  std::size_t size = std::max<std::size_t>(16384, least);
  while (!buf) {
    buf.reset(new (std::nothrow) char[size]);
    if (buf) break;
    if (size == least) {
      error_box(wex_err_memory);
      return;
    }
    size = std::max(least, size / 2);
  }

  show_prompt("Saving...", 0, name.c_str(), "", place_centred);
  std::string target = dos::write_target(name);
  if (dos::exists_unwritable(target)) {
    dos::set_last_error(dos::err_access_denied);
    error_box(-1);
    return;
  }
  std::string temp;
  int h = dos::create_beside(target, temp);
  if (h < 0) {
    error_box(-1);
    return;
  }
  if (write_lines(h, w, buf.get(), size) < 0) {
    int e = dos::last_error();
    dos::discard_new(h, temp);
    dos::set_last_error(e);
    error_box(-1);
    return;
  }
  // The old file becomes the backup (never of a read-only workspace; a name
  // already ending in ".bak" is its own backup name: none).
  std::string bak;
  if (wex_params().make_backups == 1 && !(w->ws_flags & ws_read_only)) {
    bak = backup_name(target);
    if (bak == target) bak.clear();
  }
  if (dos::install_new(h, temp, target, bak) < 0) {
    error_box(-1);
    return;
  }
  w->altered = 0;
}

namespace {
bool ask_overwrite(const std::string& name) {
  std::string first = "File \1" + name + "\1 already exists.";
  return confirm_yes("Name:", first.c_str(), "Press \1Y\1 if you still want use this name.");
}
}  // namespace
