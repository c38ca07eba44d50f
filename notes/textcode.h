// Notes keep their text as PC (code page 437) characters, one byte each;
// text files on this host are mostly UTF-8.  This tells the two apart in a
// file being imported, turns UTF-8 into PC characters on the way in, and
// PC characters into UTF-8 on the way out.
//
//     TextScan scan;                       // while a file is read
//     scan.feed(data, n);
//     TextCoding c = scan.coding(true);    // at its end
//     ImportLines lines(max, tab, c);      // converts (textfile_lines.h)
//     export_line(line, c, out);           // a note line as the file gets it
//
// The bytes 0x01-0x1F and 0x7F are PC characters too (☺ • § ¶ ↑ → ⌂ ...),
// but in a file they are control characters (a TAB, a line end, a form
// feed).  A file that holds control characters other than TAB, CR and LF
// keeps them as they are, and then has no glyphs of that range converted
// into them: one holding both is kept as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the bytes of a text file are, and so how a note's text goes back out.
//
// Every coding but bytes writes TAB, CR and LF inside a line as glyphs:
// they can only be PC characters there, never the file's own.
enum class TextCoding : std::uint8_t {
  // UTF-8 (or plain ASCII) holding no control characters but TAB, CR and
  // LF, whose every character is a PC character: comes in as PC characters;
  // every PC character beyond ASCII goes out as the UTF-8 of its glyph.
  pc_glyphs,
  // The same with control characters: those stay control characters both
  // ways, and only the glyphs of 0x80-0xFF are converted.
  pc,
  // UTF-8 holding a character that is no PC character (or both control
  // characters and glyphs of them): comes in byte for byte; its UTF-8
  // sequences go out as they stand, any other byte 0x80-0xFF (a PC
  // character typed into it) as the UTF-8 of its glyph.
  utf8,
  // Not UTF-8 (the bytes of some 8-bit character set): comes in and goes
  // out byte for byte.
  bytes,
};

// The PC character beyond ASCII (0x01-0x1F, 0x7F-0xFF) whose glyph is u,
// or -1.
int pc_char_for(char32_t u);
// A byte that is a control character in a file (0x01-0x1F, 0x7F).
inline bool control_byte(unsigned char b) { return (b >= 0x01 && b < 0x20) || b == 0x7F; }
// True when [p, end) starts a UTF-8 sequence that end cuts off.
bool utf8_cut(const char* p, const char* end);

// Classifies a file given in pieces of any size.
class TextScan {
 public:
  void feed(const char* p, std::size_t n);
  // at_end: the file ended here (a sequence cut off there makes it no
  // UTF-8); false for a file read only so far.
  TextCoding coding(bool at_end) const;
  // True once more bytes cannot change the answer (it is not UTF-8).
  bool settled() const { return invalid_; }

 private:
  std::string pending_;  // the start of a sequence the next piece goes on with
  bool invalid_ = false;
  bool foreign_ = false;   // a character that is no PC character
  bool controls_ = false;  // a control character but TAB, CR, LF
  bool control_glyphs_ = false;  // a glyph of a control character
};

// Appends a note line to out as a file of this coding gets it (no line end).
void export_line(std::string_view line, TextCoding coding, std::string& out);

// The coding for exporting text whose origin is unknown (a plain note, a
// File note not read from its file).  Two PC characters often form a valid
// UTF-8 sequence by chance ("═╗" is CD BB, U+037B), three seldom do.  So it
// is utf8 (text that came in as UTF-8, perhaps with PC characters typed
// into it) when the text is all UTF-8 and holds a character that is no PC
// character 0x80-0xFF, or when it holds bytes that are no UTF-8 but also a
// sequence of three or four bytes; else pc_glyphs (its bytes are PC
// characters, written as the glyphs the note shows).
class ExportCoding {
 public:
  void feed(std::string_view line);
  TextCoding coding() const;

 private:
  bool foreign_ = false;  // a sequence for no PC character 0x80-0xFF
  bool long_ = false;     // a sequence of three or four bytes
  bool stray_ = false;    // a byte 0x80-0xFF in no sequence
};
