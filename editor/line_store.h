// The line store: the text of a workspace as a table of lines.
//
// Columns count characters: in a UTF-8 workspace a character is a UTF-8
// sequence (editor/chars.h), so no operation splits one; line_text gives
// the bytes, line_bytes their number.
//
// Every editing command changes text only through these operations, so the
// rules of the store hold everywhere: a line table of at most 16000 entries
// grown in chunks, each line a block of its characters and a NUL, an empty
// line kept as a null entry (and any index at or beyond the count counts as
// an empty line), `altered` set by every change of text.
//
//     Workspace* w = cur_ws;                       // workspace.h
//     open_gap(w, line, col, 3);                  // room for 3 characters
//     write_text(w, line, col, "abc");            // overwrite from col
//     delete_chars(w, line, col, to_line_end);    // rest of the line
//     split_line(w, line, col);                   // Enter
//
// Operations that allocate return 0, or -1 when memory ran out; the text is
// then as it was before the call (only split_line shows error 1 itself).
// The store never draws: the callers request redraws (display.h), except
// that inserting or deleting lines of the workspace shown in both windows
// moves and redraws the other window's view.
#pragma once

#include <cstdint>

struct Workspace;

constexpr int max_table = 16000;     // entries of a line table, bytes of a line block
constexpr int max_line = 15998;      // highest cursor line
constexpr int max_column = 998;      // highest cursor column; characters of a loaded line
constexpr int to_line_end = 30000;   // k meaning "up to the end of the line"

// The chunk sizes: 128 table entries and 8 bytes normally; with exact set
// (the L option) 16001 entries, so the table is taken whole at first use,
// and 1 byte, so every line is allocated exactly.
void set_exact_chunks(bool exact);
bool exact_chunks();

int line_count(const Workspace* w);
// Line i's characters (NUL-terminated), or null for an empty line or an
// index out of range.
const char* line_text(const Workspace* w, int i);
// Its characters (in a UTF-8 workspace: UTF-8 sequences), its bytes.
int line_length(const Workspace* w, int i);
int line_bytes(const Workspace* w, int i);

// k empty lines before line i; nothing when i is at or beyond the count.
int insert_lines(Workspace* w, int i, int k);
// Frees lines i .. i + k - 1 (clipped to the count) and removes them.
int delete_lines(Workspace* w, int i, int k);
// A gap of k spaces at column c of line i (the line padded to c first).
int open_gap(Workspace* w, int i, int c, int k);
// Writes s over columns c onward, padding line i with spaces first.
int write_text(Workspace* w, int i, int c, const char* s);
int write_text(Workspace* w, int i, int c, const char* s, int len);
// Line i, which must be empty (or beyond the count), takes the len
// characters of s: write_text at column 0 without its padding steps, for
// the loader.
int put_line(Workspace* w, int i, const char* s, int len);
// Removes up to k characters from column c; then drops the table's
// trailing empty lines.  0 also when there was nothing to delete.
int delete_chars(Workspace* w, int i, int c, int k);
// write_text with columns c2 .. c2 + k - 1 of line i2 of w2 (w2 may be w).
int write_chars(Workspace* w, int i, int c, const Workspace* w2, int i2, int c2, int k);
// Empty line i + 1; the characters from c on move there.  Shows error 1
// itself when memory runs out.
int split_line(Workspace* w, int i, int c);
// Line i + 1's text written at column c of line i, then line i + 1 deleted.
int join_lines(Workspace* w, int i, int c);
int leading_spaces(const Workspace* w, int i);
// Removes line i's trailing spaces; `altered` is left as it was.
void trim_trailing(Workspace* w, int i);
// Drops trailing null entries of the table.
void drop_trailing_empty(Workspace* w);

// Storage actually held (for tests of the chunk rule): elements the line
// table / line i has room for, 0 when it holds no block.
int table_capacity(const Workspace* w);
int line_capacity(const Workspace* w, int i);

// Test seam: after n more successful allocations every allocation of the
// store fails, until set_allocation_limit(-1).
void set_allocation_limit(long n);
