// Placeholder bodies until the library lands.
#include "screen/prompt.h"
#include "screen/screen.h"

// Lets callers link and run with no display or keyboard behind them. Drawing, cursor and sound
// calls discard their arguments, queries return fixed values that fit a screen of 25 rows, and key
// reads answer Esc at once. The only state kept between calls is the setup given to screen_init
// and the background pointer. The globals are defined here for other code to share, and no
// function below changes them.
ScreenState screen_state;
int current_key = 0;
int current_key_class = 0;
int menu_state = 0;
namespace { ScreenSetup g_setup; std::uint8_t* g_bg = nullptr; }
// Assigns over the one stored setup, so a reference obtained earlier from screen_setup shows the
// new values too.
void screen_init(const ScreenSetup& s) { g_setup = s; }
// The three variant starts leave g_setup alone, so screen_setup reports nothing from the parameter
// block passed in.
void screen_init_wex(WexParams&, ErrorTextFn, bool) {}
void screen_init_ixseek(IxseekParams&, ErrorTextFn, bool) {}
void screen_init_notes(NotesParams&, ErrorTextFn, bool) {}
const ScreenSetup& screen_setup() { return g_setup; }
bool screen_is_editor() { return false; }
bool screen_is_notes() { return false; }
void save_video_state() {}
void enter_text_mode() {}
void apply_video_method() {}
void restore_video_state() {}
void set_line_mode(int) {}
int line_mode_lines() { return 25; }
void goto_cursor(int, int) {}
void set_cursor_shape(int) {}
void put_row(int, const char*, int, int) {}
void put_row_attr(int, const char*, std::uint8_t) {}
void put_text(int, int, const char*, int) {}
void set_attr_run(int, int, int, std::uint8_t) {}
void fill_rows(int, int, char) {}
void write_cells(int, int, const std::uint8_t*, int) {}
void read_cells(int, int, std::uint8_t*, int) {}
void block_write(int, int, int, int, const std::uint8_t*) {}
void block_read(int, int, int, int, std::uint8_t*) {}
bool adapter_is_cga() { return false; }
void save_screen(std::uint8_t*) {}
void restore_screen(const std::uint8_t*) {}
void restore_interrupted_screen(const std::uint8_t*) {}
// Stores the address only. The caller owns the buffer and must keep it alive while
// background_buffer may still hand it out; null until the first call.
void set_background_buffer(std::uint8_t* b) { g_bg = b; }
std::uint8_t* background_buffer() { return g_bg; }
void restore_rect(int, int, int, int) {}
void put_framed_row(const FrameWindow&, int, const char*, int, int, std::uint8_t) {}
void offscreen_begin() {}
void offscreen_end() {}
std::uint8_t normal_colour() { return 0x1E; }
std::uint8_t inverse_colour() { return 0x70; }
std::uint8_t active_colour() { return 0x0E; }
std::uint16_t kbd_peek() { return 0; }
// Returns without waiting, although kbd_peek and key_pending report no key, so a loop that reads
// until Esc ends on its first read.
BiosKey kbd_read() { return {27, 1}; }
int kbd_shift(int) { return 0; }
int key_capacity() { return 32; }
void key_poll() {}
int key_pending() { return 0; }
int key_get() { return 27; }
// Pushed keys are dropped: key_get still returns 27 afterwards.
void key_push(int) {}
void key_push_class(int, int) {}
void key_unget(int, int) {}
int key_repeat() { return 1; }
void key_flush() {}
void set_key_translator(KeyTranslator) {}
void set_key_classifier(KeyClassifier) {}
int translate_ix_key(int code, int, std::uint8_t) { return code; }
void error_beep() {}
void attention_beep() {}
void wait_ticks(int) {}
void show_prompt(const char*, int, const char*, const char*, int) {}
void clear_prompt() {}
void prompt_message(const char*, int) {}
void show_prompt_line(const char*, std::uint8_t, const char*) {}
void prompt_hold() {}
void prompt_release() {}
bool prompt_held() { return false; }
int prompt_row1() { return 23; }
int prompt_row2() { return 24; }
int status_row() { return 22; }
void set_shift_menus(const ShiftMenus&) {}
void follow_shift_keys() {}
// Needs room for one byte, as it empties buf. The overload below leaves its buffer as it was and
// reports Enter, so text put there beforehand stands as the answer.
void input_field(const char*, const char*, int, char* buf) { buf[0] = 0; }
int input_field(const char*, const char*, const char*, int, char*, int, std::uint8_t) { return key_enter; }
bool confirm_yes(const char*, const char*, const char*) { return false; }
void error_box(int) {}
const char* dos_error_text(int) { return "Unspecified DOS error."; }
const char* error_box_text(int) { return "Unspecified DOS error."; }
