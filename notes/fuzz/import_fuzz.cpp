// Arbitrary bytes imported as a text file into a File note: no imported
// line is longer than the limit or holds a line end, and exporting the note
// and importing the file again gives the same lines.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/params.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/startup.h"
#include "notes/tests/notes_machine.h"
#include "notes/textfile.h"
#include "notes/windows.h"
#include "platform/pc/ems.h"
#include "platform/pc/headless.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

std::unique_ptr<pc::Headless> g_fe;
std::string g_dir;

void setup_once() {
  if (g_fe) return;
  static char dir[] = "/tmp/import_fuzz.XXXXXX";
  if (!mkdtemp(dir)) std::abort();
  g_dir = dir;
  std::vector<pc::ScriptEvent> none;
  g_fe = std::make_unique<pc::Headless>(std::move(none));
  g_fe->set_exit_at_end(false);
  pc::set_frontend(g_fe.get());
}

void fresh() { notes_machine_start(25, true); }

Note* file_note(const std::string& path) {
  Note* n = new_note_record();
  if (!n) std::abort();
  n->flags = note_file;
  if (set_description(n, path.c_str()) != 0) std::abort();
  return n;
}

std::vector<std::string> lines_of(const Note* n) {
  std::vector<std::string> out;
  for (int i = 0; i < line_count(n); ++i) {
    const char* t = line_text(n, i);
    out.emplace_back(t ? t : "", std::size_t(line_length(n, i)));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setup_once();
  fresh();
  std::string in = g_dir + "/in.txt", out = g_dir + "/out.txt";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  Note* a = file_note(in);
  int r = read_text_file(a, false);
  if (r != 0) return 0;  // the pool ran out: part of the file is in
  std::vector<std::string> first = lines_of(a);
  for (const std::string& l : first) {
    if (int(l.size()) > import_line_max(25)) std::abort();
    if (l.find('\r') != std::string::npos || l.find('\n') != std::string::npos) std::abort();
  }
  if (first.empty()) return 0;
  set_description(a, out.c_str());
  if (write_text_file(a, false) != 0) std::abort();
  Note* b = file_note(out);
  if (read_text_file(b, false) != 0) return 0;
  // Empty lines at the end are not kept by the note itself.
  std::vector<std::string> second = lines_of(b);
  while (!first.empty() && first.back().empty()) first.pop_back();
  while (!second.empty() && second.back().empty()) second.pop_back();
  if (first != second) std::abort();
  return 0;
}
