// Printing (F4): the lines with CR LF to the printer sink, readiness, the
// question, Esc, and a sink that fails.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/tests/layout_fixture.h"

namespace fs = std::filesystem;

namespace {

class PrintTest : public LayoutTest {
 protected:
  fs::path out;
  void SetUp() override {
    LayoutTest::SetUp();
    fs::path dir = fs::path(CORVEL_TEST_TMP) / "print" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    out = dir / "printer.out";
    ::unsetenv("CORVEL_PRINTER_CMD");
    ::unsetenv("CORVEL_PRINTER_OFFLINE");
    ::setenv("CORVEL_PRINTER_FILE", out.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("CORVEL_PRINTER_FILE");
    ::unsetenv("CORVEL_PRINTER_CMD");
    ::unsetenv("CORVEL_PRINTER_OFFLINE");
    LayoutTest::TearDown();
  }
  std::string printed() const {
    std::ifstream f(out, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST_F(PrintTest, EveryLineGoesOutWithCrLf) {
  text({"first line", "", "  third \x82 line"});
  std::strcpy(cur_ws->file_name, "notes.txt");
  keys("F4 dump:ask Y dump:done");
  EXPECT_EQ(printed(), "first line\r\n\r\n  third \x82 line\r\n");
  pc::ScreenDump ask = dumped("ask");
  EXPECT_EQ(ask.line(23).substr(0, 6), "Print:");
  EXPECT_NE(ask.line(24).find("Press Y if you want to print the current workspace."), std::string::npos);
  // Afterwards the main menu again; nothing in the text changed.
  EXPECT_EQ(dumped("done").line(23).substr(0, 7), "F1 File");
  EXPECT_FALSE(cur_ws->altered);
}

TEST_F(PrintTest, NoMeansNothingIsPrinted) {
  text({"a line"});
  keys("F4 n");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(cur_ws->cur_line, 0);
}

TEST_F(PrintTest, AnEmptyWorkspaceAsksNothing) {
  keys("F4 dump:after");
  EXPECT_EQ(dumped("after").line(23).substr(0, 7), "F1 File");
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(PrintTest, PrinterNotReadyAtOnce) {
  ::setenv("CORVEL_PRINTER_OFFLINE", "1", 1);
  text({"a line"});
  keys("F4 dump:error x");
  pc::ScreenDump d = dumped("error");
  EXPECT_EQ(d.line(23).substr(0, 6), "ERROR:");
  EXPECT_NE(d.line(23).find("Printer not ready."), std::string::npos);
  EXPECT_EQ(beeps(2000), 1u);
  EXPECT_FALSE(fs::exists(out));
  // The key after the box goes on editing: nothing else was asked.
  EXPECT_EQ(lines(), (Lines{"a line"}));
}

TEST_F(PrintTest, EscStopsThePrinting) {
  Lines many;
  for (int i = 0; i < 50; ++i) many.push_back("line " + std::to_string(i));
  text(many);
  // Esc typed with the answer: taken after the first line.
  keys("F4 { Y Esc }");
  EXPECT_EQ(printed(), "line 0\r\n");
  // Other keys typed meanwhile are dropped, not typed into the text.
  keys("F4 { Y z }");
  EXPECT_EQ(lines(), many);
}

TEST_F(PrintTest, ASinkThatFailsIsReported) {
  ::unsetenv("CORVEL_PRINTER_FILE");
  ::setenv("CORVEL_PRINTER_CMD", "exit 3", 1);
  text({"a line"});
  keys("F4 Y dump:error x");
  pc::ScreenDump d = dumped("error");
  EXPECT_NE(d.line(23).find("Printer not ready."), std::string::npos);
}

}  // namespace
