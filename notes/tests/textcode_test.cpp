// UTF-8 text files and the notes' PC characters: what an import puts in a
// note, what an export and a File note's write-back put in the file, and
// that the pile file never changes by it.
#include <gtest/gtest.h>

#include "notes/filecoding.h"
#include "notes/tests/screen_fixture.h"
#include "notes/textcode.h"
#include "notes/textfile.h"
#include "notes/textfile_lines.h"
#include "platform/dos/utf8.h"
#include "platform/pc/cp437.h"

using Lines = std::vector<std::string>;

namespace {

class TextCodeTest : public ScreenTest {
 protected:
  // A File note read from path (an empty one when the file is missing).
  Note* read_file_note(const std::string& path) {
    Note* n = add_note({}, 20, 8, path);
    n->flags |= note_file;
    EXPECT_EQ(read_text_file(n, false), 0) << path;
    return n;
  }
  // The lines as a File note never read from its file writes them (as
  // exporting a plain note does).
  std::string export_plain(const Lines& lines) {
    Note* n = add_note(lines, 20, 8, "plain.out");
    n->flags |= note_file;
    EXPECT_EQ(write_text_file(n, false), 0);
    return read_file("plain.out");
  }
};

std::string u8(const char* s) { return s; }

// UTF-8, or nothing beyond ASCII.
bool utf8_or_ascii(const std::string& s) {
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  return ascii || dos::is_utf8_text(s.data(), s.data() + s.size());
}

}  // namespace

TEST(TextCode, EveryPcCharacterBeyondAsciiHasItsOwnGlyph) {
  for (int b = 0x01; b <= 0xFF; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    EXPECT_EQ(pc_char_for(pc::cp437_to_unicode(std::uint8_t(b))), b) << b;
  }
  EXPECT_EQ(pc_char_for(0x2022), 0x07) << "a bullet";
  EXPECT_EQ(pc_char_for(U'A'), -1);
  EXPECT_EQ(pc_char_for(0x2014), -1);
}

// The coding a file is given, and the lines it makes, fed in pieces.
TEST(TextCode, ScanAndConversionAcrossPiecesOfAnySize) {
  struct Case { const char* name; std::string bytes; TextCoding coding; Lines lines; };
  const Case cases[] = {
      {"ASCII", "abc\r\n", TextCoding::pc_glyphs, {"abc"}},
      {"UTF-8 in CP437", u8("Grüße µ½"), TextCoding::pc_glyphs, {"Gr\x81\xE1" "e \xE6\xAB"}},
      {"a control glyph", u8("• ü"), TextCoding::pc_glyphs, {"\x07 \x81"}},
      {"glyphs of TAB, LF, CR and end-of-file stay characters", u8("a○◙♪→"), TextCoding::pc_glyphs,
       {"a\x09\x0A\x0D\x1A"}},
      {"a form feed stays a control character", u8("ü\f½"), TextCoding::pc, {"\x81\f\xAB"}},
      {"a control glyph beside a form feed", u8("§\f"), TextCoding::utf8, {u8("§\f")}},
      {"a character CP437 lacks", u8("a—b\tc"), TextCoding::utf8, {u8("a—b   c")}},
      {"Latin-1", "Gr\xFC\xDF" "e", TextCoding::bytes, {"Gr\xFC\xDF" "e"}},
      {"cut at the end", u8("ü") + "\xC3", TextCoding::bytes, {u8("ü") + "\xC3"}},
      {"overlong", "\xC0\xBC", TextCoding::bytes, {"\xC0\xBC"}},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t(1), std::size_t(2), std::size_t(64)}) {
      TextScan scan;
      for (std::size_t i = 0; i < c.bytes.size(); i += piece)
        scan.feed(c.bytes.data() + i, std::min(piece, c.bytes.size() - i));
      TextCoding coding = scan.coding(true);
      EXPECT_EQ(int(coding), int(c.coding)) << c.name << ", pieces of " << piece;
      Lines out;
      ImportLines lines(998, 4, coding);
      auto sink = [&](std::string_view l) {
        out.emplace_back(l);
        return true;
      };
      for (std::size_t i = 0; i < c.bytes.size(); i += piece)
        lines.feed(c.bytes.data() + i, std::min(piece, c.bytes.size() - i), sink);
      lines.finish(sink);
      EXPECT_EQ(out, c.lines) << c.name << ", pieces of " << piece;
    }
  }
  TextScan unfinished;
  unfinished.feed("\xC3", 1);
  EXPECT_EQ(int(unfinished.coding(false)), int(TextCoding::pc_glyphs)) << "a file read only so far";
}

// Each fixture imported into a File note, written back, and exported as a
// plain note's text; both files import again as the same lines.
TEST_F(TextCodeTest, ImportAndExportBytes) {
  const std::string a997(997, 'a');
  // 2999 bytes, then a character whose two bytes are read apart (the file
  // is read in pieces of 25 rows x 120 bytes).
  std::string before_read;
  Lines before_lines;
  for (int i = 0; i < 29; ++i) {
    before_read += std::string(99, 'x') + "\n";
    before_lines.push_back(std::string(99, 'x'));
  }
  before_read += std::string(99, 'y');
  Lines across_lines = before_lines;
  across_lines.push_back(std::string(99, 'y') + "\x81");
  struct Case {
    const char* name;
    std::string file;
    Lines lines;        // the note's text after the import
    std::string back;   // the File note written back
    std::string plain;  // the same lines exported from a plain note
  };
  const Case cases[] = {
      {"ASCII only", "plain\r\ntext\n", {"plain", "text"}, "plain\ntext\n", "plain\ntext\n"},
      {"UTF-8 all in CP437", u8("Grüße\r\nKäse ½\n"), {"Gr\x81\xE1" "e", "K\x84se \xAB"},
       u8("Grüße\nKäse ½\n"), u8("Grüße\nKäse ½\n")},
      {"UTF-8 with U+2014", u8("Grüße — du\n"), {u8("Grüße — du")}, u8("Grüße — du\n"), u8("Grüße — du\n")},
      {"UTF-8 with a bullet", u8("• ü\n"), {"\x07 \x81"}, u8("• ü\n"), u8("• ü\n")},
      {"glyphs of TAB and line ends", u8("○◙♪→"), {"\x09\x0A\x0D\x1A"}, u8("○◙♪→\n"), u8("○◙♪→\n")},
      {"a form feed", u8("ü\f\n"), {"\x81\f"}, u8("ü\f\n"), u8("ü♀\n")},
      {"a bullet beside a form feed", u8("•\f\n"), {u8("•\f")}, u8("•\f\n"), u8("•\f\n")},
      {"invalid UTF-8 (Latin-1)", "Gr\xFC\xDF" "e\n", {"Gr\xFC\xDF" "e"}, "Gr\xFC\xDF" "e\n", u8("Grⁿ▀e\n")},
      {"CP437 bytes that look like UTF-8", "\xC3\xBC\x81\n", {"\xC3\xBC\x81"}, "\xC3\xBC\x81\n", u8("├╝ü\n")},
      {"CR LF", u8("ä\r\n\r\nö\r\n"), {"\x84", "", "\x94"}, u8("ä\n\nö\n"), u8("ä\n\nö\n")},
      {"a TAB counts converted characters", u8("ü\tx\n"), {"\x81   x"}, u8("ü   x\n"), u8("ü   x\n")},
      {"a TAB after raw UTF-8 counts bytes", u8("—\tx\n"), {u8("— x")}, u8("— x\n"), u8("— x\n")},
      {"a long converted line splits", a997 + u8("üé"), {a997 + "\x81", "\x82"}, a997 + u8("ü\né\n"),
       a997 + u8("ü\né\n")},
      {"a long UTF-8 line splits before a character", a997 + u8("—"), {a997, u8("—")}, a997 + u8("\n—\n"),
       a997 + u8("\n—\n")},
      {"a character across two reads", before_read + u8("ü\n"), across_lines, before_read + u8("ü\n"),
       before_read + u8("ü\n")},
  };
  start("");
  for (const Case& c : cases) {
    write_file("in.txt", c.file);
    Note* n = read_file_note("in.txt");
    EXPECT_EQ(text(n), c.lines) << c.name;
    ASSERT_EQ(write_text_file(n, false), 0) << c.name;
    EXPECT_EQ(read_file("in.txt"), c.back) << c.name;
    EXPECT_EQ(text(read_file_note("in.txt")), c.lines) << c.name << ": written back and read again";
    std::string plain = export_plain(c.lines);
    EXPECT_EQ(plain, c.plain) << c.name;
    EXPECT_TRUE(utf8_or_ascii(plain)) << c.name << ": a plain export is UTF-8";
    EXPECT_EQ(text(read_file_note("plain.out")), c.lines) << c.name << ": exported and imported again";
  }
}

// PC characters typed into a note (the keyboard gives CP437 codes) go out
// as UTF-8, also into a file kept as UTF-8; a file that is not UTF-8 keeps
// its own bytes.
TEST_F(TextCodeTest, TypedPcCharactersGoOutAsUtf8) {
  start("");
  EXPECT_EQ(export_plain({"Gr\x81\xE1" "e", "\xC9\xCD\xBB"}), u8("Grüße\n╔═╗\n"));
  EXPECT_EQ(export_plain({u8("— ") + "\x81"}), u8("— ü\n")) << "raw UTF-8 beside a typed character";
  write_file("dash.txt", u8("a — b\n"));
  Note* dash = read_file_note("dash.txt");
  insert_text(dash, 0, 7, " \x81");
  ASSERT_EQ(write_text_file(dash, false), 0);
  EXPECT_EQ(read_file("dash.txt"), u8("a — b ü\n"));
  write_file("latin.txt", "caf\xE9\n");
  Note* latin = read_file_note("latin.txt");
  insert_text(latin, 0, 4, "!");
  ASSERT_EQ(write_text_file(latin, false), 0);
  EXPECT_EQ(read_file("latin.txt"), "caf\xE9!\n") << "not UTF-8: byte for byte";
}

// A File note on a UTF-8 file: loaded with the pile, edited with keys
// (typing ü, deleting), saved: the file holds exactly the edit, as UTF-8;
// the pile file is as before.
TEST_F(TextCodeTest, FileNoteLoadEditSave) {
  const std::string original = u8("Grüße\nan Käthe\n");
  write_file("gruss.txt", original);
  TestNote f;
  f.flags = note_file;
  f.description = "gruss.txt;greeting";
  TestNote plain;
  plain.number = 2;
  plain.description = "Gr\x81\xE1" "e";
  plain.lines = {"Gr\x81\xE1" "e", "\xC9\xCD\xBB"};
  const std::string pile_file = pile_bytes({f, plain}, 3);
  write_file("p.jex", pile_file);
  // Del takes the G; at the end of the second line " über" is typed, then
  // Backspace takes the r back off.
  start("Del Down End \" \\x81ber\" Backspace Esc");
  ASSERT_EQ(load_pile("p", false), 0);
  ASSERT_EQ(pile_count(), 2);
  Note* n = pile_note(0);
  EXPECT_EQ(text(n), (Lines{"Gr\x81\xE1" "e", "an K\x84the"}));
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file("gruss.txt"), original) << "not edited: not written";
  EXPECT_EQ(read_file("p.jex"), pile_file) << "the pile file, byte for byte";
  pile_set_current(0);
  edit();
  EXPECT_EQ(text(n), (Lines{"r\x81\xE1" "e", "an K\x84the \x81" "be"}));
  ASSERT_EQ(save_pile(), 0);
  const std::string edited = read_file("gruss.txt");
  EXPECT_EQ(edited, u8("rüße\nan Käthe übe\n"));
  EXPECT_TRUE(dos::is_utf8_text(edited.data(), edited.data() + edited.size()));
  // Loaded again, the edited file is the same text; the plain note's PC
  // characters stayed PC characters in the pile.
  start("");
  ASSERT_EQ(load_pile("p", false), 0);
  EXPECT_EQ(text(pile_note(0)), (Lines{"r\x81\xE1" "e", "an K\x84the \x81" "be"}));
  EXPECT_EQ(text(pile_note(1)), plain.lines);
  EXPECT_STREQ(note_description(pile_note(1)), plain.description.c_str());
}

// A copy of a converted File note writes its file back the same way; a
// note record freed and made again forgets the coding.
TEST_F(TextCodeTest, CopiesShareTheCodingAndFreedNotesForgetIt) {
  write_file("c.txt", u8("ü\n"));
  start("C Esc q j");
  Note* n = read_file_note("c.txt");
  ASSERT_NE(file_coding(n), nullptr);
  browse();
  ASSERT_EQ(pile_count(), 2);
  Note* copy = pile_note(1);
  ASSERT_NE(file_coding(copy), nullptr);
  EXPECT_EQ(int(*file_coding(copy)), int(TextCoding::pc_glyphs));
  insert_text(copy, 0, 1, "\x84");
  ASSERT_EQ(write_text_file(copy, false), 0);
  EXPECT_EQ(read_file("c.txt"), u8("üä\n"));
  pile_remove(1);
  free_note(copy);
  EXPECT_EQ(file_coding(copy), nullptr);
}

// File Import into a plain note at its cursor: the UTF-8 file's text comes
// in as PC characters, as the notes screen shows them.
TEST_F(TextCodeTest, FileImportIntoAPlainNote) {
  write_file("u.txt", u8("Grüße\n"));
  start("F i \"u.txt\" Enter dump:in q j");
  Note* n = add_note({"one", "two"}, 30, 8, "plain");
  n->cursor_line = 1;
  browse();
  EXPECT_EQ(text(n), (Lines{"one", "Gr\x81\xE1" "e", "two"}));
  EXPECT_EQ(file_coding(n), nullptr) << "a plain note keeps no coding";
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("in"), nullptr);
  EXPECT_NE(r.dump("in")->line(4).find("Gr\x81\xE1" "e"), std::string::npos) << r.dump("in")->line(4);
}
