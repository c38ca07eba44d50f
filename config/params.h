// Parameter blocks: the settings a configurable program carries inside its
// own executable, behind an 11-byte marker, and the configurators rewrite.
//
// Each block lives in its own object file of corvel_config, so a program
// links exactly the block it uses by calling its accessor:
//
//     IxseekParams& p = ixseek_params();     // ixseek, ixcfg
//     NotesParams&  p = notes_params();      // jexrun, jexres, jex
//     NotesParams&  p = jexcfg_params();     // jexcfg's working copy
//     WexParams&    p = wex_params();        // wex
//     WexParams&    p = wexcfg_params();     // wexcfg's working copy
//
// The accessors reach the block through a volatile pointer, so the compiler
// never folds the shipped values into the code: bytes patched into the
// executable take effect at the next start.  Changes made at run time stay
// in memory.  The marker text appears nowhere else in the program.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t param_marker_len = 11;

// True when the 11 bytes at p are the marker.  Compares byte by byte
// against the marker built at run time, so no copy of the marker text lands
// in the program's constant data.
bool is_param_marker(const std::uint8_t* p);
// Writes the 11 marker bytes to out (for configurators writing a block).
void write_param_marker(std::uint8_t* out);

// ixseek: 13 bytes.
struct IxseekParams {
  std::uint8_t entry_mode;        // 0 typeover, 1 insert
  std::uint8_t video_method;      // 0 fast, 1 snowchecked, 2 BIOS
  std::uint8_t reserved2;
  std::uint8_t normal_colour;
  std::uint8_t inverse_colour;
  std::uint8_t active_colour;
  std::uint8_t reserved6[5];      // 04 50 19 00 00, never read or changed
  std::uint8_t description_style; // 0 fileinfo, 1 name, 2 subject
  std::uint8_t word_wrap;         // 0 off, 1 on
};
static_assert(sizeof(IxseekParams) == 13);

// jexres, jex, jexrun: 70 bytes.
struct NotesParams {
  std::uint8_t entry_mode;
  std::uint8_t video_method;      // 0 fast, 1 snowchecked, 2 BIOS, 3 passive
  std::uint8_t make_backups;
  std::uint8_t normal_colour;
  std::uint8_t inverse_colour;
  std::uint8_t active_colour;
  std::uint8_t tab_width;         // 2..80
  std::uint8_t note_width;        // 8..80
  std::uint8_t note_height;       // 3..22
  std::uint8_t pile_memory_k;     // 10..64 (shown as value - 9)
  char default_pile[60];          // NUL-terminated, at most 59 characters
};
static_assert(sizeof(NotesParams) == 70);

// wex: 9 bytes.
struct WexParams {
  std::uint8_t entry_mode;
  std::uint8_t right_margin;      // 20..250, 0-based column
  std::uint8_t video_method;      // 0..8, see the screen library
  std::uint8_t tab_width;         // 2..80
  std::uint8_t cut_style;         // 0 range, 1 line, 2 block
  std::uint8_t normal_colour;
  std::uint8_t inverse_colour;
  std::uint8_t make_backups;
  std::uint8_t word_wrap;
};
static_assert(sizeof(WexParams) == 9);

// A block as stored: the marker, then the settings bytes.
template <class P>
struct ParamBlock {
  std::uint8_t marker[param_marker_len];
  P p;
};
static_assert(sizeof(ParamBlock<IxseekParams>) == 11 + 13);
static_assert(sizeof(ParamBlock<NotesParams>) == 11 + 70);
static_assert(sizeof(ParamBlock<WexParams>) == 11 + 9);

// The shipped values (what a freshly built target starts with).
constexpr IxseekParams ixseek_shipped = {1, 0, 0, 0x1E, 0x70, 0x0E, {4, 0x50, 0x19, 0, 0}, 0, 0};
constexpr NotesParams notes_shipped = {1, 3, 0, 0x1E, 0x70, 0x0E, 4, 20, 11, 41, {}};
constexpr WexParams wex_shipped = {1, 65, 8, 8, 1, 0x1E, 0x70, 1, 0};
// The configurators' working copies before a target has been read.
constexpr NotesParams jexcfg_shipped = {1, 0, 0, 0x1E, 0x70, 0x0E, 4, 20, 11, 41, {}};
constexpr WexParams wexcfg_shipped = {1, 65, 0, 8, 1, 0x0F, 0x70, 1, 0};

// Accessors (see above).  The *_block forms give the whole stored block,
// marker included, for configurators that copy all of it.
IxseekParams& ixseek_params();
ParamBlock<IxseekParams>& ixseek_block();
NotesParams& notes_params();
ParamBlock<NotesParams>& notes_block();
NotesParams& jexcfg_params();
ParamBlock<NotesParams>& jexcfg_block();
WexParams& wex_params();
ParamBlock<WexParams>& wex_block();
WexParams& wexcfg_params();
ParamBlock<WexParams>& wexcfg_block();

// Finds the first marker in data[0..size); returns its offset or -1.
long find_param_block(const std::uint8_t* data, std::size_t size);
