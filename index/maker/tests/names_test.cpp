// ixmake and the names it is given as a Linux user has them: directory
// trees, list files with spaces in names, UTF-8 names in the progress lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "index/maker/tests/harness.h"

namespace {

class names_test : public scratch {
 protected:
  // A small tree with spaces in names, a dot-directory, a hidden file and an
  // excluded one.
  void make_tree() {
    fs::create_directories(dir / "docs" / "sub dir");
    fs::create_directories(dir / "docs" / "zz" / "deep");
    fs::create_directories(dir / "docs" / ".git");
    file("docs/a b.txt", "alpha words\n");
    file("docs/sub dir/c.txt", "gamma words\n");
    file("docs/zz/deep/d.txt", "delta words\n");
    file("docs/B.txt", "beta words\n");
    file("docs/.git/config", "secret\n");
    file("docs/.hidden", "secret\n");
    file("docs/pic.png", "junk\n");
    file("notindex.fls", "*.png\n");
  }
  std::vector<std::string> keys(const std::string& base) {
    db_content c;
    std::string why;
    EXPECT_TRUE(read_db(dir / base, c, &why)) << why;
    std::vector<std::string> v;
    for (auto& f : c.files) v.push_back(f.first);
    return v;
  }
};

TEST_F(names_test, a_directory_stands_for_the_files_under_it_in_a_stable_order) {
  make_tree();
  run_result r = ixmake("idx docs");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Byte order within each directory, a subdirectory where its name falls.
  std::size_t b = r.out.find("Adding: [B.txt"), a = r.out.find("Adding: [a b.txt"),
              png = r.out.find("Skipping: [pic.png     ] at user request."),
              c = r.out.find("Adding: [c.txt"), d = r.out.find("Adding: [d.txt");
  ASSERT_NE(d, std::string::npos) << r.out;
  EXPECT_TRUE(b < a && a < png && png < c && c < d) << r.out;
  EXPECT_EQ(r.out.find("secret"), std::string::npos);
  EXPECT_EQ(r.out.find("config"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(".hidden"), std::string::npos) << r.out;
  EXPECT_EQ(keys("idx"), (std::vector<std::string>{"A B.TXT;DOCS/", "B.TXT;DOCS/", "C.TXT;DOCS/SUB DIR/",
                                                    "D.TXT;DOCS/ZZ/DEEP/"}));
  // Again, and with a trailing slash: the same files, all unchanged.
  r = ixmake("idx docs/");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Adding"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Skipping: [c.txt       ] has not changed."), std::string::npos) << r.out;
  EXPECT_EQ(keys("idx").size(), 4u);
  // "." gives the names as they are found from here.
  r = ixmake("idx2 .");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> here = keys("idx2");
  EXPECT_NE(std::find(here.begin(), here.end(), "C.TXT;DOCS/SUB DIR/"), here.end());
  for (const std::string& k : here) EXPECT_EQ(k.find("./"), std::string::npos) << k;
  // An empty directory is said on standard error.
  fs::create_directories(dir / "empty");
  r = ixmake("idx empty");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("empty: no files under this directory."), std::string::npos) << r.err;
}

TEST_F(names_test, a_list_file_line_naming_a_file_is_one_name) {
  make_tree();
  file("x.txt", "ex\n");
  file("y.txt", "why\n");
  // As find writes it, and lines of several names as before.
  ASSERT_EQ(std::system(("cd '" + dir.string() + "' && find docs -type f -name '*.txt' | sort > list").c_str()), 0);
  file("list", bytes("list") + "x.txt y.txt\r\ndocs/sub dir\n");
  run_result r = ixmake("idx @list");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(keys("idx"), (std::vector<std::string>{"A B.TXT;DOCS/", "B.TXT;DOCS/", "C.TXT;DOCS/SUB DIR/",
                                                    "D.TXT;DOCS/ZZ/DEEP/", "X.TXT;", "Y.TXT;"}))
      << r.out << r.err;
  // The directory line gave c.txt once more: unchanged.
  EXPECT_NE(r.out.find("Skipping: [c.txt       ] has not changed."), std::string::npos) << r.out;
  EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST_F(names_test, utf8_names_keep_the_columns_of_the_progress_lines) {
  file("gr\xC3\xBC\xC3\x9F" "e.txt", "hello\n");
  file("plain.txt", "hello\n");
  file("latin\xFC.txt", "hello\n");
  run_result r = ixmake("idx 'gr\xC3\xBC\xC3\x9F" "e.txt' plain.txt 'latin\xFC.txt'");
  ASSERT_EQ(r.status, 0) << r.out;
  // The name takes nine columns of the twelve, whatever its bytes.
  EXPECT_NE(r.out.find("  Adding: [gr\xC3\xBC\xC3\x9F" "e.txt   ] ..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Adding: [plain.txt   ] ..."), std::string::npos) << r.out;
  // A name that is no UTF-8 is counted by its bytes.
  EXPECT_NE(r.out.find("  Adding: [latin\xFC.txt  ] ..."), std::string::npos) << r.out;
  r = ixmake("idx 'gr\xC3\xBC\xC3\x9F" "e.txt'");
  EXPECT_NE(r.out.find("Skipping: [gr\xC3\xBC\xC3\x9F" "e.txt   ] has not changed."), std::string::npos) << r.out;
}

}  // namespace
