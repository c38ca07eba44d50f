// PC characters and UTF-8 in imported and exported text files.
#include "notes/textcode.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/dos/utf8.h"
#include "platform/pc/cp437.h"

namespace {

// Calls f(u, n) for each valid sequence of n bytes and f(byte, 0) for each
// byte that is part of none.  Unless at_end, a sequence cut off by end is
// left: the return value is where it starts (else end).
template <class F>
const char* walk(const char* p, const char* end, bool at_end, F&& f) {
  while (p < end) {
    char32_t u;
    int n = dos::utf8_sequence(p, end, &u);
    if (n > 0) {
      f(u, n);
      p += n;
      continue;
    }
    if (!at_end && utf8_cut(p, end)) return p;
    f(char32_t(static_cast<unsigned char>(*p)), 0);
    ++p;
  }
  return end;
}

// The glyph of a PC character as UTF-8.
void append_glyph(std::string& out, unsigned char b) { pc::append_utf8(out, pc::cp437_to_unicode(b)); }

// TAB, CR and LF lay a file out (an import turns them into spaces and line
// ends), so inside a note's line they can only be PC characters.
bool line_control(unsigned char b) { return b == '\t' || b == '\r' || b == '\n'; }

}  // namespace

bool utf8_cut(const char* p, const char* end) {
  unsigned char c = static_cast<unsigned char>(*p);
  int want = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (want == 0 || end - p >= want) return false;
  for (const char* q = p + 1; q < end; ++q)
    if ((static_cast<unsigned char>(*q) & 0xC0) != 0x80) return false;
  return true;
}

int pc_char_for(char32_t u) {
  using Entry = std::pair<char32_t, std::uint8_t>;
  static const std::array<Entry, 160> table = [] {
    std::array<Entry, 160> t{};
    std::size_t i = 0;
    for (int b = 0x01; b <= 0xFF; ++b)
      if (b < 0x20 || b >= 0x7F) t[i++] = {pc::cp437_to_unicode(std::uint8_t(b)), std::uint8_t(b)};
    std::sort(t.begin(), t.end());
    return t;
  }();
  auto it = std::lower_bound(table.begin(), table.end(), Entry{u, 0});
  return it != table.end() && it->first == u ? it->second : -1;
}

void TextScan::feed(const char* p, std::size_t n) {
  if (invalid_) return;
  std::string work = std::move(pending_);
  work.append(p, n);
  const char* rest = walk(work.data(), work.data() + work.size(), false, [&](char32_t u, int len) {
    if (len == 0) {
      invalid_ = true;
    } else if (len == 1) {
      if (control_byte(static_cast<unsigned char>(u)) && !line_control(static_cast<unsigned char>(u))) controls_ = true;
    } else {
      int b = pc_char_for(u);
      if (b < 0) foreign_ = true;
      else if (control_byte(static_cast<unsigned char>(b))) control_glyphs_ = true;
    }
  });
  pending_.assign(rest, std::size_t(work.data() + work.size() - rest));
}

TextCoding TextScan::coding(bool at_end) const {
  if (invalid_ || (at_end && !pending_.empty())) return TextCoding::bytes;
  if (foreign_ || (controls_ && control_glyphs_)) return TextCoding::utf8;
  return controls_ ? TextCoding::pc : TextCoding::pc_glyphs;
}

void export_line(std::string_view line, TextCoding coding, std::string& out) {
  const char* p = line.data();
  const char* end = p + line.size();
  switch (coding) {
    case TextCoding::bytes:
      out.append(p, line.size());
      return;
    case TextCoding::pc_glyphs:
    case TextCoding::pc:
      for (; p < end; ++p) {
        auto b = static_cast<unsigned char>(*p);
        bool glyph = b >= 0x80 || line_control(b) || (coding == TextCoding::pc_glyphs && control_byte(b));
        if (glyph) append_glyph(out, b);
        else out += char(b);
      }
      return;
    case TextCoding::utf8:
      walk(p, end, true, [&](char32_t u, int len) {
        // Only bytes 0x80-0xFF are ever part of no sequence.
        if (len == 0 || (len == 1 && line_control(static_cast<unsigned char>(u)))) append_glyph(out, static_cast<unsigned char>(u));
        else out.append(p, std::size_t(len));
        p += len ? len : 1;
      });
      return;
  }
}

void ExportCoding::feed(std::string_view line) {
  walk(line.data(), line.data() + line.size(), true, [&](char32_t u, int len) {
    if (len == 0) stray_ = true;
    if (len > 2) long_ = true;
    // Text converted on the way in has no UTF-8 of a control glyph left.
    if (len > 1 && pc_char_for(u) < 0x80) foreign_ = true;
  });
}

TextCoding ExportCoding::coding() const {
  bool utf8 = stray_ ? long_ : foreign_;
  return utf8 ? TextCoding::utf8 : TextCoding::pc_glyphs;
}
