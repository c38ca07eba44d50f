// ixseek: the program-wide state of the query browser and the operations of
// its frame (opening an index, the file list, the status line, the error
// table).  One index is open at a time; everything here lives in the single
// object `ix`.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/params.h"
#include "index/db/database.h"
#include "index/db/keylist.h"
#include "platform/dos/twinfree.h"
#include "recfile/recfile.h"

constexpr int query_max_words = 32;    // words of one query
constexpr int query_text_max = 60;     // characters of a query
constexpr int query_program_max = 128; // bytes of the postfix program
constexpr int history_slots = 10;

// The program's own error codes for the error box (code -1 takes the text
// of the last DOS error).
enum ixseek_error {
  ix_err_memory = 1,       // "Not enough memory to do that."
  ix_err_database = 2,     // "Not a valid Ixd database."
  ix_err_printer = 3,      // "Printer not ready."
  ix_err_no_index = 4,     // "Index not found."
  ix_err_message = 5,      // the text given to ix_message_box
};

// DOS packed date and time, 4 bytes: time word then date word.
struct dos_date_time {
  std::uint16_t time = 0;
  std::uint16_t date = 0;
};

// One remembered query: its text and the result set it gave.
struct history_slot {
  char text[query_text_max + 1] = {};
  std::vector<std::uint8_t> set;
};

struct ixseek_state {
  // ---- the open index -------------------------------------------------
  index_database db;            // four files, headers, word-character table
  std::uint16_t flags = 0;      // word data header flags (bit 0: packed sets)
  std::uint16_t set_size = 0;   // bytes of a file set
  long word_count = 0;
  long file_count = 0;
  // The file index read in whole at its first walk since the index was
  // opened: 0 not read yet, 1 read, -1 not sound (walked node by node).
  key_list file_keys;
  int file_keys_state = 0;

  // ---- screen layout (from the rows and columns at start-up) -----------
  int rows = 25;
  int columns = 80;
  int list_rows = 21;           // rows 1 .. rows - 4
  int status_row = 22;          // rows - 3; the prompt lines are the last two

  // Settings in use: the parameter block itself (ixseek_params(), config/
  // params.h): colours, entry_mode and video_method as shipped or patched,
  // description_style and word_wrap also changed in memory by /L, /W and
  // Setup.

  // ---- file list ------------------------------------------------------
  std::vector<std::uint16_t> file_list;  // ordinals in file index key order
  long selected = 0;                     // entries in use
  long cursor = 0;                       // highlighted list position
  long top = 0;                          // list position on the first list row
  index_entry file_cursor;               // current file index entry
  long file_cursor_ordinal = -1;         // its ordinal, -1 when none is current

  // ---- limits ----------------------------------------------------------
  char filespec[13] = "*.*";
  dos_date_time earliest;       // 1980-01-01 at start
  dos_date_time latest;         // today at start
  bool dates_set = false;

  // ---- the query --------------------------------------------------------
  char query_text[query_text_max + 1] = {};     // as typed; "" = no query
  char parse_buffer[query_text_max + 2] = {};   // rewritten by the tokenizer
  const char* words[query_max_words] = {};      // point into parse_buffer
  int query_words = 0;                          // words in use
  // links[j] ties word j to word j - 1: 0 none, -1 phrase neighbour,
  // n > 0 within n words.  links[0] and links past the last word are 0.
  std::int16_t links[query_max_words + 2] = {};
  std::uint8_t program[query_program_max] = {};  // word numbers and ! & |
  int program_length = 0;
  std::string error_message;    // last parse or query error
  int error_position = 0;       // offset in query_text of that error

  // ---- file sets (set_size bytes each) ----------------------------------
  std::vector<std::uint8_t> word_sets;  // query_max_words * set_size
  std::vector<std::uint8_t> result_set;
  std::vector<std::uint8_t> limit_mask;  // all ones: no Selected limit
  std::vector<std::uint8_t> scratch_set;
  std::vector<std::uint8_t> packed_buffer;  // worst-case packed set (the reader in index/db has its own)

  // ---- query history ----------------------------------------------------
  history_slot history[history_slots];
  int history_count = 0;    // used slots
  int history_next = 0;     // ring index of the next slot to write
  int history_current = 0;  // slot last used or recalled

  // ---- main loop ----------------------------------------------------------
  bool show_banner = false;     // the banner waits on the status line
};

extern ixseek_state ix;

// Word characters of the open index.
inline bool is_word_char(unsigned char c) { return ix.db.word_table[c]; }

// Word set w of the query (set_size bytes).
inline std::uint8_t* word_set(int w) { return ix.word_sets.data() + static_cast<std::size_t>(w) * ix.set_size; }

// True when a query is active (its text is not empty).
inline bool query_active() { return ix.query_text[0] != 0; }
// True when the limit mask has every bit set.
bool limit_mask_all_ones();

// ---- the open index ----------------------------------------------------------
// Opens the four files of the named index (cut at the first '.' of its last
// path component) and reads both headers.  0, or -1 when a file cannot be
// opened or read (nothing stays open).  With keep_reading, an index opened
// stays under its lock as one reading (watch.h) until reading_end(), so that
// the reads that follow at once need no check of their own.
int open_index(const char* name, bool keep_reading = false);
void close_index();
// The name of the open index as kept (already cut).
const std::string& index_name();
// Why the last open_index was refused (a run is changing the index, one left
// it to be repaired, a file is missing), or "" when it simply failed.
const std::string& index_refusal();

// Takes memory for the sets and the history of the open index and empties
// the history.  0, or -1 when memory is short.  release_query_state gives it
// back.
int allocate_query_state();
void release_query_state();

// ---- the file list ----------------------------------------------------------
// Reads the file data header again, allocates the list and fills it with
// every file in key order; first entry current, cursor and top 0.  0, or -1
// after the error box.
int setup_file_list();
void release_file_list();
// Rebuilds the list from a file set, the filespec and the dates; updates the
// Selected count and the status line.  Cursor and top stay as they are.
void refresh_file_list(const std::uint8_t* set);
// Makes the file under the cursor the current file index entry
// (ix.file_cursor).  0, or -1 when the list is empty.
int seek_cursor_entry();
// One list line for the current file index entry into buffer (at least 128
// bytes).  0, or -1 on a short read of its file record (error box shown).
int format_list_line(char* buffer);
void draw_file_list();
// The list, the status line and the FILES prompt.
void redraw_all();
void show_status_line();
void show_files_prompt();
// The file index in key order, read in whole at its first use since the
// index was opened; null when it cannot be read soundly (walks then go node
// by node, and the keyed index library reports the fault).
const key_list* file_key_list();
// Calls fn(key, record_position) for every file index entry in key order
// until it returns false.
template <class Fn>
void walk_file_index(Fn fn) {
  if (const key_list* list = file_key_list()) {
    for (std::size_t i = 0; i < list->size(); ++i)
      if (!fn(list->key(i), list->record_position(i))) return;
    return;
  }
  index_entry e;
  for (int r = index_first(e, ix.db.files); r == 1; r = index_next(e, ix.db.files))
    if (!fn(static_cast<const char*>(e.key), e.record_position)) return;
}
// The path of the file of a file index entry, as it exists on this host:
// from the current directory or, for a relative key, beside the index.
std::string entry_path(const index_entry& entry);
// The directory of the open index's name ("" for the current directory).
std::string index_directory();
// The directories ixmake noted without case twins in the lock file of the
// index of that name (null: no note), read again only when the file changed.
// For the main thread.
std::shared_ptr<const dos::twin_free_table> noted_directories_of(const std::string& index);
// A key's path as the screens show it (in small letters).
std::string shown_key_path(const char* key);
// The file number of a file index entry.
inline long entry_file_number(const index_entry& entry) { return file_number_of(entry.record_position); }

// 1 when the name and extension part of the file key match the filespec.
int filespec_match(const char* filespec, const char* file_key);
// A text typed at the keyboard, whose letters beyond ASCII are PC
// characters, in UTF-8 as the names on this host are written.
std::string typed_utf8(const std::string& typed);
// 1, 0 or -1 comparing the date words of two stamps (year, month, day).
int compare_dates(const dos_date_time& a, const dos_date_time& b);

// ---- the error box ----------------------------------------------------------
// The message for a code: -1 the last DOS error's text, 1..4 the table
// above, anything else "Unspecified Ixd error.".
const char* ixseek_error_text(int code);
// The program's own table: the text of codes 1..4, null for any other.
const char* ixseek_own_error_text(int code);
// Shows the error box for a code and waits for a key.
void ix_error_box(int code);
// Shows the error box with a text of its own (at most one prompt line).
void ix_message_box(const std::string& text);

// ---- start-up and the main loop ---------------------------------------------
// The whole program: command line, start-up, main loop, end.  Returns the
// exit status.
int ixseek_main(int argc, char** argv);
// Runs the FILES screen until Exit or Alt+X.  Returns 0, or 1 when the
// program must end at once with status 1 (no index could be kept open).
int main_loop();
// After a resize of the terminal (at the next key): the screen laid out
// again for the new rows (24 to 50) and the file list drawn, the cursor on
// the same file.  True when it was.
bool relayout_if_resized();
// Restores the terminal when the keyed index library ends the program.
void install_fatal_hook();
