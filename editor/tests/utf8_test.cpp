// UTF-8 files: each character one cell and one column, edited and saved
// as whole sequences; other files stay one byte per character.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editor/chars.h"
#include "editor/dispatch.h"
#include "editor/files.h"
#include "editor/search.h"
#include "editor/tests/editor_fixture.h"
#include "editor/tests/random_keys.h"
#include "editor/textmenu.h"
#include "platform/dos/utf8.h"

using Lines = std::vector<std::string>;

namespace {

// 2-, 3- and 4-byte characters, a TAB after them and a line wider than the
// screen.  CP437 has ü 0x81, ß 0xE1, ö 0x94, é 0x82, ä 0x84; no glyph for
// "—", "€" or U+1D11E.
const std::string fixture =
    "Grüße aus Köln — café\n"
    "a€b\tc\n"
    "\xF0\x9D\x84\x9Ex\n" +
    [] {
      std::string s;
      for (int k = 0; k < 90; ++k) s += "ä";
      return s + "0123456789";
    }() + "\n";

class Utf8Test : public EditorTest {
 protected:
  // Loads bytes as the file "f" into workspace 1; the script gives the keys
  // that follow (run by keys()).
  void load(const std::string& bytes, const std::string& script = "") {
    start(script);
    write_file("f", bytes);
    ASSERT_EQ(load_file(cur_ws, "f"), 0);
  }
  void keys(const std::string& script) {
    std::string err;
    ASSERT_TRUE(pc::use_headless(script, h, &err)) << err;
    try {
      while (run_one_key()) {}
    } catch (const pc::ScriptEnded&) {
    }
  }
  void cursor_to(int line, int col) {
    move_cursor(line, col);
    redraw_pending();
  }
  std::string saved() {
    save_current();
    return read_file("f");
  }
};

}  // namespace

TEST_F(Utf8Test, EachCharacterTakesOneCellAndOneColumn) {
  load(fixture);
  ASSERT_TRUE(cur_ws->utf8);
  struct Case {
    int line;
    int length;            // characters
    std::string cells;     // the row as the screen shows it
  };
  std::string wide;
  for (int k = 0; k < 80; ++k) wide += '\x84';
  const Case cases[] = {
      {0, 21, "Gr\x81\xE1" "e aus K\x94ln \xFE caf\x82"},
      {1, 9, "a\xFE" "b     c"},       // the TAB expands by characters to column 8
      {2, 2, "\xFEx"},
      {3, 100, wide},                   // the first 80 of 100 columns
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_length(cur_ws, c.line), c.length) << c.line;
    EXPECT_EQ(row_text(c.line), c.cells) << c.line;
  }
  // The bytes are as they were read.
  EXPECT_EQ(std::string(line_text(cur_ws, 0)), "Grüße aus Köln — café");
}

TEST_F(Utf8Test, ColumnsOfTheCursorViewAndStatusLine) {
  load(fixture);
  struct Case {
    const char* keys;
    int line, col, left;
    const char* status_col;   // columns 73-79 of the status line
  };
  const Case cases[] = {
      {"End", 0, 21, 0, "Col  22"},
      {"Right Right Right", 0, 3, 0, "Col   4"},
      {"Ctrl+Right Ctrl+Right Ctrl+Right", 0, 15, 0, "Col  16"},
      {"Down Down Down End", 3, 100, 21, "Col 101"},
      {"Down End Ctrl+Left", 1, 8, 0, "Col   9"},
  };
  for (const Case& c : cases) {
    load(fixture);
    keys(c.keys);
    EXPECT_EQ(cur_ws->cur_line, c.line) << c.keys;
    EXPECT_EQ(cur_ws->cur_col, c.col) << c.keys;
    EXPECT_EQ(cur_ws->left_col, c.left) << c.keys;
    EXPECT_EQ(row_text(22).substr(73, 7), c.status_col) << c.keys;
  }
  // The view from column 21: characters 21.. of the long line, then the
  // digits.
  load(fixture);
  keys("Down Down Down End");
  EXPECT_EQ(row_text(3), std::string(69, '\x84') + "0123456789");
}

TEST_F(Utf8Test, EditsTakeWholeCharactersAndSaveValidUtf8) {
  struct Case {
    const char* what;
    int line, col;
    bool typeover;
    const char* keys;
    std::string line_after;
    int col_after;
  };
  const Case cases[] = {
      {"Del on a 2-byte character", 0, 2, false, "Del", "Grße aus Köln — café", 2},
      {"Del on a 3-byte character", 0, 15, false, "Del Del", "Grüße aus Köln café", 15},
      {"Backspace after a 2-byte character", 0, 3, false, "Backspace", "Grße aus Köln — café", 2},
      {"Alt-W on the word with the dash", 0, 15, false, "Alt+W", "Grüße aus Köln café", 15},
      {"Alt-B", 0, 14, false, "Alt+B", " — café", 0},
      {"Alt-E", 0, 10, false, "Alt+E", "Grüße aus", 10},
      {"a PC character typed", 0, 0, false, "\"\\x81\\x94\"", "üöGrüße aus Köln — café", 2},
      {"a character by number", 0, 0, false, "+Alt 1 3 0 -Alt", "éGrüße aus Köln — café", 1},
      {"typeover of ö by o", 0, 11, true, "o", "Grüße aus Koln — café", 12},
      {"typeover of u by ü", 0, 7, true, "\"\\x81\"", "Grüße aüs Köln — café", 8},
      {"typed past the end", 0, 23, false, "\"\\x82\"", "Grüße aus Köln — café  é", 24},
      {"Enter splits between characters", 0, 11, false, "Enter", "Grüße aus K", 0},
      {"Del joins at the end", 0, 21, false, "Del", "Grüße aus Köln — caféa€b     c", 21},
      {"Tab inside the text", 0, 2, false, "Tab", "Gr      üße aus Köln — café", 8},
  };
  for (const Case& c : cases) {
    load(fixture);
    wex_params().entry_mode = c.typeover ? 0 : 1;
    cursor_to(c.line, c.col);
    keys(c.keys);
    const char* t = line_text(cur_ws, c.line);
    EXPECT_EQ(std::string(t ? t : ""), c.line_after) << c.what;
    EXPECT_EQ(cur_ws->cur_col, c.col_after) << c.what;
    std::string file = saved();
    EXPECT_TRUE(dos::is_utf8_text(file.data(), file.data() + file.size())) << c.what;
    EXPECT_EQ(file.substr(0, c.line_after.size() + 1), c.line_after + "\n") << c.what;
  }
}

TEST_F(Utf8Test, LoadedAndSavedUnchangedIsByteIdentical) {
  const std::string files[] = {
      "Grüße aus Köln — café\n\xF0\x9D\x84\x9E\n\nend\n",
      "Ünïcödé\r\nzwei Zeilen €\r\n",
  };
  for (const std::string& bytes : files) {
    load(bytes);
    EXPECT_TRUE(cur_ws->utf8);
    EXPECT_EQ(saved(), bytes);
  }
}

TEST_F(Utf8Test, OtherFilesStayOneBytePerCharacter) {
  struct Case {
    const char* what;
    std::string bytes;
    Lines want;
  };
  const Case cases[] = {
      {"Latin-1", "K\xF6ln\n", {"K\xF6ln"}},
      {"ASCII", "plain\n", {"plain"}},
      // Valid UTF-8 up to a bad byte on a later line: the TAB after "ü"
      // expands by bytes, as in any file that is not UTF-8.
      {"UTF-8 and then a bad byte", "ü\tx\n\xFF\n", {"ü      x", "\xFF"}},
      {"a sequence cut at the end", "ü\tx\n\xE2\x82", {"ü      x", "\xE2\x82"}},
  };
  for (const Case& c : cases) {
    load(c.bytes);
    EXPECT_FALSE(cur_ws->utf8) << c.what;
    EXPECT_EQ(lines(cur_ws), c.want) << c.what;
    EXPECT_EQ(line_length(cur_ws, 0), int(c.want[0].size())) << c.what;
  }
  load("K\xF6ln\n");
  EXPECT_EQ(row_text(0), "K\xF6ln");
  // Read again from the start after several reads.
  std::string big;
  for (int k = 0; k < 5000; ++k) big += "ü\tx\n";
  load(big + "\xFF\n");
  EXPECT_FALSE(cur_ws->utf8);
  ASSERT_EQ(line_count(cur_ws), 5001);
  EXPECT_EQ(std::string(line_text(cur_ws, 4999)), "ü      x");
  // The first screenful drawn while the text still looked like UTF-8.
  std::string many;
  for (int k = 0; k < 40; ++k) many += "Köln\n";
  load(many + "\xFF\n");
  EXPECT_FALSE(cur_ws->utf8);
  EXPECT_EQ(line_length(cur_ws, 0), 5);
  EXPECT_EQ(row_text(0), "K\xC3\xB6ln");
}

TEST_F(Utf8Test, LongLinesAreCutAfter998Characters) {
  std::string bytes;
  for (int k = 0; k < 1000; ++k) bytes += "é";
  bytes += "\n";
  for (int k = 0; k < 600; ++k) bytes += "€";
  bytes += "\n";
  load(bytes, "x");
  ASSERT_TRUE(cur_ws->utf8);
  ASSERT_EQ(line_count(cur_ws), 3);
  EXPECT_EQ(line_length(cur_ws, 0), 998);
  EXPECT_EQ(line_bytes(cur_ws, 0), 2 * 998);
  EXPECT_EQ(line_length(cur_ws, 1), 2);
  EXPECT_EQ(line_length(cur_ws, 2), 600);
  EXPECT_NE(row_text(23).find("Long lines were split."), std::string::npos) << row_text(23);
}

TEST_F(Utf8Test, ClearedWorkspaceTakesPcCharactersAgain) {
  load("Köln\n");
  ASSERT_TRUE(cur_ws->utf8);
  clear_current();
  EXPECT_FALSE(cur_ws->utf8);
  keys("\"\\x94\"");
  EXPECT_EQ(lines(cur_ws), (Lines{"\x94"}));
}

TEST_F(Utf8Test, LoadingIntoTextKeepsOneEncoding) {
  // UTF-8 into ASCII text: the workspace becomes UTF-8.
  start("");
  set_lines(cur_ws, {"ascii"});
  write_file("u", "Köln\n");
  ASSERT_EQ(load_file(cur_ws, "u"), 0);
  EXPECT_TRUE(cur_ws->utf8);
  EXPECT_EQ(lines(cur_ws), (Lines{"Köln", "ascii"}));
  // PC characters into UTF-8 text: they come as the glyphs they show.
  write_file("p", "K\x94ln\n");
  ASSERT_EQ(load_file(cur_ws, "p"), 0);
  EXPECT_TRUE(cur_ws->utf8);
  EXPECT_EQ(lines(cur_ws), (Lines{"Köln", "Köln", "ascii"}));
}

TEST_F(Utf8Test, SearchReplaceAndCountMatchTypedPcCharacters) {
  load("Grüße aus Köln\nKÖLN köln\n");
  set_pattern("K\x94ln");   // "Köln" typed: one capital, exact
  search_forward();
  EXPECT_EQ(cur_ws->cur_line, 0);
  EXPECT_EQ(cur_ws->cur_col, 10);
  EXPECT_EQ(match_at_cursor(), 1);
  EXPECT_EQ(mark.end_col, 13);   // four columns highlighted
  const std::uint8_t inverse = at(0, 10);
  EXPECT_NE(inverse, at(0, 9));
  for (int c = 10; c <= 13; ++c) EXPECT_EQ(at(0, c), inverse) << c;
  EXPECT_NE(at(0, 14), inverse);
  bool interrupted = false;
  EXPECT_EQ(count_occurrences(&interrupted), 1);
  set_pattern("k\x94ln");   // small letters: Ö folds too
  EXPECT_EQ(count_occurrences(&interrupted), 3);
  set_pattern("\x94");
  set_replacement("oe");
  cursor_to(0, 0);
  GlobalResult r = global_replace();
  EXPECT_EQ(r.replaced, 3);
  EXPECT_EQ(lines(cur_ws), (Lines{"Grüße aus Koeln", "KoeLN koeln"}));
  set_pattern("\xE1" "e");   // ße
  set_replacement("\xE1\xE1");
  cursor_to(0, 0);
  search_forward();
  ASSERT_EQ(match_at_cursor(), 1);
  EXPECT_EQ(fix(), fix_done);
  EXPECT_EQ(std::string(line_text(cur_ws, 0)), "Grüßß aus Koeln");
  // Backward from the end of the text.
  set_pattern("r\x81");
  cursor_to(1, 9);
  search_backward();
  EXPECT_EQ(cur_ws->cur_line, 0);
  EXPECT_EQ(cur_ws->cur_col, 1);
}

TEST_F(Utf8Test, CutAndPasteKeepCharactersWhole) {
  load("Grüße aus Köln\näöü xyz\n");
  wex_params().cut_style = cut_block;
  cursor_to(0, 2);
  keys("F5 Down Right Right D");   // the block of columns 2-4
  EXPECT_EQ(lines(cur_ws), (Lines{"Gr aus Köln", "äöyz"}));
  EXPECT_TRUE(workspaces[0]->utf8);
  EXPECT_EQ(lines(workspaces[0]), (Lines{"üße", "ü x"}));
  cursor_to(0, 9);
  keys("F6");
  EXPECT_EQ(lines(cur_ws), (Lines{"Gr aus Köüßeln", "äöyz     ü x"}));
  // Into an empty workspace: it becomes UTF-8.
  select_workspace(2, false);
  keys("F6");
  EXPECT_TRUE(cur_ws->utf8);
  EXPECT_EQ(lines(cur_ws), (Lines{"üße", "ü x"}));
  // Into PC characters beyond ASCII: as the glyphs.
  select_workspace(3, false);
  set_lines(cur_ws, {"\x81"});
  keys("F6");
  EXPECT_FALSE(cur_ws->utf8);
  EXPECT_EQ(lines(cur_ws), (Lines{"\x81\xE1" "e\x81", "\x81 x"}));
}

// Reformat and word wrap break UTF-8 lines where they break the same text
// written in ASCII letters.
TEST_F(Utf8Test, ReformatAndWordWrapCountCharacters) {
  auto ascii = [](const std::string& u) {
    std::string out;
    for (std::size_t k = 0; k < u.size(); ++k)
      if (!chars::continuation(u[k])) out += static_cast<unsigned char>(u[k]) >= 0x80 ? 'x' : u[k];
    return out;
  };
  auto both = [&](const std::string& text, auto&& edit) {
    Lines got[2];
    for (int k = 0; k < 2; ++k) {
      load(k == 0 ? text : ascii(text));
      edit(k == 0);
      for (const std::string& l : lines(cur_ws)) got[k].push_back(k == 0 ? ascii(l) : l);
    }
    EXPECT_EQ(got[0], got[1]) << text;
    return got[0];
  };
  // The margin set from a paragraph: its longest line in characters, + 1.
  load("ääääääääääääääääääääääää\nöö\n");
  margin_from_paragraph();
  EXPECT_EQ(wex_params().right_margin, 25);
  wex_params().right_margin = 20;
  Lines r = both("äää ööö üüü äää ööö üüü äää ééé €€€ ü\n", [](bool) { reformat_paragraph(); });
  EXPECT_EQ(r.size(), 2u);
  wex_params().word_wrap = 1;
  r = both("é\n", [&](bool utf8) {
    cursor_to(0, 1);
    std::string e = utf8 ? "\\x82" : "x";   // é typed, or x
    std::string typed;
    for (const char* p = " eee eee eee eee ee e"; *p; ++p) typed += *p == 'e' ? e : std::string(1, *p);
    keys("{ \"" + typed + "\" }");
  });
  EXPECT_EQ(r.size(), 2u);
}

// Long random key sequences over a UTF-8 text, PC characters typed among
// them: every line stays valid UTF-8 and its columns are its characters.
TEST_F(Utf8Test, RandomKeysKeepTheTextValidUtf8) {
  const char* const tokens[] = {
      "a", "\"\\x81\"", "\"\\x94\\xE1\"", "Space", "Enter", "BS", "Del", "Tab", "Shift+Tab",
      "Up", "Down", "Left", "Right", "Home", "End", "Ctrl+Left", "Ctrl+Right", "Ctrl+O", "Alt+W",
      "Alt+B", "Alt+E", "Alt+L", "F6", "Ins", "{ Right Right Down End }", "{ \"\\x82x\" Enter }",
      "F5 Down Right c", "F5 Right Right d", "F5 l Down d", "F5 b Down Right Right c",
      "F5 b Down Right + + - Esc", "F5 r Right + - Esc", "F5 l Down m Up Enter",
      "F3 p \"\\x81\" Enter r \"\\x94\\x94\" Enter g Esc", "F3 p \"k\\x99\" Enter PgUp f Esc",
      "F9 r",
  };
  wex_params().word_wrap = 1;
  wex_params().right_margin = 20;
  std::mt19937 rng(4321);
  for (int round = 0; round < 6; ++round) {
    wex_params().entry_mode = std::uint8_t(round % 2);
    wex_params().cut_style = std::uint8_t(round % 3);
    load("Grüße aus Köln — café\n  ein 𝄞 Schlüssel\n\nöde Öfen über Übel\n");
    keys(random_script(rng, tokens));
    for (const Workspace* w : {cur_ws, workspaces[0]}) {
      for (int i = 0; i < line_count(w); ++i) {
        const char* p = line_text(w, i);
        const int n = p ? int(std::strlen(p)) : 0;
        ASSERT_EQ(n, line_bytes(w, i)) << "round " << round << " line " << i;
        for (int b = 0; w->utf8 && b < n;) {
          char32_t u;
          int k = dos::utf8_sequence(p + b, p + n, &u);
          ASSERT_GT(k, 0) << "round " << round << " line " << i << ": " << p;
          b += k;
        }
      }
    }
    EXPECT_TRUE(cur_ws->utf8);
    EXPECT_LE(cur_ws->cur_col, max_column);
  }
}
