/*
 * Checks the database's byte layouts, file keys, packed sets, word tables, base names and the
 * calls that open and read a database. The pure functions are compared with literal bytes and
 * strings. The tests on the Database fixture work with real files: make_db writes a sound set of
 * four, which a test then opens as it is or after spoiling or removing one of them.
 */
#include "index/db/database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

namespace {

// Gives each test a directory named after it. It is emptied before the test and not after, so the
// files of the last run stay on disk.
class Database : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(CORVEL_TEST_TMP) / ("indexdb_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  fs::path dir;
};

void write_file(const fs::path& path, const bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Makes room for the worst case first, as pack_set needs, then cuts the result to the length it
// returns, end byte included.
bytes pack(const bytes& set) {
  bytes out(packed_max_size(set.size()));
  out.resize(pack_set(set.data(), set.size(), out.data()));
  return out;
}

// A small database: two words, one file, plain or packed sets.
void make_db(const std::string& base, bool packed) {
  // The request -1 gives sets of 8 bytes, the length of s1 and s2 below. The word characters
  // differ from the default on purpose: they have "_" and lack the capitals, so a reader that
  // ignored the header's text would be noticed.
  word_data_header wh = new_word_header(-1, "a-z_");
  if (packed) wh.flags = flag_packed;
  bytes wdt(word_header_size);
  encode_word_header(wh, wdt.data());
  // s1 holds file 9 alone (byte 9 / 8 = 1, bit 0x80 >> 1 = 0x40); s2 holds files 0 to 7 and file
  // 63.
  bytes s1 = {0x00, 0x40, 0, 0, 0, 0, 0, 0};
  bytes s2 = {0xFF, 0, 0, 0, 0, 0, 0, 0x01};
  index_handle wix;
  index_create((base + ".wix").c_str(), wix);
  for (auto [word, set] : {std::pair{"alpha", s1}, std::pair{"beta", s2}}) {
    index_entry e;
    std::strcpy(e.key, word);
    // The position is taken before the set is appended. "alpha" is at 137, right after the header;
    // "beta" is at 145 with plain sets, or at 142 when packed, as s1 packs to 5 bytes.
    e.record_position = static_cast<std::int32_t>(wdt.size());
    bytes b = packed ? pack(set) : set;
    wdt.insert(wdt.end(), b.begin(), b.end());
    index_insert(e, wix);
  }
  index_close(wix);
  write_file(base + ".wdt", wdt);

  bytes fdt(file_header_size);
  file_data_header fh;
  fh.file_count = 1;
  encode_file_header(fh, fdt.data());
  file_record r;
  r.file_size = 77;
  std::memset(r.description, ' ', 80);
  bytes rec(file_record_size);
  encode_file_record(r, rec.data());
  fdt.insert(fdt.end(), rec.begin(), rec.end());
  write_file(base + ".fdt", fdt);
  index_handle fix;
  index_create((base + ".fix").c_str(), fix);
  index_entry e;
  std::strcpy(e.key, "NOTES.TXT;");
  // The only record follows the header directly, at 93, which makes it file number 0.
  e.record_position = file_header_size;
  index_insert(e, fix);
  index_close(fix);
}

}  // namespace

TEST(Layout, WordHeaderBytes) {
  // 300 / 8 + 1 = 38 bytes a set, and 8 * 38 = 304 files, so the capacity is rounded up from the
  // request.
  word_data_header h = new_word_header(300, "");
  EXPECT_EQ(h.set_size, 38);
  EXPECT_EQ(h.file_capacity, 304);
  h.word_count = 0x01020304;
  h.flags = flag_packed;
  std::uint8_t b[word_header_size];
  encode_word_header(h, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 7), "Ixd 1.0");
  // From offset 7: flags, word count, file capacity and set size, low byte first. The capacity 304
  // is 0x0130 and so stands as 0x30, 0x01.
  bytes want_head = {1, 0, 4, 3, 2, 1, 0x30, 0x01, 38, 0};
  EXPECT_EQ(bytes(b + 7, b + 17), want_head);
  EXPECT_STREQ(reinterpret_cast<char*>(b + 17), "a-zA-Z0-9");
  for (int i = 17 + 9; i < word_header_size; ++i) ASSERT_EQ(b[i], 0) << i;
  word_data_header back = decode_word_header(b);
  EXPECT_EQ(back.word_count, 0x01020304u);
  EXPECT_EQ(back.set_size, 38);

  word_data_header d = new_word_header(-1, "");
  EXPECT_EQ(d.set_size, 8);
  EXPECT_EQ(d.file_capacity, 64);
  // Zero is a request like any other, 0 / 8 + 1 = 1; only a negative one gives the default of 8.
  EXPECT_EQ(new_word_header(0, "").set_size, 1);
}

TEST(Layout, FileHeaderAndRecordBytes) {
  file_data_header h;
  // Chosen to need more than 16 bits: 0x12345 leaves 0x2345 in the file, and the 1 above it is
  // dropped.
  h.file_count = 0x12345;
  std::uint8_t b[file_header_size];
  encode_file_header(h, b);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 7), "Ixd 1.0");
  bytes want = {0, 0, 0x45, 0x23, 0, 0};  // low 16 bits, then 0
  EXPECT_EQ(bytes(b + 7, b + 13), want);
  for (int i = 13; i < file_header_size; ++i) ASSERT_EQ(b[i], 0);

  file_record r;
  r.file_time = 0x6A4F;
  r.file_date = 0x1865;
  r.file_size = 0xA0B0C0D0;
  std::memset(r.description, 'd', 80);
  std::uint8_t rb[file_record_size];
  encode_file_record(r, rb);
  // The time is at offset 0, the date at 2, the size at 4 and the description from 8 to 87, the
  // record's last byte.
  bytes rwant = {0x4F, 0x6A, 0x65, 0x18, 0xD0, 0xC0, 0xB0, 0xA0, 'd'};
  EXPECT_EQ(bytes(rb, rb + 9), rwant);
  EXPECT_EQ(rb[87], 'd');
  file_record back = decode_file_record(rb);
  EXPECT_EQ(back.file_size, 0xA0B0C0D0u);
  EXPECT_EQ(back.file_date, 0x1865);
  EXPECT_EQ(file_record_position(2), 93 + 176);
  EXPECT_EQ(file_number_of(93 + 176), 2);
}

// The directory keeps its trailing slash after the ";", a drive such as "C:" counts as part of it,
// and "./" and "../" are kept as given. In "A.B.C" the dots of the name make no difference.
TEST(FileKey, BuiltUpperCaseNameFirst) {
  struct {
    const char* path;
    const char* key;
  } cases[] = {{"docs/notes.txt", "NOTES.TXT;DOCS/"},
               {"notes.txt", "NOTES.TXT;"},
               {"c:\\docs\\notes.txt", "NOTES.TXT;C:/DOCS/"},
               {"/home/Me/src/Main.cpp", "MAIN.CPP;/HOME/ME/SRC/"},
               {"./README", "README;./"},
               {"../a.b.c", "A.B.C;../"}};
  for (const auto& c : cases) {
    EXPECT_EQ(make_file_key(c.path), c.key) << c.path;
  }
  EXPECT_EQ(file_key_path("NOTES.TXT;DOCS/"), "DOCS/NOTES.TXT");
  EXPECT_EQ(file_key_path("NOTES.TXT;"), "NOTES.TXT");
}

// The key holds the whole absolute path in capitals, so the spelling "Docs/sub/Notes.txt" can only
// come back from a look at the disk.
TEST_F(Database, FileKeyOpensOnCaseSensitiveDisk) {
  fs::create_directories(dir / "Docs" / "sub");
  write_file(dir / "Docs" / "sub" / "Notes.txt", {'h', 'i'});
  std::string key = make_file_key((dir / "Docs" / "sub" / "Notes.txt").string());
  std::string host = file_key_host_path(key);
  EXPECT_EQ(host, (dir / "Docs" / "sub" / "Notes.txt").string());
  EXPECT_TRUE(fs::exists(host));
}

// A byte with 0x80 set announces as many literal bytes as its low seven bits say, one without it
// stands for that many zeros, and 0 ends the set. So {0x82, 0x00, 0x40, 0x06, 0x00} is two literal
// bytes and six zeros. A count stops at 127, hence 300 zeros are 127 + 127 + 46 (0x2E).
TEST(PackedSet, PackExamples) {
  struct {
    bytes set;
    bytes packed;
  } cases[] = {
      {{0x00, 0x40, 0, 0, 0, 0, 0, 0}, {0x82, 0x00, 0x40, 0x06, 0x00}},
      {bytes(8, 0), {0x08, 0x00}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, {0x88, 1, 2, 3, 4, 5, 6, 7, 8, 0}},
      {bytes(300, 0), {0x7F, 0x7F, 0x2E, 0x00}},
      {{5, 0, 0}, {0x83, 5, 0, 0, 0}},           // a run never starts in the last three bytes
      {{5, 0, 0, 0}, {0x84, 5, 0, 0, 0, 0}},     // i + 3 < L fails at i = 1
      {{5, 0, 0, 0, 0}, {0x81, 5, 0x04, 0}},     // run of four
      {{9, 9, 0, 0}, {0x84, 9, 9, 0, 0, 0}},     // trailing zeros inside the literal
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pack(c.set), c.packed);
    // Filled with 0xEE so that a zero run which is skipped rather than written shows up in the
    // comparison.
    bytes back(c.set.size(), 0xEE);
    EXPECT_EQ(unpack_set(c.packed.data(), c.packed.size(), back.data(), back.size()),
              static_cast<long>(c.packed.size()));
    EXPECT_EQ(back, c.set);
  }
  // Literals are split at 127 as well: 200 bytes become 127 and 73, and 0x80 + 73 is 0xC9.
  bytes ff(200, 0xFF);
  bytes want = {0xFF};
  want.insert(want.end(), 127, 0xFF);
  want.push_back(0xC9);
  want.insert(want.end(), 73, 0xFF);
  want.push_back(0);
  EXPECT_EQ(pack(ff), want);
}

TEST(PackedSet, RoundTripAndWorstCaseSize) {
  // The fixed seed gives the same 2000 sets on every run, so a failure can be repeated.
  std::uint32_t seed = 7;
  for (int t = 0; t < 2000; ++t) {
    std::size_t n = 1 + (seed = seed * 1103515245 + 12345) % 700;
    bytes set(n);
    for (auto& b : set) {
      seed = seed * 1103515245 + 12345;
      // About two bytes in three are zero, which mixes runs with literals. The choice uses bits 16
      // and up and the value bits 8 to 15, so one does not fix the other.
      b = (seed >> 16) % 3 == 0 ? static_cast<std::uint8_t>(seed >> 8) : 0;
    }
    bytes p = pack(set);
    ASSERT_LE(p.size(), packed_max_size(n));
    bytes back(n);
    ASSERT_EQ(unpack_set(p.data(), p.size(), back.data(), n), static_cast<long>(p.size()));
    ASSERT_EQ(back, set);
  }
}

TEST(PackedSet, DamagedSetsFail) {
  // Exactly as long as the set asked for, so an unpacker that wrote the ninth byte before checking
  // would overrun it. The case {0x04, 0x04} does fill all 8 bytes and fails only because the input
  // stops there.
  std::uint8_t out[8];
  struct {
    bytes packed;
  } cases[] = {
      {{0x07, 0x00}},              // decodes to 7 bytes
      {{0x09, 0x00}},              // 9 bytes
      {{0x82, 0x01}},              // literal runs past the input
      {{0x04, 0x04}},              // no end byte
      {{0x88, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0}},  // too long
      {{}},
  };
  for (const auto& c : cases) EXPECT_EQ(unpack_set(c.packed.data(), c.packed.size(), out, 8), -1);
}

TEST(WordTable, Rules) {
  // Gives the table back as text in ascending byte order, which is why "xe-a" below is expected as
  // "ex". Entry 0 is left out of the text.
  auto set_of = [](const char* text, int* rc = nullptr) {
    bool t[256];
    int r = build_word_table(text, t);
    if (rc) *rc = r;
    std::string s;
    for (int i = 1; i < 256; ++i)
      if (t[i]) s += static_cast<char>(i);
    return s;
  };
  int rc = 0;
  EXPECT_EQ(set_of("a-e", &rc), "abcde");
  EXPECT_EQ(rc, 0);
  // A "-" with nothing before it is an ordinary character.
  EXPECT_EQ(set_of("-ab"), "-ab");
  // The text is a\-c: the backslash takes away the "-"'s meaning as a range, so "b" is not set.
  EXPECT_EQ(set_of("a\\-c", &rc), "-ac");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(set_of("\\\\x"), "\\x");
  // The end of one range may start the next, here a to c and then c to e.
  EXPECT_EQ(set_of("a-c-e"), "abcde");
  std::string def = set_of(default_word_chars);
  // 26 small letters, 26 capitals and 10 digits.
  EXPECT_EQ(def.size(), 62u);
  // Errors keep what was set before them.
  EXPECT_EQ(set_of("xe-a", &rc), "ex");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(set_of("ab-", &rc), "ab");
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(set_of("ab\\", &rc), "ab");
  EXPECT_EQ(rc, -1);
  // A range must rise, so equal ends are an error too; "a" was set before the "-" was met.
  EXPECT_EQ(set_of("a-a", &rc), "a");
  EXPECT_EQ(rc, -1);
}

// Dots in directory names do not count, whether "/" or "\" separates them: "/a.b/c.d/e" stays
// whole. When the last component is empty or starts with a dot, the result is "" and the directory
// is dropped too.
TEST(IndexName, CutAtFirstDotOfLastComponent) {
  struct {
    const char* arg;
    const char* base;
  } cases[] = {{"mysource", "mysource"},
               {"mysource.wix", "mysource"},
               {"mysource.x.y", "mysource"},
               {"./idx", "./idx"},
               {"../docs/idx.fix", "../docs/idx"},
               {"~/.cache/idx", "~/.cache/idx"},
               {"/a.b/c.d/e", "/a.b/c.d/e"},
               {"dir\\name.wdt", "dir\\name"},
               {".wix", ""},
               {"dir/", ""},
               {"", ""},
               {"dir/.x", ""}};
  for (const auto& c : cases) EXPECT_EQ(index_base_name(c.arg), c.base) << c.arg;
}

TEST_F(Database, OpenForReadingPlainAndPacked) {
  // Both forms must give the same 8 bytes through the same calls; the reader learns which one it
  // has from the header's flag.
  for (bool packed : {false, true}) {
    std::string base = (dir / (packed ? "p" : "u")).string();
    make_db(base, packed);
    index_database db;
    ASSERT_EQ(open_database_read(base, db), db_ok);
    EXPECT_EQ(db.word_header.set_size, 8);
    EXPECT_EQ(db.file_header.file_count, 1u);
    EXPECT_TRUE(db.word_table[static_cast<unsigned char>('_')]);
    EXPECT_FALSE(db.word_table[static_cast<unsigned char>('A')]);
    index_entry e;
    std::strcpy(e.key, "beta");
    ASSERT_EQ(index_find(e, db.words), 1);
    std::uint8_t set[8];
    ASSERT_EQ(read_file_set(db, e.record_position, set), 0);
    EXPECT_EQ(bytes(set, set + 8), (bytes{0xFF, 0, 0, 0, 0, 0, 0, 0x01}));
    ASSERT_EQ(index_first(e, db.files), 1);
    file_record r;
    ASSERT_EQ(read_file_record(db, e.record_position, r), 0);
    EXPECT_EQ(r.file_size, 77u);
    // 93 + 88 = 181 is the end of a file with one record, so nothing comes back from there.
    EXPECT_EQ(read_file_record(db, 93 + 88, r), -1);
    close_database(db);
  }
}

TEST_F(Database, MissingAndDamagedDatabases) {
  std::string base = (dir / "d").string();
  index_database db;
  std::string failed;
  EXPECT_EQ(open_database_read(base, db, &failed), db_missing);
  EXPECT_EQ(open_database_read("", db), db_missing);

  // Each case replaces one file. The 100-byte .wix is below the 1030 a keyed file needs, the .fix
  // has the right length but senseless fields, and the .fdt is one byte short of its header.
  struct damage {
    const char* ext;
    bytes content;
    int result;
  } cases[] = {
      {".wix", bytes(100, 0), db_damaged},
      {".fix", bytes(1030, 0xFF), db_damaged},
      {".wix", [] { bytes b(1030, 0); b[4] = 20; b[6] = 0xFF; b[7] = 0xFF; b[8] = 0xFF; b[9] = 0xFF;
                    // The 20 used bytes hold one entry: 8 bytes of numbers and 12 of key, all 'x',
                    // with no NUL among them. The node's own position 0, the child -1 and the
                    // level count 1 are sound, so the key alone must cause the refusal.
                    std::memset(&b[10], 'x', 20); b[1028] = 1; return b; }(), db_damaged},  // key without end
      {".wdt", bytes(50, 0), db_damaged},
      {".fdt", bytes(92, 0), db_damaged},
  };
  for (const auto& c : cases) {
    // Built anew for every case, so exactly one file is bad and the name in failed can be checked
    // against it.
    make_db(base, false);
    write_file(base + c.ext, c.content);
    EXPECT_EQ(open_database_read(base, db, &failed), c.result) << c.ext;
    EXPECT_EQ(failed, base + c.ext);
    EXPECT_FALSE(db.is_open);
  }
  for (const char* ext : {".wix", ".wdt", ".fix", ".fdt"}) {
    make_db(base, false);
    fs::remove(base + ext);
    EXPECT_EQ(open_database_read(base, db, &failed), db_missing) << ext;
    EXPECT_EQ(failed, base + ext);
  }
  // A word header whose capacity disagrees with its set size.
  make_db(base, false);
  bytes wdt(word_header_size);
  word_data_header wh = new_word_header(-1, "");
  // The capacity stays 64 while 8 * 0 is 0. The rest of the header is valid, so length and
  // signature cannot be what refuses it.
  wh.set_size = 0;
  encode_word_header(wh, wdt.data());
  write_file(base + ".wdt", wdt);
  EXPECT_EQ(open_database_read(base, db), db_damaged);

  // A damaged packed set reads as a failure.
  make_db(base, true);
  ASSERT_EQ(open_database_read(base, db), db_ok);
  index_entry e;
  std::strcpy(e.key, "alpha");
  ASSERT_EQ(index_find(e, db.words), 1);
  std::uint8_t set[8];
  // One byte into the packed "alpha" stands its literal 0x00, which read as a control byte ends
  // the set at once, with 0 bytes decoded instead of 8.
  EXPECT_EQ(read_file_set(db, e.record_position + 1, set), -1);
  EXPECT_EQ(read_file_set(db, -1, set), -1);
  close_database(db);
}

TEST(FileSet, BitsMostSignificantFirst) {
  std::uint8_t set[8] = {};
  // File 9 is in byte 1 under 0x80 >> 1 = 0x40. Its neighbour 8 has 0x80 in the same byte and must
  // stay clear.
  set_add(set, 9);
  EXPECT_EQ(bytes(set, set + 8), (bytes{0, 0x40, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(set_has(set, 9));
  EXPECT_FALSE(set_has(set, 8));
  set_add(set, 0);
  // 63 is the last file an 8-byte set can hold: byte 7, bit 0x80 >> 7 = 0x01.
  set_add(set, 63);
  EXPECT_EQ(set[0], 0x80);
  EXPECT_EQ(set[7], 0x01);
  set_remove(set, 9);
  EXPECT_EQ(set[1], 0);
}
