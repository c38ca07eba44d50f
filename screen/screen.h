// The screen library, output half: video state, line modes, cursor, and the
// cell operations along the configured output path.  Two variants share it:
// the editor's (wex, wexcfg) and the index and notes one (ixseek, jexrun,
// jexres, ixcfg, jexcfg).  screen_init picks the variant and ties the
// library to the settings bytes of the program's parameter block.
//
// Start of an interactive program:
//     pc::Session session;
//     screen_init_wex(wex_params());      // or _ixseek / _notes / ...
//     save_video_state();
//     enter_text_mode();
//     apply_video_method();               // editor only
// and before it ends: restore_video_state().
#pragma once

#include <cstdint>

#include "config/params.h"

enum class ScreenProgram {
  wex, wexcfg,          // editor variant
  ixseek, ixcfg,        // index and notes variant, ixseek's behaviour
  notes, jexcfg,        // index and notes variant, the notes programs' behaviour
};

// The program's own error table for error_box: the text for a positive
// code, or null when the code is not in the table.
using ErrorTextFn = const char* (*)(int code);

struct ScreenSetup {
  ScreenProgram program = ScreenProgram::ixseek;
  // Settings bytes, read on every use (point into the parameter block).
  std::uint8_t* entry_mode = nullptr;
  std::uint8_t* video_method = nullptr;
  std::uint8_t* normal_colour = nullptr;
  std::uint8_t* inverse_colour = nullptr;
  std::uint8_t* active_colour = nullptr;   // null in the editor
  std::uint8_t* right_margin = nullptr;    // editor: right-margin marker
  std::uint8_t* word_wrap = nullptr;       // editor: marker shown when on
  ErrorTextFn error_text = nullptr;
  // Editor: the left column shown in the current workspace (for the
  // right-margin marker); null means 0.
  int (*view_left)() = nullptr;
};

void screen_init(const ScreenSetup& setup);
// Shorthands that point the setup at the program's parameter block.
void screen_init_wex(WexParams& p, ErrorTextFn errors = nullptr, bool configurator = false);
void screen_init_ixseek(IxseekParams& p, ErrorTextFn errors = nullptr, bool configurator = false);
void screen_init_notes(NotesParams& p, ErrorTextFn errors = nullptr, bool configurator = false);
const ScreenSetup& screen_setup();
bool screen_is_editor();   // editor variant
bool screen_is_notes();    // notes programs (and jexcfg)

// Output paths (screen_state.output_path holds the video_method value).
enum : std::uint8_t { path_direct = 0, path_snow = 1, path_bios = 2 };

// The video state record, one per program.
struct ScreenState {
  std::uint16_t initial_mode = 3;
  std::uint16_t initial_page = 0;
  std::uint16_t initial_cursor_shape = 0x0607;
  std::uint16_t initial_cursor_pos = 0;   // index and notes variant
  std::uint16_t video_segment = 0xB800;
  std::uint16_t video_offset = 0;
  std::uint8_t output_path = 0;           // the video_method value in effect
  std::uint16_t text_rows = 22;           // editor: lines - 3
  std::uint16_t screen_rows = 25;         // index and notes variant
  std::uint16_t screen_cols = 80;
  std::uint16_t direct_video = 1;         // cell-block copy: 1 direct, 0 BIOS
};
extern ScreenState screen_state;

// Video state and modes.  In the editor and ixseek variants
// restore_video_state also gives the terminal back (pc::suspend: before a
// DOS shell, at the end) and enter_text_mode takes it again (pc::resume).
void save_video_state();
void enter_text_mode();
void apply_video_method();     // editor variant
void restore_video_state();
// Editor line modes: 25, 28, 43 or 50 lines (sets text_rows as asked even
// when the adapter refuses the mode).
void set_line_mode(int lines);
// Lines of the editor's current line mode (text_rows + 3).
int line_mode_lines();

// Cursor.
void goto_cursor(int row, int col);    // 1-based
// Editor: 0 block, 1 underline, 2 hidden.  Index and notes: 0 hidden,
// 1 underline, 2 lower half.
void set_cursor_shape(int shape);
enum : int {
  ed_cursor_block = 0, ed_cursor_underline = 1, ed_cursor_hidden = 2,
  ix_cursor_hidden = 0, ix_cursor_underline = 1, ix_cursor_half = 2,
};

// Cells.  Rows and columns 0-based.
// Editor: one full row of text in normal_colour with the inverse run a..b
// (80/80 none) and the right-margin marker.
void put_row(int row, const char* text, int hl_first, int hl_last);
// ixseek: one full row in one attribute, padded to the screen width.
void put_row_attr(int row, const char* text, std::uint8_t attr);
// Text with 0x01 highlight toggles, at most 80 cells, no padding.  Editor:
// start is a flag (non-zero normal_colour first, zero inverse_colour).
// Index and notes: start is the attribute (toggles to inverse_colour).
void put_text(int row, int col, const char* text, int start);
void set_attr_run(int row, int col, int count, std::uint8_t attr);
void fill_rows(int first, int last, char ch);   // index and notes variant

// Raw cell transfer along the output path (cells = char, attr pairs).
void write_cells(int row, int col, const std::uint8_t* cells, int count);
void read_cells(int row, int col, std::uint8_t* cells, int count);
// The cell-block copy: 1-based left, top, right, bottom, a buffer of
// (right - left + 1) x (bottom - top + 1) cells; direct_video chooses
// direct (retrace-synchronised on a CGA) or BIOS calls per cell.
void block_write(int left, int top, int right, int bottom, const std::uint8_t* cells);
void block_read(int left, int top, int right, int bottom, std::uint8_t* cells);
// True when the snow-checked copy must wait for retrace (a CGA).
bool adapter_is_cga();

// Notes variant: whole screens, the background buffer, windows.
// A buffer holds screen_rows x 160 bytes.
void save_screen(std::uint8_t* buffer);
void restore_screen(const std::uint8_t* buffer);
// Also puts the hardware cursor back where save_video_state found it.
void restore_interrupted_screen(const std::uint8_t* buffer);
// The background buffer (screen_rows x 160 bytes, owned by the caller).
void set_background_buffer(std::uint8_t* buffer);
std::uint8_t* background_buffer();
void restore_rect(int left, int top, int right, int bottom);
// A window as put_framed_row needs it: frame's left column x and width w.
struct FrameWindow { int x; int w; };
void put_framed_row(const FrameWindow& win, int row, const char* text,
                    int h1, int h2, std::uint8_t attr);
void offscreen_begin();
void offscreen_end();

// Attributes of the program.
std::uint8_t normal_colour();
std::uint8_t inverse_colour();
std::uint8_t active_colour();
