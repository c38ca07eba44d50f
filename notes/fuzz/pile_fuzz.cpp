// Arbitrary bytes loaded as a pile (and merged into it a second time), the
// desk, every window and the index drawn, then the pile saved, loaded again
// and saved again: the two saved files must be equal.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "config/params.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/startup.h"
#include "notes/status.h"
#include "notes/tests/notes_machine.h"
#include "notes/windows.h"
#include "platform/pc/ems.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "platform/pc/testing/headless_keys.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

std::unique_ptr<pc::Headless> g_fe;
std::string g_dir;
std::string at(const char* name) { return g_dir + "/" + name; }

void setup_once() {
  if (!g_dir.empty()) return;
  static char dir[] = "/tmp/pile_fuzz.XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  g_dir = dir;
}

// A machine whose keys answer the error boxes a save may show (a File
// note's name too long for a file name).
void fresh(int rows, bool ems) {
  std::string err;
  if (!pc::use_headless("Esc Esc Esc Esc Esc Esc Esc Esc", g_fe, &err)) std::abort();
  notes_machine_start(rows, ems);
}

std::string slurp(const char* path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void draw_everything() {
  rebuild_desk();
  show_desk();
  status_line();
  for (int i = 0; i <= pile_count(); ++i) select_note(i);
  update_status();
  notes_view.index = true;
  for (int i = 0; i <= pile_count(); i += 7) {
    pile_set_current(i);
    draw_window(index_note(), false, true);
  }
  notes_view.index = false;
  rebuild_desk();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup_once();
  bool small = size > 0 && (data[0] & 1);
  bool ems = size > 1 && (data[1] & 1);
  fresh(small ? 24 : 25, ems);
  {
    std::ofstream f(at("in.jex"), std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  load_pile(at("in.jex").c_str(), false);
  draw_everything();
  if (pile_count() > 0) {
    pile_set_current(pile_count() / 2);
    load_pile(at("in.jex").c_str(), false);  // a merge
    draw_everything();
  }
  if (pile_count() == 0) return 0;
  // Each input starts from no saved piles: a file left by an earlier input
  // under a name the pile never loaded would (rightly) bring the question
  // whether to overwrite it, which has no one to answer it here.
  std::remove(at("a.jex").c_str());
  std::remove(at("b.jex").c_str());
  std::snprintf(pile.name, sizeof pile.name, "%s", at("a.jex").c_str());
  if (int r = save_pile(); r != 0) {
    std::fprintf(stderr, "save gave %d\n", r);
    std::abort();
  }
  fresh(small ? 24 : 25, ems);
  int again = load_pile(at("a.jex").c_str(), false);
  if (again == jex_err_memory) return 0;  // the merge filled the pool: a save of it may not fit again
  // 13: a File note's description is too long for a file name (loaded all the same).
  if (again != 0 && again != jex_err_name_long) {
    std::fprintf(stderr, "reload gave %d\n", again);
    std::abort();
  }
  std::snprintf(pile.name, sizeof pile.name, "%s", at("b.jex").c_str());
  if (int r = save_pile(); r != 0) {
    std::fprintf(stderr, "second save gave %d\n", r);
    std::abort();
  }
  if (slurp(at("a.jex").c_str()) != slurp(at("b.jex").c_str())) std::abort();
  return 0;
}
