/*
 * Swaps the current front end for one driven by a script and decodes cells of the active page,
 * fetching the page view anew for each cell.
 */
#include "platform/pc/testing/headless_keys.h"

#include <utility>
#include <vector>

#include "platform/pc/pc.h"

namespace pc {

bool use_headless(const std::string& key_script, std::unique_ptr<Headless>& fe, std::string* error) {
  std::vector<ScriptEvent> ev;
  if (!parse_key_script(key_script, &ev, error)) return false;
  // Detached first because the assignment to fe destroys its old front end, which may still be the
  // current one.
  set_frontend(nullptr);
  fe = std::make_unique<Headless>(std::move(ev));
  fe->set_exit_at_end(false);
  set_frontend(fe.get());
  return true;
}

std::uint8_t page_char(int r, int c) {
  PageView p = page_view();
  return p.cells[(r * p.cols + c) * 2];
}

std::uint8_t page_attr(int r, int c) {
  PageView p = page_view();
  return p.cells[(r * p.cols + c) * 2 + 1];
}

std::string page_row(int r) {
  std::string s;
  for (int c = 0; c < 80; ++c) s += char(page_char(r, c));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace pc
