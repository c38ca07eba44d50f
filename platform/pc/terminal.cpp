// The terminal front end: mirrors the active video page onto the terminal
// (alternate screen, changed cells only, CP437 as UTF-8, 16 colours and
// blink, the cursor) with capabilities from terminfo (unibilium), and turns
// terminal input into PC key words (libtermkey, and the kitty keyboard
// protocol where the terminal speaks it).
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <termkey.h>
extern "C" {
#include <unibilium.h>
}

#include "platform/dos/stamp.h"
#include "platform/pc/raw_mode.h"
#include "platform/pc/cp437.h"
#include "platform/pc/frontend_impl.h"
#include "platform/pc/keys.h"
#include "platform/pc/kitty.h"
#include "platform/pc/pc.h"

namespace pc {

namespace {

struct termios g_saved_termios;
int g_termios_fd = -1;

// PC colour numbers to ANSI colour numbers.
constexpr int pc_to_ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string str_cap(unibi_term* ut, enum unibi_string s) {
  const char* v = unibi_get_str(ut, s);
  return v ? v : "";
}

std::string ext_str_cap(unibi_term* ut, const char* name) {
  std::size_t n = unibi_count_ext_str(ut);
  for (std::size_t i = 0; i < n; ++i) {
    const char* nm = unibi_get_ext_str_name(ut, i);
    if (nm && std::strcmp(nm, name) == 0) {
      const char* v = unibi_get_ext_str(ut, i);
      return v ? v : "";
    }
  }
  return "";
}

// Switches the kitty keyboard protocol on with our flags.
std::string kitty_enable() { return "\x1b[>" + std::to_string(kitty_flags) + "u"; }

std::string run_cap(const std::string& fmt, int a = 0, int b = 0) {
  if (fmt.empty()) return "";
  unibi_var_t p[9] = {};
  p[0] = unibi_var_from_num(a);
  p[1] = unibi_var_from_num(b);
  char buf[256];
  std::size_t n = unibi_run(fmt.c_str(), p, buf, sizeof buf);
  return std::string(buf, std::min(n, sizeof buf));
}

class Terminal : public FrontEnd {
 public:
  ~Terminal() override { close_all(); }

  bool open(const Settings& s, int* rows, std::string* error) {
    hold_ = s.shift_hold;
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) {
      *error = std::string("no terminal (/dev/tty): ") + std::strerror(errno) +
               "; set CORVEL_KEYS to run headless";
      return false;
    }
    const char* term = std::getenv("TERM");
    if (!term || !*term) {
      *error = "TERM is not set";
      return false;
    }
    ut_ = unibi_from_term(term);
    if (!ut_) {
      *error = std::string("no terminfo entry for TERM=") + term;
      return false;
    }
    if (tcgetattr(fd_, &g_saved_termios) != 0) {
      *error = std::string("cannot read the terminal modes: ") + std::strerror(errno);
      return false;
    }
    g_termios_fd = fd_;

    tk_ = termkey_new_abstract(term, TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS);
    if (!tk_) {
      *error = "cannot set up the key decoder";
      return false;
    }
    termkey_set_canonflags(tk_, TERMKEY_CANON_DELBS);

    smcup_ = str_cap(ut_, unibi_enter_ca_mode);
    rmcup_ = str_cap(ut_, unibi_exit_ca_mode);
    civis_ = str_cap(ut_, unibi_cursor_invisible);
    cnorm_ = str_cap(ut_, unibi_cursor_normal);
    sgr0_ = str_cap(ut_, unibi_exit_attribute_mode);
    clear_ = str_cap(ut_, unibi_clear_screen);
    cup_ = str_cap(ut_, unibi_cursor_address);
    setaf_ = str_cap(ut_, unibi_set_a_foreground);
    setab_ = str_cap(ut_, unibi_set_a_background);
    blink_ = str_cap(ut_, unibi_enter_blink_mode);
    bold_ = str_cap(ut_, unibi_enter_bold_mode);
    rev_ = str_cap(ut_, unibi_enter_reverse_mode);
    smkx_ = str_cap(ut_, unibi_keypad_xmit);
    rmkx_ = str_cap(ut_, unibi_keypad_local);
    ss_ = ext_str_cap(ut_, "Ss");
    se_ = ext_str_cap(ut_, "Se");
    colors_ = unibi_get_num(ut_, unibi_max_colors);
    if (cup_.empty()) {
      *error = std::string("the terminal TERM=") + term + " cannot place the cursor";
      return false;
    }

    read_size();
    *rows = trows_;
    want_kitty_ = s.kitty;
    return true;
  }

  // The terminal is taken over at the first drawing or key wait, so that
  // what a program prints before it takes over the screen stays readable.
  void activate() {
    if (active_ || fd_ < 0) return;
    active_ = true;
    take_screen();
    if (want_kitty_ && !kitty_checked_) {
      kitty_checked_ = true;
      // Whether the terminal speaks the kitty keyboard protocol: its answer
      // to CSI ? u comes before its answer to the device attributes query,
      // which every terminal gives.  The answers are taken from the input
      // as they come (see take_kitty_answers), so nothing waits for them.
      write_all("\x1b[?u\x1b[c");
      kitty_asked_ = true;
    } else if (kitty_ && !input_sink()) {
      write_all(kitty_enable());
    }
    set_restore();
  }

  // What puts the terminal back on any way out.
  void set_restore() {
    std::string restore = sgr0_ + cnorm_ + se_ + rmkx_ + rmcup_;
    if (kitty_) restore = "\x1b[<u" + restore;
    restore_ = restore;
    set_signal_restore(fd_, restore_);
  }

  // Raw modes, the alternate screen and the keypad; the screen is drawn
  // whole at the next frame.
  void take_screen() {
    raw_mode();
    write_all((on_alternate_ ? std::string() : smcup_) + smkx_ + sgr0_ + clear_);
    on_alternate_ = !smcup_.empty();
    full_redraw_ = true;
    shown_visible_ = shown_shape_ = shown_crow_ = shown_ccol_ = -1;
    small_shown_ = false;
  }

  // Continued after a stop (Ctrl-Z, SIGTSTP, SIGSTOP): the shell had the
  // terminal meanwhile, so its modes and screen are taken again, and its
  // size is read afresh.
  void check_continued() {
    if (!take_continued() || !active_) return;
    on_alternate_ = false;  // the stop left it
    take_screen();
    if (kitty_ && !input_sink()) write_all(kitty_enable());
    set_signal_restore(fd_, restore_);
    read_size();
    set_host_rows(trows_);
  }

  // Below 80x24 the emulated screen cannot be shown whole: a notice stands
  // instead, and keys typed at it are dropped, so that nothing happens
  // unseen.
  bool too_small() const { return tcols_ < 80 || trows_ < 24; }

  void show_too_small() {
    if (small_shown_ && small_rows_ == trows_ && small_cols_ == tcols_) return;
    small_shown_ = true;
    small_rows_ = trows_;
    small_cols_ = tcols_;
    const std::string lines[] = {
        "The terminal is too small: " + std::to_string(tcols_) + " x " + std::to_string(trows_) + ".",
        "It needs at least 80 x 24.",
        "Make the window larger to go on.",
    };
    std::string out = sgr0_ + civis_ + clear_;
    int top = std::max(0, (trows_ - 3) / 2);
    for (int i = 0; i < 3 && top + i < trows_; ++i) {
      std::string t = lines[i].substr(0, std::size_t(tcols_));
      out += run_cap(cup_, top + i, std::max(0, (tcols_ - int(t.size())) / 2)) + t;
    }
    write_all(out);
    cur_attr_ = -1;
    shown_visible_ = 0;
    full_redraw_ = true;
  }

  void deactivate() {
    if (!active_) return;
    end_kitty_question();
    active_ = false;
    if (keep_alternate_screen() && on_alternate_ && restore_.size() >= rmcup_.size()) {
      write_all(restore_.substr(0, restore_.size() - rmcup_.size()));  // all but leaving it
    } else {
      write_all(restore_);
      on_alternate_ = false;
    }
    restore_terminal_modes();
    set_signal_restore(-1, "");
  }

  void suspend() override { deactivate(); }
  void sink_changed() override {
    if (!active_ || !kitty_) return;
    write_all(input_sink() ? std::string("\x1b[<u") : kitty_enable());
  }
  void resume() override {
    check_resize();
    // A resize while another program had the terminal may have been
    // signalled to that program's process group only (an interactive
    // shell): the size is read again.
    int rows = trows_, cols = tcols_;
    read_size();
    if (trows_ != rows || tcols_ != cols) {
      set_host_rows(trows_);
      full_redraw_ = true;
    }
    activate();
  }

  // The terminal was given back (suspend()) and a command has printed on
  // it: one key is read and dropped, with nothing drawn, so the command's
  // output stays in view until then.  A key's bytes come in one read; after
  // a lone ESC the rest of an Alt key may follow at once and goes with it.
  void hold_until_key() override {
    if (fd_ < 0 || active_) return;
    char buf[256];
    while (true) {
      raw_mode();  // again after a stop and continue, where the shell had the terminal
      struct pollfd p = {fd_, POLLIN, 0};
      int n = ::poll(&p, 1, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      if (got == 1 && buf[0] == '\x1b' && ::poll(&p, 1, 30) > 0) got = ::read(fd_, buf, sizeof buf);
      break;
    }
    restore_terminal_modes();
  }

  // A SIGWINCH since the last look: the new size is what the BIOS reports
  // from now on (to programs that read the rows) and the next frame is drawn
  // whole.
  void check_resize() {
    check_continued();
    if (!take_winch()) return;
    read_size();
    set_host_rows(trows_);
    full_redraw_ = true;
  }

  void raw_mode() {
    struct termios raw = raw_termios(g_saved_termios, 0);
    tcsetattr(fd_, TCSADRAIN, &raw);
  }

  std::uint32_t ticks() override { return dos::bios_ticks(); }

  void refresh_flags() override {
    // Called at every read of the BIOS data area: a row count read right
    // after a resize sees the new size.
    check_resize();
    adopt_lock_flags(*mem(0x40, bda_shift_flags), shown_flags_, toggles_);
    std::uint8_t f = std::uint8_t(toggles_ | kitty_held_);
    if (ticks() < hold_until_) {
      if (key_mods_ & mod_shift) f |= flag_lshift;
      if (key_mods_ & mod_ctrl) f |= flag_ctrl;
      if (key_mods_ & mod_alt) f |= flag_alt;
    }
    set_shift_flags(f);
    shown_flags_ = f;
  }

  void key_taken(unsigned mods) override {
    // The flags show the modifiers of the key being read, also when it was
    // typed ahead of others.  With real press and release reports a
    // modifier already let go shows only while that key is handled.
    key_mods_ = std::uint8_t(mods);
    hold_until_ = ticks() + std::uint32_t(kitty_ ? 2 : hold_);
  }

  void input_wait() override {
    drain();
    if (keys_waiting() > 0) return;
    present();
    if (!active_) return;
    int timeout = 55;
    if (again_) timeout = std::max(1, termkey_get_waittime(tk_));
    struct pollfd p = {fd_, POLLIN, 0};
    int n = ::poll(&p, 1, timeout);
    if (n > 0) read_input();
    else if (again_) force_key();
    drain();
  }

  void idle_poll() override {
    if (!active_) {
      if (ticks() != last_present_tick_) present();
      return;
    }
    struct pollfd p = {fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) read_input();
    // A lone ESC becomes the Esc key once the decoder's wait is over, also
    // for a program that only polls.
    if (again_ && now_ms() - again_since_ >= std::uint32_t(termkey_get_waittime(tk_))) force_key();
    drain();
    std::uint32_t t = ticks();
    if (t != last_present_tick_) present();
  }

  void present() override {
    if (fd_ < 0) return;
    activate();
    last_present_tick_ = ticks();
    check_resize();
    if (too_small()) {
      show_too_small();
      return;
    }
    small_shown_ = false;
    PageView pv = page_view();
    int rows = std::min(pv.rows, trows_), cols = std::min(pv.cols, tcols_);
    std::string out;
    if (full_redraw_ || int(shown_.size()) != pv.rows * pv.cols || shown_cols_ != pv.cols) {
      out += sgr0_ + clear_;
      cur_attr_ = -1;
      shown_.assign(std::size_t(pv.rows * pv.cols), 0xFFFFFFFFu);
      shown_cols_ = pv.cols;
      full_redraw_ = false;
    }
    int at_r = -1, at_c = -1;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        std::uint32_t cell = 0x0720;
        if (pv.cells) cell = std::uint32_t(pv.cells[(r * pv.cols + c) * 2]) |
                             (std::uint32_t(pv.cells[(r * pv.cols + c) * 2 + 1]) << 8);
        std::uint32_t& seen = shown_[std::size_t(r * pv.cols + c)];
        if (seen == cell) continue;
        seen = cell;
        if (at_r != r || at_c != c) out += run_cap(cup_, r, c);
        int attr = int(cell >> 8);
        if (attr != cur_attr_) {
          out += attr_string(attr);
          cur_attr_ = attr;
        }
        append_utf8(out, cp437_to_unicode(std::uint8_t(cell)));
        at_r = r;
        at_c = c + 1;
      }
    }
    CursorView cv = cursor_view();
    // An off-screen cursor is clamped to the part of the screen shown.
    int crow = std::clamp(cv.row, 0, std::max(0, rows - 1));
    int ccol = std::clamp(cv.col, 0, std::max(0, cols - 1));
    int visible = cv.hidden ? 0 : 1;
    int shape = cv.start >= 5 ? 3 : 1;  // blinking underline, blinking block
    if (visible != shown_visible_) {
      out += visible ? cnorm_ : civis_;
      shown_visible_ = visible;
    }
    if (visible && shape != shown_shape_ && !ss_.empty()) {
      out += run_cap(ss_, shape);
      shown_shape_ = shape;
    }
    if (!out.empty() || crow != shown_crow_ || ccol != shown_ccol_ || at_r >= 0) {
      out += run_cap(cup_, crow, ccol);
      shown_crow_ = crow;
      shown_ccol_ = ccol;
    }
    if (!out.empty()) write_all(out);
  }

  void mode_changed() override { full_redraw_ = true; }

  void beep(unsigned) override {
    // One bell per tone; the terminal has no pitch.  Also before the
    // screen is taken (jexrun's "File [...] not found." at start-up).
    if (fd_ >= 0) write_all("\a");
  }

  void stop() override {
    if (fd_ < 0) return;
    deactivate();
    close_all();
  }

 private:
  void close_all() {
    if (tk_) termkey_destroy(tk_);
    tk_ = nullptr;
    if (ut_) unibi_destroy(ut_);
    ut_ = nullptr;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    g_termios_fd = -1;
    set_signal_restore(-1, "");
  }

  void write_all(const std::string& s) {
    std::size_t off = 0;
    while (off < s.size()) {
      ssize_t n = ::write(fd_, s.data() + off, s.size() - off);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        struct pollfd p = {fd_, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      if (n <= 0) return;
      off += std::size_t(n);
    }
  }

  void read_size() {
    struct winsize ws;
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      trows_ = ws.ws_row;
      tcols_ = ws.ws_col;
    } else {
      trows_ = 25;
      tcols_ = 80;
    }
  }

  std::string attr_string(int attr) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    bool blink = (attr & 0x80) != 0;
    std::string s = sgr0_;
    if (colors_ < 8 || setaf_.empty()) {
      // No colours: a background lighter than the text shows reversed.
      if (bg > (fg & 7)) s += rev_;
      if (fg & 8) s += bold_;
      if (blink) s += blink_;
      return s;
    }
    if (colors_ >= 16) {
      s += run_cap(setaf_, pc_to_ansi[fg & 7] + (fg & 8 ? 8 : 0));
    } else {
      if (fg & 8) s += bold_;
      s += run_cap(setaf_, pc_to_ansi[fg & 7]);
    }
    s += run_cap(setab_, pc_to_ansi[bg]);
    if (blink) s += blink_;
    return s;
  }

  // Takes the terminal's answers to the kitty protocol question out of its
  // input: CSI ? flags u (it speaks the protocol: switched on now) and the
  // device attributes, CSI ? ... c, which end the question.  An answer
  // split across reads is held until the rest comes.
  void take_kitty_answers(std::string& in) {
    std::size_t pos = 0;
    while (kitty_asked_ && (pos = in.find("\x1b[?", pos)) != std::string::npos) {
      std::size_t e = pos + 3;
      while (e < in.size() && ((in[e] >= '0' && in[e] <= '9') || in[e] == ';')) ++e;
      if (e >= in.size()) {
        kitty_answer_ = in.substr(pos);
        in.erase(pos);
        return;
      }
      if (in[e] != 'u' && in[e] != 'c') {
        pos = e;
        continue;
      }
      if (in[e] == 'c') {
        kitty_asked_ = false;
      } else if (!kitty_) {
        kitty_ = true;
        // Disambiguate, press and release, every key as a report, with its text.
        if (!input_sink()) write_all(kitty_enable());
        set_restore();
      }
      in.erase(pos, e + 1 - pos);
    }
  }

  // Before the terminal goes to another program (or the shell), the answers
  // still to come are read, so that they do not reach it as typed input.  A
  // terminal that never answers is given 300 ms.
  void end_kitty_question() {
    std::uint32_t start_ms = now_ms();
    while (kitty_asked_ && now_ms() - start_ms < 300) {
      struct pollfd p = {fd_, POLLIN, 0};
      if (::poll(&p, 1, 30) > 0) read_input();
    }
    kitty_asked_ = false;
    kitty_answer_.clear();
  }

  static std::uint32_t now_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::uint32_t(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
  }

  void read_input() {
    char buf[512];
    while (true) {
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      feed(buf, std::size_t(n));
      if (std::size_t(n) < sizeof buf) break;
    }
  }

  void feed(const char* data, std::size_t n) {
    std::string answered;
    if (kitty_asked_) {
      answered = kitty_answer_ + std::string(data, n);
      kitty_answer_.clear();
      take_kitty_answers(answered);
      data = answered.data();
      n = answered.size();
    }
    if (InputSink sink = input_sink()) {
      sink(data, n);
      return;
    }
    if (!kitty_) {
      termkey_push_bytes(tk_, data, n);
      take_keys();
      return;
    }
    kbuf_.append(data, n);
    std::size_t i = 0;
    std::string plain;
    while (i < kbuf_.size()) {
      if (kbuf_[i] == '\x1b' && i + 1 < kbuf_.size() && kbuf_[i + 1] == '[') {
        bool incomplete = false;
        std::optional<KittyReport> r = parse_kitty(std::string_view(kbuf_).substr(i), &incomplete);
        if (incomplete) break;
        if (r) {
          if (!plain.empty()) {
            termkey_push_bytes(tk_, plain.data(), plain.size());
            plain.clear();
            take_keys();
          }
          kitty_report(*r);
          i += r->length;
          continue;
        }
      }
      plain += kbuf_[i++];
    }
    kbuf_.erase(0, i);
    if (!plain.empty()) {
      termkey_push_bytes(tk_, plain.data(), plain.size());
      take_keys();
    }
  }

  void kitty_report(const KittyReport& r) {
    if (r.modifier) {
      if (r.release) {
        kitty_held_ &= std::uint8_t(~r.modifier_flag);
        // A release ends the hold, unless the key pressed with the modifier
        // has not been read yet: it is read with its modifiers shown.
        if (pending_.empty() && keys_waiting() == 0) hold_until_ = 0;
      } else {
        kitty_held_ |= r.modifier_flag;
      }
      return;
    }
    if (r.release) return;
    if (r.scroll_lock) {
      toggles_ ^= flag_scroll;
      return;
    }
    if (r.key) press(*r.key);
  }

  void take_keys() {
    TermKeyKey k;
    while (true) {
      TermKeyResult res = termkey_getkey(tk_, &k);
      if (res == TERMKEY_RES_KEY) {
        again_ = false;
        handle(k);
        continue;
      }
      if (res == TERMKEY_RES_AGAIN && !again_) again_since_ = now_ms();
      again_ = res == TERMKEY_RES_AGAIN;
      break;
    }
  }

  void force_key() {
    TermKeyKey k;
    again_ = false;
    while (termkey_getkey_force(tk_, &k) == TERMKEY_RES_KEY) handle(k);
  }

  void handle(const TermKeyKey& tk) {
    KeyPress k;
    unsigned m = 0;
    if (tk.modifiers & TERMKEY_KEYMOD_SHIFT) m |= mod_shift;
    if (tk.modifiers & TERMKEY_KEYMOD_CTRL) m |= mod_ctrl;
    if (tk.modifiers & TERMKEY_KEYMOD_ALT) m |= mod_alt;
    k.mods = m;
    switch (tk.type) {
      case TERMKEY_TYPE_UNICODE: {
        long cp = tk.code.codepoint;
        if (cp < 0x80) {
          k.ch = char(cp);
        } else {
          int b = cp437_from_unicode(char32_t(cp));
          if (b < 0) return;  // no PC glyph: dropped
          k.ch = char(b);
        }
        break;
      }
      case TERMKEY_TYPE_FUNCTION: {
        int n = tk.code.number;
        // xterm reports modified function keys as F13 and up.
        if (n >= 13 && n <= 24) { n -= 12; k.mods |= mod_shift; }
        else if (n >= 25 && n <= 36) { n -= 24; k.mods |= mod_ctrl; }
        else if (n >= 37 && n <= 48) { n -= 36; k.mods |= mod_ctrl | mod_shift; }
        else if (n >= 49 && n <= 60) { n -= 48; k.mods |= mod_alt; }
        if (n >= 1 && n <= 10) k.sc = std::uint8_t(sc_f1 + n - 1);
        else if (n == 11) k.sc = sc_f11;
        else if (n == 12) k.sc = sc_f12;
        else return;
        break;
      }
      case TERMKEY_TYPE_KEYSYM:
        switch (tk.code.sym) {
          case TERMKEY_SYM_BACKSPACE: case TERMKEY_SYM_DEL: k.sc = sc_backspace; break;
          case TERMKEY_SYM_TAB: k.sc = sc_tab; break;
          case TERMKEY_SYM_ENTER: case TERMKEY_SYM_KPENTER: k.sc = sc_enter; break;
          case TERMKEY_SYM_ESCAPE: k.sc = sc_esc; break;
          case TERMKEY_SYM_SPACE: k.ch = ' '; break;
          case TERMKEY_SYM_UP: k.sc = sc_up; break;
          case TERMKEY_SYM_DOWN: k.sc = sc_down; break;
          case TERMKEY_SYM_LEFT: k.sc = sc_left; break;
          case TERMKEY_SYM_RIGHT: k.sc = sc_right; break;
          case TERMKEY_SYM_BEGIN: k.sc = sc_centre; break;
          case TERMKEY_SYM_INSERT: k.sc = sc_ins; break;
          case TERMKEY_SYM_DELETE: k.sc = sc_del; break;
          case TERMKEY_SYM_PAGEUP: k.sc = sc_pgup; break;
          case TERMKEY_SYM_PAGEDOWN: k.sc = sc_pgdn; break;
          case TERMKEY_SYM_HOME: case TERMKEY_SYM_FIND: k.sc = sc_home; break;
          case TERMKEY_SYM_END: case TERMKEY_SYM_SELECT: k.sc = sc_end; break;
          case TERMKEY_SYM_KPPLUS: k.ch = '+'; break;
          case TERMKEY_SYM_KPMINUS: k.ch = '-'; break;
          case TERMKEY_SYM_KPMULT: k.ch = '*'; break;
          case TERMKEY_SYM_KPDIV: k.ch = '/'; break;
          case TERMKEY_SYM_KPCOMMA: k.ch = ','; break;
          case TERMKEY_SYM_KPPERIOD: k.ch = '.'; break;
          case TERMKEY_SYM_KPEQUALS: k.ch = '='; break;
          default:
            if (tk.code.sym >= TERMKEY_SYM_KP0 && tk.code.sym <= TERMKEY_SYM_KP9) {
              k.ch = char('0' + (tk.code.sym - TERMKEY_SYM_KP0));
              break;
            }
            return;  // keys the PC does not have
        }
        break;
      default:
        return;  // mouse, reports, unknown sequences: dropped
    }
    press(k);
  }

  void press(const KeyPress& kp) {
    KeyPress k = kp;
    // Substitutes for keys a terminal keyboard may lack: F11 is Ins (with
    // its modifiers), F12 switches Scroll Lock.
    if (k.sc == sc_f11) k.sc = sc_ins;
    if (k.sc == sc_f12) {
      toggles_ ^= flag_scroll;
      return;
    }
    if (kitty_held_ & (flag_lshift | flag_rshift)) k.mods |= mod_shift;
    if (kitty_held_ & flag_ctrl) k.mods |= mod_ctrl;
    if (kitty_held_ & flag_alt) k.mods |= mod_alt;
    if (ctrl_z_stops() && k.sc == 0 && (k.ch == 'z' || k.ch == 'Z') && (k.mods & mod_ctrl) &&
        !(k.mods & mod_alt)) {
      stop_process();
      return;
    }
    if (too_small()) return;
    std::optional<std::uint16_t> w = key_word(k);
    if (!w) return;
    if (k.sc == sc_ins && !(k.mods & (mod_ctrl | mod_alt))) toggles_ ^= flag_insert;
    key_mods_ = std::uint8_t(k.mods);
    hold_until_ = ticks() + std::uint32_t(hold_);
    pending_.push_back({*w, k.mods});
    drain();
  }

  void drain() {
    while (!pending_.empty() && put_key(pending_.front().word, pending_.front().mods))
      pending_.pop_front();
  }

  int fd_ = -1;
  unibi_term* ut_ = nullptr;
  TermKey* tk_ = nullptr;
  std::string smcup_, rmcup_, civis_, cnorm_, sgr0_, clear_, cup_, setaf_, setab_, blink_,
      bold_, rev_, smkx_, rmkx_, ss_, se_, restore_;
  int colors_ = 8;
  int trows_ = 25, tcols_ = 80;
  std::vector<std::uint32_t> shown_;
  int shown_cols_ = 0;
  bool full_redraw_ = true;
  int cur_attr_ = -1;
  int shown_crow_ = -1, shown_ccol_ = -1, shown_visible_ = -1, shown_shape_ = -1;
  std::uint32_t last_present_tick_ = 0;
  bool again_ = false;
  std::uint32_t again_since_ = 0;
  bool active_ = false;
  bool on_alternate_ = false;  // the alternate screen is taken (and not left)
  bool small_shown_ = false;
  int small_rows_ = 0, small_cols_ = 0;
  bool want_kitty_ = false, kitty_checked_ = false;
  bool kitty_ = false;
  bool kitty_asked_ = false;  // the terminal's answers to the question are still to come
  std::string kitty_answer_;  // the start of an answer, held for its rest
  std::string kbuf_;
  struct Pending { std::uint16_t word; unsigned mods; };
  std::deque<Pending> pending_;
  std::uint8_t toggles_ = 0, kitty_held_ = 0, key_mods_ = 0;
  std::uint8_t shown_flags_ = 0;  // the flags last put at 0040:0017
  std::uint32_t hold_until_ = 0;
  int hold_ = 9;
};

}  // namespace

void restore_terminal_modes() {
  if (g_termios_fd >= 0) tcsetattr(g_termios_fd, TCSANOW, &g_saved_termios);
}

FrontEnd* make_terminal_frontend(const Settings& s, int* rows, std::string* error) {
  auto* t = new Terminal;
  if (!t->open(s, rows, error)) {
    restore_terminal_modes();
    delete t;
    return nullptr;
  }
  return t;
}

}  // namespace pc
