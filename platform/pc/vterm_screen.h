// The screen of a program hosted on a pseudo-terminal, kept by a terminal
// emulator (libvterm) from the program's output, beside the terminal modes
// the program has set.  Before the notes are drawn over the program its
// screen is saved (snapshot); afterwards the saved screen, modes, cursor and
// pen are written back to the real terminal as they were.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/pc/term_modes.h"

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace pc {

// One cell as the emulator holds it: its characters (a base character and
// combining ones; none for a cell never written or erased, 0xFFFFFFFF for
// the right half of a wide character) and the SGR text that draws it.
struct ScreenCell {
  std::u32string chars;
  bool wide_tail = false;
  std::string sgr;  // "\x1b[0;1;31m"-style, the complete attribute set
  bool blank() const;  // nothing to draw: no characters or a space, plain attributes
};

struct ScreenSnapshot {
  int rows = 0, cols = 0;
  std::vector<ScreenCell> cells;  // rows x cols
  int cursor_row = 0, cursor_col = 0;
  std::string pen;                // SGR of the current pen
  TermModes modes;
  const ScreenCell& at(int r, int c) const { return cells[std::size_t(r * cols + c)]; }
};

// The emulator is what makes the host slow (each line scrolled moves the
// whole screen), and only a screen the terminal cannot put back itself is
// painted from it.  So by default it sees only what the program writes on
// the alternate screen (the terminal keeps the normal one behind its own
// alternate screen while the notes are up); whole_stream feeds it all, for
// a terminal without an alternate screen.
class ProgramScreen {
 public:
  ProgramScreen(int rows, int cols, bool whole_stream = true);
  ~ProgramScreen();
  ProgramScreen(const ProgramScreen&) = delete;
  ProgramScreen& operator=(const ProgramScreen&) = delete;

  // The program's output, in order.
  void feed(const char* data, std::size_t n);
  void resize(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  const TermModes& modes() const { return modes_; }
  // The SGR text of the pen the program's next characters get.
  std::string pen() const { return modes_.pen(); }

  ScreenSnapshot snapshot() const;
  // A row's text (UTF-8, trailing blanks cut), for tests.
  std::string row_text(int row) const;

 private:
  // Where libvterm's parser stands in the program's output (string and
  // string_esc: in a control string, and after an ESC in it).
  enum class VtParse : unsigned char { normal, esc, csi_leader, csi_args, csi_intermed, string, string_esc };
  // Writes bytes to the emulator, keeping the forms it mishandles away
  // from it (see the .cpp).
  void emulate(const char* data, std::size_t n);
  void emulate_piece(const char* data, std::size_t n);
  void emulate_text(unsigned char c, std::string& out);
  void emulate_text_end(std::string& out);
  static VtParse vt_after(VtParse s, unsigned char c);

  VtParse vt_parse_ = VtParse::normal;
  // The CSI sequence so far: parameter separators, no leader or
  // intermediate, its first parameter.
  int vt_separators_ = 0;
  bool vt_csi_plain_ = true;
  long vt_csi_count_ = 0;
  std::string vt_utf8_;       // a character in UTF-8 begun, not yet written
  int vt_utf8_need_ = 0;      // the bytes it still needs
  std::string vt_last_char_;  // the last character written, for a repeat request
  std::string vt_out_;        // emulate's filtered bytes, kept for reuse
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  int rows_, cols_;
  bool whole_stream_;
  TermModes modes_;
};

// Bytes that clear the terminal and draw the snapshot's cells (cut to the
// terminal's size), in plain modes.
std::string paint_bytes(const ScreenSnapshot& s, int term_rows, int term_cols);
// Bytes that give the terminal the snapshot's modes and pen, and with
// place_cursor its cursor position: after the notes, and after paint_bytes.
std::string restore_state_bytes(const ScreenSnapshot& s, bool place_cursor = true);

}  // namespace pc
