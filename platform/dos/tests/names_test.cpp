/*
 * Tables of names and expected results pin down how a missing extension is added and how a backup
 * name is formed.
 */
#include <gtest/gtest.h>

#include "platform/dos/names.h"

TEST(Names, DefaultExtensionLooksAtTheLastComponentOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"work", "work.jex"},         {"work.txt", "work.txt"},
      {"./work", "./work.jex"},     {"~/.notes/work", "~/.notes/work.jex"},
      {"../work", "../work.jex"},   {"..\\work", "..\\work.jex"},
      {"dir.d/pile", "dir.d/pile.jex"}, {"a.b", "a.b"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(dos::with_default_extension(in, ".jex"), out) << in;
}

// A dot followed by a slash cuts nothing: "ab.c/x" has its dot among the last four characters, yet
// ".bak" is appended. "a.b.c" has two and is cut at the last.
TEST(Names, BackupNameCutsAtADotAmongTheLastFourCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"notes.jex", "notes.bak"}, {"a.b.c", "a.b.bak"},   {"readme", "readme.bak"},
      {"notes", "notes.bak"},     {"x.y/notes", "x.y/notes.bak"}, {"ab.c/x", "ab.c/x.bak"},
      {"long.name", "long.name.bak"}, {"a.jex", "a.bak"},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(dos::backup_file_name(in), out) << in;
}
