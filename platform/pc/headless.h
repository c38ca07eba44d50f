// The headless front end: keys from a script, screens dumped as text, beeps
// recorded, a virtual tick clock.  The notation is described in HEADLESS.md.
#pragma once

#include <cstdint>
#include <deque>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/frontend.h"
#include "platform/pc/keys.h"

namespace pc {

struct ScriptEvent {
  enum Kind { key, group, raw, wait, dump, press, release, toggle, resize };
  Kind kind = key;
  std::vector<KeyPress> keys;   // key (one), group (several)
  std::uint16_t word = 0;       // raw
  int n = 0;                    // wait ticks, resize rows
  std::uint8_t flag = 0;        // press/release/toggle: the shift-flag bit
  std::string label;            // dump
  std::string text;             // the token, for messages
};

// Parses a key script; on failure returns false with a message naming the
// bad token.
bool parse_key_script(const std::string& text, std::vector<ScriptEvent>* out, std::string* error);

struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("key script ended while the program waits for a key") {}
};

class Headless : public FrontEnd {
 public:
  explicit Headless(std::vector<ScriptEvent> script, int hold_ticks = 9);
  ~Headless() override;

  // Where dumps and beeps go: a file (opened for appending), or, when none
  // is set, the in-memory text (output()).
  bool open_output(const std::string& path, std::string* error);
  const std::string& output() const { return text_; }

  std::uint32_t ticks() override;
  void input_wait() override;
  void idle_poll() override;
  void present() override {}
  void dos_idle() override {}
  void hold_until_key() override;
  void beep(unsigned hz) override;
  void refresh_flags() override;
  void key_taken(unsigned mods) override;
  void stop() override;

  // A dump of the active page now.
  void dump(const std::string& label);
  void advance(std::uint32_t n) { clock_ += n; }
  bool script_done() const { return next_ >= script_.size() && pending_.empty(); }
  // When false, the end of the script while the program waits for a key
  // does not end the process (in-process tests): input_wait throws
  // ScriptEnded instead.
  void set_exit_at_end(bool e) { exit_at_end_ = e; }
  const std::vector<unsigned>& beeps() const { return beeps_; }

 private:
  void emit(const std::string& s);
  void deliver(const KeyPress& k);
  void drain();

  std::vector<ScriptEvent> script_;
  std::size_t next_ = 0;
  struct Pending { std::uint16_t word; unsigned mods; };
  std::deque<Pending> pending_;
  std::uint32_t clock_ = 0;
  std::uint32_t pause_until_ = 0;
  std::uint64_t reads_without_poll_ = 0;
  int idle_count_ = 0;
  bool polled_ = false;
  std::uint8_t held_ = 0;      // modifiers held by press events
  std::uint8_t toggles_ = 0;   // Scroll, Num, Caps, Insert
  std::uint8_t shown_flags_ = 0;  // the flags last put at 0040:0017
  std::uint8_t key_mods_ = 0;  // modifiers of the last key, for the hold
  std::uint32_t hold_until_ = 0;
  int hold_ticks_;
  int dumps_ = 0;
  bool exit_at_end_ = true;
  bool stopped_ = false;
  std::FILE* out_ = nullptr;
  std::string text_;
  std::vector<unsigned> beeps_;
};

}  // namespace pc
