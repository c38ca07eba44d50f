// Import line splitting: CR LF, LF CR, CR and LF each end one line; tabs go
// to the next tab stop; NUL becomes a space; a line that reaches the limit
// is ended and the next character begins a new one.
#include "notes/textfile_lines.h"

ImportLines::ImportLines(int max_len, int tab_width, bool whole_utf8)
    : max_len_(max_len < 1 ? 1 : max_len), tab_width_(tab_width < 1 ? 1 : tab_width), whole_utf8_(whole_utf8) {}

bool ImportLines::end_line(const Sink& sink) {
  bool go_on = sink(line_);
  line_.clear();
  return go_on;
}

void ImportLines::add(char c) {
  if (c == '\t') {
    std::size_t stop = (line_.size() / std::size_t(tab_width_) + 1) * std::size_t(tab_width_);
    if (stop > std::size_t(max_len_)) stop = std::size_t(max_len_);
    line_.append(stop - line_.size(), ' ');
    return;
  }
  if (c == '\0') {
    c = ' ';
    warning_ = import_warn_nulls;
  }
  line_ += c;
}

bool ImportLines::feed(const char* data, std::size_t n, const Sink& sink) {
  for (std::size_t i = 0; i < n; ++i) {
    char c = data[i];
    if (c == '\r' || c == '\n') {
      // The partner of the byte that just ended a line belongs to it.
      if (last_end_ && c != last_end_) {
        last_end_ = 0;
        continue;
      }
      last_end_ = c;
      if (!end_line(sink)) return false;
      continue;
    }
    last_end_ = 0;
    if (line_.size() >= std::size_t(max_len_)) {
      warning_ = import_warn_split;
      std::string carry;
      if (whole_utf8_ && (static_cast<unsigned char>(c) & 0xC0) == 0x80) {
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
    add(c);
  }
  return true;
}

bool ImportLines::finish(const Sink& sink) {
  if (!line_.empty() && line_.back() == '\x1A') line_.pop_back();
  if (line_.empty()) return true;
  return end_line(sink);
}
