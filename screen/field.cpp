// The one-line input field on the second prompt line, in its three forms.
#include <algorithm>
#include <cstring>
#include <string>

#include "screen/prompt.h"
#include "screen/screen.h"

namespace {

// Runs a one-line edit directly in the caller's buffer, which is at once the entry, its filler
// cells and the text put on screen. Both input_field functions set up a Field, draw the prompt and
// then loop: draw the buffer and the cursor, take a key, let classify turn it into a FieldKey,
// handle the keys that end or replace the entry and pass the rest to Field::apply. The prompt is
// held through the loop and released after it.
constexpr char filler = char(0xB0);

// Key meanings a field acts on, in the codes of the running variant.
enum class FieldKey { none, text, home, end, left, right, del, backspace, up, down, esc, enter, ins };

// In the editor the class is tested first: code 30 is text when its class is ed_class_text and the
// Left key otherwise. Code 1 is kept out because put_text takes it for a highlight toggle.
FieldKey classify(int code, int cls) {
  if (screen_is_editor()) {
    if (cls == ed_class_text && code > 1 && code < 256) return FieldKey::text;
    switch (code) {
      case ed_key_home: return FieldKey::home;
      case ed_key_end: return FieldKey::end;
      case ed_key_left: return FieldKey::left;
      case ed_key_right: return FieldKey::right;
      case ed_key_del: return FieldKey::del;
      case ed_key_backspace: return FieldKey::backspace;
      case ed_key_up: return FieldKey::up;
      case ed_key_down: return FieldKey::down;
      case ed_key_esc: return FieldKey::esc;
      case ed_key_enter: return FieldKey::enter;
      default: return FieldKey::none;
    }
  }
  switch (code) {
    case key_home: return FieldKey::home;
    case key_end: return FieldKey::end;
    case key_left: return FieldKey::left;
    case key_right: return FieldKey::right;
    case key_del: return FieldKey::del;
    case key_backspace: return FieldKey::backspace;
    case key_up: return FieldKey::up;
    case key_down: return FieldKey::down;
    case key_esc: return FieldKey::esc;
    case key_enter: return FieldKey::enter;
    case key_ins: return FieldKey::ins;
    default: break;
  }
  // Codes from 256 up are not text, so a letter typed with Scroll Lock on (a gives 97 + 512 = 609)
  // does nothing here.
  if (code >= 32 && code < 256) return FieldKey::text;
  return FieldKey::none;
}

bool insert_mode() {
  const ScreenSetup& s = screen_setup();
  return s.entry_mode && *s.entry_mode;
}

// The editing state shared by the forms: buffer b of n + 1 cells plus NUL,
// entry length e, cursor i.
struct Field {
  char* b;
  int n;
  int e = 0;
  int i = 0;

  // Fills cells 0 to n and puts the NUL at n + 1, hence the buffer of n + 2 bytes. Cell n never
  // takes text; the cursor stands there when the entry is full.
  void clear() {
    std::memset(b, filler, std::size_t(n) + 1);
    b[n + 1] = 0;
    e = i = 0;
  }
  // Ends the field with the entry as the string.
  void finish() { b[e] = 0; }
  // Esc wipes an entry and the field stays; on an empty field it ends the
  // field with an empty string.  True when the field ends.
  bool escape() {
    if (e > 0) {
      clear();
      return false;
    }
    b[0] = 0;
    return true;
  }
  // Needs pos < e. With abcd, e = 4 and pos = 1, two bytes move down, e becomes 3 and the freed
  // cell 3 turns back into filler.
  void remove_at(int pos) {
    std::memmove(b + pos, b + pos + 1, std::size_t(e - pos - 1));
    --e;
    b[e] = filler;
  }
  // The editing keys: text, the cursor moves, Del and Backspace.
  void apply(FieldKey k, int code) {
    switch (k) {
      case FieldKey::text: {
        if (i == n) break;
        bool ins = insert_mode();
        if (ins) {
          if (e == n) break;
          // e < n here, so the shift writes no further than cell n - 1 and leaves the cursor cell
          // and the NUL alone.
          std::memmove(b + i + 1, b + i, std::size_t(e - i));
        }
        b[i] = char(code);
        ++i;
        // An insert lengthens the entry by one; overwriting does so only when the cursor stood at
        // its end.
        if (ins) ++e;
        else if (i > e) e = i;
        if (e > n) e = n;
        break;
      }
      case FieldKey::home: i = 0; break;
      case FieldKey::end: i = e; break;
      case FieldKey::left: if (i > 0) --i; break;
      case FieldKey::right: if (i < e) ++i; break;
      case FieldKey::del: if (i < e) remove_at(i); break;
      case FieldKey::backspace:
        if (i > 0) {
          // In overwrite mode Backspace only steps left and the character stays.
          if (insert_mode()) remove_at(i - 1);
          --i;
        }
        break;
      default: break;
    }
  }
};

// The n + 1 blanks stand for the field and its cursor cell, so that they count when the line is
// centred.
std::string second_line(const char* label, int n) {
  return std::string(label) + "? " + std::string(std::size_t(n) + 1, ' ');
}

// Must agree with the centring in show_prompt. For label Name, n = 20 and width 80 the line has 27
// cells and starts at column 26, so the field starts at 26 + 4 + 2 = 32.
int field_column(const std::string& line, const char* label, int width) {
  return std::max(0, (width - int(line.size())) / 2) + int(std::strlen(label)) + 2;
}

void place_hw_cursor(int col) {
  goto_cursor(prompt_row2() + 1, col + 1);
  set_cursor_shape(insert_mode() ? ix_cursor_half : ix_cursor_underline);
}

// Flips the program's own settings byte, so the mode chosen in one field stays for the next.
void toggle_entry_mode() {
  const ScreenSetup& s = screen_setup();
  if (s.entry_mode) *s.entry_mode = *s.entry_mode ? 0 : 1;
}

}  // namespace

void input_field(const char* title, const char* label, int n, char* buf) {
  n = std::clamp(n, 0, 78);
  // Copied before clear() overwrites buf; Up brings it back, cut to n characters.
  std::string prev(buf);
  int r = std::min<int>(int(prev.size()), n);
  bool filename = std::strcmp(label, "Filename") == 0;
  std::string first;
  if (r > 0) first = std::string("\1\x18\1 Previous ") + label;
  if (filename) first += "    \1Enter\1 Select File";
  bool editor = screen_is_editor();
  int width = editor ? 80 : std::clamp<int>(screen_state.screen_cols, 1, 80);
  std::string second = second_line(label, n);
  int fc = field_column(second, label, width);
  Field f{buf, n};
  f.clear();
  show_prompt(title, editor ? 0 : inverse_colour(), first.c_str(), second.c_str(), place_centred);
  prompt_hold();
  int p2 = prompt_row2();
  while (true) {
    put_text(p2, fc, buf, editor ? 1 : normal_colour());
    // The editor marks the cursor with an inverse cell; put_text repaints the whole field on each
    // pass, which removes the old mark.
    if (editor) set_attr_run(p2, fc + f.i, 1, inverse_colour());
    else place_hw_cursor(fc + f.i);
    int code = key_get();
    FieldKey k = classify(code, current_key_class);
    if (k == FieldKey::enter) {
      f.finish();
      break;
    }
    if (k == FieldKey::esc) {
      if (f.escape()) break;
      continue;
    }
    if (k == FieldKey::up) {
      if (r > 0) {
        // Cleared first, so that the cells behind a shorter previous entry hold filler.
        f.clear();
        std::memcpy(buf, prev.data(), std::size_t(r));
        f.e = f.i = r;
      }
      continue;
    }
    if (k == FieldKey::ins) {
      if (!editor) toggle_entry_mode();
      continue;
    }
    f.apply(k, code);
  }
  if (!editor) set_cursor_shape(ix_cursor_hidden);
  prompt_release();
}

int input_field(const char* title, const char* help, const char* label, int n, char* buf,
                int cursor, std::uint8_t title_attr) {
  n = std::clamp(n, 0, 78);
  int width = std::clamp<int>(screen_state.screen_cols, 1, 80);
  std::string second = second_line(label, n);
  int fc = field_column(second, label, width);
  int len = std::min<int>(int(std::strlen(buf)), n);
  // The starting text is saved across clear() and then laid over the filler.
  std::string start(buf, std::size_t(len));
  Field f{buf, n};
  f.clear();
  std::memcpy(buf, start.data(), std::size_t(len));
  f.e = len;
  f.i = std::clamp(cursor, 0, len);
  show_prompt(title, title_attr ? title_attr : inverse_colour(), help ? help : "", second.c_str(),
              place_centred);
  prompt_hold();
  int p2 = prompt_row2();
  int result = key_enter;
  while (true) {
    put_text(p2, fc, buf, normal_colour());
    place_hw_cursor(fc + f.i);
    int code = key_get();
    FieldKey k = classify(code, current_key_class);
    if (k == FieldKey::up || k == FieldKey::down) {
      f.finish();
      result = code;
      break;
    }
    if (k == FieldKey::enter) {
      f.finish();
      result = key_enter;
      break;
    }
    if (k == FieldKey::esc) {
      if (!f.escape()) continue;
      result = key_esc;
      break;
    }
    if (k == FieldKey::ins) {
      toggle_entry_mode();
      continue;
    }
    f.apply(k, code);
  }
  set_cursor_shape(ix_cursor_hidden);
  prompt_release();
  return result;
}
