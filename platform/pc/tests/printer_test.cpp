// The printer sink: file and command sinks, the lp default, not ready.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/pc/printer.h"

namespace {

namespace fs = std::filesystem;

// Makes only the shared printer directory, not the named path, so a test can ask for a name under
// directories that do not exist. Nothing clears it between runs, which is why tests remove their
// output file first.
std::string tmp(const std::string& name) {
  fs::path dir = fs::path(CORVEL_TEST_TMP) / "printer";
  fs::create_directories(dir);
  return (dir / name).string();
}

// Reads in binary so that CR, NUL and 0x1A come back as written. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Clears the printer settings for one test and puts PATH back afterwards.
class PrinterSink : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* p = std::getenv("PATH");
    // Copied because a later setenv may invalidate the pointer, and tested because getenv gives
    // null for an unset name, from which no std::string may be built.
    saved_path_ = p ? p : "";
    unsetenv("CORVEL_PRINTER_FILE");
    unsetenv("CORVEL_PRINTER_CMD");
    unsetenv("CORVEL_PRINTER_OFFLINE");
  }
  void TearDown() override {
    // Ends a job the test may have left open while its settings still stand, so that its bytes
    // cannot run into the next test.
    pc::printer_end_job();
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("CORVEL_PRINTER_FILE");
    unsetenv("CORVEL_PRINTER_CMD");
    unsetenv("CORVEL_PRINTER_OFFLINE");
  }
  std::string saved_path_;
};

// The length is given because the text holds a NUL: built from the pointer alone, the string would
// stop after 19 bytes.
const std::string raw_bytes = std::string("line one\r\nline two\n\0\x1a\x0c\xff end", 26);

TEST_F(PrinterSink, FileSinkAppendsEachJobUnchanged) {
  std::string out = tmp("print.out");
  // The sink appends, so output left from an earlier run would come before this job and fail the
  // comparison.
  fs::remove(out);
  setenv("CORVEL_PRINTER_FILE", out.c_str(), 1);
  EXPECT_TRUE(pc::printer_status() & pc::printer_not_busy);
  EXPECT_EQ(pc::printer_sink_description(), "file:" + out);
  for (char c : raw_bytes) EXPECT_TRUE(pc::printer_send(0, static_cast<std::uint8_t>(c)) & pc::printer_not_busy);
  EXPECT_TRUE(pc::printer_end_job() & pc::printer_not_busy);
  EXPECT_EQ(slurp(out), raw_bytes);
  // A second job is appended after the first.
  std::string big(10000, 'x');
  pc::printer_send_block(0, big.data(), big.size());
  pc::printer_end_job();
  EXPECT_EQ(slurp(out), raw_bytes + big);
}

TEST_F(PrinterSink, CommandSinkGetsTheJobOnItsInput) {
  std::string out = tmp("cmd.out");
  fs::remove(out);
  std::string cmd = "cat > '" + out + "'";
  setenv("CORVEL_PRINTER_CMD", cmd.c_str(), 1);
  EXPECT_TRUE(pc::printer_status() & pc::printer_not_busy);
  pc::printer_send_block(0, raw_bytes.data(), raw_bytes.size());
  EXPECT_TRUE(pc::printer_end_job() & pc::printer_not_busy);  // waits for the command
  EXPECT_EQ(slurp(out), raw_bytes);
}

TEST_F(PrinterSink, FileSettingWinsOverCommand) {
  std::string out = tmp("both.out");
  fs::remove(out);
  setenv("CORVEL_PRINTER_FILE", out.c_str(), 1);
  // If this command were chosen instead, it would write nothing and the file would not hold the A.
  setenv("CORVEL_PRINTER_CMD", "false", 1);
  pc::printer_send(0, 'A');
  pc::printer_end_job();
  EXPECT_EQ(slurp(out), "A");
}

TEST_F(PrinterSink, CommandThatStopsReadingDoesNotKillTheProgram) {
  setenv("CORVEL_PRINTER_CMD", "exit 0", 1);
  // 1 MiB is more than a pipe holds by default, so writing goes on after the command has exited.
  // The default action of SIGPIPE would then end the test process.
  std::string big(1 << 20, 'y');
  std::uint8_t st = pc::printer_send_block(0, big.data(), big.size());
  st = pc::printer_end_job();
  EXPECT_FALSE(st & pc::printer_not_busy);  // the job could not be delivered
  // The next job starts afresh.
  std::string out = tmp("after.out");
  fs::remove(out);
  std::string cmd = "cat > '" + out + "'";
  setenv("CORVEL_PRINTER_CMD", cmd.c_str(), 1);
  pc::printer_send(0, 'B');
  EXPECT_TRUE(pc::printer_end_job() & pc::printer_not_busy);
  EXPECT_EQ(slurp(out), "B");
}

TEST_F(PrinterSink, NothingSetAndNoLpIsNotReady) {
  std::string empty_dir = tmp("emptybin");
  fs::create_directories(empty_dir);
  // PATH is replaced, not extended, so that an lp installed on the machine cannot be found.
  setenv("PATH", empty_dir.c_str(), 1);
  EXPECT_EQ(pc::printer_sink_description(), "none");
  EXPECT_FALSE(pc::printer_status() & pc::printer_not_busy);
  EXPECT_FALSE(pc::printer_send(0, 'x') & pc::printer_not_busy);
}

TEST_F(PrinterSink, LpOnPathIsTheDefault) {
  std::string bin = tmp("lpbin");
  fs::create_directories(bin);
  std::string out = tmp("lp.out");
  fs::remove(out);
  {
    std::ofstream lp(bin + "/lp");
    lp << "#!/bin/sh\ncat > '" << out << "'\n";
  }
  fs::permissions(bin + "/lp", fs::perms::owner_all);
  // The script's directory comes first to win over an installed lp; the system directories stay
  // because the script itself needs cat.
  std::string path = bin + ":/usr/bin:/bin";
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(pc::printer_sink_description(), "command:lp");
  EXPECT_TRUE(pc::printer_status() & pc::printer_not_busy);
  // Six bytes are the five letters and the form feed, without the literal's closing NUL.
  pc::printer_send_block(0, "hello\f", 6);
  pc::printer_end_job();
  EXPECT_EQ(slurp(out), "hello\f");
}

TEST_F(PrinterSink, OfflineSettingAndUnwritableFileAreNotReady) {
  std::string out = tmp("offline.out");
  fs::remove(out);
  setenv("CORVEL_PRINTER_FILE", out.c_str(), 1);
  setenv("CORVEL_PRINTER_OFFLINE", "1", 1);
  EXPECT_FALSE(pc::printer_status() & pc::printer_not_busy);
  pc::printer_send(0, 'x');
  pc::printer_end_job();
  EXPECT_FALSE(fs::exists(out));

  unsetenv("CORVEL_PRINTER_OFFLINE");
  std::string nowhere = tmp("no/such/dir/print.out");
  setenv("CORVEL_PRINTER_FILE", nowhere.c_str(), 1);
  EXPECT_FALSE(pc::printer_status() & pc::printer_not_busy);
  EXPECT_FALSE(pc::printer_send(0, 'x') & pc::printer_not_busy);
  // Only port 0 exists.
  setenv("CORVEL_PRINTER_FILE", out.c_str(), 1);
  EXPECT_TRUE(pc::printer_status(0) & pc::printer_not_busy);
  EXPECT_FALSE(pc::printer_status(1) & pc::printer_not_busy);
}

}  // namespace
