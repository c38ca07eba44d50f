// Growable arrays in the note pool and the line primitives through which
// every change of a note's text goes.
//
// A growable array is a far pointer to its elements with the 16-bit element
// count in the two bytes in front of them; null is empty.  Elements are 1,
// 2 or 4 bytes; capacity grows in steps of 8 (bytes) or 16 elements.
//
// A note's lines: note->lines is an array of far pointers, one per line;
// each line is a byte array of its characters and a NUL; a null line is
// empty.  Read a line with line_text / line_length (the text is not to be
// written through: use the primitives, which set the note's Changed bit and
// the pile-changed flag).  Each primitive returns 0, or -1 when the pool is
// full (the step stops; what was done stays).
//
//     insert_lines(n, 3, 1);            // an empty line before line 3
//     insert_text(n, 3, 0, "hello");    // writes over columns 0..4
//     insert_spaces(n, 3, 0, 2);        // "  hello"
//     delete_chars(n, 3, 0, 2);         // "hello"
//     copy_chars(dst, 0, 0, src, 3, 0, 5);
#pragma once

#include "notes/note.h"

// ---- growable arrays ---------------------------------------------------------
int array_insert(far_ptr& a, int size, int i, int n);
int array_delete(far_ptr& a, int size, int i, int n);
void array_trim(far_ptr& a, int size);
int array_count(const far_ptr& a);

// ---- lines -------------------------------------------------------------------
int line_count(const Note* note);
// The line's characters (NUL-terminated), or null for an empty or missing line.
char* line_text(const Note* note, int i);
int line_length(const Note* note, int i);

int insert_lines(Note* note, int i, int n);
int delete_lines(Note* note, int i, int n);
int insert_spaces(Note* note, int i, int c, int n);
// Writes s over columns c onward (the line is first made long enough).
int insert_text(Note* note, int i, int c, const char* s);
// The same for k bytes of s, which may hold any byte but NUL.
int insert_bytes(Note* note, int i, int c, const char* s, int k);
int delete_chars(Note* note, int i, int c, int n);
int copy_chars(Note* dst, int i, int c, const Note* src, int j, int s, int n);
// Frees every line of the note (the Changed bit and the pile flag are set
// when there were lines).
void delete_all_lines(Note* note);
