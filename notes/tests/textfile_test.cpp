// Text-file import and export: line ends, the line limit, NUL bytes, the
// end-of-file character, File notes, and export written safely.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "notes/tests/screen_fixture.h"
#include "notes/textfile.h"
#include "notes/textfile_lines.h"

using Lines = std::vector<std::string>;

namespace {
// The first prompt line of an error box with this message.
std::string error_line(const std::string& message) {
  std::string line = "ERROR:";
  line.resize(std::size_t((80 - int(message.size())) / 2), ' ');
  return line + message;
}

// Splits bytes fed in chunks of `chunk` bytes.
Lines split(const std::string& bytes, std::size_t chunk, int max_len = 998, int tab = 4,
            int* warning = nullptr) {
  Lines out;
  ImportLines s(max_len, tab);
  auto sink = [&](std::string_view l) {
    out.emplace_back(l);
    return true;
  };
  for (std::size_t i = 0; i < bytes.size(); i += chunk)
    s.feed(bytes.data() + i, std::min(chunk, bytes.size() - i), sink);
  s.finish(sink);
  if (warning) *warning = s.warning();
  return out;
}
}  // namespace

TEST(ImportLines, LineEndsTabsNulsAndTheLimit) {
  struct Case { const char* name; std::string bytes; int limit; Lines lines; int warning; };
  const Case cases[] = {
      {"LF", "one\ntwo\n", 998, {"one", "two"}, 0},
      {"CR LF", "one\r\ntwo\r\n", 998, {"one", "two"}, 0},
      {"LF CR", "one\n\rtwo\n\r", 998, {"one", "two"}, 0},
      {"CR", "one\rtwo\r", 998, {"one", "two"}, 0},
      {"empty lines stay", "a\n\nb\r\n\r\nc", 998, {"a", "", "b", "", "c"}, 0},
      {"CR LF then end-of-file character", "one\r\n\x1A", 998, {"one"}, 0},
      {"a last line without its end", "one\ntwo\x1A", 998, {"one", "two"}, 0},
      {"tab to the next stop", "a\tb\n\tc", 998, {"a   b", "    c"}, 0},
      {"NUL becomes a space", std::string("a\0b", 3), 998, {"a b"}, import_warn_nulls},
      {"a long line is split", "abcdefghij", 4, {"abcd", "efgh", "ij"}, import_warn_split},
      {"exactly the limit is not split", "abcd\nef", 4, {"abcd", "ef"}, 0},
      {"a tab stops at the limit", "ab\tcdef", 4, {"ab  ", "cdef"}, import_warn_split},
      {"the last warning is kept", std::string("abcdefgh\0", 9), 4, {"abcd", "efgh", " "}, import_warn_nulls},
  };
  for (const Case& c : cases) {
    for (std::size_t chunk : {std::size_t(1), std::size_t(3), std::size_t(4096)}) {
      int w = -1;
      EXPECT_EQ(split(c.bytes, chunk, c.limit, 4, &w), c.lines) << c.name << ", chunks of " << chunk;
      EXPECT_EQ(w, c.warning) << c.name;
    }
  }
  EXPECT_EQ(import_line_max(25), 998);
}

TEST_F(ScreenTest, ImportShowsTheWarningsAndMakesAFileNote) {
  // 1100 characters on one line: longer than the 998 a 25-row screen allows.
  write_file("long.txt", std::string(1100, 'x') + "\n" + std::string("a\0b\n", 4));
  write_file("nul.txt", std::string("a\0b\n", 4));
  // The first import makes the empty note a File note; the second goes
  // into another note, at its cursor.
  start("F i \"long.txt\" Enter dump:long x Space F i \"nul.txt\" Enter dump:nul x q y");
  Note* n = add_note({});
  Note* other = add_note({"1", "2"}, 20, 8, "other");
  other->cursor_line = 1;
  pile_set_current(0);
  browse();
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("long"), nullptr);
  EXPECT_EQ(r.dump("long")->line(23), error_line("Nulls converted to spaces."))
      << "only the last warning is shown";
  EXPECT_EQ(r.dump("nul")->line(23), error_line("Nulls converted to spaces."));
  EXPECT_EQ(text(n), (Lines{std::string(998, 'x'), std::string(102, 'x'), "a b"}));
  EXPECT_EQ(text(other), (Lines{"1", "a b", "2"})) << "the second import went in at the cursor";
  EXPECT_STREQ(note_description(other), "other");
  EXPECT_STREQ(note_description(n), "long.txt");
  EXPECT_EQ(n->flags & (note_file | note_nowrap), note_file | note_nowrap);
  EXPECT_TRUE(pile.changed);
}

TEST_F(ScreenTest, LongLinesAloneAreReportedAsSplit) {
  write_file("long.txt", std::string(1000, 'y'));
  start("F i \"long.txt\" Enter dump:long x q y");
  add_note({"keep"}, 20, 8, "desc");
  browse();
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_EQ(r.dump("long")->line(23), error_line("Long lines were split."));
  Note* n = pile_note(0);
  EXPECT_EQ(text(n), (Lines{std::string(998, 'y'), "yy", "keep"}));
  EXPECT_STREQ(note_description(n), "desc") << "a note with a description keeps it";
  EXPECT_FALSE(n->flags & note_file);
}

TEST_F(ScreenTest, ImportInsideALineSplitsItAroundTheFile) {
  write_file("in.txt", "one\r\ntwo\r\n");
  start("F i \"in.txt\" Enter q y");
  Note* n = add_note({"abcdef"}, 20, 8, "d");
  n->cursor_col = 3;
  browse();
  EXPECT_EQ(text(n), (Lines{"abc", "one", "two", "def"}));
}

TEST_F(ScreenTest, ExportThenImportGivesTheSameLines) {
  const Lines lines{"first line", "", "  indented", "last"};
  start("F e \"out.txt\" Enter Space F i Up Enter q d");
  Note* a = add_note(lines, 20, 8, "a");
  a->flags |= note_changed;
  Note* b = add_note({}, 20, 8, "b");
  pile_set_current(0);
  browse();
  EXPECT_EQ(read_file("out.txt"), "first line\n\n  indented\nlast\n") << "LF after every line";
  EXPECT_FALSE(a->flags & note_changed) << "export clears the Changed bit";
  EXPECT_EQ(text(b), lines) << "the file name was offered again with Up";
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "no new file is left behind";
}

TEST_F(ScreenTest, ExportKeepsTheFilesPermissionsAndFailsCleanly) {
  write_file("keep.txt", "old\n");
  ::chmod("keep.txt", 0640);
  std::filesystem::create_symlink("keep.txt", "link.txt");
  start("F e \"keep.txt\" Enter F e \"no/such/dir.txt\" Enter dump:failed x F e \"link.txt\" Enter q d");
  add_note({"new"}, 20, 8, "x");
  browse();
  EXPECT_TRUE(std::filesystem::is_symlink("link.txt")) << "a link stays a link";
  EXPECT_EQ(read_file("keep.txt"), "new\n");
  struct stat st {};
  ASSERT_EQ(::stat("keep.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_EQ(r.dump("failed")->line(23), error_line("File not found."));
}

TEST_F(ScreenTest, FileNotesUseTheNameUpToTheSemicolon) {
  start("");
  Note* n = add_note({"alpha", "beta"}, 20, 8, "data.txt;the shopping list");
  n->flags |= note_file | note_changed;
  EXPECT_EQ(file_note_name(n), "data.txt");
  EXPECT_EQ(write_text_file(n, false), 0);
  EXPECT_EQ(read_file("data.txt"), "alpha\nbeta\n");
  EXPECT_FALSE(std::filesystem::exists("data.txt;the shopping list"));
  Note* long_name = add_note({"text"}, 20, 8, std::string(70, 'n') + ".txt");
  long_name->flags |= note_file;
  EXPECT_EQ(write_text_file(long_name, false), -1) << "over 64 characters is no file name";
  EXPECT_EQ(read_text_file(long_name, false), -1);
  pile_remove(pile_count() - 1);
  free_note(long_name);
  pile_set_current(0);
  // Saved with the pile (line count 0) and read back from its file.
  std::snprintf(pile.name, sizeof pile.name, "p.jex");
  n->flags |= note_changed;
  write_file("data.txt", "gamma\r\ndelta\r\n");
  n->flags &= std::uint16_t(~note_changed);
  ASSERT_EQ(save_pile(), 0);
  start("");
  ASSERT_EQ(load_pile("p", false), 0);
  ASSERT_EQ(pile_count(), 1);
  EXPECT_EQ(text(pile_note(0)), (Lines{"gamma", "delta"}));
}

TEST_F(ScreenTest, AMissingFileIsReported) {
  start("F i \"missing.txt\" Enter dump:missing x q");
  Note* n = add_note({"x"}, 20, 8, "d");
  browse();
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_EQ(r.dump("missing")->line(23), error_line("File not found."));
  EXPECT_EQ(text(n), Lines{"x"});
  n->flags |= note_file;
  EXPECT_EQ(read_text_file(n, false), -1) << "a File note whose file is missing";
}

// A File note's text read from its file (at load, by an import into an
// empty note, in a copy) is not an edit: saving the pile leaves the file
// byte for byte as it was, tabs and CR LF included.  An edit is written back.
TEST_F(ScreenTest, FileNotesFileIsWrittenBackOnlyAfterAnEdit) {
  const std::string original = "a\tb\r\n\tindented\r\nlast\r\n";
  write_file("data.txt", original);
  TestNote f;
  f.flags = note_file | note_changed;  // as a save leaves the head
  f.description = "data.txt";
  write_file("p.jex", pile_bytes({f}, 2));
  start("C Esc q j");
  ASSERT_EQ(load_pile("p", false), 0);
  ASSERT_EQ(text(pile_note(0)), (Lines{"a   b", "    indented", "last"}));
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file("data.txt"), original) << "a load and a save";
  browse();  // Copy: the copy shares the file
  ASSERT_EQ(pile_count(), 2);
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file("data.txt"), original) << "a copied note";
  start("");
  ASSERT_EQ(load_pile("p", false), 0);
  ASSERT_EQ(pile_count(), 2);
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file("data.txt"), original) << "both loaded again and saved";
  insert_text(pile_note(1), 2, 4, "!");
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file("data.txt"), "a   b\n    indented\nlast!\n") << "written back after an edit";
}

TEST_F(ScreenTest, ImportIntoAnEmptyNoteLeavesTheFileUntilEdited) {
  const std::string original = "one\ttwo\r\nthree\r\n";
  write_file("in.txt", original);
  start("F i \"in.txt\" Enter F s q");
  add_note({});
  std::snprintf(pile.name, sizeof pile.name, "p.jex");
  browse();
  Note* n = pile_note(0);
  ASSERT_TRUE(n->flags & note_file);
  EXPECT_EQ(read_file("in.txt"), original) << "the save after the import";
  EXPECT_FALSE(pile.changed);
  insert_text(n, 1, 0, "x");
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file("in.txt"), "one two\nxhree\n");
}

// Setting the File property on a note with text: its text is not in the
// file yet, so the save writes it there instead of dropping it.
TEST_F(ScreenTest, TextOfANoteMadeAFileNoteIsWrittenToItsFile) {
  start("F8 f Enter Esc");
  Note* n = add_note({"keep me"}, 20, 8, "made.txt");
  std::snprintf(pile.name, sizeof pile.name, "p.jex");
  edit();
  ASSERT_TRUE(n->flags & note_file);
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file("made.txt"), "keep me\n");
}

// A File note with no file name before its ";" has nowhere to write its
// text: it stays in the pile file.
TEST_F(ScreenTest, FileNoteWithoutAFileNameKeepsItsTextInThePile) {
  start("");
  Note* n = add_note({"only here"}, 20, 8, ";shopping");
  n->flags |= note_file | note_changed;
  std::snprintf(pile.name, sizeof pile.name, "p.jex");
  ASSERT_EQ(save_pile(), 0);
  start("");
  ASSERT_EQ(load_pile("p", false), 0);
  EXPECT_EQ(text(pile_note(0)), Lines{"only here"});
}
