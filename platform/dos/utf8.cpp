/*
 * Decodes UTF-8 strictly, one sequence at a time. The text test walks a buffer with that decoder,
 * and the column count runs the test first, so its own loop can step by each decoded length
 * without ever meeting a 0.
 */
#include "platform/dos/utf8.h"

namespace dos {

int utf8_sequence(const char* p, const char* end, char32_t* u) {
  if (p >= end) return 0;
  unsigned char c = static_cast<unsigned char>(*p);
  int n;
  char32_t v, min;
  if (c < 0x80) {
    *u = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    // C0 and C1 could begin only overlong forms, so they are left out. min is the smallest value
    // needing this length: E0 80 80 decodes to 0, below 0x800, and is refused.
    n = 2, v = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, v = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (end - p < n) return 0;
  for (int k = 1; k < n; ++k) {
    unsigned char d = static_cast<unsigned char>(p[k]);
    if ((d & 0xC0) != 0x80) return 0;
    v = (v << 6) | (d & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and values past U+10FFFF are no text.
  if (v < min || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0;
  *u = v;
  return n;
}

bool is_utf8_text(const char* p, const char* end, bool cut_ends) {
  if (cut_ends) {
    // A sequence that lost its lead byte leaves at most three continuation bytes.
    for (int k = 0; k < 3 && p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80; ++k) ++p;
  }
  bool wide = false;
  while (p < end) {
    char32_t u;
    int n = utf8_sequence(p, end, &u);
    if (n == 0) {
      // A lead byte whose sequence runs past the end.
      if (!cut_ends || end - p >= 4) return false;
      unsigned char c = static_cast<unsigned char>(*p);
      // Only a shortage of bytes counts as a cut: E2 82 at the end wants 3 and has 2, so it is
      // tolerated, but it does not set wide itself.
      int want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      if (want == 0 || end - p >= want) return false;
      for (const char* q = p + 1; q < end; ++q)
        if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) return false;
      return wide;
    }
    if (n > 1) wide = true;
    p += n;
  }
  return wide;
}

std::size_t text_columns(const std::string& text) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (!is_utf8_text(p, end)) return text.size();
  std::size_t n = 0;
  char32_t u;
  for (; p < end; ++n) p += utf8_sequence(p, end, &u);
  return n;
}

}  // namespace dos
