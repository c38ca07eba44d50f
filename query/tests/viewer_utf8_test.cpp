// UTF-8 text in ixseek: a cell per character in the viewer and the file
// list, with the marks and the columns where they belong; other text byte
// by byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "query/tests/commands_fixture.h"
#include "query/tests/ixseek_run.h"

namespace {

using namespace cmdtest;

const std::string utf8_text =
    "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\n"
    "\xE2\x82\xAC 5 f\xC3\xBCr caf\xC3\xA9 und mehr\n";

TEST(ViewerUtf8, CharactersTakeACellEachAndMarksStayOnTheirWords) {
  SKIP_WITHOUT_IXSEEK();
  std::string dir = make_index("utf8", {{"gr\xC3\xBC\xC3\x9F" "e.txt", utf8_text},
                                        {"latin1.txt", "Gr\xFC\xDF" "e aus K\xF6ln\n"}});
  auto r = run(dir, "q \"aus or und\" Enter dump:list Enter dump:view Right Right dump:right Esc Down Enter "
                    "dump:latin Esc x y");
  ASSERT_NE(r.dump("latin"), nullptr) << r.err;
  const pc::ScreenDump& list = *r.dump("list");
  // The name takes five cells, so the extension stays in its column.
  EXPECT_EQ(list.text(1).substr(0, 12), "GR\x81\xE1" "E    TXT") << list.all_text();

  const pc::ScreenDump& view = *r.dump("view");
  EXPECT_EQ(view.line(1), "Gr\x81\xE1" "e aus K\x94ln");
  EXPECT_EQ(view.line(2), "\xFE 5 f\x81r caf\x82 und mehr");
  EXPECT_EQ(cells_with_attr(view, 1, active), "aus");
  EXPECT_EQ(cells_with_attr(view, 2, active), "und");
  EXPECT_EQ(view.attr(1, 6), active);   // "aus" at cell 6, byte 8
  EXPECT_EQ(view.attr(2, 14), active);  // "und" at cell 14, byte 18
  EXPECT_NE(prompt1(view).find("VIEW: gr\x81\xE1" "e.txt"), std::string::npos) << prompt1(view);

  // Sideways by characters.
  const pc::ScreenDump& right = *r.dump("right");
  EXPECT_EQ(right.line(1), "\x81\xE1" "e aus K\x94ln");
  EXPECT_EQ(right.attr(1, 4), active);

  // Text that is not UTF-8 keeps a cell per byte.
  EXPECT_EQ(r.dump("latin")->line(1), "Gr\xFC\xDF" "e aus K\xF6ln");
  EXPECT_EQ(r.dump("latin")->attr(1, 6), active);
}

// Word wrap counts characters too: eleven words of seven cells (eight
// bytes) fit on a row of 80, where 80 bytes would hold ten.
TEST(ViewerUtf8, WordWrapBreaksAtTheScreenEdgeInCharacters) {
  SKIP_WITHOUT_IXSEEK();
  std::string line;
  for (int i = 0; i < 15; ++i) line += "w\xC3\xB6rter ";
  std::string dir = make_index("utf8wrap", {{"wrap.txt", line + "\n"}});
  pc::HeadlessOptions opt;
  opt.cwd = dir;
  auto r = pc::headless_run(bin("ixseek"), {"idx", "/W1"}, "Enter dump:view Esc x y", opt);
  ASSERT_NE(r.dump("view"), nullptr) << r.err;
  std::string row1, row2;
  for (int i = 0; i < 11; ++i) row1 += std::string(i ? " " : "") + "w\x94rter";
  for (int i = 0; i < 4; ++i) row2 += std::string(i ? " " : "") + "w\x94rter";
  EXPECT_EQ(r.dump("view")->line(1), row1) << r.dump("view")->all_text();
  EXPECT_EQ(r.dump("view")->line(2), row2);
}

// A UTF-8 name on the prompt lines (the print question, an error box that
// names a file) takes a cell per character too.
TEST(ViewerUtf8, NamesOnThePromptLinesShowAsCharacters) {
  SKIP_WITHOUT_IXSEEK();
  const std::string name = "gr\xC3\xBC\xC3\x9F" "e.txt", cells = "gr\x81\xE1" "e.txt";
  std::string dir = make_index("utf8prompt", {{name, "new york\n"}, {"other.txt", "new york\n"}});
  auto r = run(dir, "Enter p dump:confirm n Esc x y", {{"CORVEL_PRINTER_FILE", dir + "/printer.out"}});
  ASSERT_NE(r.dump("confirm"), nullptr) << r.err;
  EXPECT_NE(prompt2(*r.dump("confirm")).find(cells), std::string::npos) << prompt2(*r.dump("confirm"));
  // The phrase's candidate that cannot be read is named in the error box.
  std::filesystem::remove(dir + "/" + name);
  r = run(dir, R"(q "\"new york\"" Enter dump:box Esc x y)");
  ASSERT_NE(r.dump("box"), nullptr) << r.err;
  EXPECT_NE(prompt1(*r.dump("box")).find(cells), std::string::npos) << prompt1(*r.dump("box"));

  // An index name in UTF-8 on the status line keeps the counts in their columns.
  for (const char* ext : {".wix", ".wdt", ".fix", ".fdt"})
    std::filesystem::copy_file(dir + "/idx" + ext, dir + "/\xC3\x9C" "bersicht" + ext);
  pc::HeadlessOptions opt;
  opt.cwd = dir;
  r = pc::headless_run(bin("ixseek"), {"\xC3\x9C" "bersicht"}, "dump:status x y", opt);
  ASSERT_NE(r.dump("status"), nullptr) << r.err;
  std::string status = r.dump("status")->line(r.dump("status")->rows - 3);
  EXPECT_EQ(status.substr(0, 9), "\x9A" "bersicht") << status;
  EXPECT_EQ(status.find(" Words"), 43u) << status;
}

TEST(ViewerUtf8, TheTerminalShowsTheCharacters) {
  SKIP_WITHOUT_IXSEEK();
  SKIP_WITHOUT_TMUX();
  std::string dir = make_index("utf8tmux", {{"gruss.txt", utf8_text}});
  pc::TmuxSession t(ixtest::ixseek_in(dir, "idx"));
  ASSERT_TRUE(t.wait_text("FILES:")) << t.capture();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_text("VIEW: gruss.txt")) << t.capture();
  std::string screen = t.capture();
  EXPECT_NE(screen.find("\nGr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln"), std::string::npos) << screen;
  // The euro sign has no PC glyph: a square stands for it, one column wide.
  EXPECT_NE(screen.find("\n\xE2\x96\xA0 5 f\xC3\xBCr caf\xC3\xA9 und mehr"), std::string::npos) << screen;
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text("FILES:")) << t.capture();
  t.keys("M-x");
  ASSERT_TRUE(t.wait_text("EXIT=0")) << t.capture();
}

}  // namespace
