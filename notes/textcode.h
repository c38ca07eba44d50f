// Notes keep their text as PC (code page 437) characters, one byte each;
// text files on this host are mostly UTF-8.  This tells the two apart in a
// file being imported, turns UTF-8 into PC characters on the way in, and
// PC characters into UTF-8 on the way out.
//
//     TextScan scan;                       // while a file is read
//     scan.feed(data, n);
//     TextCoding c = scan.coding(true);    // at its end
//     Utf8ToPc in;                         // when c is pc
//     std::string pc_text = in.feed(data, n);
//     export_line(line, c, out);           // a note line as the file gets it
//
// Only the bytes 0x80-0xFF are ever converted.  The PC characters below 0x20
// (and 0x7F) are control characters in a note's text (a TAB, a line end, a
// form feed), so the glyphs CP437 shows for them (☺ • § ¶ ↑ → ⌂ ...) are
// not turned into those bytes: a file holding one is kept as it stands, and
// control bytes always go out as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the bytes of a text file are, and so how a note's text goes back out.
enum class TextCoding : std::uint8_t {
  // Nothing beyond ASCII, or UTF-8 whose every character is a PC character
  // 0x80-0xFF: comes in as PC characters; every byte 0x80-0xFF goes out as
  // the UTF-8 of its glyph.
  pc,
  // UTF-8 holding a character that is no such PC character: comes in byte
  // for byte; its UTF-8 sequences go out as they stand, any other byte
  // 0x80-0xFF (a PC character typed into it) as the UTF-8 of its glyph.
  utf8,
  // Not UTF-8 (the bytes of some 8-bit character set): comes in and goes
  // out byte for byte.
  bytes,
};

// The PC character 0x80-0xFF whose glyph is u, or -1.
int pc_char_for(char32_t u);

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
  bool foreign_ = false;  // a character with no PC character 0x80-0xFF
};

// UTF-8 to PC characters, given in pieces of any size (a sequence may be
// cut between them).  Whatever is no such character stays as its bytes.
class Utf8ToPc {
 public:
  std::string feed(const char* p, std::size_t n);
  // The bytes of a sequence the file ended inside.
  std::string finish();

 private:
  std::string pending_;
};

// Appends a note line to out as a file of this coding gets it (no line end).
void export_line(std::string_view line, TextCoding coding, std::string& out);

// The coding for exporting text whose origin is unknown (a plain note, a
// File note not read from its file).  Two PC characters often form a valid
// UTF-8 sequence by chance ("═╗" is CD BB, U+037B), three seldom do.  So it
// is utf8 (text that came in as UTF-8, perhaps with PC characters typed
// into it) when the text is all UTF-8 and holds a character that is no PC
// character 0x80-0xFF, or when it holds bytes that are no UTF-8 but also a
// sequence of three or four bytes; else pc (its bytes 0x80-0xFF are PC
// characters).
class ExportCoding {
 public:
  void feed(std::string_view line);
  TextCoding coding() const;

 private:
  bool foreign_ = false;  // a sequence for no PC character 0x80-0xFF
  bool long_ = false;     // a sequence of three or four bytes
  bool stray_ = false;    // a byte 0x80-0xFF in no sequence
};
