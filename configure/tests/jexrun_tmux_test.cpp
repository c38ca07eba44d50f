// jexrun configured by jexcfg, then run in a real terminal (tmux): the notes
// popped up over a shell are drawn in the new colours, a new note takes the
// new size and the new entry mode, and the shell goes on and ends as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "configure/tests/fixture.h"
#include "platform/pc/testing/tmux_session.h"

#ifdef CORVEL_HAVE_JEXRUN
namespace {

using namespace cfgtest;

// One cell of a pane captured with its escapes: the character and the
// colours, as ANSI numbers (foreground 0-15, background 0-7; -1 default).
struct Cell {
  std::string ch;
  int fg = -1, bg = -1;
};
using Pane = std::vector<std::vector<Cell>>;

void apply_sgr(const std::string& body, int& fg, int& bg) {
  std::vector<int> v;
  std::stringstream in(body);
  for (std::string part; std::getline(in, part, ';');) v.push_back(part.empty() ? 0 : std::stoi(part));
  if (v.empty()) v.push_back(0);
  for (std::size_t i = 0; i < v.size(); ++i) {
    int n = v[i];
    if (n == 0) fg = bg = -1;
    else if (n >= 30 && n <= 37) fg = n - 30;
    else if (n >= 90 && n <= 97) fg = n - 90 + 8;
    else if (n >= 40 && n <= 47) bg = n - 40;
    else if (n >= 100 && n <= 107) bg = n - 100 + 8;
    else if (n == 39) fg = -1;
    else if (n == 49) bg = -1;
    else if ((n == 38 || n == 48) && i + 2 < v.size() && v[i + 1] == 5) {
      (n == 38 ? fg : bg) = v[i + 2];
      i += 2;
    }
  }
}

// capture-pane -e text as rows of cells (UTF-8 characters one cell each).
Pane cells_of(const std::string& esc) {
  Pane pane(1);
  int fg = -1, bg = -1;
  for (std::size_t i = 0; i < esc.size();) {
    unsigned char c = static_cast<unsigned char>(esc[i]);
    if (c == '\n') {
      pane.emplace_back();
      ++i;
    } else if (c == 0x1b && i + 1 < esc.size() && esc[i + 1] == '[') {
      std::size_t e = esc.find_first_not_of("0123456789;:", i + 2);
      if (e == std::string::npos) break;
      if (esc[e] == 'm') apply_sgr(esc.substr(i + 2, e - i - 2), fg, bg);
      i = e + 1;
    } else {
      std::size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      pane.back().push_back({esc.substr(i, len), fg, bg});
      i += len;
    }
  }
  return pane;
}

// The ANSI colours a PC attribute is drawn in (bit 7, blink, aside).
std::pair<int, int> ansi_of(std::uint8_t attr) {
  static const int pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int fg = attr & 0x0F;
  return {pc_to_ansi[fg & 7] + (fg & 8), pc_to_ansi[(attr >> 4) & 7]};
}

// The colours of the cell at row, col (or {-2, -2} off the pane).
std::pair<int, int> colours_at(const Pane& p, int row, int col) {
  if (row < 0 || col < 0 || row >= int(p.size()) || col >= int(p[row].size())) return {-2, -2};
  return {p[row][col].fg, p[row][col].bg};
}

std::string char_at(const Pane& p, int row, int col) {
  if (row < 0 || col < 0 || row >= int(p.size()) || col >= int(p[row].size())) return "";
  return p[row][col].ch;
}

std::string row_text(const Pane& p, int row) {
  std::string s;
  if (row < int(p.size()))
    for (const Cell& c : p[row]) s += c.ch;
  return s;
}

// The row and column of the first cell holding ch, or {-1, -1}.
std::pair<int, int> find_cell(const Pane& p, const std::string& ch) {
  for (int r = 0; r < int(p.size()); ++r)
    for (int c = 0; c < int(p[r].size()); ++c)
      if (p[r][c].ch == ch) return {r, c};
  return {-1, -1};
}

int row_holding(const Pane& p, const std::string& text) {
  for (int r = 0; r < int(p.size()); ++r)
    if (row_text(p, r).find(text) != std::string::npos) return r;
  return -1;
}

std::string empty_pile() {
  std::string p("\0\0\1\0Jex", 7);
  return p + std::string(37, '\0');
}

TEST(ConfiguredJexrun, NotesPopUpInTheNewColoursAndModes) {
  if (!pc::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  std::string dir = test_dir();
  std::string jexrun = dir + "/jexrun";
  std::filesystem::copy_file(CORVEL_BIN_DIR "/jexrun", jexrun);
  const std::size_t size = read_file(jexrun).size();
  write_file(dir + "/work.jex", empty_pile());

  // Video kept, Typeover, NORMAL White on Red, INVERSE Black on Green,
  // ACTIVE Yellow on Magenta, backups and TAB stops kept, new notes 30 wide
  // and 6 high, pile name and memory kept.
  auto r = run_cfg(dir, "jexcfg", {"jexrun"},
                   "Enter Up Enter Down Enter Down Down Down Enter Enter " + repeat("Up", 5) + "Enter Enter " +
                       repeat("Down", 5) + "Enter Enter Enter Esc \"30\" Enter Esc \"6\" Enter Enter Enter");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bytes = read_file(jexrun);
  EXPECT_EQ(bytes.size(), size);
  NotesParams p = block_in<NotesParams>(bytes);
  EXPECT_EQ(p.entry_mode, 0);
  EXPECT_EQ(p.normal_colour, 0x4F);
  EXPECT_EQ(p.inverse_colour, 0x20);
  EXPECT_EQ(p.active_colour, 0x5E);
  EXPECT_EQ(p.note_width, 30);
  EXPECT_EQ(p.note_height, 6);

  pc::TmuxSession t("cd " + pc::TmuxSession::quote(dir) +
                        " && TERM=xterm-256color PS1='ready$ ' ./jexrun work sh; echo \"status=$?\"; read x",
                    80, 24, CORVEL_TEST_TMP);
  ASSERT_TRUE(t.wait_text("ready$")) << t.capture();
  const std::string before = t.capture(true);

  t.keys("C-M-n");  // Ctrl+Alt+N
  ASSERT_TRUE(t.wait_text("Free 100%")) << t.capture();
  Pane pane = cells_of(t.capture(true));
  const int status = row_holding(pane, "Free 100%");
  ASSERT_GE(status, 0);
  EXPECT_EQ(colours_at(pane, status, 0), ansi_of(0x20)) << "the status line in the new inverse colour\n"
                                                        << t.capture(true);
  const int menu = row_holding(pane, "Bottom   Copy");
  ASSERT_GT(menu, status);
  EXPECT_EQ(colours_at(pane, menu, 1), ansi_of(0x4F)) << "the menu text in the new normal colour";
  EXPECT_EQ(colours_at(pane, menu, 9), ansi_of(0x20)) << "its key letters (C of Copy) in the new inverse colour";

  // A new note: the new size, its text in the active colour while edited,
  // and typed text writing over what is there (Typeover).
  t.keys("N");
  t.keys("-l abcdef");
  t.keys("Home");
  t.keys("-l XY");
  ASSERT_TRUE(t.wait_text("XY")) << t.capture();
  pane = cells_of(t.capture(true));
  auto [top, left] = find_cell(pane, "\u2554");
  ASSERT_GE(top, 0) << t.capture();
  EXPECT_NE(row_text(pane, top + 1).find("\u2551XYcdef "), std::string::npos) << "typeover\n" << t.capture();
  EXPECT_EQ(char_at(pane, top, left + 29), "\u2557") << "30 wide\n" << t.capture();
  EXPECT_EQ(char_at(pane, top + 5, left), "\u255a") << "6 high\n" << t.capture();
  EXPECT_EQ(colours_at(pane, top, left), ansi_of(0x4F)) << "the frame in the normal colour";
  EXPECT_EQ(colours_at(pane, top + 1, left + 1), ansi_of(0x5E)) << "the text edited in the active colour";
  EXPECT_EQ(colours_at(pane, top + 3, left + 10), ansi_of(0x5E));

  // Browse again: the current note's text in the normal colour.
  t.keys("Escape");
  ASSERT_TRUE(t.wait_text("Bottom   Copy")) << t.capture();
  ASSERT_TRUE(t.wait_for([&](const std::string& s) { return colours_at(cells_of(s), top + 1, left + 1) == ansi_of(0x4F); },
                         true))
      << t.capture(true);

  // Quit (Just Quit: the pile is not saved) puts the shell's screen back; the
  // shell and jexrun end as usual.
  t.keys("q");
  ASSERT_TRUE(t.wait_text("Changes to notes have not been saved!")) << t.capture();
  pane = cells_of(t.capture(true));
  EXPECT_EQ(colours_at(pane, row_holding(pane, "Changes to notes"), 0), ansi_of(0x20)) << "the question line";
  t.keys("J");
  ASSERT_TRUE(t.wait_for([&](const std::string& s) { return s == before; }, true)) << t.capture(true);
  t.keys("-l exit");
  t.keys("Enter");
  EXPECT_TRUE(t.wait_text("status=0")) << t.capture();
  EXPECT_EQ(read_file(dir + "/work.jex"), empty_pile());
}

}  // namespace
#endif
