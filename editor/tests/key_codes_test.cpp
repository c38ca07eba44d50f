// Translation of BIOS keys into the editor's codes and classes.
#include "editor/key_codes.h"

#include "editor/tests/editor_fixture.h"

using Keys = std::vector<std::pair<int, int>>;


class KeyCodesTest : public EditorTest {
 public:
  Keys take(const std::string& script, bool hold) {
    start(script + " z");
    if (hold) prompt_hold();
    Keys k;
    for (;;) {
      key_get();
      if (current_key == 'z' && current_key_class == kc_text) break;
      k.push_back({current_key, current_key_class});
    }
    prompt_release();
    return k;
  }
};

TEST_F(KeyCodesTest, EveryKeyOfTheTable) {
  struct Case {
    const char* script;
    Keys want;
  };
  const Case cases[] = {
      {"a ~ Space", {{'a', 1}, {'~', 1}, {' ', 1}}},
      {"Ctrl+Left Ctrl+Right Home End", {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {"Ctrl+G PgUp PgDn", {{5, 2}, {6, 2}, {7, 2}}},
      {"F6 Tab Ctrl+I F4 F10 Alt+X", {{8, 3}, {9, 4}, {9, 4}, {10, 3}, {11, 3}, {11, 3}}},
      {"Ctrl+Home Enter Ctrl+M Ctrl+End Ctrl+O", {{12, 2}, {13, 4}, {13, 4}, {14, 2}, {15, 2}}},
      {"Ctrl+PgUp Ctrl+PgDn F7", {{16, 2}, {17, 2}, {18, 3}}},
      {"F2 F1 F3 F5 Del Shift+Tab Esc", {{21, 3}, {22, 3}, {23, 3}, {24, 3}, {25, 3}, {26, 3}, {27, 4}}},
      {"Up Down Left Right", {{28, 2}, {29, 2}, {30, 2}, {31, 2}}},
      {"Backspace Ctrl+H", {{127, 4}, {127, 4}}},
      {"Alt+W Alt+B Alt+E Alt+L", {{128, 6}, {129, 6}, {130, 6}, {131, 6}}},
      {"F8 Ctrl+F F9 Ctrl+N Ctrl+B", {{132, 3}, {135, 3}, {136, 3}, {137, 2}, {138, 2}}},
      // Control bytes without a command are typed as they are.
      {"Ctrl+L Ctrl+A Ctrl+Z", {{0x0C, 1}, {0x01, 1}, {0x1A, 1}}},
      // A byte from 128 up (a CP437 letter) is a literal character.
      {"\"\\x82\"", {{0x82, 1}}},
      // No ASCII byte and no table entry, or Alt with another key: nothing.
      {"Ctrl+2 Alt+Q F11 F12", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(take(c.script, false), c.want) << c.script;
}

TEST_F(KeyCodesTest, HeldPromptTurnsCtrlFAndCtrlGIntoPagingAndFunctionKeysCloseIt) {
  EXPECT_EQ(take("Ctrl+F Ctrl+G", true), (Keys{{6, 2}, {7, 2}}));
  EXPECT_EQ(take("F3", true), (Keys{{27, 4}, {27, 4}, {27, 4}, {23, 3}}));
}

TEST_F(KeyCodesTest, AltDigitsEnterACharacterByNumber) {
  struct Case {
    const char* script;
    Keys want;
  };
  const Case cases[] = {
      // Three digits with Alt held throughout: 128 as a typed character.
      {"+Alt 1 2 8 -Alt", {{128, 1}}},
      // Alt let go after two digits.
      {"+Alt 6 5 -Alt", {{65, 1}}},
      {"{ Alt+6 Alt+5 } wait 20", {{65, 1}}},
      // Four digits: the first three, then a new entry.
      {"+Alt 0 6 5 6 -Alt", {{65, 1}, {6, 1}}},
      // The value's low 8 bits: 321 is 65.
      {"+Alt 3 2 1 -Alt", {{65, 1}}},
      // Another Alt key ends the entry and comes first.
      {"+Alt 6 W -Alt", {{128, 6}, {6, 1}}},
      // A value of 0 is no character.
      {"+Alt 0 -Alt", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(take(c.script, false), c.want) << c.script;
}

TEST_F(KeyCodesTest, InsTogglesEntryModeAndTheCursorShape) {
  start("Ins z");
  write_text(cur_ws, 0, 0, "abc");
  draw_text_line(0);
  ASSERT_EQ(wex_params().entry_mode, 1);
  // Insert mode: the cell under the cursor inverse, the hardware cursor hidden.
  EXPECT_EQ(at(0, 0), 0x70);
  EXPECT_EQ(at(0, 1), 0x1E);
  EXPECT_TRUE(pc::cursor_view().hidden);
  key_get();   // Ins queues nothing: the next key is z
  EXPECT_EQ(current_key, 'z');
  EXPECT_EQ(wex_params().entry_mode, 0);
  EXPECT_EQ(at(0, 0), 0x1E);
  pc::CursorView c = pc::cursor_view();
  EXPECT_FALSE(c.hidden);
  EXPECT_EQ(c.start, 6);
  EXPECT_EQ(c.end, 7);
}
