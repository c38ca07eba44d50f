// Arbitrary bytes imported as a text file into a File note: no imported
// line is longer than the limit or holds a line end; writing the note back
// gives UTF-8 unless the file was not UTF-8 (then its bytes as they stand),
// and importing that file again gives the same lines.  The same lines
// exported from a note not read from a file give UTF-8, which imports as
// the same lines unless UTF-8 kept as it stands and PC characters are mixed
// in them (such a file can only come back as UTF-8).
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/params.h"
#include "notes/filecoding.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/startup.h"
#include "notes/tests/notes_machine.h"
#include "notes/textcode.h"
#include "notes/textfile.h"
#include "notes/windows.h"
#include "platform/dos/utf8.h"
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
  // Each export is put on the disk before it takes its place: TMPDIR on a
  // memory file system (/dev/shm) makes the runs many times faster.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/import_fuzz.XXXXXX";
  if (!mkdtemp(dir.data())) std::abort();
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

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool utf8_or_ascii(const std::string& s) {
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  return ascii || dos::is_utf8_text(s.data(), s.data() + s.size());
}

void drop_empty_tail(std::vector<std::string>& lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

// Imports path into a new File note; false when the pool ran out.
bool import_lines(const std::string& path, std::vector<std::string>& lines) {
  Note* n = file_note(path);
  if (read_text_file(n, false) != 0) return false;
  lines = lines_of(n);
  drop_empty_tail(lines);
  return true;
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
  const TextCoding* coding = file_coding(a);
  if (!coding) std::abort();
  set_description(a, out.c_str());
  if (write_text_file(a, false) != 0) std::abort();
  std::string written = read_all(out);
  if (*coding == TextCoding::bytes) {
    std::string joined;
    for (const std::string& l : first) joined += l + "\n";
    if (written != joined) std::abort();
  } else if (!utf8_or_ascii(written)) {
    std::abort();
  }
  // Empty lines at the end are not kept by the note itself.
  std::vector<std::string> second;
  if (!import_lines(out, second)) return 0;
  drop_empty_tail(first);
  if (first != second) std::abort();

  // The lines in a note of unknown origin, exported.
  Note* c = file_note(out);
  if (insert_lines(c, 0, int(first.size())) != 0) return 0;
  ExportCoding guess;
  bool stray = false;
  for (int i = 0; i < int(first.size()); ++i) {
    const std::string& l = first[std::size_t(i)];
    if (!l.empty() && insert_bytes(c, i, 0, l.data(), int(l.size())) != 0) return 0;
    guess.feed(l);
    stray = stray || !utf8_or_ascii(l);
  }
  if (write_text_file(c, false) != 0) std::abort();
  if (!utf8_or_ascii(read_all(out))) std::abort();
  std::vector<std::string> third;
  if (!import_lines(out, third)) return 0;
  if ((guess.coding() == TextCoding::pc_glyphs || !stray) && third != first) std::abort();
  return 0;
}
