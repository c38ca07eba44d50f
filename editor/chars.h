// Characters of a line.  In a UTF-8 workspace (Workspace::utf8) a character
// is one UTF-8 sequence of one to four bytes and takes one screen cell and
// one column; elsewhere every byte is a character, a PC character.  The
// line store counts its columns this way, so commands work in columns and
// never split a sequence; code that reads line_text directly converts with
// these functions, which step one byte at a time in a byte workspace.
#pragma once

#include <string>

struct Workspace;

namespace chars {

inline bool continuation(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

// Characters in p[0..n).
int count(const char* p, int n, bool utf8);
// The byte offset of column col of p[0..n); beyond the last character
// every column is one byte further (the spaces a line is padded with).
int byte_of(const char* p, int n, int col, bool utf8);
// The byte after the character at b, the start of the one before b.  A
// character begins at byte 0 and at every byte that is not a continuation
// byte, so that even bytes that are no UTF-8 are stepped over consistently.
inline int next(const char* p, int n, int b, bool utf8) {
  ++b;
  if (utf8)
    while (b < n && continuation(p[b])) ++b;
  return b;
}
inline int prev(const char* p, int b, bool utf8) {
  --b;
  if (utf8)
    while (b > 0 && continuation(p[b])) --b;
  return b;
}

// The same for line i of w.
int byte_at(const Workspace* w, int i, int col);
// The bytes of columns col .. col + k - 1 of line i (k clipped to the line).
std::string columns(const Workspace* w, int i, int col, int k);

// w's text holds no byte from 0x80 up (an empty text included): its
// columns are the same whether it is taken as UTF-8 or as PC characters.
bool ascii_only(const Workspace* w);

// Text typed on the PC keyboard (CP437 characters) as w stores it: in a
// UTF-8 workspace each byte from 0x80 up becomes the UTF-8 of its glyph.
std::string from_pc(const char* s, int n, bool utf8);
// UTF-8 text as PC characters: each character the cell that shows it.
std::string to_pc(const char* s, int n);

// Checks UTF-8 a piece at a time (a sequence may be cut between pieces):
// valid while every byte so far continues a valid sequence; wide once a
// character beyond ASCII was complete.
struct Utf8Check {
  bool valid = true;
  bool wide = false;
  int need = 0;                        // continuation bytes still to come
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the next one
  // Takes byte c; true when c begins a character (a new column).
  bool take(unsigned char c);
  // Valid UTF-8 holding a character beyond ASCII, no sequence left open.
  bool utf8_text() const { return valid && wide && need == 0; }
};

}  // namespace chars
