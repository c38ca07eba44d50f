// A reader of ixmake's progress lines that goes away early must not stop the
// indexing half way: the run finishes and every file is in the database.
#include "index/maker/tests/harness.h"

#include <sys/wait.h>

namespace {

class closed_reader : public scratch {};

TEST_F(closed_reader, run_goes_on_after_the_pipe_closes) {
  std::string text;
  for (int i = 0; i < 200; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.txt", i);
    file(name, "word" + std::to_string(i) + " common text\n");
  }
  // head reads the first line and leaves; ixmake's later lines find no reader.
  std::string cmd = "cd '" + dir.string() + "' && { '" + ixmake_bin() +
                    "' idx '*.txt'; echo $? > status; } | head -c 1 > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The status file is written once ixmake has ended.
  for (int i = 0; i < 200 && bytes("status").empty(); ++i) usleep(20000);
  EXPECT_EQ(bytes("status"), "0\n");
  db_content c;
  std::string why;
  ASSERT_TRUE(read_db(dir / "idx", c, &why)) << why;
  EXPECT_EQ(c.files.size(), 200u);
  EXPECT_FALSE(exists("idx.ixj")) << "the run ended cleanly";
}

}  // namespace
