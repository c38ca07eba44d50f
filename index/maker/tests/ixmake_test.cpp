// The builder as a program: command line, messages, files it writes.
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"

namespace {

using ixmake_run_test = scratch;

const char* const usage_text =
    "\nCorvel Index v1.0 (c) Corvel Software\n\n"
    "Usage:   ixmake indexname [@]file1 [file2...] [/Fdddd] [/Odddd] [/Waaaa] [/C]\n\n"
    "Options: @       Indictates a file which contains a LIST of files to index.\n"
    "         /Fdddd  Gives an indication of the number of FILES to be indexed.\n"
    "                 This does not have to be exact, but will result in more\n"
    "                 efficient indexing.\n"
    "         /Odddd  Specifies an OFFSET into the files being indexed where a\n"
    "                 meaningful description of that file might be found.\n"
    "         /Waaaa  Describes the characters that comprise a WORD.  A dash\n"
    "                 character  -  can be used to indicate a range of letters.\n"
    "         /C      Compresses the database once all the files have been\n"
    "                 indexed.  This will lead to saving of disk storage, but a\n"
    "                 somewhat slower reindexing of files.\n"
    "\nExample: ixmake mysource *.c /F300 /O20 /Wa-zA-Z0-9_\n\n";

TEST_F(ixmake_run_test, usage_with_too_few_arguments) {
  for (const char* args : {"", "idx", "idx /C", "/C idx -s"}) {
    run_result r = ixmake(args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.out.rfind(usage_text, 0), 0u) << args << "\n" << r.out;
    EXPECT_NE(r.out.find("mysource"), std::string::npos);
    EXPECT_FALSE(exists("idx.wdt"));
  }
}

TEST_F(ixmake_run_test, bad_options_are_refused_before_anything_is_created) {
  file("a.txt", "alpha");
  struct {
    const char* option;
    const char* text;
  } cases[] = {
      {"/F-1", "Invalid file count /F-1"},
      {"/F40000", "Invalid file count /F40000"},  // low 16 bits read as negative
      {"/Wabcdefghijklmnopqrstuvwxyz0123456789ABCD", "at most 39 characters"},
      {"/Wz-a", "Invalid word characters /Wz-a"},  // a range that gives no characters
      {"/Wa-", "Invalid word characters /Wa-"},
      {"/Fabc", "Invalid file count /Fabc"},
      {"/F30x", "Invalid file count /F30x"},
      {"/Oabc", "Invalid description offset /Oabc"},
  };
  for (const auto& c : cases) {
    run_result r = ixmake(std::string("idx a.txt ") + c.option);
    EXPECT_EQ(r.status, 1) << c.option;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << r.out;
    EXPECT_FALSE(exists("idx.wdt"));
    EXPECT_FALSE(exists("idx.fdt"));
  }
  // 39 characters are fine; a number whose low 16 bits are positive too.
  run_result r = ixmake("idx a.txt /Wabcdefghijklmnopqrstuvwxyz0123456789ABC /F70000");
  EXPECT_EQ(r.status, 0) << r.out;
  db_content c;
  ASSERT_TRUE(read_db(dir / "idx", c));
  EXPECT_EQ(c.wh.set_size, 70000 % 65536 / 8 + 1);
}

TEST_F(ixmake_run_test, new_database_layout) {
  run_result r = ixmake("idx nothing*.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\nIndexing complete.\n0 bytes in 0 files processed in 0 seconds.\n");
  std::string wdt = bytes("idx.wdt"), fdt = bytes("idx.fdt");
  ASSERT_EQ(wdt.size(), 137u);
  EXPECT_EQ(wdt.substr(0, 7), "Ixd 1.0");
  EXPECT_EQ(le16(wdt, 7), 0);
  EXPECT_EQ(le32(wdt, 9), 0u);
  EXPECT_EQ(le16(wdt, 13), 64);
  EXPECT_EQ(le16(wdt, 15), 8);
  EXPECT_EQ(wdt.substr(17, 10), std::string("a-zA-Z0-9\0", 10));
  EXPECT_EQ(wdt.substr(27), std::string(110, '\0'));
  ASSERT_EQ(fdt.size(), 93u);
  EXPECT_EQ(fdt.substr(0, 7), "Ixd 1.0");
  EXPECT_EQ(fdt.substr(7), std::string(86, '\0'));
  EXPECT_EQ(bytes("idx.wix").size(), 1030u);
  EXPECT_EQ(bytes("idx.fix").size(), 1030u);

  // /F300 for a new database; /F and /W for an existing one change nothing.
  ixmake("big nothing /F300");
  std::string big = bytes("big.wdt");
  EXPECT_EQ(le16(big, 15), 38);
  EXPECT_EQ(le16(big, 13), 304);
  file("w.txt", "x_y");
  ixmake("big w.txt /F9000 /Wa-z_");
  big = bytes("big.wdt");
  EXPECT_EQ(le16(big, 15), 38);
  EXPECT_EQ(big.substr(17, 10), std::string("a-zA-Z0-9\0", 10));
  db_content c;
  ASSERT_TRUE(read_db(dir / "big", c));
  ASSERT_EQ(c.words.size(), 2u);  // x and y: the stored characters count
}

TEST_F(ixmake_run_test, index_name_is_cut_at_the_first_dot_of_its_last_part) {
  file("a.txt", "alpha");
  fs::create_directories(dir / "sub.d");
  EXPECT_EQ(ixmake("sub.d/idx.wix.old a.txt").status, 0);
  EXPECT_TRUE(exists("sub.d/idx.wdt"));
  run_result r = ixmake(".hidden a.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open index [.hidden].\n");
}

TEST_F(ixmake_run_test, adding_unchanged_and_touched_files) {
  file("a.txt", "Hello world\nthe end\n");
  file("b.txt", "world peace");
  set_time(dir / "a.txt", 0);
  set_time(dir / "b.txt", 10);
  file("list", "a.txt\nb.txt\n");
  run_result r = ixmake("idx @list");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "  Adding: [a.txt       ] ...3 words processed.\n"
            "  Adding: [b.txt       ] ...2 words processed.\n"
            "\nIndexing complete.\n"
            "31 bytes in 2 files processed in 0 seconds.\n");
  EXPECT_TRUE(database_matches_files(dir, "idx"));
  std::string wdt1 = bytes("idx.wdt"), fdt1 = bytes("idx.fdt"), wix1 = bytes("idx.wix"), fix1 = bytes("idx.fix");

  // Unchanged: only the headers are written, with the same bytes.
  r = ixmake("idx @list");
  EXPECT_EQ(r.out,
            "Skipping: [a.txt       ] has not changed.\n"
            "Skipping: [b.txt       ] has not changed.\n"
            "\nIndexing complete.\n"
            "0 bytes in 0 files processed in 0 seconds.\n");
  EXPECT_EQ(bytes("idx.wdt"), wdt1);
  EXPECT_EQ(bytes("idx.fdt"), fdt1);
  EXPECT_EQ(bytes("idx.wix"), wix1);
  EXPECT_EQ(bytes("idx.fix"), fix1);

  // A new time stamp alone makes it an update; new content replaces the bits.
  set_time(dir / "a.txt", 100);
  r = ixmake("idx a.txt");
  EXPECT_TRUE(starts_with(r.out, "Updating: [a.txt       ] ...3 words processed.\n"));
  file("a.txt", "peace only");
  set_time(dir / "a.txt", 200);
  r = ixmake("idx a.txt");
  EXPECT_TRUE(starts_with(r.out, "Updating: [a.txt       ] ...2 words processed.\n"));
  EXPECT_TRUE(database_matches_files(dir, "idx"));
  db_content c;
  ASSERT_TRUE(read_db(dir / "idx", c));
  EXPECT_EQ(c.fh.file_count, 2u);
  for (const auto& [w, set] : c.words) {
    if (w == "hello") {
      EXPECT_EQ(set[0], 0x00);
    } else if (w == "peace") {
      EXPECT_EQ(set[0], 0xC0);
    } else if (w == "world") {
      EXPECT_EQ(set[0], 0x40);
    }
  }
}

TEST_F(ixmake_run_test, file_records_and_descriptions) {
  file("a.txt", "0123456789First line here\r\nsecond");
  file("b.txt", std::string(120, 'x'));
  set_time(dir / "a.txt", 0);
  ixmake("idx a.txt b.txt /O10");
  ixmake("far a.txt /O1000");
  std::string fdt = bytes("idx.fdt");
  ASSERT_EQ(fdt.size(), 93u + 2 * 88);
  EXPECT_EQ(le32(fdt, 9), 2u);
  EXPECT_EQ(le32(fdt, 93 + 4), 33u);
  EXPECT_EQ(fdt.substr(93 + 8, 80), "First line here" + std::string(65, ' '));
  EXPECT_EQ(fdt.substr(93 + 88 + 8, 80), std::string(80, 'x'));
  dos::stamp st;
  ASSERT_EQ(dos::path_stamp((dir / "a.txt").string(), st), 0);
  EXPECT_EQ(le16(fdt, 93), st.time);
  EXPECT_EQ(le16(fdt, 95), st.date);
  EXPECT_EQ(bytes("far.fdt").substr(93 + 8, 80), std::string(80, ' '));
  // Keys: name first, upper case, directory after the ";".
  fs::create_directories(dir / "docs");
  file("docs/notes.txt", "n");
  ixmake("keys docs/*.txt");
  db_content c;
  ASSERT_TRUE(read_db(dir / "keys", c));
  ASSERT_EQ(c.files.size(), 1u);
  EXPECT_EQ(c.files[0].first, "NOTES.TXT;DOCS/");
}

TEST_F(ixmake_run_test, words_stop_words_and_counts) {
  file("a.txt", "Don't-stop Hello");
  file("b.txt", ",,, ... !!!");
  file("c.txt", "the and of");
  file("notindex.wds", "Hello\n");
  run_result r = ixmake("idx a.txt b.txt c.txt");
  EXPECT_NE(r.out.find("[a.txt       ] ...4 words processed.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Adding: [b.txt       ] ...0 words processed.\n"), std::string::npos);
  EXPECT_NE(r.out.find("  Adding: [c.txt       ] ...3 words processed.\n"), std::string::npos);
  db_content c;
  ASSERT_TRUE(read_db(dir / "idx", c));
  std::vector<std::string> keys;
  for (auto& w : c.words) keys.push_back(w.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"and", "don", "hello", "of", "stop", "t", "the"}));
  EXPECT_EQ(c.fh.file_count, 3u);

  file("notindex.wds", "hello\nthe and of\n");
  file("d.txt", "Hello HELLO the and");
  r = ixmake("two d.txt a.txt");
  EXPECT_NE(r.out.find("[d.txt       ] ...0 words processed.\n"), std::string::npos) << r.out;
  ASSERT_TRUE(read_db(dir / "two", c));
  keys.clear();
  for (auto& w : c.words) keys.push_back(w.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"don", "stop", "t"}));
}

TEST_F(ixmake_run_test, stop_words_from_the_program_directory_or_nowhere) {
  fs::remove(dir / "notindex.wds");
  file("a.txt", "the cat");
  run_result r = ixmake("idx a.txt");
  // The shipped file beside the program is used.
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("1 words processed."), std::string::npos) << r.out;
  // Found nowhere: the copied program has no file beside it.
  fs::copy_file(ixmake_bin(), dir / "ixmake-copy");
  std::string cmd = "cd '" + dir.string() + "' && ./ixmake-copy idx2 a.txt > out2 2>&1";
  int rc = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(rc), 1);
  EXPECT_EQ(zero_seconds(bytes("out2")),
            "Could not find file [notindex.wds].\n\nIndexing complete.\n0 bytes in 0 files processed in 0 seconds.\n");
  EXPECT_TRUE(database_matches_files(dir, "idx2"));
}

TEST_F(ixmake_run_test, skips_own_files_excluded_and_missing_files) {
  file("OLD.WIX", "x");
  file("Notindex.Fls", "README\n*.bak\n");
  file("other.Fdt", "x");
  file("readme.txt", "r");
  file("README1.DOC", "r");
  file("keep.txt", "k");
  file("keep.bak", "k");
  file("l", "OLD.WIX Notindex.Fls notindex.WDS other.Fdt x.ixj readme.txt README1.DOC keep.bak keep.txt @nolist missing.txt");
  file("x.ixj", "j");
  file("empty.lst", "");
  run_result r = ixmake("idx @l @empty.lst @nolist");
  EXPECT_EQ(r.out,
            "Skipping: [OLD.WIX     ] Ixd file.\n"
            "Skipping: [Notindex.Fls] Ixd file.\n"
            "Skipping: [notindex.wds] Ixd file.\n"
            "Skipping: [other.Fdt   ] Ixd file.\n"
            "Skipping: [x.ixj       ] Ixd file.\n"
            "Skipping: [readme.txt  ] at user request.\n"
            "Skipping: [README1.DOC ] at user request.\n"
            "Skipping: [keep.bak    ] at user request.\n"
            "  Adding: [keep.txt    ] ...1 words processed.\n"
            "Skipping: [empty.lst   ] could not process.\n"
            "Skipping: [nolist      ] not found.\n"
            "\nIndexing complete.\n"
            "1 bytes in 1 files processed in 0 seconds.\n");
  // An empty exclusion file excludes nothing.
  file("Notindex.Fls", "");
  r = ixmake("idx readme.txt");
  EXPECT_TRUE(starts_with(r.out, "  Adding: [readme.txt  ] ...1 words processed.\n")) << r.out;
}

TEST_F(ixmake_run_test, too_long_key_is_skipped) {
  std::string deep = std::string(61, 'd') + "/" + std::string(52, 'e');  // a path of 120 characters
  fs::create_directories(dir / deep);
  file(deep + "/a.txt", "word");
  run_result r = ixmake("idx '" + deep + "/a.txt'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "Skipping: [a.txt       ] path too long to index (a key holds at most 99 characters): " + deep + "/a.txt");
  EXPECT_EQ(r.err,
            "ixmake: 1 file was skipped: the path makes a key longer than 99 characters (run ixmake from the top of "
            "the tree, with relative paths).\n");
  db_content c;
  ASSERT_TRUE(read_db(dir / "idx", c));
  EXPECT_TRUE(c.files.empty());
}

TEST_F(ixmake_run_test, growth_at_the_sixty_fifth_file) {
  std::string list;
  for (int i = 0; i < 66; ++i) {
    std::string n = 'f' + std::to_string(100 + i) + ".txt";
    file(n, "common w" + std::to_string(i) + (i % 3 == 0 ? " three" : ""));
    list += n + "\n";
  }
  file("list", list);
  run_result r = ixmake("idx @list /S");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("bytes.\nReorganizing database... OK.\n  Adding: [f164.txt    ] ..."), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Reorganizing"), r.out.rfind("Reorganizing"));
  // Statistics lines: words of the file / sets in the word data file.
  EXPECT_NE(r.out.find("  Adding: [f100.txt    ] ...3/3 words   0 seconds   "), std::string::npos) << r.out;
  db_content c;
  ASSERT_TRUE(read_db(dir / "idx", c));
  EXPECT_EQ(c.wh.file_capacity, 128);
  EXPECT_EQ(c.wh.set_size, 16);
  EXPECT_TRUE(database_matches_files(dir, "idx"));
  // The sets of the words known before the growth lie in key order.
  std::vector<std::pair<std::int32_t, std::string>> by_pos;
  for (std::size_t i = 0; i < c.words.size(); ++i) by_pos.emplace_back(c.word_positions[i], c.words[i].first);
  std::sort(by_pos.begin(), by_pos.end());
  std::vector<std::string> first;
  for (auto& [p, w] : by_pos)
    if (w != "w64" && w != "w65") first.push_back(w);
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  EXPECT_EQ(by_pos.back().second, "w65");
}

TEST_F(ixmake_run_test, compress_and_decompress) {
  std::string list;
  for (int i = 0; i < 20; ++i) {
    std::string n = 'f' + std::to_string(10 + i) + ".txt";
    file(n, "common word" + std::to_string(i % 7) + " x" + std::to_string(i));
    list += n + "\n";
  }
  file("list", list);
  ixmake("plain @list");
  db_content plain;
  ASSERT_TRUE(read_db(dir / "plain", plain));

  run_result r = ixmake("packed @list /C");
  EXPECT_NE(r.out.find("\nCompressing database... compression OK.\n\nIndexing complete.\n"), std::string::npos)
      << r.out;
  std::string wdt = bytes("packed.wdt");
  EXPECT_EQ(le16(wdt, 7), 1);
  EXPECT_EQ(le32(wdt, 9), plain.words.size());
  db_content packed;
  ASSERT_TRUE(read_db(dir / "packed", packed));
  EXPECT_EQ(packed.words, plain.words);
  EXPECT_LT(wdt.size(), bytes("plain.wdt").size());
  for (const char* ext : {".twd", ".twi", ".wdk", ".wik", ".ixj"}) EXPECT_FALSE(exists(std::string("packed") + ext));

  // The next run decompresses: the same plain sets, now in key order.
  r = ixmake("packed f10.txt");
  EXPECT_TRUE(starts_with(r.out, "Decompressing database... decompression OK.\n")) << r.out;
  wdt = bytes("packed.wdt");
  EXPECT_EQ(le16(wdt, 7), 0);
  ASSERT_TRUE(read_db(dir / "packed", packed));
  EXPECT_EQ(packed.words, plain.words);
  for (std::size_t i = 0; i < packed.word_positions.size(); ++i)
    EXPECT_EQ(packed.word_positions[i], static_cast<std::int32_t>(137 + 8 * i));
  EXPECT_TRUE(database_matches_files(dir, "packed"));
  for (const char* ext : {".twd", ".twi", ".wdk", ".wik"}) EXPECT_FALSE(exists(std::string("packed") + ext));
}

TEST_F(ixmake_run_test, damaged_packed_set_stops_before_any_file) {
  file("a.txt", "alpha beta");
  ixmake("idx a.txt /C");
  std::string wdt = bytes("idx.wdt");
  ASSERT_EQ(le16(wdt, 7), 1);
  // A literal block that runs far past the set.
  wdt[137] = static_cast<char>(0xFF);
  write_bytes(dir / "idx.wdt", wdt);
  file("b.txt", "gamma");
  run_result r = ixmake("idx b.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "Decompressing database... decompression FAILED!\n"
            "\nIndexing complete.\n0 bytes in 0 files processed in 0 seconds.\n");
  EXPECT_EQ(bytes("idx.wdt"), wdt);  // still packed, nothing plain written
}

TEST_F(ixmake_run_test, interrupt_finishes_the_current_file) {
  std::string list;
  for (int i = 0; i < 5; ++i) {
    std::string n = 'f' + std::to_string(i) + ".txt";
    file(n, "one two three four");
    list += n + "\n";
  }
  file("list", list);
  // Ctrl-Break while the second file is scanned (its second word).
  run_result r = ixmake("idx @list /C", "CORVEL_IXMAKE_BREAK_AT=16");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "  Adding: [f0.txt      ] ...4 words processed.\n"
            "  Adding: [f1.txt      ] ...\nUser requested indexing be stopped!  Cleaning up...\n"
            "\nIndexing interrupted.\n"
            "36 bytes in 2 files processed in 0 seconds.\n");
  db_content c;
  ASSERT_TRUE(read_db(dir / "idx", c));
  EXPECT_EQ(c.fh.file_count, 2u);
  EXPECT_EQ(c.wh.flags, 0);  // no compression after an interruption
  EXPECT_TRUE(database_matches_files(dir, "idx"));
}

}  // namespace

namespace {

TEST_F(ixmake_run_test, file_count_limit_ends_the_run) {
  file("a.txt", "alpha");
  file("b.txt", "beta");
  ixmake("idx a.txt");
  // A database that says it holds 32767 files takes no more.
  std::string fdt = bytes("idx.fdt");
  fdt[9] = static_cast<char>(0xFF);
  fdt[10] = 0x7F;
  write_bytes(dir / "idx.fdt", fdt);
  run_result r = ixmake("idx b.txt a.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Maximum number of files have been indexed.  Quitting... \n"
            "\nIndexing interrupted.\n0 bytes in 0 files processed in 0 seconds.\n");
}

TEST_F(ixmake_run_test, leftover_journal_of_a_deleted_database_is_dropped) {
  file("idx.ixj", "IXJ1 not a real journal");
  file("a.txt", "alpha");
  run_result r = ixmake("idx a.txt");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(exists("idx.ixj"));
  EXPECT_TRUE(database_matches_files(dir, "idx"));
}

}  // namespace

namespace {

// Damaged databases: a clear refusal, or a run that loses nothing and puts
// no bit outside its set.
TEST_F(ixmake_run_test, damaged_headers_and_torn_records) {
  std::string list;
  for (int i = 0; i < 64; ++i) {
    std::string n = 'f' + std::to_string(100 + i) + ".txt";
    file(n, "common w" + std::to_string(i));
    list += n + "\n";
  }
  file("list", list);
  file("new.txt", "common fresh");
  ASSERT_EQ(ixmake("idx @list").status, 0);
  const std::string wdt = bytes("idx.wdt"), fdt = bytes("idx.fdt"), wix = bytes("idx.wix"), fix = bytes("idx.fix");
  auto restore = [&] {
    write_bytes(dir / "idx.wdt", wdt);
    write_bytes(dir / "idx.fdt", fdt);
    write_bytes(dir / "idx.wix", wix);
    write_bytes(dir / "idx.fix", fix);
  };

  // A file count below the records: the 65th file still grows the database.
  std::string low = fdt;
  low[9] = 10;
  write_bytes(dir / "idx.fdt", low);
  run_result r = ixmake("idx new.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(starts_with(r.out, "Reorganizing database... OK.\n  Adding: [new.txt     ] ...")) << r.out;
  EXPECT_TRUE(database_matches_files(dir, "idx"));

  // A torn last record, still named by its key: the readers cannot show it,
  // so the run refuses the database instead of reporting success over it.
  restore();
  write_bytes(dir / "idx.fdt", fdt.substr(0, fdt.size() - 40));
  r = ixmake("idx new.txt");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out, "Could not open index [idx]: the file index is damaged.\n");
  EXPECT_EQ(bytes("idx.fdt"), fdt.substr(0, fdt.size() - 40));

  // Headers that cannot be right are refused before anything is written.
  struct {
    const char* what;
    std::string wdt, fdt;
    const char* message;
  } refused[] = {
      {"capacity not 8 x set size", std::string(wdt).replace(13, 2, "\x80\x00", 2), fdt,
       "Could not open index [idx]: the word data file is damaged.\n"},
      {"more records than room", wdt, fdt + std::string(88, '\0'),
       "Could not open index [idx]: the file data file holds more files than the word data file has room for.\n"},
  };
  for (const auto& k : refused) {
    restore();
    write_bytes(dir / "idx.wdt", k.wdt);
    write_bytes(dir / "idx.fdt", k.fdt);
    r = ixmake("idx new.txt");
    EXPECT_EQ(r.status, 1) << k.what;
    EXPECT_EQ(r.out, k.message) << k.what;
    EXPECT_EQ(bytes("idx.wdt"), k.wdt) << k.what;
    EXPECT_EQ(bytes("idx.fdt"), k.fdt) << k.what;
    EXPECT_EQ(bytes("idx.fix"), fix) << k.what;
  }
}

// Only ordinary files are indexed, also when a pattern names one exactly; a
// pipe must not make the run wait for a writer.
TEST_F(ixmake_run_test, devices_pipes_and_directories_are_no_files) {
  fs::create_directories(dir / "sub");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  file("a.txt", "alpha");
  run_result r = ixmake("idx /dev/null pipe sub sub/ a.txt", "timeout -s KILL 20");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "  Adding: [a.txt       ] ...1 words processed.\n"
            "\nIndexing complete.\n5 bytes in 1 files processed in 0 seconds.\n");
  EXPECT_EQ(r.err,
            "ixmake: /dev/null: not an ordinary file (a device, a pipe or a socket), not indexed.\n"
            "ixmake: pipe: not an ordinary file (a device, a pipe or a socket), not indexed.\n"
            "ixmake: sub: no files under this directory.\n"
            "ixmake: sub/: no files under this directory.\n");
}

// An indexed, unchanged file the run may not read says so, as a new one
// does; a name spelt in another case is found through its directory and
// shown as the directory spells it.
TEST_F(ixmake_run_test, unreadable_and_differently_spelt_names) {
  file("a.txt", "alpha");
  file("b.txt", "beta");
  ASSERT_EQ(ixmake("idx a.txt b.txt").status, 0);
  file("c.txt", "gamma");  // new to the index
  std::string runner;
  if (::geteuid() == 0) {
    if (std::system("setpriv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
    runner = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    fs::permissions(dir, fs::perms::all);
    if (!nobody_can_reach(dir)) GTEST_SKIP() << "an ordinary user cannot reach " << dir;
    for (const auto& e : fs::directory_iterator(dir)) ASSERT_EQ(::chown(e.path().c_str(), 65534, 65534), 0);
  }
  fs::permissions(dir / "b.txt", fs::perms::none);
  fs::permissions(dir / "c.txt", fs::perms::none);
  run_result r = ixmake("idx b.txt A.TXT c.txt", runner);
  fs::permissions(dir / "b.txt", fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(dir / "c.txt", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "Skipping: [b.txt       ] cannot be read (Permission denied).\n"
            "Skipping: [a.txt       ] has not changed.\n"
            "Skipping: [c.txt       ] cannot be read (Permission denied).\n"
            "\nIndexing complete.\n0 bytes in 0 files processed in 0 seconds.\n");
}

}  // namespace

namespace {

// A database file that exists but cannot be opened for writing is the
// user's: the run refuses and creates nothing over it.
TEST_F(ixmake_run_test, database_that_cannot_be_opened_is_left_alone) {
  file("a.txt", "alpha");
  file("b.txt", "beta");
  ASSERT_EQ(ixmake("idx a.txt").status, 0);
  // Root opens anything: run as an ordinary user then.
  std::string runner;
  const bool root = ::geteuid() == 0;
  if (root) {
    if (std::system("setpriv --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
    runner = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    fs::permissions(dir, fs::perms::all);
    if (!nobody_can_reach(dir)) GTEST_SKIP() << "an ordinary user cannot reach " << dir;
  }
  const char* names[] = {"idx.wdt", "idx.wix", "idx.fdt", "idx.fix", "a.txt", "b.txt", "notindex.wds"};
  for (const char* locked : {"idx.wdt", "idx.fdt"}) {
    std::map<std::string, std::string> before;
    for (const char* n : names) {
      if (root) {
        ASSERT_EQ(::chown((dir / n).c_str(), 65534, 65534), 0);
      }
      fs::permissions(dir / n, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                   fs::perms::others_read);
      before[n] = bytes(n);
    }
    fs::permissions(dir / locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    run_result r = ixmake("idx b.txt", runner);
    EXPECT_EQ(r.status, 1) << locked;
    EXPECT_EQ(r.out, "Could not open index [idx].\n") << locked;
    for (const char* n : names) EXPECT_EQ(bytes(n), before[n]) << locked << " " << n;
    EXPECT_FALSE(exists("idx.ixj"));
  }
  fs::permissions(dir / "idx.fdt", fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

namespace {

// Ctrl-Break at every point of a run: the message always appears and the run
// always ends as interrupted, also after the last file (no compression) and
// during the compression.
TEST_F(ixmake_run_test, break_at_any_point_ends_as_interrupted) {
  file("a.txt", "one two three four");
  bool after_last_file = false, during_compression = false;
  int k = 1;
  for (;; ++k) {
    for (const char* ext : {".wdt", ".wix", ".fdt", ".fix"}) fs::remove(dir / (std::string("idx") + ext));
    run_result r = ixmake("idx a.txt /C", "CORVEL_IXMAKE_BREAK_AT=" + std::to_string(k));
    ASSERT_EQ(r.status, 0) << k;
    const bool broke = r.out.find("User requested indexing be stopped!  Cleaning up...\n") != std::string::npos;
    if (!broke) {
      EXPECT_NE(r.out.find(" compression OK.\n\nIndexing complete.\n"), std::string::npos) << k << r.out;
      break;
    }
    EXPECT_NE(r.out.find("\nIndexing interrupted.\n"), std::string::npos) << k << r.out;
    if (r.out.find("4 words processed.\n\nUser requested") != std::string::npos &&
        r.out.find("Compressing") == std::string::npos)
      after_last_file = true;
    if (r.out.find(" compression OK.\n\nUser requested") != std::string::npos) during_compression = true;
    ASSERT_LT(k, 500);
  }
  EXPECT_GT(k, 5);
  EXPECT_TRUE(after_last_file);
  EXPECT_TRUE(during_compression);
}

// An update whose new file makes the word sets grow (the 65th file of a
// database made for 64), broken at every point: the run ends as
// interrupted, and the next run leaves an index that matches the files.
TEST_F(ixmake_run_test, break_around_a_growth_leaves_a_sound_index) {
  std::string list;
  for (int i = 0; i < 64; ++i) {
    char name[16], text[48];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    std::snprintf(text, sizeof text, "common word%d w%d", i, i % 7);
    file(name, text);
    list += std::string(name) + "\n";
  }
  file("list", list);
  file("new.txt", "common fresh words");
  ASSERT_EQ(ixmake("idx @list").status, 0);
  std::map<std::string, std::string> built;  // file name -> bytes
  for (const char* name : {"idx.wdt", "idx.wix", "idx.fdt", "idx.fix", "idx.ixl"}) built[name] = bytes(name);
  int k = 1;
  for (;; ++k) {
    for (const auto& [name, data] : built) write_bytes(dir / name, data);
    run_result r = ixmake("idx new.txt", "CORVEL_IXMAKE_BREAK_AT=" + std::to_string(k));
    ASSERT_EQ(r.status, 0) << k << r.out;
    if (r.out.find("User requested indexing be stopped!") == std::string::npos) break;
    EXPECT_NE(r.out.find("\nIndexing interrupted.\n"), std::string::npos) << k << r.out;
    ASSERT_EQ(ixmake("idx @list new.txt").status, 0) << k;
    ASSERT_TRUE(database_matches_files(dir, "idx")) << k;
    ASSERT_LT(k, 300);
  }
  EXPECT_GT(k, 3);
  EXPECT_TRUE(database_matches_files(dir, "idx"));
}

// The progress text is out before the file is scanned, so a long file shows
// its name while it is read.
TEST_F(ixmake_run_test, progress_text_is_out_before_the_scan) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += 'w' + std::to_string(i) + " ";
  file("a.txt", text);
  run_result r = ixmake("idx a.txt", "CORVEL_IXMAKE_KILL_AT=30");
  EXPECT_EQ(r.status, 128 + 9);
  EXPECT_TRUE(starts_with(r.out, "  Adding: [a.txt       ] ...")) << r.out;  // (the shell may add "Killed")
  EXPECT_EQ(r.out.find("processed"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// A changed file while the word index is still empty (every word so far was a
// stop word): nothing to remove, and its new words are entered.  Sets without
// any key are a damaged word index.
TEST_F(ixmake_run_test, update_with_an_empty_word_index) {
  file("s.txt", "the and of");
  set_time(dir / "s.txt", 0);
  ASSERT_EQ(ixmake("idx s.txt").status, 0);
  const std::string wix = bytes("idx.wix");
  file("s.txt", "the real");
  set_time(dir / "s.txt", 10);
  run_result r = ixmake("idx s.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(starts_with(r.out, "Updating: [s.txt       ] ...1 words processed.\n")) << r.out;
  EXPECT_TRUE(database_matches_files(dir, "idx"));

  // Put back the empty word index under the set of "real".
  write_bytes(dir / "idx.wix", wix);
  set_time(dir / "s.txt", 20);
  r = ixmake("idx s.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(starts_with(r.out, "Updating: [s.txt       ] ...Access to word index failed.\n")) << r.out;
}

}  // namespace

namespace {

// A file key whose position lies off the records names no record: the run
// refuses the file index before it writes anything.
TEST_F(ixmake_run_test, file_key_off_the_records) {
  file("a.txt", "alpha");
  file("b.txt", "beta");
  set_time(dir / "a.txt", 0);
  ASSERT_EQ(ixmake("idx a.txt b.txt").status, 0);
  std::string fix = bytes("idx.fix");
  // The root's first entry (A.TXT;): child, then its record position.
  ASSERT_EQ(fix.substr(18, 6), "A.TXT;");
  ASSERT_EQ(le32(fix, 14), 93u);
  fix[14] = 100;
  write_bytes(dir / "idx.fix", fix);
  const std::string fdt = bytes("idx.fdt");
  set_time(dir / "a.txt", 10);
  run_result r = ixmake("idx a.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open index [idx]: the file index is damaged.\n");
  EXPECT_EQ(bytes("idx.fdt"), fdt);
  EXPECT_EQ(bytes("idx.fix"), fix);
}

}  // namespace

namespace {

// A word index position off the grid of the sets would put bits into
// another word's set: the run refuses the word index before it writes.
TEST_F(ixmake_run_test, word_position_off_the_sets) {
  for (const char* env : {"", "CORVEL_PLAIN_IO=1"}) {
    for (const char* ext : {".wdt", ".wix", ".fdt", ".fix"}) fs::remove(dir / (std::string("idx") + ext));
    file("a.txt", "alpha beta");
    file("b.txt", "alpha gamma");
    ASSERT_EQ(ixmake("idx a.txt").status, 0);
    std::string wix = bytes("idx.wix");
    ASSERT_EQ(wix.substr(18, 6), std::string("alpha\0", 6));
    ASSERT_EQ(le32(wix, 14), 137u);
    wix[14] = static_cast<char>(137 + 3);
    write_bytes(dir / "idx.wix", wix);
    const std::string wdt = bytes("idx.wdt"), fdt = bytes("idx.fdt");
    run_result r = ixmake("idx b.txt", env);
    EXPECT_EQ(r.status, 1) << env;
    EXPECT_EQ(r.out, "Could not open index [idx]: the word index is damaged.\n") << env;
    EXPECT_EQ(bytes("idx.wdt"), wdt) << env;
    EXPECT_EQ(bytes("idx.fdt"), fdt) << env;
    EXPECT_EQ(bytes("idx.wix"), wix) << env;
  }
  // A word data file that ends inside a set is refused.
  write_bytes(dir / "idx.wdt", bytes("idx.wdt") + "x");
  run_result r = ixmake("idx b.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Could not open index [idx]: the word data file is damaged.\n");
}

}  // namespace
