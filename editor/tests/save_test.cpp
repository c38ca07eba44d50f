// Saving: line ends, backups, links and permissions, and failures that
// must leave the old file whole.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "editor/files.h"
#include "editor/tests/editor_fixture.h"

namespace fs = std::filesystem;

// A dot among the last four characters marks an ending that .bak replaces; without one, .bak is
// added to the whole name. In "a.b.txt" just the last dot counts, giving "a.b.bak".
TEST_F(EditorTest, BackupNames) {
  struct Case {
    const char* name;
    const char* backup;
  };
  const Case cases[] = {
      {"report.txt", "report.bak"},
      {"notes", "notes.bak"},
      {"a.c", "a.bak"},
      {"dir.d/notes", "dir.d/notes.bak"},   // a dot only in the directory
      {"x.longext", "x.longext.bak"},       // no dot in the last four
      {"a.b.txt", "a.b.bak"},
  };
  for (const Case& c : cases) EXPECT_EQ(backup_name(c.name), c.backup) << c.name;
}

TEST_F(EditorTest, SaveKeepsTheLoadedLineEndAndMakesTheBackup) {
  write_file("report.txt", "one\r\ntwo\r\n");
  load_file(cur_ws, "report.txt");
  // The two loaded lines are 0 and 1, so this makes a third, which must take CR LF like the
  // others.
  write_text(cur_ws, 2, 0, "three");
  save_current();
  EXPECT_EQ(read_file("report.txt"), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(read_file("report.bak"), "one\r\ntwo\r\n");
  EXPECT_EQ(cur_ws->altered, 0);

  // The last line has no line end here: the save adds one, while the backup keeps the old bytes.
  write_file("notes", "a\nb");
  Workspace* w = workspace_get(2);
  load_file(w, "notes");
  select_workspace(2, false);
  save_current();
  EXPECT_EQ(read_file("notes"), "a\nb\n");
  EXPECT_EQ(read_file("notes.bak"), "a\nb");
}

TEST_F(EditorTest, NoBackupWhenBackupsAreOff) {
  wex_params().make_backups = 0;
  write_file("f.txt", "old\n");
  load_file(cur_ws, "f.txt");
  // The text is written over the old letters, not inserted before them.
  write_text(cur_ws, 0, 0, "new");
  save_current();
  EXPECT_EQ(read_file("f.txt"), "new\n");
  EXPECT_FALSE(fs::exists("f.bak"));
}

TEST_F(EditorTest, SaveKeepsPermissionsAndWritesThroughASymlink) {
  fs::create_directory("real");
  write_file("real/data.txt", "old\n");
  // Mode 0641 is not what a newly created file would normally get, so finding it afterwards shows
  // that the save carried it over.
  fs::permissions("real/data.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_exec);
  fs::create_symlink("real/data.txt", "link.txt");
  load_file(cur_ws, "link.txt");
  write_text(cur_ws, 0, 0, "NEW");
  save_current();
  EXPECT_TRUE(fs::is_symlink("link.txt"));
  EXPECT_EQ(read_file("real/data.txt"), "NEW\n");
  // The backup stands beside the file the link points to, with that file's name.
  EXPECT_EQ(read_file("real/data.bak"), "old\n");
  EXPECT_EQ(fs::status("real/data.txt").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_exec);
  // Nothing of the save is left behind.
  int entries = 0;
  for (auto& e : fs::directory_iterator("real")) (void)e, ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(EditorTest, FullDiskLeavesTheOldFileByteIdentical) {
  start("x");
  std::string old = "the old text\r\nstays\r\n";
  write_file("big.txt", old);
  load_file(cur_ws, "big.txt");
  // 200 lines of 60 letters and CR LF come to 12,400 bytes, about three times the limit set below.
  for (int i = 0; i < 200; ++i) write_text(cur_ws, i, 0, std::string(60, 'n').c_str());
  // Files of this process may grow to 4 KB: the save's writes run short
  // as on a full disk.
  struct rlimit saved, small;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // The hard limit stays as it was, so the soft one can be raised again afterwards.
  small = saved;
  small.rlim_cur = 4096;
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error that the
  // save can handle.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  save_current();
  // Undone before the checks and in reverse order, so that no write meets the limit with the
  // default signal action back in force.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(read_file("big.txt"), old);
  EXPECT_FALSE(fs::exists("big.bak"));
  EXPECT_EQ(cur_ws->altered, 1);
  EXPECT_NE(row_text(23).find("Disk Full."), std::string::npos) << row_text(23);
  // One entry means big.txt alone: a temporary file left by the failed save would be counted too.
  int entries = 0;
  for (auto& e : fs::directory_iterator(".")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(EditorTest, SaveIntoAMissingDirectoryShowsTheDosError) {
  start("x");
  // The name is set directly, without a load, so the missing directory first matters when saving.
  std::strcpy(cur_ws->file_name, "nodir/file.txt");
  write_text(cur_ws, 0, 0, "text");
  save_current();
  EXPECT_NE(row_text(23).find("File not found."), std::string::npos) << row_text(23);
  EXPECT_EQ(cur_ws->altered, 1);
}

TEST_F(EditorTest, SaveWithoutANameAsksAndLeavesTheWorkspaceUnnamed) {
  write_file("exists.txt", "keep\n");
  // First a new name, then an existing one refused with N, then Y.
  start("\"new.txt\" Enter  \"exists.txt\" Enter n  Up Enter y");
  write_text(cur_ws, 0, 0, "text");
  save_current();
  EXPECT_EQ(read_file("new.txt"), "text\n");
  EXPECT_STREQ(cur_ws->file_name, "");
  EXPECT_EQ(cur_ws->altered, 0);
  // The first save cleared the flag; set again, it can show that a refused save leaves it at 1.
  cur_ws->altered = 1;
  save_current();
  EXPECT_EQ(read_file("exists.txt"), "keep\n");
  EXPECT_EQ(cur_ws->altered, 1);
  // The workspace still has no name, so it asks a third time; Up brings back "exists.txt" without
  // typing it.
  save_current();
  EXPECT_EQ(read_file("exists.txt"), "text\n");
}
