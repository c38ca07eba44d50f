/*
 * Tests loading, merging, saving, naming and clearing piles against real files in each test's own
 * directory. Files are built with pile_bytes, loaded into the global pile, edited or saved, and
 * compared byte by byte or through the pile's state. Loading into a pile that has notes merges, so
 * tests call machine to get an empty pile between loads. Its key script must answer each question
 * or message in order; a dump in the script records the screen at that point, and the output is
 * parsed after the call returns.
 */
#include <sys/stat.h>

#include <filesystem>

#include "notes/tests/notes_fixture.h"
#include "platform/pc/testing/headless_run.h"

namespace {
std::string text_of(const Note* n, int i) {
  const char* t = line_text(n, i);
  return t ? std::string(t, std::size_t(line_length(n, i))) : std::string();
}
}  // namespace

TEST_F(NotesTest, LoadSaveRoundTripIsByteForByte) {
  std::string bytes = pile_bytes(sample_notes(), 12);
  write_file(path("a.jex"), bytes);
  ASSERT_EQ(load_pile(path("a").c_str(), false), 0);
  EXPECT_EQ(std::string(pile.name), path("a.jex"));
  EXPECT_EQ(pile_count(), 3);
  EXPECT_EQ(pile.next_number, 12);
  EXPECT_FALSE(pile.changed);
  EXPECT_EQ(text_of(pile_note(0), 2), "bread  ");
  // A line stored with length 0 comes back as a null line but still counts as a line, and is
  // written as length 0 again.
  EXPECT_EQ(line_text(pile_note(0), 1), nullptr);
  EXPECT_EQ(std::string(note_description(pile_note(2))), "A zoomed note");
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file(path("a.jex")), bytes);
  // A saved pile loaded and saved again under another name: the same bytes.
  std::string saved = read_file(path("a.jex"));
  // Without the fresh pile the second load would merge into the first and renumber the notes.
  machine("");
  ASSERT_EQ(load_pile(path("a.jex").c_str(), false), 0);
  std::snprintf(pile.name, sizeof pile.name, "%s", path("b.jex").c_str());
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file(path("b.jex")), saved);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  // Just a.jex and b.jex may remain.
  EXPECT_EQ(files, 2) << "no temporary file is left behind";
}

TEST_F(NotesTest, MergeInsertsBeforeTheCurrentNoteWithFreshNumbers) {
  write_file(path("base.jex"), pile_bytes(sample_notes(), 12));
  ASSERT_EQ(load_pile(path("base").c_str(), false), 0);
  pile_set_current(1);
  std::vector<TestNote> more(2);
  more[0].number = 1;
  more[0].description = "merged one";
  more[1].number = 12;
  more[1].description = "merged two";
  write_file(path("more.jex"), pile_bytes(more, 500));
  ASSERT_EQ(load_pile(path("more").c_str(), false), 0);
  ASSERT_EQ(pile_count(), 5);
  EXPECT_EQ(std::string(note_description(pile_note(1))), "merged one");
  EXPECT_EQ(std::string(note_description(pile_note(2))), "merged two");
  EXPECT_EQ(std::string(note_description(pile_note(3))), "");  // the old current note
  // The file's own numbers 1 and 12 and its next number 500 are ignored. The notes take 12 and 13
  // from the pile they join, whose next number becomes 14.
  EXPECT_EQ(int(pile_note(1)->number), 12);
  EXPECT_EQ(int(pile_note(2)->number), 13);
  EXPECT_EQ(std::string(pile.name), path("base.jex"));
  EXPECT_EQ(pile.next_number, 14);
  EXPECT_TRUE(pile.changed);
}

TEST_F(NotesTest, ForeignAndDamagedFilesAreRefusedAndWhatLoadedStaysUsable) {
  std::string good = pile_bytes(sample_notes(), 4);
  write_file(path("x.jex"), pile_bytes(sample_notes(), 4, "Jux"));
  EXPECT_EQ(load_pile(path("x").c_str(), false), jex_err_not_jex);
  EXPECT_EQ(pile_count(), 0);
  // Every truncation: a short header is not a pile, a short note block is
  // not all of the file.  The notes that were whole stay.
  for (std::size_t len = 0; len < good.size(); ++len) {
    // Each length needs an empty pile, as the notes kept from the previous round would otherwise
    // be merged with.
    machine("");
    write_file(path("t.jex"), good.substr(0, len));
    int r = load_pile(path("t").c_str(), false);
    SCOPED_TRACE(len);
    // The header is 44 bytes. At exactly 44 it is whole and promises three notes that are not
    // there, so the result changes from "not a pile" to "partial" at that length.
    ASSERT_EQ(r, len < 44 ? jex_err_not_jex : jex_err_partial);
    for (int i = 0; i < pile_count(); ++i) ASSERT_NE(pile_note(i), nullptr);
    // Editing must still work after the broken load. Short lengths leave no whole note, and then a
    // new record is used.
    EXPECT_NE(insert_text(pile_note(0) ? pile_note(0) : new_note_record(), 0, 0, "x"), -1);
  }
  // A count larger than the notes, and bytes after the last note.
  std::string more = good;
  // Changes the low byte of the note count from 3 to 5; the three notes present are still loaded.
  more[0] = 5;
  write_file(path("c.jex"), more);
  machine("");
  EXPECT_EQ(load_pile(path("c").c_str(), false), jex_err_partial);
  EXPECT_EQ(pile_count(), 3);
  machine("");
  write_file(path("d.jex"), good + "?");
  EXPECT_EQ(load_pile(path("d").c_str(), false), jex_err_partial);
  EXPECT_EQ(pile_count(), 3);
  // A partial load still gives the pile the file's name, unlike a load that runs out of memory.
  EXPECT_EQ(std::string(pile.name), path("d.jex"));
}

TEST_F(NotesTest, InteractiveLoadShowsTheMessage) {
  machine("dump:shown x");
  // The text is 48 bytes, longer than a header, so it is refused for its signature and not for its
  // length.
  write_file(path("x.jex"), "this is a text file, not a pile of notes at all!");
  EXPECT_EQ(load_pile(path("x").c_str(), true), jex_err_not_jex);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("shown"), nullptr);
  EXPECT_EQ(r.dump("shown")->line(23).substr(0, 6), "ERROR:");
  EXPECT_TRUE(r.dump("shown")->contains("Not a Jex file."));
}

TEST_F(NotesTest, MissingFileReturnsMinusOne) {
  // A file that cannot be opened gives -1, while the contents of a file are reported with the
  // positive jex_err codes.
  EXPECT_EQ(load_pile(path("nothing").c_str(), false), -1);
  machine("dump:shown x");
  EXPECT_EQ(load_pile(path("nothing").c_str(), true), -1);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("shown")->contains("File not found."));
}

TEST_F(NotesTest, NameOverSixtyFourCharactersIsRefusedNotCut) {
  std::string longname = std::string(70, 'n');
  // A good pile waits under the first 64 characters of the name: a load that cut the name would
  // find it and leave three notes in the pile.
  write_file(longname.substr(0, 64), pile_bytes(sample_notes(), 4));
  machine("dump:shown x");
  EXPECT_EQ(load_pile(longname.c_str(), true), -1);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("shown")->contains("File name too long."));
  EXPECT_EQ(pile_count(), 0);
}

TEST_F(NotesTest, BackupKeepsThePreviousPileAndPermissionsStay) {
  // TearDown puts the saved parameters back, so the setting does not reach other tests.
  notes_params().make_backups = 1;
  std::string first = pile_bytes(sample_notes(), 4);
  write_file(path("notes.jex"), first);
  ::chmod(path("notes.jex").c_str(), 0640);
  ASSERT_EQ(load_pile(path("notes").c_str(), false), 0);
  ASSERT_EQ(insert_text(pile_note(0), 0, 0, "MILK"), 0);
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(read_file(path("notes.bak")), first);
  EXPECT_NE(read_file(path("notes.jex")), first);
  struct stat st;
  ASSERT_EQ(::stat(path("notes.jex").c_str(), &st), 0);
  // The group read bit of 0640 has to survive the save, although the contents are replaced.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(NotesTest, FailedWriteKeepsTheOldPileAndTheChanges) {
  std::string first = pile_bytes(sample_notes(), 4);
  write_file(path("p.jex"), first);
  ASSERT_EQ(load_pile(path("p").c_str(), false), 0);
  insert_text(pile_note(2), 0, 0, "changed");
  machine("dump:shown x");  // a new screen; the pile is loaded again below
  ASSERT_EQ(load_pile(path("p").c_str(), false), 0);
  insert_text(pile_note(2), 0, 0, "changed");
  // Lets the write go on below 100 bytes and then fails it. The pile is about twice that long, so
  // the failure comes part way through, when a file written in place would already be damaged.
  pile_write_hook = [](long written) { return written < 100; };
  EXPECT_EQ(save_pile(), -1);
  EXPECT_EQ(read_file(path("p.jex")), first);
  EXPECT_TRUE(pile.changed);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("shown")->contains("Disk Full."));
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file();
  // The unfinished file is removed too, leaving p.jex alone.
  EXPECT_EQ(files, 1);
}

TEST_F(NotesTest, UnwritableDirectoryReportsAndKeepsTheChanges) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  write_file(path("p.jex"), pile_bytes(sample_notes(), 4));
  machine("dump:shown x");
  ASSERT_EQ(load_pile(path("p").c_str(), false), 0);
  insert_text(pile_note(0), 0, 0, "x");
  ::chmod(".", 0500);
  // The pile file itself may be written, but no file can be created beside it, and the save needs
  // that. The permission is given back right after, so that the next run can empty the directory.
  EXPECT_EQ(save_pile(), -1);
  ::chmod(".", 0700);
  EXPECT_TRUE(pile.changed);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("shown")->contains("Access denied."));
}

TEST_F(NotesTest, SaveAsksForANameAndForAnExistingFile) {
  write_file(path("taken.jex"), "old");
  // First answer: an existing name, refused with n; then a new one.
  std::string script = "\"" + path("taken") + "\" Enter dump:exists n \"" + path("fresh") + "\" Enter";
  machine(script);
  Note* n = new_note_record();
  pile_insert(0, n);
  insert_text(n, 0, 0, "text");
  // Both saves read from the one script: this one takes the first name and the n, and returns -1
  // with the file untouched; the second takes the other name.
  EXPECT_EQ(save_pile(), -1);
  EXPECT_EQ(read_file(path("taken.jex")), "old");
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  ASSERT_NE(r.dump("exists"), nullptr);
  EXPECT_EQ(r.dump("exists")->line(24).substr(20), "Press Y if you still want use this name.");
  EXPECT_TRUE(r.dump("exists")->contains("already exists."));
  EXPECT_EQ(save_pile(), 0);
  EXPECT_EQ(std::string(pile.name), path("fresh.jex"));
  EXPECT_TRUE(std::filesystem::exists(path("fresh.jex")));
  EXPECT_FALSE(pile.changed);
}

TEST_F(NotesTest, EmptyPileIsNeverSavedAndNeverAsks) {
  // The pile has no name and the script holds no keys, so a question for the name would have no
  // answer here. An empty pile returns 0 before that point.
  EXPECT_EQ(save_pile(), 0);
  pile.changed = true;
  // The changed mark alone does not raise the question; there must be notes to lose.
  EXPECT_EQ(confirm_discard("Quit"), 0);
}

TEST_F(NotesTest, UnsavedChangesQuestion) {
  struct Case { const char* key; int result; bool changed_after; };
  const Case cases[] = {
      {"d", 0, false}, {"J", 0, true}, {"y", 0, true}, {"x", -1, true}, {"Esc", -1, true},
  };
  // 0 means go on and -1 means stay. D also clears the changed mark, J and Y leave it set, and any
  // other key counts as a refusal.
  for (const Case& c : cases) {
    machine(std::string("dump:q ") + c.key);
    pile_insert(0, new_note_record());
    pile.changed = true;
    SCOPED_TRACE(c.key);
    EXPECT_EQ(confirm_discard("Quit"), c.result);
    EXPECT_EQ(pile.changed, c.changed_after);
    // Whatever was pressed, the caller finds Esc as the current key.
    EXPECT_EQ(current_key, key_esc);
    pc::HeadlessResult r = pc::parse_dump_stream(h->output());
    const pc::ScreenDump* d = r.dump("q");
    EXPECT_EQ(d->line(23).substr(0, 5), "Quit:");
    // The choices are centred on 80 columns: 46 characters leave 17 on the left. For Clear below,
    // 25 characters leave 27.
    EXPECT_EQ(d->line(24), std::string(17, ' ') + "Save First     Just Quit     Don't Ask Anymore");
  }
  machine("dump:c d");
  pile_insert(0, new_note_record());
  pile.changed = true;
  EXPECT_EQ(confirm_discard("Clear"), 0);  // D works for every action
  pc::HeadlessResult rc = pc::parse_dump_stream(h->output());
  EXPECT_EQ(rc.dump("c")->line(24),
            std::string(27, ' ') + "Save First     Just Clear");
}

TEST_F(NotesTest, SaveAnswerSavesAndGoesOnOnlyWhenSaved) {
  write_file(path("s.jex"), pile_bytes(sample_notes(), 4));
  machine("S");
  ASSERT_EQ(load_pile(path("s").c_str(), false), 0);
  insert_text(pile_note(0), 0, 0, "new");
  EXPECT_EQ(confirm_discard("Quit"), 0);
  EXPECT_FALSE(pile.changed);
  // insert_text writes over what is there: "new" replaces the first three letters of "milk" and
  // the k stays.
  EXPECT_EQ(text_of(pile_note(0), 0), "newk");
}

TEST_F(NotesTest, ClearEmptiesThePileAndForgetsItsName) {
  write_file(path("s.jex"), pile_bytes(sample_notes(), 40));
  ASSERT_EQ(load_pile(path("s").c_str(), false), 0);
  clear_pile();  // unchanged: no question
  EXPECT_EQ(pile_count(), 0);
  EXPECT_EQ(std::string(pile.name), "");
  // The numbering starts afresh, although the file had set the next number to 40.
  EXPECT_EQ(pile.next_number, 1);
  EXPECT_EQ(pile.current_note, nullptr);
}

TEST_F(NotesTest, ErrorTable) {
  const std::pair<int, const char*> table[] = {
      {1, "Not enough memory to do that."}, {2, "Not all the file was loaded."},
      {3, "Note is locked."}, {4, "Printer not ready."}, {5, "Could not find COMSPEC."},
      {9, "Long lines were split."}, {10, "Nulls converted to spaces."},
      {11, "Not a Jex file."}, {12, "Nothing to print."}, {6, "Unspecified Jex error."},
      {0, "Unspecified Jex error."}};
  // Codes without an entry, such as 6 and 0, get the general text.
  for (auto& [code, text] : table) EXPECT_STREQ(jex_error_text(code), text) << code;
  machine("dump:box x");
  show_error(4);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  const pc::ScreenDump* d = r.dump("box");
  // The prompt has 26 characters and ends at the right edge: 54 + 26 = 80.
  EXPECT_EQ(d->line(24), std::string(54, ' ') + "Press any key to continue.");
  EXPECT_EQ(h->beeps().size(), 1u);
}

// File notes: their text comes from and goes to their own file through the
// text-file hooks; the pile holds line count 0 for them.
namespace {
int imports = 0, exports = 0;
bool export_fails = false;
// Goes through insert_text and therefore marks the note changed; the loader has to take that mark
// off again.
int fake_import(Note* n, bool) {
  ++imports;
  return insert_text(n, 0, 0, "from the file");
}
// Clears the note's changed mark on success, as save_pile goes by that mark to decide whether to
// export. On failure the mark stays, which brings the retry.
int fake_export(Note* n, bool) {
  ++exports;
  if (export_fails) return -1;
  n->flags &= std::uint16_t(~note_changed);
  return 0;
}
}  // namespace

TEST_F(NotesTest, FileNotesUseTheirOwnFile) {
  // The counters and the failure switch are globals, so the test sets them before use.
  imports = exports = 0;
  export_fails = false;
  pile_import_text = fake_import;
  pile_export_text = fake_export;
  TestNote f;
  f.flags = note_file;
  f.description = "external.txt";
  std::string bytes = pile_bytes({f}, 2);
  write_file(path("f.jex"), bytes);
  ASSERT_EQ(load_pile(path("f").c_str(), false), 0);
  EXPECT_EQ(imports, 1);
  EXPECT_EQ(text_of(pile_note(0), 0), "from the file");
  EXPECT_FALSE(pile_note(0)->flags & note_changed) << "text read from the file is no change";
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(exports, 0) << "an unedited File note's file is not written";
  EXPECT_EQ(read_file(path("f.jex")), bytes) << "line count 0";
  // An edit is written to the file by the next save, once.
  insert_text(pile_note(0), 0, 0, "edited ");
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(exports, 1);
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(exports, 1) << "unchanged text is not written again";
  // An export that fails keeps the text in the pile file, and the note
  // changed: the next save still writes it to the file.
  insert_text(pile_note(0), 1, 0, "more");
  export_fails = true;
  // The save as a whole succeeds, because the text that could not go to its own file is stored in
  // the pile.
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(exports, 2);
  EXPECT_TRUE(pile_note(0)->flags & note_changed);
  ASSERT_EQ(save_pile(), 0);
  EXPECT_EQ(exports, 3) << "tried again";
  EXPECT_NE(read_file(path("f.jex")).find("more"), std::string::npos) << "still kept in the pile";
  // With an empty pile and no import hook, the text found after this load can come from nothing
  // but the pile file.
  pile = Pile{};
  pile_import_text = nullptr;
  ASSERT_EQ(load_pile(path("f").c_str(), false), 0);
  EXPECT_EQ(text_of(pile_note(0), 1), "more");
}

TEST_F(NotesTest, FullPoolWhileLoadingKeepsTheNotesReadSoFar) {
  notes_params().pile_memory_k = 10;
  // The smaller pool size is set before this call, which rebuilds the pool.
  machine("dump:full x");
  std::vector<TestNote> many(60);
  for (int i = 0; i < 60; ++i) {
    many[i].number = i + 1;
    many[i].description = "note " + std::to_string(i);
    many[i].lines.assign(5, std::string(30, char('a' + i % 26)));
  }
  write_file(path("big.jex"), pile_bytes(many, 61));
  EXPECT_EQ(load_pile(path("big").c_str(), true), jex_err_memory);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("full")->contains("Not enough memory to do that."));
  int loaded = pile_count();
  EXPECT_GT(loaded, 5);
  EXPECT_LT(loaded, 60);
  EXPECT_EQ(std::string(pile.name), "");  // the pile keeps its name
  // Stops before the last loaded note, which may have been cut short when the pool ran out; the
  // ones before it must be whole.
  for (int i = 0; i + 1 < loaded; ++i) {
    ASSERT_EQ(line_count(pile_note(i)), 5) << i;
    ASSERT_EQ(std::string(line_text(pile_note(i), 4)), std::string(30, char('a' + i % 26)));
  }
  EXPECT_TRUE(pile.changed);
}

TEST_F(NotesTest, SaveThroughASymbolicLinkReplacesTheFileItNames) {
  std::filesystem::create_directory("real");
  write_file("real/p.jex", pile_bytes(sample_notes(), 4));
  std::filesystem::create_symlink("real/p.jex", "p.jex");
  ASSERT_EQ(load_pile("p", false), 0);
  insert_text(pile_note(0), 0, 0, "MILK");
  ASSERT_EQ(save_pile(), 0);
  // The link has to remain a link: renaming a new file onto p.jex would put a plain file in its
  // place and leave real/p.jex old.
  EXPECT_TRUE(std::filesystem::is_symlink("p.jex"));
  EXPECT_EQ(read_file("real/p.jex").find("MILK") != std::string::npos, true);
}

TEST_F(NotesTest, FileNoteWithANameTooLongIsNeitherReadNorWrittenAsAFile) {
  imports = exports = 0;
  pile_import_text = fake_import;
  pile_export_text = fake_export;
  TestNote f;
  f.flags = note_file;
  // A File note's description is the name of its file, and 70 characters are over the limit of 64.
  f.description = std::string(70, 'f');
  write_file(path("long.jex"), pile_bytes({f}, 2));
  // Two pairs of dump and key, as both the load and the save stop to show the message.
  machine("dump:load x dump:save x");
  EXPECT_EQ(load_pile(path("long").c_str(), true), jex_err_name_long);
  EXPECT_EQ(imports, 0);
  // The note is kept, without text, in spite of the error returned.
  EXPECT_EQ(line_count(pile_note(0)), 0);
  insert_text(pile_note(0), 0, 0, "kept in the pile");
  // The save reports the name but still returns 0, with the text stored in the pile file.
  EXPECT_EQ(save_pile(), 0);
  EXPECT_EQ(exports, 0);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("load")->contains("File name too long."));
  EXPECT_TRUE(r.dump("save")->contains("File name too long."));
  EXPECT_NE(read_file(path("long.jex")).find("kept in the pile"), std::string::npos);
}

TEST_F(NotesTest, NameGivesThePileANameAndWritesNothing) {
  machine("\"other\" Enter");
  pile_insert(0, new_note_record());
  name_pile();
  EXPECT_EQ(std::string(pile.name), "other.jex");
  // The field keeps the answer as typed, while the pile's name gets the extension.
  EXPECT_EQ(std::string(pile.file_field), "other");
  EXPECT_FALSE(std::filesystem::exists("other.jex"));
  machine("Enter");  // an empty answer changes nothing
  std::snprintf(pile.name, sizeof pile.name, "kept.jex");
  name_pile();
  EXPECT_EQ(std::string(pile.name), "kept.jex");
}

TEST_F(NotesTest, ReadOnlyPileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  std::string first = pile_bytes(sample_notes(), 4);
  write_file(path("ro.jex"), first);
  ::chmod("ro.jex", 0444);
  machine("dump:shown x");
  ASSERT_EQ(load_pile("ro", false), 0);
  insert_text(pile_note(0), 0, 0, "x");
  // The directory can be written, so renaming a new file over this one would work. The refusal has
  // to come from the read-only mode of the file itself.
  EXPECT_EQ(save_pile(), -1);
  EXPECT_EQ(read_file("ro.jex"), first);
  EXPECT_TRUE(pile.changed);
  pc::HeadlessResult r = pc::parse_dump_stream(h->output());
  EXPECT_TRUE(r.dump("shown")->contains("Access denied."));
}
