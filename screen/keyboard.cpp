// BIOS keys, the key queue, beeps and tick waits.
#include <cstring>

#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// Carries keys from the BIOS to the program. key_poll reads at most one BIOS key, a translator
// turns it into queue entries, and key_get takes the front entry, polling while the queue is
// empty. Codes and classes lie in two parallel arrays under one index, so whatever shifts one must
// shift the other.
int current_key = 0;
int current_key_class = 0;

namespace {
constexpr int max_queue = 65;
int g_codes[max_queue];
int g_classes[max_queue];
int g_last = -1;  // index of the last entry, -1 when empty
KeyTranslator g_translator = nullptr;
KeyClassifier g_classifier = nullptr;

void default_translate(int code, int is_char) {
  int k = translate_ix_key(code, is_char, pc::bda_u8(pc::bda_shift_flags));
  if (k) key_push(k);
}
}  // namespace

std::uint16_t kbd_peek() {
  pc::Regs r;
  r.ax = 0x0100;
  pc::int16(r);
  return r.zf ? 0 : r.ax;
}

BiosKey kbd_read() {
  while (pc::keys_waiting() == 0) {
    // Without a front end no key can be waited for; {0, 0} translates to no key.
    if (!pc::frontend()) return {0, 0};
    pc::input_wait();
  }
  pc::Regs r;
  r.ax = 0x0000;
  pc::int16(r);
  if (r.al() != 0) return {r.al(), 1};
  return {r.ah(), 0};
}

int kbd_shift(int mask) {
  if (screen_is_editor()) {
    pc::Regs r;
    r.ax = 0x0200;
    pc::int16(r);
    return r.al() & mask;
  }
  return pc::bda_u8(pc::bda_shift_flags) & mask;
}

int key_capacity() { return screen_is_editor() ? 65 : 32; }

// Examples: scan code 72 gives 328 (key_up); character 50 with Scroll Lock on gives 562
// (key_scroll_shift_down). Characters up to 32, such as Enter, stay as they are under Scroll Lock.
int translate_ix_key(int code, int is_char, std::uint8_t flags) {
  bool scroll = (flags & 0x10) != 0;
  if (is_char) {
    if (code <= 0) return 0;
    return scroll && code > 32 ? code + 512 : code;
  }
  if (code == 0) return 0;
  return (scroll ? 512 : 256) + code;
}

void set_key_translator(KeyTranslator fn) { g_translator = fn; }
void set_key_classifier(KeyClassifier fn) { g_classifier = fn; }

void key_poll() {
  follow_shift_keys();
  if (screen_is_editor()) {
    pc::int28();
    // With a full queue the key stays in the BIOS instead of being read and dropped.
    if (g_last + 1 >= max_queue) return;
  }
  if (kbd_peek()) {
    BiosKey k = kbd_read();
    if (g_translator) g_translator(k.code, k.is_char);
    else default_translate(k.code, k.is_char);
  }
}

int key_pending() { return g_last + 1; }

int key_get() {
  while (g_last < 0) {
    key_poll();
    // A key may translate to nothing, so the wait is skipped while further BIOS keys are there to
    // try.
    if (g_last < 0 && pc::keys_waiting() == 0) {
      if (!pc::frontend()) {
        current_key = 0;
        current_key_class = 0;
        return 0;
      }
      pc::input_wait();
    }
  }
  current_key = g_codes[0];
  current_key_class = g_classes[0];
  std::memmove(g_codes, g_codes + 1, sizeof(int) * std::size_t(g_last));
  std::memmove(g_classes, g_classes + 1, sizeof(int) * std::size_t(g_last));
  --g_last;
  return current_key;
}

void key_push_class(int code, int cls) {
  if (g_last + 1 >= key_capacity()) {
    error_beep();
    return;
  }
  ++g_last;
  g_codes[g_last] = code;
  g_classes[g_last] = cls;
}

// Without a classifier the class is 0, which an editor field does not take as text.
void key_push(int code) { key_push_class(code, g_classifier ? g_classifier(code) : 0); }

void key_unget(int code, int cls) {
  if (g_last + 1 >= key_capacity()) {
    error_beep();
    return;
  }
  std::memmove(g_codes + 1, g_codes, sizeof(int) * std::size_t(g_last + 1));
  std::memmove(g_classes + 1, g_classes, sizeof(int) * std::size_t(g_last + 1));
  g_codes[0] = code;
  g_classes[0] = cls;
  ++g_last;
}

// With j current and j, j, k queued it returns 3 and leaves k at the front. Only queued keys
// count; the BIOS is not polled.
int key_repeat() {
  int k = current_key, kc = current_key_class;
  int c = 1;
  while (g_last >= 0) {
    int code = key_get();
    if (code == k) {
      ++c;
      continue;
    }
    key_unget(current_key, current_key_class);
    current_key = k;
    current_key_class = kc;
    break;
  }
  current_key = k;
  current_key_class = kc;
  return c;
}

void key_flush() { g_last = -1; }

// The first change may come at once, so n + 1 changes are needed for at least n whole ticks. A
// waiting BIOS key ends the wait and is not read.
void wait_ticks(int n) {
  std::uint32_t last = pc::bda_u32(pc::bda_ticks);
  long changes = 0;
  while (changes < long(n) + 1) {
    if (kbd_peek()) return;
    std::uint32_t t = pc::bda_u32(pc::bda_ticks);
    if (t != last) {
      changes += long(t - last);
      last = t;
      continue;
    }
    if (!pc::frontend()) return;
    pc::input_wait();
  }
}

void error_beep() {
  pc::speaker_on(100);
  wait_ticks(1);
  pc::speaker_off();
}

void attention_beep() {
  pc::speaker_on(2000);
  wait_ticks(1);
  pc::speaker_off();
}
