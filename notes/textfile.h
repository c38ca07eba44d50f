// Importing a text file into a note and exporting a note to a text file;
// File notes keep their text in the file their description names, read and
// written through these when the pile is loaded and saved.
//
//     read_text_file(note, true);    // File Import: asks for a name
//     write_text_file(note, true);   // File Export
//
// A File note's file name is its description up to the first ";".  Both
// return 0 on success, -1 when the file cannot be opened or written (the
// system error was shown), or an error code (2: the pool ran out, part of
// the file was imported).
#pragma once

#include <string>

#include "notes/note.h"

int read_text_file(Note* note, bool interactive);
int write_text_file(Note* note, bool interactive);

// The file name of a File note (its description up to the first ";").
std::string file_note_name(const Note* note);
// The longest imported line on a screen of rows rows.
int import_line_max(int rows);
