// Long random key sequences over the editing commands (typing, the cursor,
// the Alt deletes, Cut and Paste in all styles, search and replace) in both
// entry modes: the text keeps its rules whatever the order of the keys.
#include <cstring>
#include <random>

#include "editor/tests/editing_fixture.h"
#include "editor/tests/random_keys.h"

namespace {

const char* const tokens[] = {
    "a", "b", "Space", "\"the \"", "Enter", "BS", "Del", "Tab", "Shift+Tab", "Up", "Down", "Left",
    "Right", "Home", "End", "Ctrl+Left", "Ctrl+Right", "Ctrl+Home", "Ctrl+End", "PgDn", "PgUp",
    "Ctrl+O", "Alt+W", "Alt+B", "Alt+E", "Alt+L", "F6", "Ins", "Ctrl+PgDn", "Ctrl+PgUp",
    "{ Right Right Down End }", "{ \"xyz\" Enter \"  q\" }",
    "F5 Down Right c", "F5 Right Right d", "F5 l Down d", "F5 b Down Right Right c",
    "F5 b Down Right + + - Esc", "F5 r Right + - Esc", "F5 l Down m Up Enter", "F5 Down m Down Down Enter",
    "F3 p \"the\" Enter r \"a\" Enter g Esc", "F3 p \"a\" Enter r \"the\" Enter g Esc",
    "F3 PgDn f Esc", "F3 c x Esc", "F3 p \"b\" Enter PgUp f Esc",
};

TEST_F(EditingTest, RandomKeysKeepTheTextWhole) {
  wex_params().word_wrap = 1;
  wex_params().right_margin = 20;
  std::mt19937 rng(1234);
  for (int round = 0; round < 6; ++round) {
    wex_params().entry_mode = std::uint8_t(round % 2);
    wex_params().cut_style = std::uint8_t(round % 3);
    machine("");
    text({"the quick brown fox", "  jumps over", "", "the lazy dog the end"}, 1, 3);
    keys(random_script(rng, tokens));
    for (const Workspace* w : {cur_ws, workspaces[0]}) {
      ASSERT_LE(line_count(w), max_table);
      for (int i = 0; i < line_count(w); ++i) {
        const char* p = line_text(w, i);
        ASSERT_EQ(p ? int(std::strlen(p)) : 0, line_length(w, i)) << "round " << round << " line " << i;
      }
    }
    EXPECT_LE(cur_ws->cur_col, max_column);
    EXPECT_LE(cur_ws->cur_line, max_line);
    EXPECT_EQ(mark.marking, 0);
  }
}

}  // namespace
