// Pile files built byte by byte for the tests.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct TestNote {
  int top = 2, left = 5, width = 20, height = 8;
  int cursor_line = 0, cursor_col = 0, first_line = 0, first_col = 0;
  int flags = 0, number = 1;
  std::uint32_t stamp = 946684800;  // 2000-01-01 00:00:00 UTC
  // Must stay eight bytes long: pile_bytes appends it without a length, so another size would
  // shift all that follows.
  std::string reserved = std::string(8, '\0');
  std::string description;
  std::vector<std::string> lines;
};

// Appends the low 16 bits, low byte first: 300 (0x012C) becomes 2C 01.
inline void put16(std::string& s, int v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char((v >> 8) & 0xFF));
}

// Builds a 44-byte header (count, next number, 40 bytes of signature padded with zeros), then the
// notes. A note has 32 fixed bytes, its description and its lines, each text after a 16-bit
// length; an empty note thus takes 36 bytes. The sample pile comes to 207.
inline std::string pile_bytes(const std::vector<TestNote>& notes, int next, const char* sig = "Jex") {
  std::string s;
  put16(s, int(notes.size()));
  put16(s, next);
  std::string signature(40, '\0');
  signature.replace(0, std::string(sig).size(), sig);
  s += signature;
  for (const TestNote& n : notes) {
    // The order of this list is the order in the file.
    for (int v : {n.top, n.left, n.width, n.height, n.cursor_line, n.cursor_col, n.first_line,
                  n.first_col, n.flags, n.number})
      put16(s, v);
    for (int i = 0; i < 4; ++i) s.push_back(char((n.stamp >> (8 * i)) & 0xFF));
    s += n.reserved;
    put16(s, int(n.description.size()));
    s += n.description;
    put16(s, int(n.lines.size()));
    for (const std::string& l : n.lines) {
      put16(s, int(l.size()));
      s += l;
    }
  }
  return s;
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened reads as an empty string.
inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Three notes: text with an empty line and trailing spaces, an empty note
// with stored Changed and reserved bytes, and a zoomed note.
inline std::vector<TestNote> sample_notes() {
  TestNote a;
  a.number = 1;
  a.description = "Shopping";
  a.lines = {"milk", "", "bread  ", "eggs"};
  a.flags = 0x20;
  TestNote b;
  b.number = 7;
  b.top = 10;
  b.left = 40;
  b.description = "";
  b.reserved = std::string("\1\2\3\4\5\6\7\x08", 8);
  b.flags = 0x08 | 0x20;
  TestNote c;
  c.number = 3;
  c.flags = 0x01 | 0x10;
  c.description = "A zoomed note";
  c.lines = {"only line"};
  c.stamp = 1700000000;
  return {a, b, c};
}
