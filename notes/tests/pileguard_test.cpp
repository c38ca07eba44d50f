// Two copies of the notes on one pile file: neither overwrites the other's
// save unasked, and a save under way keeps a second one off.
#include <cstdio>
#include <filesystem>

#include "notes/tests/notes_fixture.h"
#include "platform/dos/lock.h"
#include "platform/pc/testing/headless_run.h"

namespace {

// What another copy's save does: a new file renamed over the pile.
void other_copy_saves(const std::string& name, const std::string& bytes) {
  write_file(name + ".other", bytes);
  std::filesystem::rename(name + ".other", name);
}

std::vector<TestNote> other_notes() {
  std::vector<TestNote> n(1);
  n[0].number = 7;
  n[0].description = "the other copy's note";
  n[0].lines = {"theirs"};
  return n;
}

}  // namespace

TEST_F(NotesTest, SaveOverAPileAnotherCopySavedAsksAndNoKeepsBoth) {
  write_file("p.jex", pile_bytes(sample_notes(), 4));
  machine("dump:asked n \"mine\" Enter");
  ASSERT_EQ(load_pile("p", false), 0);
  std::string theirs = pile_bytes(other_notes(), 8);
  other_copy_saves("p.jex", theirs);
  ASSERT_EQ(insert_text(pile_note(0), 0, 0, "MINE "), 0);

  EXPECT_EQ(save_pile(), -1);
  EXPECT_EQ(read_file("p.jex"), theirs);
  EXPECT_TRUE(pile.changed);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("asked"), nullptr);
  EXPECT_TRUE(r.dump("asked")->contains("Pile p.jex was changed by another program."));
  EXPECT_EQ(r.dump("asked")->line(24).substr(20), "Press Y to overwrite it anyway.");

  // Saved under another name, this copy's work is whole beside theirs.
  name_pile();
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file("p.jex"), theirs);
  machine("");
  ASSERT_EQ(load_pile("mine", false), 0);
  ASSERT_EQ(pile_count(), 3);
  EXPECT_EQ(std::string(line_text(pile_note(0), 0), 5), "MINE ");
}

TEST_F(NotesTest, SaveOverAPileAnotherCopySavedOverwritesOnYOnly) {
  // A name too long to share the line with the question is left out of it.
  const std::string p = "a-pile-with-a-name-as-long-as-the-prompt.jex";
  write_file(p, pile_bytes(sample_notes(), 4));
  machine("dump:asked y");
  ASSERT_EQ(load_pile(p.c_str(), false), 0);
  other_copy_saves(p, pile_bytes(other_notes(), 8));
  ASSERT_EQ(insert_text(pile_note(0), 0, 0, "MINE "), 0);
  ASSERT_EQ(save_pile(), 0);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("asked"), nullptr);
  EXPECT_EQ(r.dump("asked")->line(23).substr(0, 5), "Save:");
  EXPECT_TRUE(r.dump("asked")->contains("This pile was changed by another program."));
  EXPECT_FALSE(pile.changed);
  std::string mine = read_file(p);
  EXPECT_EQ(mine.substr(0, 2), std::string("\3\0", 2));
  // The file is now this copy's own: the next save asks nothing (the key
  // script is used up, so a question would end the test).
  ASSERT_EQ(insert_text(pile_note(1), 0, 0, "more"), 0);
  EXPECT_EQ(save_pile(), 0);
  EXPECT_NE(read_file(p), mine);
}

TEST_F(NotesTest, SaveWhileAnotherCopyIsSavingIsRefused) {
  std::string first = pile_bytes(sample_notes(), 4);
  write_file("p.jex", first);
  machine("dump:busy x");
  ASSERT_EQ(load_pile("p", false), 0);
  ASSERT_EQ(insert_text(pile_note(0), 0, 0, "MINE "), 0);
  dos::file_lock other;  // the other copy, in the middle of its save
  ASSERT_EQ(other.exclusive("p.jex", 0), dos::lock_taken);

  EXPECT_EQ(save_pile(), -1);
  EXPECT_EQ(read_file("p.jex"), first);
  EXPECT_TRUE(pile.changed);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("busy"), nullptr);
  EXPECT_TRUE(r.dump("busy")->contains("Another program is saving this pile."));
  EXPECT_TRUE(r.dump("busy")->contains("ERROR:"));

  // Its save done (the file is as it was): this one saves without a question.
  other.release();
  EXPECT_EQ(save_pile(), 0);
  EXPECT_FALSE(pile.changed);
  EXPECT_NE(read_file("p.jex"), first);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "no lock file is left beside the pile";
}

// The one-copy saves that must not ask (the key script is empty: a question
// would end the test).
TEST_F(NotesTest, SavesOfThisCopysOwnFileDoNotAsk) {
  struct Case {
    const char* what;
    void (*between)();  // after the load and first save, before the last save
    bool load_again;    // then the pile is read afresh
  };
  const Case cases[] = {
      {"saved twice", [] {}, false},
      {"deleted by someone since", [] { std::filesystem::remove("p.jex"); }, false},
      {"another copy saved, then this one loaded again",
       [] { other_copy_saves("p.jex", pile_bytes(other_notes(), 8)); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine("");
    write_file("p.jex", pile_bytes(sample_notes(), 4));
    ASSERT_EQ(load_pile("p", false), 0);
    ASSERT_EQ(insert_text(pile_note(0), 0, 0, "a"), 0);
    ASSERT_EQ(save_pile(), 0);
    c.between();
    if (c.load_again) {
      machine("");
      ASSERT_EQ(load_pile("p", false), 0);
    }
    ASSERT_EQ(insert_text(pile_note(0), 0, 0, "b"), 0);
    EXPECT_EQ(save_pile(), 0);
    EXPECT_FALSE(pile.changed);
  }
  // An unnamed pile given an existing file's name: asked once, by the name
  // question, not again by the save.
  write_file("taken.jex", "old");
  machine("\"taken\" Enter y");
  Note* n = new_note_record();
  pile_insert(0, n);
  insert_text(n, 0, 0, "text");
  EXPECT_EQ(save_pile(), 0);
  EXPECT_NE(read_file("taken.jex"), "old");
}
