// The open index, the file list the query and the limits select, and the
// lines that show it.  The list holds ordinals in the key order of the file
// index; the current file index entry is a cursor that moves from where it
// stands with index_next and index_prev, never by a search from the start.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "index/maker/namepattern.h"
#include "index/db/database.h"
#include "index/db/keynames.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"
#include "platform/pc/cp437.h"
#include "platform/pc/utf8_cells.h"
#include "query/ixseek.h"
#include "query/query.h"
#include "query/watch.h"
#include "recfile/recfile.h"
#include "screen/prompt.h"
#include "screen/screen.h"

ixseek_state ix;

namespace {

std::string kept_name;  // name of the index open now
std::string open_refusal;  // why the last open_index was refused, or ""
std::string box_text;      // the text of the error box ix_message_box shows

void forget_file_keys() {
  ix.file_keys.clear();
  ix.file_keys_state = 0;
}

// Moves the file index cursor to the entry with the given ordinal, stepping
// from the entry it holds.  0, or -1 when the index has no such entry.
int move_file_cursor(long ordinal) {
  // The list once a walk has read it; a few steps through the node cache
  // cost less than reading it for them.
  if (const key_list* list = ix.file_keys_state == 1 ? &ix.file_keys : nullptr) {
    // The same entry the steps below reach, taken from the list.
    if (list->empty()) return -1;
    long at = std::clamp(ordinal, 0L, static_cast<long>(list->size()) - 1);
    list->copy_out(static_cast<std::size_t>(at), ix.file_cursor);
    ix.file_cursor_ordinal = at;
    return at == ordinal ? 0 : -1;
  }
  index_entry e;
  long at;
  if (ix.file_cursor_ordinal >= 0) {
    e = ix.file_cursor;
    if (index_find(e, ix.db.files) != 1) return -1;
    at = ix.file_cursor_ordinal;
  } else {
    if (index_first(e, ix.db.files) != 1) return -1;
    at = 0;
  }
  while (at < ordinal) {
    if (index_next(e, ix.db.files) != 1) break;
    ++at;
  }
  while (at > ordinal) {
    if (index_prev(e, ix.db.files) != 1) break;
    --at;
  }
  ix.file_cursor = e;
  ix.file_cursor_ordinal = at;
  return at == ordinal ? 0 : -1;
}

// The name and extension (with its dot) of a file key.
dos::path_parts key_parts(const char* key) { return dos::split_path(file_key_path(key)); }

}  // namespace

const key_list* file_key_list() {
  if (ix.file_keys_state == 0 && ix.db.is_open) ix.file_keys_state = ix.file_keys.read(ix.db.files) ? 1 : -1;
  return ix.file_keys_state == 1 ? &ix.file_keys : nullptr;
}

bool limit_mask_all_ones() {
  return std::all_of(ix.limit_mask.begin(), ix.limit_mask.end(), [](std::uint8_t b) { return b == 0xFF; });
}

const std::string& index_name() { return kept_name; }
const std::string& index_refusal() { return open_refusal; }

int open_index(const char* name, bool keep_reading) {
  std::string base = index_base_name(name ? name : "");
  open_refusal.clear();
  if (base.empty()) return -1;
  if (ix.db.is_open) close_database(ix.db);
  forget_file_keys();
  if (!watch_open(base, &open_refusal)) return -1;
  if (open_database_read(base, ix.db) != db_ok) {
    watch_failed();
    return -1;
  }
  watch_opened(keep_reading);
  ix.flags = ix.db.word_header.flags;
  ix.set_size = ix.db.word_header.set_size;
  ix.word_count = static_cast<long>(ix.db.word_header.word_count);
  ix.file_count = static_cast<long>(ix.db.file_header.file_count & 0xFFFF);
  if (ix.set_size == 0) {
    // Sets of no bytes cannot hold a file: not a database we can search.
    close_database(ix.db);
    if (keep_reading) reading_end();
    return -1;
  }
  kept_name = base;
  ix.selected = ix.file_count;
  ix.file_cursor_ordinal = -1;
  return 0;
}

void close_index() {
  if (ix.db.is_open) close_database(ix.db);
  forget_file_keys();
  ix.file_cursor_ordinal = -1;
}

int allocate_query_state() {
  release_query_state();
  try {
    std::size_t n = ix.set_size;
    ix.word_sets.assign(static_cast<std::size_t>(query_max_words) * n, 0);
    ix.result_set.assign(n, 0xFF);
    ix.limit_mask.assign(n, 0xFF);
    ix.scratch_set.assign(n, 0);
    ix.packed_buffer.assign(packed_max_size(n), 0);
    for (auto& h : ix.history) h.set.reserve(n);
  } catch (const std::bad_alloc&) {
    release_query_state();
    return -1;
  }
  clear_history();
  return 0;
}

void release_query_state() {
  ix.word_sets = {};
  ix.result_set = {};
  ix.limit_mask = {};
  ix.scratch_set = {};
  ix.packed_buffer = {};
  for (auto& h : ix.history) h.set = {};
  ix.history_count = ix.history_next = ix.history_current = 0;
}

int setup_file_list() {
  index_reading reading;
  std::uint8_t header[file_header_size];
  if (!reading.ok || dos::read_at(ix.db.fdt, 0, header, sizeof header) <= 0) {
    ix_error_box(ix_err_database);
    return -1;
  }
  ix.file_count = static_cast<long>(decode_file_header(header).file_count & 0xFFFF);
  try {
    ix.file_list.assign(static_cast<std::size_t>(ix.file_count), 0);
  } catch (const std::bad_alloc&) {
    ix_error_box(ix_err_memory);
    return -1;
  }
  for (long i = 0; i < ix.file_count; ++i) ix.file_list[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
  ix.selected = ix.file_count;
  ix.file_cursor_ordinal = -1;
  if (index_first(ix.file_cursor, ix.db.files) == 1) ix.file_cursor_ordinal = 0;
  ix.cursor = 0;
  ix.top = 0;
  return 0;
}

void release_file_list() {
  ix.file_list = {};
  ix.selected = 0;
}

void refresh_file_list(const std::uint8_t* set) {
  index_reading reading;
  if (!reading.ok) return;  // the index changed: the main loop opens it again
  long count = 0;
  long capacity = static_cast<long>(ix.file_list.size());
  long files = static_cast<long>(ix.set_size) * 8;
  long ordinal = -1;
  walk_file_index([&](const char* key, std::int32_t record_position) {
    ++ordinal;
    if (count >= capacity) return false;
    long n = file_number_of(record_position);
    if (record_position < file_header_size || n >= files || !set_has(set, n)) return true;
    if (!filespec_match(ix.filespec, key)) return true;
    std::uint8_t stamp[4];
    if (dos::read_at(ix.db.fdt, record_position, stamp, sizeof stamp) != 4) return true;
    dos_date_time t;
    t.time = static_cast<std::uint16_t>(stamp[0] | (stamp[1] << 8));
    t.date = static_cast<std::uint16_t>(stamp[2] | (stamp[3] << 8));
    if (compare_dates(ix.earliest, t) > 0 || compare_dates(ix.latest, t) < 0) return true;
    ix.file_list[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(ordinal);
    return true;
  });
  ix.selected = count;
  show_status_line();
}

int seek_cursor_entry() {
  index_reading reading;
  if (!reading.ok || ix.selected <= 0 || ix.cursor < 0 || ix.cursor >= ix.selected) return -1;
  return move_file_cursor(ix.file_list[static_cast<std::size_t>(ix.cursor)]);
}

std::string entry_path(const index_entry& entry) {
  std::string found = key_paths(index_directory()).find(entry.key);
  // Not found: the path as the key spells it, for the open's error.
  return found.empty() ? file_key_host_path(entry.key) : found;
}

std::string index_directory() { return dos::split_path(kept_name).dir; }

std::string shown_key_path(const char* key) {
  std::string shown = file_key_path(key);
  for (char& c : shown) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return shown;
}

int format_list_line(char* buffer) {
  dos::path_parts parts = key_parts(ix.file_cursor.key);
  std::uint8_t raw[file_record_size];
  dos::set_last_error(0);
  long got = dos::read_at(ix.db.fdt, ix.file_cursor.record_position, raw, sizeof raw);
  if (got != file_record_size) {
    // The row shows the file's name alone.
    std::snprintf(buffer, 128, "%-80.80s", (parts.name + parts.ext).c_str());
    ix_error_box(got < 0 ? -1 : ix_err_database);
    return -1;
  }
  file_record rec = decode_file_record(raw);
  char desc[description_size + 1];
  std::memcpy(desc, rec.description, description_size);
  desc[description_size] = 0;
  // Names and descriptions in UTF-8 take a cell per character, so that the
  // columns stay where they belong.
  parts.name = pc::utf8_cells(parts.name);
  parts.ext = pc::utf8_cells(parts.ext);
  std::snprintf(desc, sizeof desc, "%s", pc::utf8_cells(desc).c_str());
  // A highlight toggle byte from the file would not be drawn and would shift
  // the rest of the row: it is shown as a blank.
  for (char& c : desc)
    if (c == '\x01') c = ' ';

  char line[256];
  switch (ixseek_params().description_style) {
    case 1:
      std::snprintf(line, sizeof line, "%-12s   %-65.65s", (parts.name + parts.ext).c_str(), desc);
      break;
    case 2:
      std::snprintf(line, sizeof line, "%s", desc);
      break;
    default: {
      unsigned hour = rec.file_time >> 11;
      unsigned minute = (rec.file_time >> 5) & 0x3F;
      char ampm = 'a';
      if (hour > 12) {
        hour -= 12;
        ampm = 'p';
      }
      std::string ext = parts.ext.empty() ? "" : parts.ext.substr(1);
      std::snprintf(line, sizeof line, "%-8s %-3s%8ld  %02u-%02u-%02u  %2u:%02u%c  %-40.40s",
                    parts.name.c_str(), ext.c_str(), static_cast<long>(rec.file_size),
                    static_cast<unsigned>((rec.file_date >> 5) & 0x0F),
                    static_cast<unsigned>(rec.file_date & 0x1F),
                    static_cast<unsigned>((rec.file_date >> 9) + 80), hour, minute, ampm, desc);
      break;
    }
  }
  // A full row, so that nothing of an earlier line stays visible.
  std::snprintf(buffer, 128, "%-80.80s", line);
  return 0;
}

void draw_file_list() {
  index_reading reading;
  if (!reading.ok) return;  // the rows stay as they are until the index is opened again
  int row = 0;
  if (ix.selected > 0 && ix.top < ix.selected) {
    // Back from where the cursor stands to the entry at top, then forward.
    long top_ordinal = ix.file_list[static_cast<std::size_t>(std::max(0L, ix.top))];
    bool ok = move_file_cursor(std::min(ix.file_cursor_ordinal < 0 ? 0 : ix.file_cursor_ordinal,
                                        top_ordinal)) == 0;
    for (; ok && row < ix.list_rows && ix.top + row < ix.selected; ++row) {
      long pos = ix.top + row;
      if (move_file_cursor(ix.file_list[static_cast<std::size_t>(pos)]) < 0) break;
      char line[128];
      format_list_line(line);
      put_text(1 + row, 0, line, pos == ix.cursor ? active_colour() : normal_colour());
    }
  }
  for (; row < ix.list_rows; ++row) put_row_attr(1 + row, "", normal_colour());
}

void show_status_line() {
  // A name longer than its 37 columns would push the counts off the row:
  // it is shown by its end, after "...".
  std::string name = pc::utf8_cells(kept_name);
  if (name.size() > 37) name = "..." + name.substr(name.size() - 34);
  char line[160];
  std::snprintf(line, sizeof line, "%-37s%6ld Words  %6ld Files  %6ld Selected", name.c_str(), ix.word_count,
                ix.file_count, ix.selected);
  line[80] = 0;
  put_text(ix.status_row, 0, line, inverse_colour());
}

void show_files_prompt() {
  static const char arrows[] = "\x01\x18\x01/\x01\x19";
  std::string menu;
  bool with_clear = query_active() || !limit_mask_all_ones() || std::strcmp(ix.filespec, "*.*") != 0 ||
                    ix.dates_set;
  if (with_clear) {
    menu = std::string(" ") + arrows +
           "\x01/\x01PgUp\x01/\x01PgDn\x01 Select   \x01""C\x01lear   \x01L\x01imit   \x01O\x01pen   "
           "\x01Q\x01uery   \x01S\x01""etup   \x01""Enter\x01 VIEW   E\x01x\x01it";
  } else {
    menu = std::string(arrows) +
           "\x01/\x01PgUp\x01/\x01PgDn\x01 Select    \x01L\x01imit    \x01O\x01pen    \x01Q\x01uery    "
           "\x01S\x01""etup    \x01""Enter\x01 VIEW    E\x01x\x01it";
  }
  show_prompt("FILES:", inverse_colour(), "", menu.c_str(), place_centred);
}

void redraw_all() {
  draw_file_list();
  show_status_line();
  show_files_prompt();
}

namespace {

char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One directory name against one pattern component, whole: '*' any run of
// characters, '?' any one, others equal without regard to case.
bool component_match(const char* p, const char* pe, const char* n, const char* ne) {
  while (p < pe) {
    if (*p == '*') {
      for (const char* k = ne; k >= n; --k)
        if (component_match(p + 1, pe, k, ne)) return true;
      return false;
    }
    if (n == ne || (*p != '?' && fold(*p) != fold(*n))) return false;
    ++p;
    ++n;
  }
  return n == ne;
}

std::vector<std::string> components(const std::string& dir) {
  std::vector<std::string> v;
  std::size_t i = 0;
  while (i < dir.size()) {
    std::size_t j = dir.find('/', i);
    if (j == std::string::npos) j = dir.size();
    std::string c = dir.substr(i, j - i);
    if (!c.empty() && c != ".") v.push_back(c);
    i = j + 1;
  }
  return v;
}

// The filespec's directory against the key's.  One that begins with "/" or
// "./" names the whole directory; any other its last components, so
// "scheduler/*" selects the files of SCHEDULER/ and of SRC/SCHEDULER/, not
// of SCHEDULER/OLD/.
bool directory_match(const std::string& pattern, const std::string& dir) {
  bool absolute = !pattern.empty() && pattern[0] == '/';
  bool whole = absolute || pattern.rfind("./", 0) == 0;
  if (absolute != (!dir.empty() && dir[0] == '/') && whole) return false;
  std::vector<std::string> p = components(pattern), d = components(dir);
  if (p.size() > d.size() || (whole && p.size() != d.size())) return false;
  std::size_t off = d.size() - p.size();
  for (std::size_t i = 0; i < p.size(); ++i) {
    const std::string& a = p[i];
    const std::string& b = d[off + i];
    if (!component_match(a.data(), a.data() + a.size(), b.data(), b.data() + b.size())) return false;
  }
  return true;
}

}  // namespace

int filespec_match(const char* filespec, const char* file_key) {
  std::string key = file_key ? file_key : "";
  const bool utf8_key = dos::is_utf8_text(key.data(), key.data() + key.size());
  std::string key_dir;
  std::size_t semi = key.find(';');
  if (semi != std::string::npos) {
    key_dir = key.substr(semi + 1);
    key.resize(semi);
  }
  // The drive takes no part: there is none on this host.
  std::string spec = filespec ? filespec : "";
  if (spec.size() >= 2 && spec[1] == ':' &&
      ((spec[0] >= 'A' && spec[0] <= 'Z') || (spec[0] >= 'a' && spec[0] <= 'z')))
    spec.erase(0, 2);
  // Letters beyond ASCII are typed as PC characters; a key in UTF-8 is
  // matched against their UTF-8 form.
  if (utf8_key) spec = typed_utf8(spec);
  dos::path_parts pat = dos::split_path(spec);
  if (!name_pattern_match(pat.name + pat.ext, key)) return 0;
  if (pat.dir.empty()) return 1;
  return directory_match(pat.dir, key_dir) ? 1 : 0;
}

std::string typed_utf8(const std::string& typed) {
  std::string out;
  for (char c : typed) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out += c;
    else
      pc::append_utf8(out, pc::cp437_to_unicode(b));
  }
  return out;
}

int compare_dates(const dos_date_time& a, const dos_date_time& b) {
  unsigned ya = a.date >> 9, yb = b.date >> 9;
  if (ya != yb) return ya < yb ? -1 : 1;
  unsigned ma = (a.date >> 5) & 0x0F, mb = (b.date >> 5) & 0x0F;
  if (ma != mb) return ma < mb ? -1 : 1;
  unsigned da = a.date & 0x1F, db = b.date & 0x1F;
  if (da != db) return da < db ? -1 : 1;
  return 0;
}

const char* ixseek_own_error_text(int code) {
  switch (code) {
    case ix_err_memory: return "Not enough memory to do that.";
    case ix_err_database: return "Not a valid Ixd database.";
    case ix_err_printer: return "Printer not ready.";
    case ix_err_no_index: return "Index not found.";
    case ix_err_message: return box_text.c_str();
    default: return nullptr;
  }
}

const char* ixseek_error_text(int code) { return error_box_text(code); }

void ix_error_box(int code) { error_box(code); }

void ix_message_box(const std::string& text) {
  box_text = pc::utf8_cells(text);  // a file's name in UTF-8 takes a cell per character
  error_box(ix_err_message);
}
