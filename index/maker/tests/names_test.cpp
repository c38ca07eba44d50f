// ixmake and the names it is given as a Linux user has them: UTF-8 names in
// the progress lines.
#include <gtest/gtest.h>

#include <string>

#include "index/maker/tests/harness.h"

namespace {

class names_test : public scratch {};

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
