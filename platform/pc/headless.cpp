// The headless front end (see HEADLESS.md for the script and dump formats).
#include "platform/pc/headless.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc/cp437.h"
#include "platform/pc/frontend_impl.h"
#include "platform/pc/pc.h"

namespace pc {

namespace {

// Splits a script into tokens; quoted strings keep their quotes.
bool tokenize(const std::string& s, std::vector<std::string>* out, std::string* error) {
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) { ++i; continue; }
    if (c == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    // The opening quote stays at the front of the token so that the parser can tell the typed text
    // "wait" from the command wait. The closing quote is not stored.
    if (c == '"') {
      std::string t = "\"";
      ++i;
      bool closed = false;
      while (i < s.size()) {
        char d = s[i++];
        if (d == '"') { closed = true; break; }
        if (d == '\\' && i < s.size()) {
          char e = s[i++];
          // \x takes exactly two hex digits, so \x41 gives A. Without two digits after it the x
          // stands for itself, as does any other escaped character: \n is the letter n, not a line
          // end.
          if (e == 'x' && i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i])) &&
              std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
            t += char(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
            i += 2;
          } else {
            t += e;
          }
          continue;
        }
        t += d;
      }
      if (!closed) { *error = "unterminated string in key script"; return false; }
      out->push_back(t);
      continue;
    }
    // A bare word runs to the next white space, so braces must stand apart: "{a" is one token and
    // no group opens.
    std::size_t j = i;
    while (j < s.size() && !std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    out->push_back(s.substr(i, j - i));
    i = j;
  }
  return true;
}

// Zero means the name is no modifier, and callers use the result as a test. The spelling must
// match exactly, unlike in parse_key_name, which ignores case.
std::uint8_t modifier_flag(const std::string& name) {
  if (name == "Ctrl" || name == "ctrl") return flag_ctrl;
  if (name == "Alt" || name == "alt") return flag_alt;
  if (name == "Shift" || name == "shift" || name == "LShift") return flag_lshift;
  if (name == "RShift") return flag_rshift;
  return 0;
}

std::uint8_t toggle_flag(const std::string& name) {
  if (name == "ScrollLock") return flag_scroll;
  if (name == "NumLock") return flag_num;
  if (name == "CapsLock") return flag_caps;
  return 0;
}

bool parse_int(const std::string& t, int* v) {
  if (t.empty()) return false;
  char* end = nullptr;
  // Base 0 accepts 0x1C0D as hex and 010 as octal 8. Anything left after the digits fails the
  // parse, and then *v is not written.
  long x = std::strtol(t.c_str(), &end, 0);
  if (*end) return false;
  *v = int(x);
  return true;
}

char hex_digit(int v) { return "0123456789ABCDEF"[v & 15]; }

// A raw key word carries no modifiers of its own: reading it leaves the
// shift flags as they are.
constexpr unsigned raw_mods = 0xFF;

}  // namespace

// Each token is tried as brace, string, command, modifier or toggle, raw word and last as a key
// name. On failure out may already hold the events before the bad token.
bool parse_key_script(const std::string& text, std::vector<ScriptEvent>* out, std::string* error) {
  std::vector<std::string> toks;
  if (!tokenize(text, &toks, error)) return false;
  // The open group is held by its index: out grows while the group is open,
  // and a pointer into it would dangle.
  std::optional<std::size_t> group;
  auto open_group = [&]() -> ScriptEvent& { return (*out)[*group]; };
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const std::string& t = toks[i];
    auto bad = [&](const std::string& why) {
      *error = "key script: " + why + " at \"" + t + "\"";
      return false;
    };
    // Outside a group each key becomes an event of its own, played at a separate wait. Inside one
    // it joins the group's keys, which are delivered together.
    auto add_key = [&](const KeyPress& k) {
      if (group) {
        open_group().keys.push_back(k);
      } else {
        ScriptEvent e;
        e.kind = ScriptEvent::key;
        e.keys.push_back(k);
        e.text = t;
        out->push_back(e);
      }
    };
    if (t == "{") {
      if (group) return bad("nested group");
      ScriptEvent e;
      e.kind = ScriptEvent::group;
      e.text = t;
      out->push_back(e);
      group = out->size() - 1;
      continue;
    }
    if (t == "}") {
      if (!group) return bad("'}' without '{'");
      group.reset();
      continue;
    }
    if (t[0] == '"') {
      // Starts at 1 to skip the kept quote. "ab" outside a group gives two key events, and an
      // empty string gives none.
      for (std::size_t k = 1; k < t.size(); ++k) {
        KeyPress kp;
        kp.ch = t[k];
        add_key(kp);
      }
      continue;
    }
    // A group event carries only key presses, so it has no place for commands, modifier changes or
    // toggles. A lone minus still passes as a key.
    if (group && (t == "wait" || t.rfind("dump", 0) == 0 || t == "resize" || toggle_flag(t) ||
                  t[0] == '+' || (t[0] == '-' && t.size() > 1 && modifier_flag(t.substr(1))))) {
      return bad("only keys may stand inside { }");
    }
    if (t == "wait" || t == "resize") {
      int n;
      // The order of the tests matters: n is only set once parse_int has succeeded.
      if (i + 1 >= toks.size() || !parse_int(toks[i + 1], &n) || n < 0)
        return bad("a number must follow");
      ScriptEvent e;
      e.kind = t == "wait" ? ScriptEvent::wait : ScriptEvent::resize;
      e.n = n;
      e.text = t;
      out->push_back(e);
      // Steps over the number; otherwise the 5 of "wait 5" would be typed as a key as well.
      ++i;
      continue;
    }
    if (t == "dump" || t.rfind("dump:", 0) == 0) {
      ScriptEvent e;
      e.kind = ScriptEvent::dump;
      // The size test keeps substr(5) off the four-letter "dump", where it would throw. An empty
      // label is printed as "-".
      e.label = t.size() > 5 ? t.substr(5) : "";
      e.text = t;
      out->push_back(e);
      continue;
    }
    if ((t[0] == '+' || t[0] == '-') && t.size() > 1 && modifier_flag(t.substr(1))) {
      ScriptEvent e;
      e.kind = t[0] == '+' ? ScriptEvent::press : ScriptEvent::release;
      e.flag = modifier_flag(t.substr(1));
      e.text = t;
      out->push_back(e);
      continue;
    }
    if (std::uint8_t f = toggle_flag(t)) {
      ScriptEvent e;
      e.kind = ScriptEvent::toggle;
      e.flag = f;
      e.text = t;
      out->push_back(e);
      continue;
    }
    if (t.rfind("key:", 0) == 0) {
      int w;
      if (!parse_int(t.substr(4), &w) || w < 0 || w > 0xFFFF) return bad("bad key word");
      if (group) {
        // Raw words inside groups are kept as a special key press.
        KeyPress kp;
        // KeyPress has no field for a whole word, so 0xFF in sc marks it and mods carries the
        // word. deliver() unpacks the pair and must use the same mark.
        kp.sc = 0xFF;
        kp.mods = unsigned(w);
        open_group().keys.push_back(kp);
      } else {
        ScriptEvent e;
        e.kind = ScriptEvent::raw;
        e.word = std::uint16_t(w);
        e.text = t;
        out->push_back(e);
      }
      continue;
    }
    std::optional<KeyPress> k = parse_key_name(t);
    if (!k) return bad("unknown key");
    add_key(*k);
  }
  // A missing brace shows only after the last token, so this message names none.
  if (group) {
    *error = "key script: '{' without '}'";
    return false;
  }
  return true;
}

Headless::Headless(std::vector<ScriptEvent> script, int hold_ticks)
    : script_(std::move(script)), hold_ticks_(hold_ticks) {}

Headless::~Headless() {
  // stop() sets out_ to null after closing, which keeps the file from being closed twice.
  if (out_) std::fclose(out_);
}

bool Headless::open_output(const std::string& path, std::string* error) {
  // With no path out_ stays null and emit() collects the text in memory.
  if (path.empty()) return true;
  out_ = std::fopen(path.c_str(), "a");
  if (!out_) {
    *error = "cannot open screen dump file " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void Headless::emit(const std::string& s) {
  if (out_) {
    std::fwrite(s.data(), 1, s.size(), out_);
    // Flushed at each write so that the dumps made so far are in the file even if the program dies
    // later.
    std::fflush(out_);
  } else {
    text_ += s;
  }
}

// The 1000th read in a row moves the clock by one tick and starts the count again, so 2500 reads
// move it by two. input_wait() and idle_poll() reset the count.
std::uint32_t Headless::ticks() {
  // A program that watches the clock without polling the keyboard still
  // sees time pass.
  if (++reads_without_poll_ >= 1000) {
    reads_without_poll_ = 0;
    ++clock_;
  }
  return clock_;
}

void Headless::refresh_flags() {
  // Must come before the new flags are built: it takes over lock changes the program wrote to
  // memory, which the write below would otherwise undo.
  adopt_lock_flags(*mem(0x40, bda_shift_flags), shown_flags_, toggles_);
  std::uint8_t f = std::uint8_t(toggles_ | held_);
  // With a hold of 9, a key delivered at tick 100 shows its modifiers at ticks 100 to 108 and no
  // longer at 109.
  if (clock_ < hold_until_) {
    if (key_mods_ & mod_shift) f |= flag_lshift;
    if (key_mods_ & mod_ctrl) f |= flag_ctrl;
    if (key_mods_ & mod_alt) f |= flag_alt;
  }
  set_shift_flags(f);
  // Keeps exactly what was written, since the next refresh compares memory with it to notice a
  // change by the program.
  shown_flags_ = f;
}

void Headless::deliver(const KeyPress& kp) {
  if (kp.sc == 0xFF) {  // a raw word from a group
    pending_.push_back({std::uint16_t(kp.mods), raw_mods});
    return;
  }
  KeyPress k = kp;
  // Modifiers held by press events join those of the key itself, so +Ctrl followed by x gives the
  // same word as Ctrl+x.
  if (held_ & (flag_lshift | flag_rshift)) k.mods |= mod_shift;
  if (held_ & flag_ctrl) k.mods |= mod_ctrl;
  if (held_ & flag_alt) k.mods |= mod_alt;
  // Caps Lock turns the letters the other way round, as on a PC.
  if ((toggles_ & flag_caps) && std::isalpha(static_cast<unsigned char>(k.ch)) &&
      !(k.mods & (mod_ctrl | mod_alt))) {
    // The two tests are compared as booleans: a alone becomes A, A becomes a, and Shift with a
    // stays a.
    bool upper = (std::isupper(static_cast<unsigned char>(k.ch)) != 0) != ((k.mods & mod_shift) != 0);
    k.ch = upper ? char(std::tolower(k.ch)) : char(std::toupper(k.ch));
    // Shift is used up by the case change; left set, key_word() would turn the a back into A.
    k.mods &= ~unsigned(mod_shift);
  }
  std::optional<std::uint16_t> w = key_word(k);
  if (!w) {
    // The key is dropped with a note and the script goes on. No hold starts and no flag changes.
    emit("note no PC key for a key of the script\n");
    return;
  }
  if (k.sc == sc_ins && !(k.mods & (mod_ctrl | mod_alt))) toggles_ ^= flag_insert;
  key_mods_ = std::uint8_t(k.mods);
  hold_until_ = clock_ + std::uint32_t(hold_ticks_);
  pending_.push_back({*w, k.mods});
}

void Headless::key_taken(unsigned mods) {
  // The flags show the modifiers of the key being read, also when it was
  // typed ahead of others.
  key_mods_ = std::uint8_t(mods);
  // The hold starts afresh at the reading, so a key that waited longer than its first hold still
  // shows its modifiers.
  hold_until_ = clock_ + std::uint32_t(hold_ticks_);
}

void Headless::drain() {
  // With an input sink the keys go out as bytes; without one they go to the key queue through
  // put_key().
  if (InputSink sink = input_sink()) {
    while (!pending_.empty()) {
      std::string b = key_word_bytes(pending_.front().word);
      pending_.pop_front();
      if (!b.empty()) sink(b.data(), b.size());
    }
    return;
  }
  // A word is removed only after put_key() has accepted it. When it refuses, the word and those
  // behind it stay in order for the next drain.
  while (!pending_.empty() && put_key(pending_.front().word, pending_.front().mods))
    pending_.pop_front();
}

void Headless::input_wait() {
  idle_count_ = 0;
  reads_without_poll_ = 0;
  drain();
  // The script does not move on while earlier keys are still unread, which keeps its dumps and
  // flag changes in step with the program's reading.
  if (!pending_.empty() || keys_waiting() > 0) return;
  if (clock_ < pause_until_) {
    // The clock moves at the program's empty polls; a wait without one
    // moves it too.
    if (!polled_) ++clock_;
    polled_ = false;
    return;
  }
  polled_ = false;
  while (next_ < script_.size()) {
    // One call plays dumps until it meets another kind of event, plays that one and returns, so
    // the program gets a turn before the next.
    const ScriptEvent& e = script_[next_++];
    switch (e.kind) {
      case ScriptEvent::dump:
        dump(e.label);
        continue;
      case ScriptEvent::wait:
        // wait 5 at tick 100 pauses until 105. If the program never polls, the next five calls
        // each add a tick and the sixth goes on with the script.
        pause_until_ = clock_ + std::uint32_t(e.n);
        return;
      case ScriptEvent::press:
        held_ |= e.flag;
        return;
      case ScriptEvent::release:
        held_ &= std::uint8_t(~e.flag);
        hold_until_ = clock_;  // a release ends the hold at once
        return;
      case ScriptEvent::toggle:
        toggles_ ^= e.flag;
        return;
      case ScriptEvent::resize:
        set_host_rows(e.n);
        return;
      case ScriptEvent::raw:
        pending_.push_back({e.word, raw_mods});
        drain();
        return;
      case ScriptEvent::key:
      case ScriptEvent::group:
        for (const KeyPress& k : e.keys) deliver(k);
        drain();
        return;
    }
  }
  // Reached only when the script has no event left, so a program waiting for more input cannot
  // hang here.
  if (!exit_at_end_) throw ScriptEnded();
  emit("note key script ended while the program waits for a key\n");
  std::exit(headless_script_end_status);
}

// The next key (one typed ahead, else the script's) is taken and dropped.
void Headless::hold_until_key() {
  drain();
  while (keys_waiting() == 0) input_wait();
  Regs r;
  r.ax = 0x0000;
  // Service 0 of INT 16h removes the key from the queue; the word it returns in r is ignored.
  int16(r);
}

void Headless::idle_poll() {
  ++clock_;
  // Tells the next input_wait() in a pause that this poll has already moved the clock, so the tick
  // is not counted twice.
  polled_ = true;
  reads_without_poll_ = 0;
  drain();
  // A program that polls in a loop of its own without ever waiting through
  // the key queue still gets its keys.
  if (++idle_count_ >= 200) input_wait();
}

void Headless::beep(unsigned hz) {
  beeps_.push_back(hz);
  emit("beep " + std::to_string(hz) + " tick=" + std::to_string(clock_) + "\n");
}

void Headless::dump(const std::string& label) {
  PageView p = page_view();
  CursorView c = cursor_view();
  std::string s = "screen " + std::to_string(++dumps_) + " " + (label.empty() ? "-" : label) +
                  " tick=" + std::to_string(clock_) +
                  " mode=" + std::to_string(mem(0x40, bda_video_mode)[0]) +
                  " rows=" + std::to_string(p.rows) + " cols=" + std::to_string(p.cols) +
                  " cursor=" + std::to_string(c.row) + "," + std::to_string(c.col) +
                  " shape=" + std::to_string(c.start) + "-" + std::to_string(c.end) +
                  " hidden=" + (c.hidden ? "1" : "0") + "\n";
  for (int r = 0; r < p.rows; ++r) {
    s += '|';
    for (int col = 0; col < p.cols; ++col)
      append_utf8(s, p.cells ? cp437_to_unicode(p.cells[(r * p.cols + col) * 2]) : U' ');
    s += "|\n";
  }
  s += "attr\n";
  for (int r = 0; r < p.rows; ++r) {
    for (int col = 0; col < p.cols; ++col) {
      // A cell is two bytes, character then attribute: at 80 columns, row 1 column 2 has its
      // character at 164 and its attribute at 165. Without cells the dump shows blanks and 00.
      std::uint8_t a = p.cells ? p.cells[(r * p.cols + col) * 2 + 1] : 0;
      s += hex_digit(a >> 4);
      s += hex_digit(a);
    }
    s += '\n';
  }
  s += "end\n";
  emit(s);
}

void Headless::stop() {
  if (stopped_) return;
  // Only the first call dumps and closes, so stop() may be called again.
  stopped_ = true;
  dump("exit");
  if (out_) {
    std::fclose(out_);
    // The null pointer also sends anything emitted after this to the in-memory text.
    out_ = nullptr;
  }
}

FrontEnd* make_headless_frontend(const Settings& s, std::string* error) {
  // The text of the key file is added after the inline keys, so when both are given they play in
  // that order.
  std::string text = s.keys;
  if (!s.keys_file.empty()) {
    std::FILE* f = std::fopen(s.keys_file.c_str(), "r");
    if (!f) {
      *error = "cannot read key script " + s.keys_file + ": " + std::strerror(errno);
      return nullptr;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
  }
  std::vector<ScriptEvent> ev;
  if (!parse_key_script(text, &ev, error)) return nullptr;
  auto* h = new Headless(std::move(ev), s.shift_hold);
  // An empty dump file name means standard error here, so a front end made this way never collects
  // its output in memory.
  if (!h->open_output(s.dump_file.empty() ? "/dev/stderr" : s.dump_file, error)) {
    delete h;
    return nullptr;
  }
  return h;
}

}  // namespace pc
