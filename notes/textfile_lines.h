// Splitting an imported text file into note lines: line ends, tabs, NUL
// bytes, the longest line a note takes, and the end-of-file character.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Warning codes an import notes (the notes' error table).
enum : int { import_warn_split = 9, import_warn_nulls = 10 };

class ImportLines {
 public:
  // A line receives the ended line; returning false stops the import.
  using Sink = std::function<bool(std::string_view line)>;

  // max_len: the longest line (screen rows x 40 - 2); tab_width: tab stops.
  // With whole_utf8 (the text is UTF-8 kept as it stands) a long line is
  // split before a character that would not fit whole, never inside it.
  ImportLines(int max_len, int tab_width, bool whole_utf8 = false);

  // Takes one chunk of the file.  False when the sink stopped the import.
  bool feed(const char* data, std::size_t n, const Sink& sink);
  // The end of the file: the last unterminated line, without a final 0x1A
  // (a last line of that character alone is dropped).
  bool finish(const Sink& sink);

  // The last warning noted (0, import_warn_split or import_warn_nulls).
  int warning() const { return warning_; }

 private:
  bool end_line(const Sink& sink);
  void add(char c);

  std::string line_;
  int max_len_, tab_width_;
  bool whole_utf8_;
  int warning_ = 0;
  char last_end_ = 0;  // CR or LF just ended a line: its partner is skipped
};
