// Runs an interactive program headless with a key script and gives back its
// screen dumps, beeps and exit status.  For tests (see HEADLESS.md).
//
//     auto r = headless_run(CORVEL_BIN_DIR "/ixseek", {"demo"},
//                           "\"q\" \"word\" Enter dump Esc x y");
//     ASSERT_EQ(r.dumps.size(), 2u);
//     EXPECT_EQ(r.dumps[0].text(0).substr(0, 7), "QUERY: ");
//     EXPECT_EQ(r.dumps[0].attr(0, 0), 0x70);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pc {

struct ScreenDump {
  std::string label;
  std::uint32_t tick = 0;
  int rows = 25, cols = 80;
  int cursor_row = 0, cursor_col = 0;
  bool cursor_hidden = false;
  int cursor_start = 6, cursor_end = 7;
  int mode = 3;
  std::vector<std::string> chars;            // per row, CP437 bytes
  std::vector<std::vector<std::uint8_t>> attrs;

  // Row r as CP437 bytes (cols long).
  const std::string& text(int r) const { return chars.at(r); }
  std::uint8_t ch(int r, int c) const { return std::uint8_t(chars.at(r).at(c)); }
  std::uint8_t attr(int r, int c) const { return attrs.at(r).at(c); }
  // Row r with trailing spaces removed.
  std::string line(int r) const;
  // True when any row contains s; row_of gives the first such row or -1.
  bool contains(const std::string& s) const { return row_of(s) >= 0; }
  int row_of(const std::string& s) const;
  // The whole screen as text rows joined with '\n' (trailing spaces cut).
  std::string all_text() const;
};

struct Beep { unsigned hz; std::uint32_t tick; };

struct HeadlessResult {
  int status = -1;          // exit status, or 128 + signal
  std::vector<ScreenDump> dumps;   // in order; the last one is "exit"
  std::vector<Beep> beeps;
  std::vector<std::string> events; // other lines of the dump stream
  std::string out, err;     // the program's stdout and stderr
  const ScreenDump* dump(const std::string& label) const;
};

struct HeadlessOptions {
  int rows = 25;
  std::string adapter;                   // CORVEL_ADAPTER
  std::string cwd;                       // working directory ("" inherit)
  std::map<std::string, std::string> env;  // extra environment variables
  std::string stdin_data;                // fed to the program's stdin
  int timeout_seconds = 60;              // killed after this
};

HeadlessResult headless_run(const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& key_script,
                            const HeadlessOptions& opt = {});

// Parses a dump stream (the CORVEL_SCREEN_DUMP file).
HeadlessResult parse_dump_stream(const std::string& text);

}  // namespace pc
