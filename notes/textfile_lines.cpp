// Import line splitting: CR LF, LF CR, CR and LF each end one line; tabs go
// to the next tab stop; NUL becomes a space; a line that reaches the limit
// is ended and the next character begins a new one.
#include "notes/textfile_lines.h"

#include <utility>

#include "platform/dos/utf8.h"

ImportLines::ImportLines(int max_len, int tab_width, TextCoding coding)
    : max_len_(max_len < 1 ? 1 : max_len), tab_width_(tab_width < 1 ? 1 : tab_width), coding_(coding) {}

bool ImportLines::end_line(const Sink& sink) {
  bool go_on = sink(line_);
  line_.clear();
  return go_on;
}

void ImportLines::add(char c, bool glyph) {
  last_glyph_ = glyph;
  if (!glyph && c == '\t') {
    std::size_t stop = (line_.size() / std::size_t(tab_width_) + 1) * std::size_t(tab_width_);
    if (stop > std::size_t(max_len_)) stop = std::size_t(max_len_);
    line_.append(stop - line_.size(), ' ');
    return;
  }
  if (!glyph && c == '\0') {
    c = ' ';
    warning_ = import_warn_nulls;
  }
  line_ += c;
}

bool ImportLines::put(char c, bool glyph, const Sink& sink) {
  if (!glyph && (c == '\r' || c == '\n')) {
    // The partner of the byte that just ended a line belongs to it.
    if (last_end_ && c != last_end_) {
      last_end_ = 0;
      return true;
    }
    last_end_ = c;
    return end_line(sink);
  }
  last_end_ = 0;
  if (line_.size() >= std::size_t(max_len_)) {
    warning_ = import_warn_split;
    std::string carry;
    if (coding_ == TextCoding::utf8 && (static_cast<unsigned char>(c) & 0xC0) == 0x80) {
      // c goes on a character: its first bytes move to the next line too.
      std::size_t start = line_.size();
      while (start > 0 && line_.size() - start < 3 && (static_cast<unsigned char>(line_[start - 1]) & 0xC0) == 0x80)
        --start;
      if (start > 0 && static_cast<unsigned char>(line_[start - 1]) >= 0xC0) --start;
      if (start > 0 && start < line_.size()) {
        carry = line_.substr(start);
        line_.resize(start);
      }
    }
    if (!end_line(sink)) return false;
    line_ = std::move(carry);
  }
  add(c, glyph);
  return true;
}

bool ImportLines::feed(const char* data, std::size_t n, const Sink& sink) {
  if (coding_ != TextCoding::pc && coding_ != TextCoding::pc_glyphs) {
    for (std::size_t i = 0; i < n; ++i)
      if (!put(data[i], false, sink)) return false;
    return true;
  }
  std::string work = std::exchange(pending_, std::string());
  work.append(data, n);
  const char* p = work.data();
  const char* end = p + work.size();
  while (p < end) {
    char32_t u;
    int len = dos::utf8_sequence(p, end, &u);
    if (len == 0 && utf8_cut(p, end)) {
      pending_.assign(p, std::size_t(end - p));
      break;
    }
    int b = len > 1 ? pc_char_for(u) : -1;
    if (b >= 0 && coding_ == TextCoding::pc && control_byte(static_cast<unsigned char>(b))) b = -1;
    if (b >= 0) {
      if (!put(char(b), true, sink)) return false;
    } else {
      // ASCII, or (past what was scanned) bytes that are no such character.
      for (int k = 0; k < (len ? len : 1); ++k)
        if (!put(p[k], false, sink)) return false;
    }
    p += len ? len : 1;
  }
  return true;
}

bool ImportLines::finish(const Sink& sink) {
  for (char c : std::exchange(pending_, std::string()))
    if (!put(c, false, sink)) return false;
  if (!line_.empty() && line_.back() == '\x1A' && !last_glyph_) line_.pop_back();
  if (line_.empty()) return true;
  return end_line(sink);
}
