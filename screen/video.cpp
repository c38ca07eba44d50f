// Video state, text mode, line modes and the cursor.
#include <algorithm>

#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"
#include "screen/screen.h"

ScreenState screen_state;

namespace {
ScreenSetup g_setup;
// Fallback settings for pointers a program leaves null: entry mode, video method, normal and
// inverse colour, in that order. They are not const because apply_video_method writes through the
// video method pointer.
std::uint8_t g_dummy_bytes[8] = {1, 0, 0x1E, 0x70, 0x0E, 65, 0, 0};

std::uint8_t setting(std::uint8_t* p, std::uint8_t dflt) { return p ? *p : dflt; }
void restore_video_mode_and_cursor();

// Under Passive the display mode and page are left as they were found. The number depends on the
// program: 8 in the editor, 3 in the notes programs, while 3 in the editor asks for 43 lines. For
// ixseek the answer is always no.
bool passive() {
  std::uint8_t vm = setting(g_setup.video_method, 0);
  if (screen_is_editor()) return vm == 8;
  return screen_is_notes() && vm == 3;
}

void bios_set_mode(std::uint8_t mode) {
  pc::Regs r;
  r.ax = mode;
  pc::int10(r);
}

void bios_set_page(std::uint8_t page) {
  pc::Regs r;
  r.ax = std::uint16_t(0x0500 | page);
  pc::int10(r);
}

// ixseek takes its size from the BIOS; the notes programs use 80 x 25 (at
// most the BIOS rows), or the BIOS rows under Passive.
void read_screen_size() {
  if (screen_is_editor()) {
    // Three rows are not text: 22 text rows make a screen of 25. text_rows must therefore be up to
    // date before this is called.
    screen_state.screen_rows = std::uint16_t(screen_state.text_rows + 3);
    screen_state.screen_cols = 80;
    return;
  }
  int bios_rows = pc::bda_u8(pc::bda_rows_minus_1) + 1;
  int bios_cols = pc::bda_u16(pc::bda_columns);
  if (screen_is_notes()) {
    // 25 rows, or fewer when the screen has fewer (a 24-row terminal), so
    // the status and prompt lines are never off the bottom.
    screen_state.screen_rows = std::uint16_t(passive() ? std::clamp(bios_rows, 1, 50)
                                                       : std::clamp(bios_rows, 1, 25));
    screen_state.screen_cols = 80;
  } else {
    screen_state.screen_rows = std::uint16_t(std::clamp(bios_rows, 1, 50));
    screen_state.screen_cols = std::uint16_t(std::clamp(bios_cols, 1, 80));
  }
}

// The output path the video method names; only BIOS output (2) leaves
// direct video off.
void take_output_path() {
  screen_state.output_path = *g_setup.video_method;
  screen_state.direct_video = *g_setup.video_method == 2 ? 0 : 1;
}

// The settings bytes every program's block has.
template <class Params>
ScreenSetup setup_for(Params& p, ScreenProgram program, ErrorTextFn errors) {
  // The setup keeps the addresses of the settings and not their values, so a change in the
  // program's block takes effect at once, and the block must live as long as the setup is in use.
  ScreenSetup s;
  s.program = program;
  s.entry_mode = &p.entry_mode;
  s.video_method = &p.video_method;
  s.normal_colour = &p.normal_colour;
  s.inverse_colour = &p.inverse_colour;
  s.error_text = errors;
  return s;
}
}  // namespace

void screen_init(const ScreenSetup& s) {
  g_setup = s;
  if (!g_setup.entry_mode) g_setup.entry_mode = &g_dummy_bytes[0];
  if (!g_setup.video_method) g_setup.video_method = &g_dummy_bytes[1];
  if (!g_setup.normal_colour) g_setup.normal_colour = &g_dummy_bytes[2];
  if (!g_setup.inverse_colour) g_setup.inverse_colour = &g_dummy_bytes[3];
  // Clears the state left by an earlier program. It has to come before take_output_path, whose two
  // fields it would otherwise wipe.
  screen_state = ScreenState{};
  take_output_path();
}

void screen_init_wex(WexParams& p, ErrorTextFn errors, bool configurator) {
  ScreenSetup s = setup_for(p, configurator ? ScreenProgram::wexcfg : ScreenProgram::wex, errors);
  s.right_margin = &p.right_margin;
  s.word_wrap = &p.word_wrap;
  screen_init(s);
}

void screen_init_ixseek(IxseekParams& p, ErrorTextFn errors, bool configurator) {
  ScreenSetup s = setup_for(p, configurator ? ScreenProgram::ixcfg : ScreenProgram::ixseek, errors);
  s.active_colour = &p.active_colour;
  screen_init(s);
}

void screen_init_notes(NotesParams& p, ErrorTextFn errors, bool configurator) {
  ScreenSetup s = setup_for(p, configurator ? ScreenProgram::jexcfg : ScreenProgram::notes, errors);
  s.active_colour = &p.active_colour;
  screen_init(s);
}

const ScreenSetup& screen_setup() { return g_setup; }

bool screen_is_editor() {
  return g_setup.program == ScreenProgram::wex || g_setup.program == ScreenProgram::wexcfg;
}
bool screen_is_notes() {
  return g_setup.program == ScreenProgram::notes || g_setup.program == ScreenProgram::jexcfg;
}

std::uint8_t normal_colour() { return setting(g_setup.normal_colour, 0x1E); }
std::uint8_t inverse_colour() { return setting(g_setup.inverse_colour, 0x70); }
// screen_init fills in no fallback for this pointer, and screen_init_wex leaves it unset, so the
// default here is needed.
std::uint8_t active_colour() { return setting(g_setup.active_colour, 0x0E); }

void save_video_state() {
  pc::Regs r;
  // Function 0F returns the mode in AL and the page in BH. It comes first because function 03,
  // which reads the cursor, needs the page.
  r.ax = 0x0F00;
  pc::int10(r);
  screen_state.initial_mode = r.al();
  screen_state.initial_page = r.bh();
  pc::Regs c;
  c.ax = 0x0300;
  c.bx = std::uint16_t(screen_state.initial_page << 8);
  pc::int10(c);
  screen_state.initial_cursor_shape = c.cx;
  screen_state.initial_cursor_pos = screen_is_editor() ? 0 : c.dx;
  // Mode 7 is the monochrome text mode, with its memory at B000; the colour text modes use B800.
  screen_state.video_segment = screen_state.initial_mode == 7 ? 0xB000 : 0xB800;
  screen_state.video_offset =
      screen_is_editor() ? 0 : std::uint16_t(screen_state.initial_page * 4096);
  take_output_path();
  read_screen_size();
}

void enter_text_mode() {
  // Back from a DOS shell: the terminal shows the program's screen again.
  if (!screen_is_notes()) pc::resume();
  int m = screen_state.initial_mode;
  bool text = m == 7 || m == 2 || m == 3;
  bool pas = passive();
  if (text) {
    if (!pas) {
      bios_set_mode(std::uint8_t(m));
      bios_set_page(0);
    }
  } else if (!pas || screen_is_editor()) {
    bios_set_mode(2);
    bios_set_page(0);
    screen_state.video_segment = 0xB800;
  }
  // Having set page 0, draw on page 0: the initial page's offset would draw
  // where nothing is shown.
  if (!screen_is_editor() && !(pas && text)) screen_state.video_offset = 0;
  read_screen_size();
}

void set_line_mode(int lines) {
  pc::Regs r;
  auto call = [&](std::uint16_t ax, std::uint16_t bx) {
    r = pc::Regs{};
    r.ax = ax;
    r.bx = bx;
    pc::int10(r);
  };
  if (lines == 28 || lines == 43 || lines == 50) {
    screen_state.video_segment = 0xB800;
    screen_state.video_offset = 0;
  }
  switch (lines) {
    case 28:
      // Selects 400 scan lines. It takes effect at the next mode set, so it must precede the call
      // after it; the 14-line font then gives 400 / 14 = 28 rows.
      call(0x1202, 0x30);
      call(0x0003, 0);
      call(0x1111, 0);
      screen_state.text_rows = 25;
      break;
    case 43: {
      call(0x0003, 0);
      // The 8-line font gives 43 rows on 350 scan lines, and 50 on the 400 lines chosen in the
      // case below.
      call(0x1112, 0);
      std::uint16_t port = pc::bda_u16(pc::bda_crt_port);
      // Each word carries the register number in its low byte and the value in its high byte:
      // cursor start (0A) becomes 6 and cursor end (0B) becomes 0.
      pc::port_out_w(port, 0x060A);
      pc::port_out_w(port, 0x000B);
      call(0x1200, 0x20);
      screen_state.text_rows = 40;
      break;
    }
    case 50:
      call(0x1202, 0x30);
      call(0x0003, 0);
      call(0x1112, 0);
      screen_state.text_rows = 47;
      break;
    default: {
      int m = screen_state.initial_mode;
      call(std::uint16_t((m == 7 || m == 3 || m == 2) ? m : 2), 0);
      screen_state.video_segment = m == 7 ? 0xB000 : 0xB800;
      screen_state.video_offset = 0;
      screen_state.text_rows = 22;
      break;
    }
  }
  // Last, because the editor works out its size from the text_rows set above.
  read_screen_size();
}

int line_mode_lines() { return screen_state.text_rows + 3; }

void apply_video_method() {
  std::uint8_t* vm = g_setup.video_method;
  switch (*vm) {
    case 0:
    case 1: screen_state.direct_video = 1; break;
    case 2: screen_state.direct_video = 0; break;
    // 3 and 4 are requests to switch. Once done they are stored as 5 and 6, which on later calls
    // keep the lines in force: 5 sets 43 lines again if text_rows is 40, and 25 otherwise.
    case 3: set_line_mode(43); *vm = 5; break;
    case 4: set_line_mode(50); *vm = 6; break;
    case 5: set_line_mode(screen_state.text_rows == 40 ? 43 : 25); break;
    case 6: set_line_mode(screen_state.text_rows == 47 ? 50 : 25); break;
    case 7: set_line_mode(screen_state.text_rows == 47 ? 50 : 28); break;
    case 8:
      // The BIOS byte is the rows minus 1, so taking off 2 more leaves the three extra rows out:
      // 24 - 2 = 22. The limit of 47 keeps the screen within 50 rows.
      screen_state.text_rows = std::uint16_t(std::clamp(pc::bda_u8(pc::bda_rows_minus_1) - 2, 1, 47));
      read_screen_size();
      break;
    default: break;
  }
  screen_state.output_path = *vm;
}

void restore_video_state() {
  restore_video_mode_and_cursor();
  // The display goes back as it was before the program: the terminal leaves
  // the program's screen (before a DOS shell, or at the end).  The notes
  // programs share the terminal with the program they pop up over and
  // manage it themselves.
  if (!screen_is_notes()) pc::suspend();
}

namespace {
void restore_video_mode_and_cursor() {
  if (!passive()) {
    bios_set_mode(std::uint8_t(screen_state.initial_mode));
    bios_set_page(std::uint8_t(screen_state.initial_page));
  }
  pc::Regs r;
  // Setting the mode also resets the cursor shape, so the saved shape is put back after it.
  r.ax = 0x0100;
  r.cx = screen_state.initial_cursor_shape;
  pc::int10(r);
}
}  // namespace

void goto_cursor(int row, int col) {
  pc::Regs r;
  r.ax = 0x0200;
  r.bx = 0;
  // Callers count rows and columns from 1, the BIOS from 0: row 25, column 33 becomes 1820, with
  // the row in the high byte.
  r.dx = std::uint16_t(((row - 1) & 0xFF) << 8 | ((col - 1) & 0xFF));
  pc::int10(r);
}

void set_cursor_shape(int shape) {
  // The same number means different shapes: 0 is a full block in the editor but a hidden cursor
  // (2000) elsewhere, and 2 is hidden in the editor but a half block elsewhere. Only 1, the
  // underline, is common to both.
  static const std::uint16_t editor[3] = {0x0007, 0x0607, 0x2000};
  static const std::uint16_t other[3] = {0x2000, 0x0607, 0x0407};
  if (shape < 0 || shape > 2) return;
  pc::Regs r;
  r.ax = 0x0100;
  r.cx = screen_is_editor() ? editor[shape] : other[shape];
  pc::int10(r);
}
