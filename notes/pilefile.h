// Pile files: loading (and merging), saving with the name questions and the
// backup rule, clearing and naming the pile, the unsaved-changes question and
// the notes programs' error table.
//
//     load_pile("work", false);     // start-up: quiet, work.jex
//     load_pile(name, true);        // File Load: "Loading...", errors shown
//     save_pile();                  // File Save (asks a name when unnamed)
//     if (confirm_discard("Quit") == 0) { ...leave... }
//     show_error(jex_err_memory);   // error box, waits for a key
//
// File notes keep their text in an external file: load and save call the
// text-file import and export through pile_import_text / pile_export_text
// (the text-file module's read_text_file / write_text_file, quiet form).
// Whoever starts the notes sets them; while they are null a File note loads
// without text and its text is not written out.
#pragma once

#include <string>

#include "notes/note.h"

// Pile file layout.
constexpr int pile_signature_bytes = 40;
constexpr int pile_header_bytes = 4 + pile_signature_bytes;

extern int (*pile_import_text)(Note* note, bool interactive);
extern int (*pile_export_text)(Note* note, bool interactive);

// jexrun also reports a pile it cannot open on standard output with the
// attention beep; jexres does not.  Off until a program turns it on.
extern bool pile_report_missing;

// Returns -1 when the file cannot be opened (or the name is over 64
// characters), else the result code: 0; 1 when the pool filled up ("Not
// enough memory to do that."); 2 when the file is cut short, has a count
// that does not match it or bytes after its last note ("Not all the file
// was loaded."; the notes read whole stay); 11 when it is not a pile ("Not
// a Jex file.", nothing loaded); 13 when a File note's description is too
// long to be its file's name (the note stays empty).
int load_pile(const char* name, bool interactive);
// 0 when the pile was written (or is empty, nothing to do), -1 when it was
// not (cancelled, or the file could not be written: the error was shown).
// The pile file is locked while it is written, so another copy saving it at
// that moment is refused ("Another program is saving this pile.").  A pile
// file that another program has replaced since this one loaded or last saved
// it is overwritten only when the user answers Y; any other key keeps both
// copies' work (the pile stays changed, to be saved under another name).
int save_pile();
// What tells one version of a pile file from another ("" when there is no
// such file), and the version the pile in memory stands for: noted after a
// plain load, a save and a name question, for save_pile's check.
std::string pile_file_identity(const std::string& name);
void remember_pile_file(const std::string& name, const std::string& identity);
void clear_pile();
void name_pile();
// 0 to go on, -1 to cancel.
int confirm_discard(const char* action);
void show_error(int code);
// The message of a code, as show_error shows it.
const char* jex_error_text(int code);

// Name rules: ".jex" is added when the last path component has no ".";
// the backup name cuts the last component at a "." among its last four
// characters and adds ".bak".
std::string pile_file_name(const std::string& name);
std::string pile_backup_name(const std::string& name);

// Test hook: when set, called before each block of bytes is written to a
// new pile file with the number of bytes written so far; returning false
// makes that write fail with "Disk Full." as a full disk would.
extern bool (*pile_write_hook)(long written);
