// Keys, the key queue, prompts, input fields, confirmations, the error box.
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/error.h"

#include "screen/tests/fixture.h"

// key_repeat counts the key just read plus the equal keys at the head of the queue, and takes
// those off. Here the first Backspace and the one behind it make 2, Left ends the run, and 4 - 2 =
// 2 keys stay pending in their order.
TEST_F(ScreenTest, KeyRepeatCountsOnlyTheLeadingRun) {
  machine("{ Backspace Backspace Left Backspace }");
  start_wex();
  pc::input_wait();                       // typed while the screen was drawn
  // One poll for each scripted key, so that the whole run is in the queue before key_repeat looks
  // at it.
  for (int i = 0; i < 4; ++i) key_poll();
  EXPECT_EQ(key_get(), ed_key_backspace);
  EXPECT_EQ(key_repeat(), 2);
  EXPECT_EQ(key_pending(), 2);
  EXPECT_EQ(current_key, ed_key_backspace);
  EXPECT_EQ(key_get(), ed_key_left);
  EXPECT_EQ(current_key_class, 2) << "the class travels back with the key";
  EXPECT_EQ(key_get(), ed_key_backspace);
}

TEST_F(ScreenTest, KeyRepeatOfThreeBackspaces) {
  machine("{ Backspace Backspace Backspace } x");
  start_wex();
  pc::input_wait();
  for (int i = 0; i < 3; ++i) key_poll();
  EXPECT_EQ(key_get(), ed_key_backspace);
  // The key already returned by key_get is part of the count; the two behind it are consumed,
  // which leaves nothing pending.
  EXPECT_EQ(key_repeat(), 3);
  EXPECT_EQ(key_pending(), 0);
}

TEST_F(ScreenTest, FullQueueDropsWithErrorBeep) {
  for (bool editor : {true, false}) {
    machine();
    if (editor) start_wex(); else start_ixseek();
    int cap = editor ? 65 : 32;
    EXPECT_EQ(key_capacity(), cap);
    for (int i = 0; i < cap; ++i) key_push('a');
    // Filling the queue to exactly its capacity must be silent; only the key after that is
    // refused.
    EXPECT_TRUE(h->beeps().empty());
    // One key too many: it is dropped, the count stays at cap and a single beep sounds.
    key_push('b');
    EXPECT_EQ(key_pending(), cap);
    ASSERT_EQ(h->beeps().size(), 1u);
    EXPECT_EQ(h->beeps()[0], 100u);
  }
}

TEST_F(ScreenTest, EditorDoesNotReadTheBiosWhileSixtyFiveKeysWait) {
  machine("x");
  start_wex();
  for (int i = 0; i < 65; ++i) key_push('a');
  // Scan code 2D in the high byte and 'x' (78) in the low byte. With the queue full, key_poll must
  // leave this key where it is, unlike key_push, which would drop it with a beep.
  pc::put_key(0x2D78);
  key_poll();
  EXPECT_EQ(pc::keys_waiting(), 1) << "the key stays in the BIOS buffer";
  EXPECT_TRUE(h->beeps().empty());
}

TEST_F(ScreenTest, IndexKeyCodes) {
  struct Case { const char* script; int code; };
  // Scroll Lock adds 512 to a key's code: Up has scan code 0x48 = 72 and gives 584, 'a' is 97 and
  // gives 609. Space is an exception and stays 32, and the shifted arrows have codes of their own.
  const Case cases[] = {
    {"Up", key_up}, {"Down", key_down}, {"Left", key_left}, {"Right", key_right},
    {"Home", key_home}, {"End", key_end}, {"PgUp", key_pgup}, {"PgDn", key_pgdn},
    {"Ins", key_ins}, {"Del", key_del}, {"F1", key_f1}, {"F10", key_f10},
    {"Shift+Tab", key_shift_tab}, {"Alt+X", key_alt_x}, {"Alt+U", key_alt_u},
    {"a", 'a'}, {"Enter", key_enter}, {"Esc", key_esc}, {"Ctrl+PgDn", key_ctrl_pgdn},
    {"ScrollLock Up", 512 + 0x48}, {"ScrollLock a", 512 + 'a'}, {"ScrollLock Space", ' '},
    {"ScrollLock Shift+Up", key_scroll_shift_up}, {"ScrollLock Shift+Left", key_scroll_shift_left},
    {"ScrollLock Shift+Right", key_scroll_shift_right},
    {"ScrollLock Shift+Down", key_scroll_shift_down},
  };
  for (const Case& c : cases) {
    machine(c.script);
    start_ixseek();
    EXPECT_EQ(key_get(), c.code) << c.script;
  }
}

TEST_F(ScreenTest, KbdShiftAndHeldModifiers) {
  machine("+Ctrl x");
  start_ixseek();
  // The script moves on only when the program waits for input, so the Ctrl flag (mask 4) is still
  // off here although +Ctrl comes first in the script. Mask 8 is Alt.
  EXPECT_EQ(kbd_shift(4), 0);
  pc::input_wait();  // takes +Ctrl
  EXPECT_EQ(kbd_shift(4), 4);
  EXPECT_EQ(kbd_shift(8), 0);
}

// The field opens empty although buf holds a name. Up brings that name back, the first Esc empties
// the field again, and the second Esc leaves it with buf empty.
TEST_F(ScreenTest, InputFieldUpRecallThenEscTwice) {
  machine("dump:open Up dump:up Esc dump:esc Esc");
  start_wex();
  char buf[70] = "NAME.TXT";
  input_field("Load:", "Filename", 64, buf);
  EXPECT_STREQ(buf, "");
  pc::HeadlessResult r = dumps();
  ASSERT_EQ(r.dumps.size(), 3u);
  // Second line: "Filename? " and 65 cells, centred.
  std::string second = std::string("Filename? ") + std::string(65, ' ');
  // The second line is 10 + 65 = 75 cells long, so it starts at column (80 - 75) / 2 = 2, and the
  // field starts after the 10 cells of "Filename? ", at column 12. The 65 cells are the 64
  // characters allowed and one more for the cursor.
  int fc = (80 - int(second.size())) / 2 + 10;
  const pc::ScreenDump& open = r.dumps[0];
  EXPECT_EQ(open.text(24).substr(std::size_t(fc), 3), "\xB0\xB0\xB0") << "starts empty";
  EXPECT_EQ(open.attr(24, fc), 0x70) << "the field's cursor cell";
  EXPECT_NE(open.text(23).find("\x18 Previous Filename    Enter Select File"), std::string::npos);
  EXPECT_EQ(open.line(23).substr(0, 5), "Load:");
  EXPECT_EQ(open.attr(23, 0), 0x70);
  const pc::ScreenDump& up = r.dumps[1];
  EXPECT_EQ(up.text(24).substr(std::size_t(fc), 9), "NAME.TXT\xB0");
  // Eight characters fill columns 12 to 19, so the cursor cell is column 20 and column 19 keeps
  // the normal colour.
  EXPECT_EQ(up.attr(24, fc + 8), 0x70) << "cursor after the last character";
  EXPECT_EQ(up.attr(24, fc + 7), 0x1E);
  const pc::ScreenDump& esc = r.dumps[2];
  EXPECT_EQ(esc.text(24).substr(std::size_t(fc), 3), "\xB0\xB0\xB0");
}

TEST_F(ScreenTest, InputFieldEditing) {
  struct Case { int insert; const char* keys; const char* want; };
  // In typeover mode Backspace only moves: after "abc" two of them put the cursor on b, and X
  // replaces it, giving "aXc". In insert mode Backspace deletes: Left puts the cursor on c, and b
  // goes, giving "ac". In the typeover case at n = 4, X replaces d and Y finds no room.
  const Case cases[] = {
    {0, "\"abc\" Backspace Backspace \"X\" Enter", "aXc"},   // typeover: no delete
    {1, "\"abc\" Left Backspace Enter", "ac"},
    {1, "\"abc\" Home Del End \"d\" Enter", "bcd"},
    {1, "\"abcd\" \"e\" Enter", "abcd"},                     // full at n = 4
    {0, "\"abcd\" Left \"XY\" Enter", "abcX"},              // typeover stops at n
    {1, "Enter", ""},
    {1, "\"ab\" Esc \"c\" Enter", "c"},
  };
  for (const Case& c : cases) {
    machine(c.keys);
    wex.entry_mode = std::uint8_t(c.insert);
    start_wex();
    char buf[8] = "";
    input_field("Goto line:", "Line", 4, buf);
    EXPECT_STREQ(buf, c.want) << c.keys;
    // The field must let go of the prompt lines when it ends, since a held prompt keeps the shift
    // menus from being drawn.
    EXPECT_FALSE(prompt_held());
  }
}

TEST_F(ScreenTest, NotesInputFieldUsesTheHardwareCursorAndIns) {
  machine("\"ab\" dump Ins dump Enter");
  notes.entry_mode = 1;
  start_notes();
  char buf[32] = "";
  input_field("Search:", "Text", 20, buf);
  EXPECT_STREQ(buf, "ab");
  pc::HeadlessResult r = dumps();
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_EQ(r.dumps[0].cursor_row, 24);
  // The start line is the high byte of the shape given to set_cursor_shape: 0x0407 for insert
  // starts at 4, 0x0607 for typeover at 6.
  EXPECT_EQ(r.dumps[0].cursor_start, 4) << "half block in insert mode";
  EXPECT_EQ(r.dumps[1].cursor_start, 6) << "underline after Ins";
  EXPECT_EQ(notes.entry_mode, 0);
}

TEST_F(ScreenTest, IxseekInputFieldStartsOnItsTextAndHandsBackUpDown) {
  machine("\"x\" Up");
  start_ixseek();
  char buf[64] = "word";
  // The last argument is the cursor's starting offset in the text: with 2, the x goes in after
  // "wo" and gives "woxrd". Up ends the field with the text kept, and its code is the return
  // value.
  EXPECT_EQ(input_field("Query:", "", "Query", 60, buf, 2), key_up);
  EXPECT_STREQ(buf, "woxrd");
  // The first Esc only empties the field; the second one, on an empty field, ends it and is
  // returned as key_esc.
  machine("Esc Esc");
  start_ixseek();
  char b2[64] = "old";
  EXPECT_EQ(input_field("Query:", "", "Query", 60, b2, 3), key_esc);
  EXPECT_STREQ(b2, "");
  machine("Ins Enter");
  ix.entry_mode = 1;
  start_ixseek();
  char b3[64] = "q";
  EXPECT_EQ(input_field("Query:", "", "Query", 60, b3, 1), key_enter);
  EXPECT_EQ(ix.entry_mode, 0) << "Ins toggles entry_mode for good";
}

TEST_F(ScreenTest, ConfirmYesOnlyForYAndCapitalY) {
  struct Case { const char* key; bool yes; };
  const Case cases[] = {{"y", true}, {"Y", true}, {"n", false}, {"N", false},
                        {"Esc", false}, {"Enter", false}, {"Tab", false}, {"Space", false}};
  for (const Case& c : cases) {
    machine(c.key);
    start_wex();
    // Each \1 in a prompt text switches the highlight on or off and takes no cell on the screen.
    EXPECT_EQ(confirm_yes("Quit:", "", "Press \1Y\1 if you still want to quit."), c.yes) << c.key;
    EXPECT_EQ(key_pending(), 0) << "the key is consumed";
  }
}

TEST_F(ScreenTest, ErrorBoxDosTexts) {
  struct Case { int dos; const char* text; };
  const Case cases[] = {{3, "Path not found."}, {87, "Unspecified DOS error."},
                        {1, "Disk Full."}, {80, "File exists."}};
  for (const Case& c : cases) {
    // The dump is taken while the box waits for a key, and x then dismisses it.
    machine("dump x");
    start_wex();
    dos::set_last_error(c.dos);
    // With -1 the text comes from the last DOS error, which is why that is set just before. A code
    // without a text of its own, such as 87, gets the general one.
    error_box(-1);
    pc::HeadlessResult r = dumps();
    ASSERT_EQ(r.dumps.size(), 1u);
    const pc::ScreenDump& d = r.dumps[0];
    std::string t = c.text;
    EXPECT_EQ(d.text(23).substr(0, 6), "ERROR:");
    EXPECT_EQ(d.text(23).substr((80 - t.size()) / 2, t.size()), t);
    // The text has 26 characters and is set flush right, so it starts at column 80 - 26 = 54.
    // Column 53 is the last one in the normal colour.
    EXPECT_EQ(d.line(24), std::string(80 - 26, ' ') + "Press any key to continue.");
    EXPECT_EQ(d.attr(24, 53), 0x1E);
    EXPECT_EQ(d.attr(24, 54), 0x70) << "highlighted from the toggle on";
    EXPECT_EQ(d.attr(24, 79), 0x70);
    ASSERT_EQ(r.beeps.size(), 1u);
    EXPECT_EQ(r.beeps[0].hz, 2000u);
    EXPECT_EQ(key_pending(), 0);
  }
}

namespace {
// A null return means that the table has no text for the code; error_box_text then falls back to
// the program's general text.
const char* wex_table(int code) { return code == 4 ? "Printer not ready." : nullptr; }
}  // namespace

TEST_F(ScreenTest, ErrorBoxProgramTablesAndFallbacks) {
  machine();
  screen_init_wex(wex, wex_table);
  EXPECT_STREQ(error_box_text(4), "Printer not ready.");
  EXPECT_STREQ(error_box_text(7), "Unspecified Wex error.");
  EXPECT_STREQ(error_box_text(-3), "Unspecified Wex error.");
  // Each init replaces the whole setup, so the table given to Wex no longer answers for code 4.
  screen_init_notes(notes);
  EXPECT_STREQ(error_box_text(4), "Unspecified Jex error.");
  screen_init_ixseek(ix);
  EXPECT_STREQ(error_box_text(0), "Unspecified Ixd error.");
}

TEST_F(ScreenTest, NotesErrorBoxSecondTextAtColumn54) {
  machine("dump x");
  start_notes();
  dos::set_last_error(2);
  error_box(-1);
  pc::HeadlessResult r = dumps();
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_EQ(r.dumps[0].text(24).substr(54, 5), "Press");
  EXPECT_EQ(r.dumps[0].attr(23, 0), 0x70);
}

namespace {
void draw_main() { show_prompt("", 1, "MAIN MENU", "", place_left); }
void draw_ctrl() { show_prompt("Cursor:", 1, "CTRL MENU", "", place_left); }
void draw_alt() { show_prompt("Delete:", 1, "ALT MENU", "", place_left); }
}  // namespace

TEST_F(ScreenTest, CtrlHeldSwitchesTheMenuAndAHeldPromptBlocksIt) {
  machine("+Ctrl dump:ctrl -Ctrl dump:main +Alt dump:alt -Alt x");
  start_wex();
  set_shift_menus({draw_main, draw_ctrl, draw_alt, {}, {}, {}});
  EXPECT_EQ(key_get(), 'x');
  pc::HeadlessResult r = dumps();
  ASSERT_EQ(r.dumps.size(), 3u);
  EXPECT_TRUE(r.dumps[0].contains("CTRL MENU"));
  EXPECT_TRUE(r.dumps[1].contains("MAIN MENU"));
  EXPECT_TRUE(r.dumps[2].contains("ALT MENU"));
  // After Ctrl and Alt have both been released the state is back at 1, the main menu.
  EXPECT_EQ(menu_state, 1);

  machine("+Ctrl dump:held -Ctrl x");
  start_wex();
  set_shift_menus({draw_main, draw_ctrl, draw_alt, {}, {}, {}});
  show_prompt("File:", 0, "", "\1L\1oad", place_centred);
  // While the prompt is held, a change of the shift keys must neither draw a menu nor change
  // menu_state, which stays at 0 as after the start.
  prompt_hold();
  EXPECT_EQ(key_get(), 'x');
  r = dumps();
  ASSERT_EQ(r.dumps.size(), 1u);
  EXPECT_FALSE(r.dumps[0].contains("CTRL MENU"));
  EXPECT_TRUE(r.dumps[0].contains("Load"));
  EXPECT_EQ(menu_state, 0);
  prompt_release();
}

TEST_F(ScreenTest, CtrlAndAltHeldTogetherKeepTheCtrlMenu) {
  static int ctrl_draws = 0, alt_draws = 0;
  // The wait leaves time for many polls with both keys down. If the menus took turns, the counters
  // would show more than one draw of Ctrl or some of Alt.
  machine("+Ctrl +Alt wait 6 -Alt -Ctrl x");
  start_wex();
  ctrl_draws = alt_draws = 0;
  set_shift_menus({draw_main, [] { ++ctrl_draws; draw_ctrl(); }, [] { ++alt_draws; draw_alt(); },
                   {}, {}, {}});
  EXPECT_EQ(key_get(), 'x');
  EXPECT_EQ(ctrl_draws, 1) << "the menus must not take turns while both are held";
  EXPECT_EQ(alt_draws, 0);
  EXPECT_EQ(menu_state, 1);
}

namespace {
std::vector<int> g_alt_at_read;
// Stands in for the program's key translator: it notes whether Alt (mask 8) is on at the moment of
// translation, then queues the key itself, with class 1 for characters and 2 for the others, so
// that key_get still gets one.
void record_alt(int code, int is_char) {
  g_alt_at_read.push_back(kbd_shift(8));
  key_push_class(code, is_char ? 1 : 2);
}
}  // namespace

TEST_F(ScreenTest, FlagsShowTheModifiersOfTheKeyBeingReadWhenTypedAhead) {
  // Alt+W and x arrive together: the Alt flag is on while Alt+W is
  // translated and off for x.
  machine("{ Alt+W x Ctrl+Right y }");
  start_wex();
  set_key_translator(record_alt);
  g_alt_at_read.clear();
  for (int i = 0; i < 4; ++i) key_get();
  EXPECT_EQ(g_alt_at_read, (std::vector<int>{8, 0, 0, 0}));
}

TEST_F(ScreenTest, CtrlWithAKeyHoldsTheFlagsForAWhile) {
  machine("Ctrl+Right");
  start_wex();
  set_shift_menus({draw_main, draw_ctrl, draw_alt, {}, {}, {}});
  key_get();
  EXPECT_EQ(kbd_shift(4), 4);
  key_poll();
  EXPECT_EQ(menu_state, 3);
  // The Ctrl flag outlives the key it came with, so that a poll can still show the Ctrl menu
  // (state 3). Once the time has passed the flag is off, and the next poll goes back to the main
  // menu (state 1).
  h->advance(20);
  EXPECT_EQ(kbd_shift(4), 0);
  key_poll();
  EXPECT_EQ(menu_state, 1);
}

TEST_F(ScreenTest, NotesMenusFollowScrollOnlyInMoveMode) {
  static bool moving = false;
  machine("ScrollLock dump:a +Ctrl dump:b x");
  start_notes();
  ShiftMenus m;
  m.main = [] { show_prompt("", 0x1E, "MAIN", "", 0); };
  m.ctrl = [] { show_prompt("", 0x1E, "CTRL", "", 0); };
  m.alt = [] { show_prompt("", 0x1E, "ALT", "", 0); };
  m.scroll = [] { show_prompt("", 0x1E, "SCROLL", "", 0); };
  m.scroll_active = [] { return moving; };
  m.alt_active = [] { return false; };
  set_shift_menus(m);
  // Scroll Lock alone does not choose the scroll menu: scroll_active must also say yes. While it
  // says no, the main menu stays and Ctrl still brings up its own.
  moving = false;
  key_get();
  pc::HeadlessResult r = dumps();
  ASSERT_EQ(r.dumps.size(), 2u);
  EXPECT_TRUE(r.dumps[0].contains("MAIN"));
  EXPECT_TRUE(r.dumps[1].contains("CTRL"));
  machine("ScrollLock dump:a x");
  start_notes();
  set_shift_menus(m);
  moving = true;
  key_get();
  r = dumps();
  EXPECT_TRUE(r.dumps[0].contains("SCROLL"));
}

TEST_F(ScreenTest, WaitTicksEndsOnAKeyOrAfterNPlusOneTicks) {
  machine();
  start_ixseek();
  std::uint32_t t0 = pc::ticks();
  wait_ticks(54);
  // A wait of 54 ends on the 55th tick; the upper limit leaves two ticks of slack. With a key
  // already waiting, the second call must return almost at once.
  EXPECT_GE(pc::ticks() - t0, 55u);
  EXPECT_LE(pc::ticks() - t0, 57u);
  pc::put_key(0x1E61);
  t0 = pc::ticks();
  wait_ticks(54);
  EXPECT_LE(pc::ticks() - t0, 2u);
}

TEST_F(ScreenTest, ShowPromptPlacements) {
  machine();
  start_wex();
  show_prompt("T:", 0, "mid", "right", place_right);
  // "right" takes the last 5 of 80 columns, after 75 blanks.
  EXPECT_EQ(row_text(24), std::string(75, ' ') + "right");
  EXPECT_EQ(text(23, (80 - 3) / 2, 3), "mid");
  show_prompt("T:", 0, "", "\1Y\1es", place_left);
  EXPECT_EQ(row_text(24), "Yes");
  // Only the Y between the two toggles is inverse; the "es" after it is back in the normal colour.
  EXPECT_EQ(at(24, 0), 0x70);
  EXPECT_EQ(at(24, 1), 0x1E);
  clear_prompt();
  EXPECT_EQ(row_text(23), "");
  prompt_message("Searching forward...");
  EXPECT_EQ(row_text(23), "Searching forward...");
}
