// Columns and bytes of a line, and PC characters in UTF-8 workspaces.
#include "editor/chars.h"

#include <algorithm>

#include "editor/line_store.h"
#include "editor/workspace.h"
#include "platform/dos/utf8.h"
#include "platform/pc/cp437.h"
#include "platform/pc/utf8_cells.h"

namespace chars {

// Converts between screen columns and byte offsets, and between PC characters and UTF-8, and
// checks UTF-8 as it arrives byte by byte. In a byte workspace a column is its byte offset. In a
// UTF-8 one, counting and stepping share one rule for where a character begins, so their columns
// agree even on malformed text.
int count(const char* p, int n, bool utf8) {
  if (!utf8) return n;
  int k = n > 0 ? 1 : 0;
  for (int b = 1; b < n; ++b)
    if (!continuation(p[b])) ++k;
  return k;
}

int byte_of(const char* p, int n, int col, bool utf8) {
  if (!utf8) return col;
  int b = 0;
  for (; col > 0 && b < n; --col) b = next(p, n, b, true);
  // Columns left over count one byte each: in a line of one two-byte character, column 3 is byte 2
  // + 2 = 4.
  return b + col;
}

int byte_at(const Workspace* w, int i, int col) {
  if (!w->utf8) return col;
  const char* p = line_text(w, i);
  return p ? byte_of(p, line_bytes(w, i), col, true) : col;
}

std::string columns(const Workspace* w, int i, int col, int k) {
  const char* p = line_text(w, i);
  if (!p || col < 0 || k <= 0) return {};
  const int n = line_bytes(w, i);
  // byte_of may answer past the end of the line, so the start is clipped before it is used as a
  // pointer offset.
  const int b0 = std::min(byte_of(p, n, col, w->utf8), n);
  int b1 = b0;
  for (; k > 0 && b1 < n; --k) b1 = next(p, n, b1, w->utf8);
  return std::string(p + b0, p + b1);
}

bool ascii_only(const Workspace* w) {
  for (int i = 0; i < line_count(w); ++i)
    for (const char* p = line_text(w, i); p && *p; ++p)
      if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

std::string from_pc(const char* s, int n, bool utf8) {
  if (!utf8) return std::string(s, s + n);
  std::string out;
  out.reserve(std::size_t(n));
  for (int k = 0; k < n; ++k) {
    auto c = static_cast<unsigned char>(s[k]);
    if (c < 0x80) out += char(c);
    else pc::append_utf8(out, pc::cp437_to_unicode(c));
  }
  return out;
}

std::string to_pc(const char* s, int n) {
  std::string out;
  const char* end = s + n;
  while (s < end) {
    char32_t u;
    int k = dos::utf8_sequence(s, end, &u);
    if (k == 0) {
      out += *s++;   // not UTF-8: the byte stands for itself
      continue;
    }
    out += char(pc::cell_for(u));
    s += k;
  }
  return out;
}

bool Utf8Check::take(unsigned char c) {
  if (!valid) return true;
  if (need > 0) {
    // After 0xE0 the range starts at 0xA0, so E0 80 fails here. The text then stays invalid, and
    // each further byte counts as a column.
    if (c < lo || c > hi) {
      valid = false;
      return true;
    }
    // Only the second byte has a narrowed range; later ones take any continuation byte.
    lo = 0x80, hi = 0xBF;
    if (--need == 0) wide = true;
    return false;
  }
  if (c < 0x80) return true;
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c >= 0xE0 && c <= 0xEF) need = 2;
  else if (c >= 0xF0 && c <= 0xF4) need = 3;
  else valid = false;
  // Overlong forms, surrogates and values past U+10FFFF are refused by
  // the range of the second byte.
  if (c == 0xE0) lo = 0xA0;
  else if (c == 0xED) hi = 0x9F;
  else if (c == 0xF0) lo = 0x90;
  else if (c == 0xF4) hi = 0x8F;
  return true;
}

}  // namespace chars
