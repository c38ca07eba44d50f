// What a File note's file held when its text was read from it (see
// textcode.h), so that its text goes back out the way it came in.  Kept
// while the program runs, never in the pile file: File notes are read from
// their files at every load.
//
//     set_file_coding(note, TextCoding::pc);    // after reading its file
//     const TextCoding* c = file_coding(note);  // null: not known
#pragma once

#include "notes/note.h"
#include "notes/textcode.h"

void set_file_coding(const Note* note, TextCoding coding);
// Null when the note's text was not read from its file (or was read from
// files of different codings).
const TextCoding* file_coding(const Note* note);
void forget_file_coding(const Note* note);
// A copy of a note shares its file, and so its coding.
void copy_file_coding(const Note* to, const Note* from);
// Every note is gone (the pool was emptied).
void forget_file_codings();
