// The browse loop and the note commands, through key scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include "notes/tests/screen_fixture.h"

using Lines = std::vector<std::string>;

namespace {
// The note numbers in pile order. Numbers stay with their notes, so a move or a deletion shows up
// as a changed sequence.
std::vector<int> numbers() {
  std::vector<int> out;
  for (int i = 0; i < pile_count(); ++i) out.push_back(pile_note(i)->number);
  return out;
}
}  // namespace

// Fixture for scripts run through browse(). The order is fixed: start() takes the script, the
// notes are added and adjusted, browse() plays the keys, and only then are the pile and the dumps
// examined.
class BrowseTest : public ScreenTest {
 protected:
  // Notes 1..4 with the descriptions a, a, b, b.
  void four(const std::string& script, int current = 0) {
    // Called before the notes are added, so each round of a loop works on four new notes and not
    // on those the previous round moved about.
    start(script);
    const char* desc[] = {"a", "a", "b", "b"};
    for (int i = 0; i < 4; ++i) add_note({"text"}, 20, 8, desc[i], i + 1);
    // An index from 0, while the numbers given above count from 1: current 2 is the note numbered
    // 3.
    pile_set_current(current);
  }
  // Parses what the run has written, so it belongs after browse(); the dumps are then found by the
  // names given in the script.
  pc::HeadlessResult result() { return pc::parse_dump_stream(h->output()); }
};

TEST_F(BrowseTest, MovingBetweenNotes) {
  // current is an index, and 4, the note count, means behind the last note. In "Space Space T"
  // index 2 holds number 3; moving it to the front gives 3, 1, 2, 4, and index 2 stays outside the
  // move, so the expected current 3 is number 4. In "Space B" number 2 goes to the end and index 1
  // now holds number 3.
  struct Case { std::string keys; int current; std::vector<int> order; };
  const Case cases[] = {
      {"Space", 1, {1, 2, 3, 4}},
      {"Space Space Space Space Space", 4, {1, 2, 3, 4}},   // behind the last note
      {"BS", 0, {1, 2, 3, 4}},
      {"Ctrl+L", 3, {1, 2, 3, 4}},
      {"Ctrl+L Ctrl+F", 0, {1, 2, 3, 4}},
      {"T", 0, {1, 2, 3, 4}},                    // already first
      {"Space Space T", 3, {3, 1, 2, 4}},        // the note that followed is current
      {"Ctrl+L B", 3, {1, 2, 3, 4}},             // already last
      {"Space B", 1, {1, 3, 4, 2}},
      {"Ctrl+N", 2, {1, 2, 3, 4}},               // next section: first "b"
      {"Ctrl+N Ctrl+N", 4, {1, 2, 3, 4}},        // none differs: behind the last
      {"Ctrl+L Ctrl+B", 1, {1, 2, 3, 4}},        // back section: the last "a"
      {"Space Ctrl+B", 0, {1, 2, 3, 4}},         // none differs: note 0
      {"Ctrl+L Space Ctrl+B", 3, {1, 2, 3, 4}},  // behind the last: from the end
      {"Ctrl+L Space Ctrl+N", 0, {1, 2, 3, 4}},  // behind the last: from the start
      {"Ctrl+G \"3\" Enter", 2, {1, 2, 3, 4}},
      {"Ctrl+G \"77\" Enter", 4, {1, 2, 3, 4}},  // no such number: no current note
  };
  for (const Case& c : cases) {
    // The "q y" closes the script by quitting, so browse() returns and the pile can be checked.
    four(c.keys + " q y");
    browse();
    EXPECT_EQ(pile.current, c.current) << c.keys;
    EXPECT_EQ(numbers(), c.order) << c.keys;
    EXPECT_FALSE(pile.changed) << c.keys << ": moving notes does not change the pile";
  }
}

// Four times Space takes the index from 0 to 4, one past the last note. The active window is the
// one with a double border, so the absence of its corner character in the whole dump proves that
// none is active.
TEST_F(BrowseTest, BehindTheLastNoteNoWindowIsActive) {
  four("Space Space Space Space dump:none q y");
  browse();
  pc::HeadlessResult r = result();
  const pc::ScreenDump* d = r.dump("none");
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->cursor_hidden);
  EXPECT_EQ(d->all_text().find('\xC9'), std::string::npos) << "no double border";
}

TEST_F(BrowseTest, QuitAsksAboutUnsavedChanges) {
  four("Q dump:ask Esc dump:stay q j");
  // Set by hand after the notes are added, so the question about unsaved changes appears without
  // an edit in the script. Esc turns down the first Q, and the later "q j" quits by Just Quit.
  pile.changed = true;
  browse();
  pc::HeadlessResult r = result();
  const pc::ScreenDump* d = r.dump("ask");
  ASSERT_NE(d, nullptr);
  std::string first = "Quit:";
  // The message has 37 characters and is centred in 80 columns: (80 - 37) / 2 = 21, so the title
  // is padded to 21 columns before the message is appended.
  first.resize((80 - 37) / 2, ' ');
  EXPECT_EQ(d->line(23), first + "Changes to notes have not been saved!");
  EXPECT_EQ(d->line(24), "                 Save First     Just Quit     Don't Ask Anymore");
  EXPECT_EQ(r.dump("stay")->line(23).substr(0, 6), "Bottom") << "Escape stays";
}

// N puts the new note at the current index, pushing the original to 1; Space goes there, and C
// puts the copy behind it at 2. That makes 4 + 2 notes, and the new ones get the numbers 5 and 6,
// after the highest in use.
TEST_F(BrowseTest, NewAndCopyNotes) {
  four("N \"fresh\" Esc Space C End \" too\" Esc q d");
  // Locked before the copy is made, so the test can tell a flag that was left out of the copy from
  // one that was never set.
  pile_note(0)->flags |= note_locked;
  browse();
  ASSERT_EQ(pile_count(), 6);
  Note* fresh = pile_note(0);
  EXPECT_EQ(text(fresh), Lines{"fresh"});
  EXPECT_EQ(fresh->width, notes_params().note_width);
  EXPECT_EQ(fresh->height, notes_params().note_height);
  EXPECT_EQ(fresh->number, 5);
  // Compared as unsigned, so that a stamp with its top bit set does not count as negative.
  EXPECT_GT(std::uint32_t(fresh->stamp), 1700000000u);
  Note* orig = pile_note(1);
  Note* copy = pile_note(2);
  EXPECT_EQ(text(orig), Lines{"text"});
  EXPECT_EQ(text(copy), Lines{"text too"});
  EXPECT_STREQ(note_description(copy), "a");
  EXPECT_EQ(copy->number, 6);
  EXPECT_FALSE(copy->flags & note_locked) << "the copy is not locked";
  EXPECT_TRUE(orig->flags & note_locked);
}

TEST_F(BrowseTest, EditingALockedNoteIsRefused) {
  four("E dump:locked x q y");
  // The lock is set on the stored note before the keys run; E must then answer with the message in
  // row 23.
  pile_note(0)->flags |= note_locked;
  browse();
  EXPECT_NE(result().dump("locked")->line(23).find("Note is locked."), std::string::npos);
}

// The script answers the question first with n and then with y. Had the n deleted too, numbers 1
// and 2 would both be gone; the expected 2, 3, 4 shows that only the second answer counted. Index
// 0 stays current and now holds number 2.
TEST_F(BrowseTest, DeleteAsksAndTakesTheNoteOutOfTheWindowStack) {
  four("D dump:ask n D y q d");
  browse();
  pc::HeadlessResult r = result();
  EXPECT_EQ(r.dump("ask")->line(24), "                       Press Y to delete the current note.");
  EXPECT_EQ(numbers(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(pile.current, 0);
  // The window stack is separate from the pile, so a deleted note has to leave both; the order
  // checked above says nothing about the stack.
  for (int i = 0; i < window_count(); ++i) EXPECT_NE(window_at(i)->number, 1);
}

TEST_F(BrowseTest, DeletingANoteKeepsTheOtherWindowsOnTheDesk) {
  // Note 1 drawn, then note 2 over another part of the desk; deleting note 2
  // leaves no current note, and note 1's window stays where it was.
  start("Space D y dump:after q d");
  add_note({"first"}, 20, 8, "", 1);
  // Moved to column 40 so that it does not overlap the first window, which covers columns 5 to 24.
  add_note({"second"}, 20, 8, "", 2)->left = 40;
  pile_set_current(0);
  browse();
  pc::HeadlessResult r = result();
  const pc::ScreenDump* d = r.dump("after");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(pile_count(), 1);
  // 0xDA is the single-line corner of an inactive window, here at its unchanged place: row 2,
  // column 5. The text begins one row and one column further in.
  EXPECT_EQ(d->ch(2, 5), 0xDA) << d->all_text();
  EXPECT_EQ(d->text(3).substr(6, 5), "first");
  EXPECT_EQ(d->ch(2, 40), 0xB0) << "the deleted note's place is desk again";
}

TEST_F(BrowseTest, DeletingInTheIndexRemovesThatNotesWindow) {
  // Notes 1 and 2 drawn (2 on top), then the index: Down to note 2... the
  // windows are cleared on entry, so draw again from the index: E Esc puts
  // a note on the stack; Up, D y deletes the other one.
  four("Space Ctrl+I Up E Esc Down D y Esc q d");
  // Space makes index 1 current and Up selects index 0, whose note E and Esc open and close. Down
  // returns to index 1, so D y deletes number 2 while the window of number 1 is on the stack.
  browse();
  EXPECT_EQ(numbers(), (std::vector<int>{1, 3, 4}));
  for (int i = 0; i < window_count(); ++i) EXPECT_NE(window_at(i)->number, 2);
}

TEST_F(BrowseTest, IndexModeKeys) {
  // The index selection is pile.current itself, so it can be checked after leaving. It may stand
  // at 4, one row behind the last note, as after PgDn or Ctrl+End; in "Down Z z" the Z keys leave
  // the selection at 1.
  struct Case { std::string keys; int current; };
  const Case cases[] = {
      {"Down Down", 2}, {"Enter Right Down Down Down", 4}, {"Down Up Left", 0},
      {"PgDn", 4}, {"PgDn PgUp", 0}, {"Ctrl+End", 4}, {"Ctrl+End Ctrl+Home", 0},
      {"Down Z z", 1},
  };
  for (const Case& c : cases) {
    // Esc comes before q because quitting straight from the index would leave notes_view.index
    // set.
    four("Ctrl+I dump:index " + c.keys + " Esc q y");
    browse();
    EXPECT_EQ(pile.current, c.current) << c.keys;
    EXPECT_FALSE(notes_view.index) << "Escape leaves the index";
  }
  four("Ctrl+I dump:index Esc q y");
  browse();
  pc::HeadlessResult r = result();
  const pc::ScreenDump* d = r.dump("index");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->line(0).substr(4, 6), "Note #");
  // Seven columns from column 4: the number right-aligned in four, two blanks, then the
  // description.
  EXPECT_EQ(d->line(1).substr(4, 7), "   1  a");
  EXPECT_TRUE(d->cursor_hidden);
}

TEST_F(BrowseTest, AltIStandsInForCtrlIAndTabStaysTab) {
  four("Alt+I dump:alt Esc Tab dump:tab q y");
  browse();
  pc::HeadlessResult r = result();
  EXPECT_EQ(r.dump("alt")->line(0).substr(4, 6), "Note #");
  EXPECT_NE(r.dump("tab")->line(0).substr(4, 6), "Note #");
}

TEST_F(BrowseTest, QuitFromTheIndexLeavesTheIndexFlagSet) {
  four("Ctrl+I Down q y");
  // No Esc in this script: q is pressed with the index still open, and the selection made by Down
  // must survive as well.
  browse();
  EXPECT_TRUE(notes_view.index) << "the next time the notes open in the index";
  EXPECT_EQ(pile.current, 1);
}

TEST_F(BrowseTest, ZoomCoversTheDeskAndComesBack) {
  four("Z dump:on Z dump:off q y");
  browse();
  pc::HeadlessResult r = result();
  // Cast to an unsigned byte, since a plain char may be signed and 0xC9 would then compare as a
  // negative number.
  EXPECT_EQ(std::uint8_t(r.dump("on")->text(0)[0]), 0xC9);
  EXPECT_EQ(std::uint8_t(r.dump("on")->text(21)[79]), 0xBC) << "rows 0 to R - 4";
  EXPECT_EQ(std::uint8_t(r.dump("off")->text(0)[0]), 0xB0) << "the desk again";
  // Back at row 2, column 5 with the double border: switching zoom off restores the window's own
  // place and leaves it active.
  EXPECT_EQ(std::uint8_t(r.dump("off")->text(2)[5]), 0xC9);
  EXPECT_FALSE(pile_note(0)->flags & note_zoomed);
}

// The text between the brackets around the cursor is searched for in the descriptions. Two of them
// differ in case, so the resulting index shows which comparison was used: 1 is "SHOPPING", 2 is
// "Shopping list", and 0 means the reference was not followed.
TEST_F(BrowseTest, ReferencesFollowTheDescriptions) {
  struct Case { std::string line; int col; int current; };
  const Case cases[] = {
      {"see [Shopping] list", 8, 2},      // a capital: exact, only "Shopping list"
      {"see [shopping] list", 8, 1},      // lower case: any case, the first
      {"see [ shopping ] list", 6, 1},    // spaces inside are dropped
      {"see [shopping list", 8, 0},       // no closing bracket: nothing
      {"see] shopping]", 8, 0},           // a "]" comes first: nothing
      {"[" + std::string(82, 'S') + "]", 3, 0},  // longer than 81 characters: not followed
  };
  for (const Case& c : cases) {
    start("Enter q y");
    add_note({c.line}, 40, 8, "start");
    add_note({"x"}, 20, 8, "SHOPPING");
    add_note({"x"}, 20, 8, "Shopping list");
    // Given the same 82 letters as the long reference, so that case turns on the length limit and
    // not on a lack of notes to match.
    add_note({"x"}, 20, 8, std::string(82, 'S'));
    pile_set_current(0);
    // The cursor column selects the reference, so it is set before Enter is played.
    pile_note(0)->cursor_col = std::int16_t(c.col);
    browse();
    EXPECT_EQ(pile.current, c.current) << c.line;
    // Only the overlong line has an S as its second character; it must beep once, while an
    // unclosed bracket is passed over silently.
    EXPECT_EQ(beeps(), c.line[1] == 'S' ? 1 : 0) << c.line;
  }
}

TEST_F(BrowseTest, TabMovesBetweenReferences) {
  start("Tab Tab Shift+Tab q y");
  Note* n = add_note({"[one] and", "then [two]"}, 30, 8, "x");
  browse();
  EXPECT_EQ(n->cursor_line, 0);
  EXPECT_EQ(n->cursor_col, 1);
  start("Tab Tab q y");
  n = add_note({"[one] and", "then [two]"}, 30, 8, "x");
  browse();
  EXPECT_EQ(n->cursor_line, 1);
  EXPECT_EQ(n->cursor_col, 6);
  start("Tab q y");
  n = add_note({"no references"}, 30, 8, "x");
  n->cursor_col = 5;
  browse();
  EXPECT_EQ(n->cursor_col, 8) << "the next tab stop";
}

TEST_F(BrowseTest, DescriptionAndProperties) {
  // The dump "props" is taken between c and l. Its menu line therefore shows Locked without a
  // mark, although the lock is among the flags checked after the run.
  four("E F7 dump:desc \"new name\" Enter F8 e c dump:props l Esc Esc q y");
  browse();
  pc::HeadlessResult r = result();
  EXPECT_NE(r.dump("desc")->line(23).find("\x18 Previous Description"), std::string::npos)
      << "the description is offered as the previous entry";
  Note* n = pile_note(0);
  EXPECT_STREQ(note_description(n), "new name");
  // The mask drops the lowest flag bit, so this comparison does not depend on it.
  EXPECT_EQ(n->flags & 0xFE, note_execute | note_clear_screen | note_locked);
  const pc::ScreenDump* p = r.dump("props");
  // Execute marked at its text's offset 10; Clear Screen at offset 8.
  EXPECT_EQ(p->line(24), std::string(19, ' ') + "Execute \x0F    File     Locked      Nowrap");
  EXPECT_EQ(p->line(23), "Properties:" + std::string(15, ' ') + "Clear \x0F / Restore     Screen");
  EXPECT_TRUE(pile.changed) << "the description changed";
}

TEST_F(BrowseTest, ScrollModeMovesSizesAndFits) {
  // The window starts at row 2, column 5, 20 wide and 8 high, on a desk of 80 by 22. End gives
  // left 80 - 20 = 60 and PgDn top 22 - 8 = 14. Growing there moves the window first: PgDn
  // Shift+Down ends at top 13 with height 9, again reaching row 22.
  struct Case { std::string keys; int top, left, width, height; };
  const Case cases[] = {
      {"Right Right Down", 3, 7, 20, 8},
      {"Home PgUp", 0, 0, 20, 8},
      {"End PgDn", 14, 60, 20, 8},
      {"Shift+Right Shift+Down", 2, 5, 21, 9},
      {"Shift+Left Shift+Left Shift+Up", 2, 5, 18, 7},
      {"F", 2, 5, 8, 3},          // Fit To Text of an empty note: 8 x 3
      {"Z", 0, 0, 80, 22},
      {"Z Shift+Down", 0, 0, 80, 22},  // the desk's height from row 0: nothing
      {"PgDn Shift+Down", 13, 5, 20, 9},  // at the bottom: up one row first
      {"End Shift+Right", 2, 59, 21, 8},  // at the right edge: left one column first
  };
  for (const Case& c : cases) {
    // ScrollLock enters scroll mode before the case's keys; the Enter behind them ends it, so q
    // reaches the browse loop.
    start("ScrollLock " + c.keys + " Enter dump:after q y");
    Note* n = add_note({}, 20, 8, "x");
    browse();
    EXPECT_EQ(n->top, c.top) << c.keys;
    EXPECT_EQ(n->left, c.left) << c.keys;
    EXPECT_EQ(n->width, c.width) << c.keys;
    EXPECT_EQ(n->height, c.height) << c.keys;
    // Bit 0x10 of the BIOS shift flags is the Scroll Lock state; leaving the mode has to clear it
    // too.
    EXPECT_EQ(pc::bda_u8(pc::bda_shift_flags) & 0x10, 0) << "Enter switched Scroll Lock off";
  }
}

TEST_F(BrowseTest, ScrollLockOffLeavesScrollMode) {
  start("ScrollLock Right dump:scroll ScrollLock dump:back q y");
  Note* n = add_note({"abc"}, 20, 8, "x");
  browse();
  pc::HeadlessResult r = result();
  EXPECT_EQ(r.dump("scroll")->line(23).substr(0, 7), "Scroll:");
  // After one step to the right the window's corner stands at row 2, column 6, so this cell is
  // part of the border in both dumps.
  EXPECT_EQ(r.dump("scroll")->attr(2, 6), 0x0E) << "the border in active_colour";
  EXPECT_EQ(r.dump("back")->attr(2, 6), 0x1E);
  EXPECT_EQ(n->left, 6);
}

TEST_F(BrowseTest, InsSwitchesTheEntryModeAndTheCursorShape) {
  four("dump:insert Ins dump:typeover Ins q y");
  browse();
  pc::HeadlessResult r = result();
  EXPECT_EQ(r.dump("insert")->cursor_start, 4) << "insert: the lower half";
  EXPECT_EQ(r.dump("typeover")->cursor_start, 6) << "typeover: an underline";
  EXPECT_EQ(notes_params().entry_mode, 1);
}

// Three lines plus the border make a height of 5, and the longest line, 18 characters, a width of
// 20. At left 70 that would reach column 90, hence the move to 60. first_line starts at 1 so that
// its reset to 0 can be seen.
TEST_F(BrowseTest, FitToTextSizesTheWindowToTheLines) {
  start("ScrollLock F Enter q y");
  Note* n = add_note({"abc", "a longer line here", "x"}, 20, 8, "x");
  n->left = 70;
  n->first_line = 1;
  browse();
  EXPECT_EQ(n->height, 5);
  EXPECT_EQ(n->width, 20);
  EXPECT_EQ(n->left, 60) << "pulled back onto the screen";
  EXPECT_EQ(n->cursor_line, 2);
  EXPECT_EQ(n->cursor_col, 1) << "the end of the last text line";
  EXPECT_EQ(n->first_line, 0);
}

TEST_F(BrowseTest, KeysInTheIndexActOnTheSelectedNote) {
  four("Ctrl+I Down E End \"!\" dump:editing Esc dump:after Alt+X dump:ask j");
  // Cleared before the run, so the question asked on Alt+X can come only from the "!" typed in the
  // script.
  pile.changed = false;
  browse();
  pc::HeadlessResult r = result();
  EXPECT_EQ(text(pile_note(1)), Lines{"text!"}) << "E edited the selected note";
  EXPECT_NE(r.dump("editing")->all_text().find("text!"), std::string::npos);
  EXPECT_EQ(r.dump("after")->line(0).substr(4, 6), "Note #") << "the index is drawn again";
  EXPECT_EQ(r.dump("ask")->line(23).substr(0, 5), "Quit:") << "Alt+X asks first";
  EXPECT_TRUE(notes_view.index);
}
