// Text-file import and export.  A file's bytes come in as PC characters
// when it is UTF-8 that they can hold, else as they stand; a note's text goes
// out as UTF-8 where it can (textcode.h).  Export writes a new file beside
// the old one and puts it in place only when every byte was written, so a
// failed write never leaves a user's file cut short (a symbolic link stays
// one).
#include "notes/textfile.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/params.h"
#include "notes/edit.h"
#include "notes/filecoding.h"
#include "notes/lines.h"
#include "notes/pilefile.h"
#include "notes/textcode.h"
#include "notes/textfile_lines.h"
#include "notes/windows.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/replace_file.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace {
// How much of a file is read to tell how its bytes come in.  No note holds
// the text of this many bytes (each costs the pool a quarter byte at
// least), so what an import puts in a note was always looked at whole.
constexpr std::size_t scan_bytes_max = std::size_t(1) << 20;

// The name to use: a File note's own, else the shared file-name field.
// 1 with a name, 0 when there is none (cancelled), -1 for a File note's
// name too long to be a file name.
int ask_name(Note* note, const char* title, std::string* name, bool interactive) {
  if (note->flags & note_file) {
    *name = file_note_name(note);
    if (name->empty()) return 0;
    if (name->size() > std::size_t(file_name_desc_max)) {
      if (interactive) show_error(jex_err_name_long);
      return -1;
    }
    return 1;
  }
  if (!interactive) return 0;
  input_field(title, "Filename", pile_name_max, pile.file_field);
  *name = pile.file_field;
  return name->empty() ? 0 : 1;
}

void redraw_if_current(Note* note) {
  if (note == pile.current_note && !index_display()) draw_window(note, false, true);
}
}  // namespace

std::string file_note_name(const Note* note) {
  std::string d = note_description(note);
  std::size_t semi = d.find(';');
  if (semi != std::string::npos) d.resize(semi);
  return d;
}

int import_line_max(int rows) { return rows * 40 - 2; }

int read_text_file(Note* note, bool interactive) {
  if (!note) return 0;
  std::string name;
  if (int asked = ask_name(note, "Import:", &name, interactive); asked <= 0) return asked;
  bool file_note = (note->flags & note_file) != 0;
  int at = file_note ? 0 : note->cursor_line;
  int col = file_note ? 0 : note->cursor_col;
  int h = dos::open(name, dos::open_mode::read);
  if (h < 0) {
    if (interactive) show_error(-1);
    return -1;
  }
  bool had_no_lines = line_count(note) == 0;
  if (col != 0) {
    // Inserting inside a line: its tail moves down, the file goes between.
    int len = line_length(note, at);
    if (at < line_count(note) && insert_lines(note, at + 1, 1) == 0 && col < len) {
      copy_chars(note, at + 1, 0, note, at, col, len - col);
      delete_chars(note, at, col, len - col);
    }
    ++at;
    if (note == pile.current_note) {
      note->cursor_line = std::int16_t(at);
      note->cursor_col = 0;
    }
  }
  if (interactive) {
    show_prompt("Importing text from...", inverse_colour(), name.c_str(), "", 0);
    prompt_hold();
  }
  int rows = screen_rows();
  int start = at;
  int result = 0;
  bool redrawn = false;
  WindowRect r = window_rect(note);
  // The file's start tells how its bytes come in (textcode.h).
  std::vector<char> chunk(std::size_t(rows) * 120);
  std::string head;
  TextScan scan;
  bool at_end = false;
  // The next chunk's length; 0 at the end of the file or after a read error.
  auto read_chunk = [&]() -> std::size_t {
    long got = dos::read(h, chunk.data(), chunk.size());
    if (got < 0) result = -1;
    if (got == 0) at_end = true;
    return got > 0 ? std::size_t(got) : 0;
  };
  while (head.size() < scan_bytes_max && !scan.settled()) {
    std::size_t got = read_chunk();
    if (got == 0) break;
    head.append(chunk.data(), got);
    scan.feed(chunk.data(), got);
  }
  TextCoding coding = scan.coding(at_end);
  ImportLines splitter(import_line_max(rows), notes_params().tab_width, coding);
  auto sink = [&](std::string_view line) {
    if (insert_lines(note, at, 1) < 0 ||
        (!line.empty() && insert_bytes(note, at, 0, line.data(), int(line.size())) < 0)) {
      result = jex_err_partial;
      return false;
    }
    ++at;
    if (interactive && !redrawn && at - start >= r.height) {
      redrawn = true;
      redraw_if_current(note);
    }
    return true;
  };
  bool going = splitter.feed(head.data(), head.size(), sink);
  while (going && result == 0 && !at_end) {
    std::size_t got = read_chunk();
    if (got == 0) break;
    going = splitter.feed(chunk.data(), got, sink);
  }
  if (going && result == 0) splitter.finish(sink);
  int dos_error = dos::last_error();
  dos::close(h);
  if (interactive) {
    prompt_release();
    if (result != 0) {
      dos::set_last_error(dos_error);
      show_error(result);
    }
    if (splitter.warning()) show_error(splitter.warning());
  }
  if (had_no_lines && note_description(note)[0] == 0) {
    // An empty note takes the file as its own: a File note named after it.
    if (set_description(note, name.c_str()) == 0) note->flags |= note_file | note_nowrap;
  }
  // A File note that was empty now holds just what its file holds: nothing
  // to write back until the text is edited.  (Writing it would turn tabs
  // into spaces and CR LF into LF, or cut the file short after a partial
  // read.)
  if (had_no_lines && (note->flags & note_file)) note->flags &= std::uint16_t(~note_changed);
  // A File note's text goes back to its file the way it came in; text from
  // files of two codings has no one way.
  if (note->flags & note_file) {
    const TextCoding* was = file_coding(note);
    if (had_no_lines) set_file_coding(note, coding);
    else if (was && *was != coding) forget_file_coding(note);
  }
  if (interactive) {
    make_cursor_visible();
    redraw_if_current(note);
  }
  return result;
}

int write_text_file(Note* note, bool interactive) {
  if (!note || line_count(note) == 0) return 0;
  std::string name;
  if (int asked = ask_name(note, "Export:", &name, interactive); asked <= 0) return asked;
  std::string temp;
  int h = dos::create_beside(name, temp);
  if (h < 0) {
    show_error(-1);
    return -1;
  }
  dos::set_buffered(h, true);
  if (interactive) show_prompt("Exporting text to...", inverse_colour(), name.c_str(), "", 0);
  int lines = line_count(note);
  auto text_of = [note](int i) {
    const char* t = line_text(note, i);
    return t ? std::string_view(t, std::size_t(line_length(note, i))) : std::string_view();
  };
  const TextCoding* known = (note->flags & note_file) ? file_coding(note) : nullptr;
  TextCoding coding;
  if (known) {
    coding = *known;
  } else {
    ExportCoding guess;
    for (int i = 0; i < lines; ++i) guess.feed(text_of(i));
    coding = guess.coding();
  }
  std::string line;
  for (int i = 0; i < lines; ++i) {
    line.clear();
    export_line(text_of(i), coding, line);
    line += '\n';
    long w = dos::write(h, line.data(), line.size());
    if (w != long(line.size())) {
      if (w >= 0) dos::set_last_error(dos::err_disk_full);
      int err = dos::last_error();
      dos::discard_new(h, temp);
      dos::set_last_error(err);
      show_error(-1);
      return -1;
    }
  }
  if (dos::install_new(h, temp, name, "") != 0) {
    show_error(-1);
    return -1;
  }
  note->flags &= std::uint16_t(~note_changed);
  return 0;
}
