// Splitting an imported text file into note lines: line ends, tabs, NUL
// bytes, the longest line a note takes, and the end-of-file character; and
// UTF-8 turned into PC characters on the way (textcode.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "notes/textcode.h"

// Warning codes an import notes (the notes' error table).
enum : int { import_warn_split = 9, import_warn_nulls = 10 };

class ImportLines {
 public:
  // A line receives the ended line; returning false stops the import.
  using Sink = std::function<bool(std::string_view line)>;

  // max_len: the longest line (screen rows x 40 - 2); tab_width: tab stops;
  // coding: the file's (TextScan).  pc and pc_glyphs turn UTF-8 into PC
  // characters, which the limit and the tab stops then count; a PC
  // character made from a glyph (pc_glyphs: ○ is 0x09, ◙ 0x0A) is a
  // character, never a TAB or a line end.  With utf8 a long line is split
  // before a character that would not fit whole, never inside it.  bytes
  // takes every byte as it is.
  ImportLines(int max_len, int tab_width, TextCoding coding = TextCoding::bytes);

  // Takes one chunk of the file.  False when the sink stopped the import.
  bool feed(const char* data, std::size_t n, const Sink& sink);
  // The end of the file: the last unterminated line, without a final 0x1A
  // (a last line of that character alone is dropped).
  bool finish(const Sink& sink);

  // The last warning noted (0, import_warn_split or import_warn_nulls).
  int warning() const { return warning_; }

 private:
  // One byte of the text; a glyph byte is a PC character whatever its value.
  bool put(char c, bool glyph, const Sink& sink);
  bool end_line(const Sink& sink);
  void add(char c, bool glyph);

  std::string line_;
  int max_len_, tab_width_;
  TextCoding coding_;
  std::string pending_;      // a UTF-8 sequence cut between two chunks
  int warning_ = 0;
  char last_end_ = 0;        // CR or LF just ended a line: its partner is skipped
  bool last_glyph_ = false;  // the line's last byte came from a glyph
};
