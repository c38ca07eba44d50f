// Loading a pile file, or merging one into the pile in memory.
#include <cstdio>
#include <cstring>
#include <string>

#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/status.h"
#include "notes/windows.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/names.h"
#include "screen/prompt.h"
#include "screen/screen.h"

int (*pile_import_text)(Note*, bool) = nullptr;
int (*pile_export_text)(Note*, bool) = nullptr;
bool pile_report_missing = false;

std::string pile_file_name(const std::string& name) { return dos::with_default_extension(name, ".jex"); }
std::string pile_backup_name(const std::string& name) { return dos::backup_file_name(name); }

namespace {

// Reads the file front to back; every short read is remembered.
struct Reader {
  int h;
  bool short_read = false;
  bool get(void* out, std::size_t n) {
    if (n == 0) return true;
    long got = dos::read(h, out, n);
    if (got != long(n)) short_read = true;
    return !short_read;
  }
  bool word(int& v) {
    std::uint8_t b[2];
    if (!get(b, 2)) return false;
    v = b[0] | (b[1] << 8);
    return true;
  }
};

enum class Step { ok, memory, damaged, stop };

// Reads one note block into a new record; the record is inserted into the
// pile at position at.  On anything but ok the partial note is not kept.
Step load_note(Reader& in, int at, bool merge, bool& long_name) {
  Note* n = new_note_record();
  if (!n) return Step::memory;
  if (!in.get(n, note_head_bytes)) {
    free_note(n);
    return Step::damaged;
  }
  std::uint16_t stored_changed = n->flags & note_changed;
  if (merge) n->number = std::int16_t(new_note_number());
  if (pile_insert(at, n) < 0) {
    free_note(n);
    return Step::memory;
  }
  auto drop = [&](Step s) {
    pile_remove(at);
    free_note(n);
    return s;
  };
  int dlen;
  if (!in.word(dlen)) return drop(Step::damaged);
  std::string desc(std::size_t(dlen), '\0');
  if (!in.get(desc.data(), desc.size())) return drop(Step::damaged);
  char* d = static_cast<char*>(pool_alloc(unsigned(dlen + 1)));
  if (!d) return drop(Step::memory);
  std::memcpy(d, desc.data(), desc.size());
  d[dlen] = 0;
  pool_free(n->description.get());
  n->description.set(d);

  int m;
  if (!in.word(m)) return drop(Step::damaged);
  if (m >= 0x8000) return drop(Step::damaged);  // counts are signed
  if (m > 0 && insert_lines(n, 0, m) < 0) return drop(Step::memory);
  if (m == 0 && (n->flags & note_file)) {
    n->flags &= std::uint16_t(~note_changed);
    if (std::strlen(d) > file_name_desc_max) {
      long_name = true;  // such a name would open some other file
    } else if (pile_import_text) {
      int r = pile_import_text(n, false);
      // The text only came in from the file: it is not a change to write
      // back (that would turn tabs into spaces, CR LF into LF, and cut a
      // file the pool could not hold).
      n->flags &= std::uint16_t(~note_changed);
      // A missing file leaves the note empty; running out of memory ends
      // the load.
      if (r > 0 && r != jex_err_split && r != jex_err_nulls) return Step::stop;
    }
  }
  std::string buf;
  for (int i = 0; i < m; ++i) {
    int k;
    if (!in.word(k)) return Step::damaged;
    if (k >= 0x8000) return Step::damaged;
    if (k == 0) continue;
    buf.resize(std::size_t(k));
    if (!in.get(buf.data(), buf.size())) return Step::damaged;
    if (insert_bytes(n, i, 0, buf.data(), k) < 0) return Step::memory;
  }
  // A note's own text, as the file holds it: its Changed bit stays as
  // stored.  A File note whose text was kept in the pile file (its file
  // could not be written) is marked, so that the next save writes it out;
  // one read from its file is not.
  if (!(n->flags & note_file)) n->flags = std::uint16_t((n->flags & ~note_changed) | stored_changed);
  else if (m > 0) n->flags |= note_changed;
  return Step::ok;
}

}  // namespace

int load_pile(const char* name_arg, bool interactive) {
  std::string name = pile_file_name(name_arg ? name_arg : "");
  if (name.size() > pile_name_max) {
    if (interactive) show_error(jex_err_name_long);
    return -1;
  }
  int h = name.empty() ? -1 : dos::open(name, dos::open_mode::read);
  if (h < 0) {
    if (name.empty()) dos::set_last_error(2);
    if (interactive) show_error(-1);
    if (pile_report_missing) {
      std::printf("File [%s] not found.\n", name.c_str());
      std::fflush(stdout);
      attention_beep();
    }
    return -1;
  }
  dos::set_buffered(h, true);
  std::string seen = pile_file_identity(name);  // the version about to be read
  if (interactive) {
    show_prompt("Loading...", inverse_colour(), name.c_str(), "", 0);
    prompt_hold();
  } else {
    pile.quiet = true;
  }

  Reader in{h};
  int count = 0, next = 0;
  char sig[pile_signature_bytes + 1] = {};
  int result = 0;
  bool long_name = false;
  if (!in.word(count) || !in.word(next) || !in.get(sig, pile_signature_bytes) ||
      std::strcmp(sig, "Jex") != 0) {
    result = jex_err_not_jex;
  } else {
    bool merge = pile_count() > 0;
    if (!merge) pile.next_number = next;
    int first = pile.current;
    bool all = true;
    for (int i = 0; i < count; ++i) {
      Step s = load_note(in, first + i, merge, long_name);
      if (s != Step::ok) {
        // Whatever loaded stays; a damaged block is "not all loaded".
        if (s == Step::memory) result = jex_err_memory;
        else if (s == Step::damaged) result = jex_err_partial;
        all = false;
        break;
      }
      // Merged notes are new to the pile file in memory's name.
      if (merge) pile.changed = true;
      if (i == 0 && interactive) select_note(first);
    }
    if (all) {
      if (!merge) {
        pile.changed = false;
        std::snprintf(pile.name, sizeof pile.name, "%s", name.c_str());
        remember_pile_file(name, seen);
        if (interactive) show_pile_name();
      }
      // Bytes behind the last note mean the counts do not match the file.
      char extra;
      if (dos::read(h, &extra, 1) != 0) result = jex_err_partial;
    }
    if (result == 0 && long_name) result = jex_err_name_long;
    if (pile.current > pile_count()) pile_set_current(pile_count());
    else pile_set_current(pile.current);
  }
  if (interactive) prompt_release();
  else pile.quiet = false;
  if (result != 0 && interactive) show_error(result);
  dos::close(h);
  return result;
}
