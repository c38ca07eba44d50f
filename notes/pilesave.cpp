// Saving the pile: the name questions, a new file written beside the old
// one and put in its place, and the backup rule.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/params.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/status.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/lock.h"
#include "platform/dos/path.h"
#include "platform/dos/replace_file.h"
#include "screen/prompt.h"
#include "screen/screen.h"

bool (*pile_write_hook)(long written) = nullptr;

namespace {

void put_word(std::string& out, unsigned v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}

// One note block as it goes into the file.  unexported is set for a File
// note whose changed text had to stay in the pile file.
std::string note_block(Note* n, bool& long_name, bool& unexported) {
  unexported = false;
  std::string out(reinterpret_cast<const char*>(n), note_head_bytes);
  const char* d = note_description(n);
  std::size_t dlen = std::strlen(d);
  put_word(out, unsigned(dlen));
  out.append(d, dlen);
  bool inline_lines = true;
  if (n->flags & note_file) {
    if (dlen > file_name_desc_max) {
      // Not usable as a file name: the text stays in the pile file.
      long_name = long_name || line_count(n) > 0;
    } else if (std::strcspn(d, ";") == 0) {
      // No file name (empty, or nothing before the ";"): the text stays in
      // the pile file.
    } else if (!(n->flags & note_changed) || line_count(n) == 0) {
      inline_lines = false;  // its file holds the text already
    } else if (pile_export_text && pile_export_text(n, false) == 0) {
      inline_lines = false;
    } else {
      unexported = true;
    }
    // A changed text that could not be exported stays in the pile file, so
    // nothing is lost when the note's own file could not be written; it
    // stays changed, so the next save writes it out (or keeps it here).
  }
  if (!inline_lines) {
    put_word(out, 0);
    return out;
  }
  int m = line_count(n);
  put_word(out, unsigned(m));
  for (int i = 0; i < m; ++i) {
    int k = line_length(n, i);
    put_word(out, unsigned(k));
    if (k > 0) out.append(line_text(n, i), std::size_t(k));
  }
  return out;
}

bool write_block(int h, const std::string& bytes, long& written) {
  if (pile_write_hook && !pile_write_hook(written)) {
    dos::set_last_error(1);
    return false;
  }
  long got = dos::write(h, bytes.data(), bytes.size());
  if (got != long(bytes.size())) {
    if (got >= 0) dos::set_last_error(1);  // a short write: the disk is full
    return false;
  }
  written += got;
  return true;
}

}  // namespace

int claim_pile_file(const std::string& target, dos::file_lock& lock);  // pileguard.cpp

// Asks for a pile name ("Save:" or "Name:"), with the question for a name
// that exists.  True with the completed name in out.
bool ask_pile_name(const char* title, std::string& out) {
  input_field(title, "Pilename", pile_name_max, pile.file_field);
  if (!pile.file_field[0]) {
    clear_prompt();
    return false;
  }
  std::string name = pile_file_name(pile.file_field);
  if (name.size() > pile_name_max) {
    show_error(jex_err_name_long);
    return false;
  }
  if (dos::readable(name) && dos::file_exists(name)) {
    std::string first = "Pile \1" + name + "\1 already exists.";
    show_prompt("Name:", inverse_colour(), first.c_str(),
                "Press \1Y\1 if you still want use this name.", 20);
    prompt_hold();
    int k = key_get();
    prompt_release();
    if (k != 'Y' && k != 'y') {
      clear_prompt();
      return false;
    }
  }
  clear_prompt();
  out = name;
  remember_pile_file(name, pile_file_identity(name));
  return true;
}

int save_pile() {
  if (!pile.notes) return 0;
  if (!pile.name[0]) {
    std::string name;
    if (!ask_pile_name("Save:", name)) return -1;
    std::snprintf(pile.name, sizeof pile.name, "%s", name.c_str());
    show_pile_name();
  }
  show_prompt("Saving...", inverse_colour(), pile.name, "", 0);
  std::string target = pile.name;
  std::string backup = notes_params().make_backups == 1 ? pile_backup_name(target) : "";

  // A pile the user may not write stays as it is, though a rename could
  // replace it.
  if (dos::file_exists(target) && !dos::writable(dos::real_path(target))) {
    dos::set_last_error(dos::err_access_denied);
    show_error(-1);
    return -1;
  }
  dos::file_lock lock;  // held until the new file has taken the old one's place
  if (claim_pile_file(target, lock) != 0) return -1;
  std::string temp;
  int h = dos::create_beside(target, temp);
  if (h < 0) {
    show_error(-1);
    return -1;
  }
  dos::set_buffered(h, true);
  std::string head;
  put_word(head, unsigned(pile_count()));
  put_word(head, unsigned(pile.next_number));
  head += "Jex";
  head.append(pile_signature_bytes - 3, '\0');
  long written = 0;
  bool ok = write_block(h, head, written);
  bool long_name = false;
  std::vector<bool> unexported(std::size_t(pile_count()), false);
  for (int i = 0; ok && i < pile_count(); ++i) {
    bool kept = false;
    ok = write_block(h, note_block(pile_note(i), long_name, kept), written);
    unexported[std::size_t(i)] = kept;
  }
  if (!ok) {
    int e = dos::last_error();
    dos::discard_new(h, temp);
    dos::set_last_error(e);
    show_error(-1);
    return -1;
  }
  if (dos::install_new(h, temp, target, backup) != 0) {
    show_error(-1);
    return -1;
  }
  remember_pile_file(target, pile_file_identity(target));
  for (int i = 0; i < pile_count(); ++i)
    if (!unexported[std::size_t(i)]) pile_note(i)->flags &= std::uint16_t(~note_changed);
  pile.changed = false;
  clear_prompt();
  if (long_name) show_error(jex_err_name_long);
  return 0;
}
