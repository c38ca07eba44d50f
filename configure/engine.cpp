// The configurators' question engine (see engine.h).
#include "configure/engine.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/dos/exec.h"
#include "platform/pc/frontend.h"
#include "platform/pc/pc.h"
#include "screen/prompt.h"
#include "screen/screen.h"

namespace cfg {

// Runs full-screen questions whose answers go straight into the setting bytes they are bound to. A
// program calls begin, builds a list of questions with the helpers here, passes it to ask, and
// finishes with end, which restores the video state that begin saved. For each question ask shows
// a choice or typed screen, stores an accepted answer through the question's field pointer, and
// moves forward, or back one step on Esc. The title is shared by all frames, and the video method
// is read again at each one.
const ChoiceList foreground_colours = {
    {"Black", ""},      {"Blue", ""},          {"Green", ""},       {"Cyan", ""},
    {"Red", ""},        {"Magenta", ""},       {"Brown", ""},       {"Light Gray", ""},
    {"Dark Gray", ""},  {"Light Blue", ""},    {"Light Green", ""}, {"Light Cyan", ""},
    {"Light Red", ""},  {"Light Magenta", ""}, {"Yellow", ""},      {"White", ""},
};
// Only the first eight colours, since a background has three bits of the attribute byte. This
// copies from foreground_colours, so it must stay below it to be initialised after it.
const ChoiceList background_colours(foreground_colours.begin(), foreground_colours.begin() + 8);
const ChoiceList entry_modes = {
    {"Typeover", "New text writes over existing text."},
    {"Insert", "Existing text shifts to make room for new text."},
};
const ChoiceList word_wrap_choices = {
    {"No", "Start up with word wrap OFF."},
    {"Yes", "Start up with word wrap ON."},
};
const ChoiceList basic_video = {
    {"Fast", "Updates directly to screen memory.  Fast but there may be snow."},
    {"Snowchecked", "Screen updates will be slower, but without snow."},
    {"BIOS", "Updates screen through built in BIOS routines."},
};

namespace {

constexpr const char* maker_notice = "(c) Corvel Software";
// Byte 1 switches the highlight on or off and takes no column on the screen.
constexpr const char* choice_hint =
    "Use \1\x1b\1/\1\x1a\1 to make selection, then press \1Enter\1.";
constexpr const char* typed_hint = "Type in your response, then press \1Enter\1.";
constexpr int list_row = 5;
constexpr int field_row = 5;
constexpr char field_fill = char(0xB0);

// BIOS scan codes of the keys the screens know.
enum : int { scan_up = 0x48, scan_left = 0x4B, scan_right = 0x4D, scan_down = 0x50 };

std::string g_title;

// Counts columns, not bytes: "\1Enter\1" is seven bytes but five columns. Centring and recolouring
// both depend on this.
int visible_len(const char* s) {
  int n = 0;
  for (; *s; ++s)
    if (*s != 1) ++n;
  return n;
}

int centred_col(const char* s) { return (80 - visible_len(s)) / 2; }

// The last row drawn: row 24, or the last one a shorter screen has.
int last_row() { return std::min(24, int(pc::bda_u8(pc::bda_rows_minus_1))); }

// Text in normal_colour, the highlight toggle switching to inverse_colour.
void text_at(int row, int col, const char* s) {
  // With the editor screen the last argument is 1 here and 0 in inverse_row, instead of a colour
  // byte.
  put_text(row, col, s, screen_is_editor() ? 1 : normal_colour());
}
void centred(int row, const char* s) { text_at(row, centred_col(s), s); }

// A whole row in inverse_colour: the title, or a message in its place.
void inverse_row(const std::string& s) {
  std::string row = s;
  // Padding or cutting to 80 makes a message cover the whole title that was there before.
  row.resize(80, ' ');
  put_text(0, 0, row.c_str(), screen_is_editor() ? 0 : inverse_colour());
}

std::uint8_t current_choice_colour() { return screen_is_editor() ? inverse_colour() : active_colour(); }

// The output path follows the video method of the block as it is edited.
void follow_video_method() {
  // Read through the pointer each time, so a video answer just stored takes effect with the next
  // frame. Only method 2 turns direct video off.
  std::uint8_t vm = *screen_setup().video_method;
  screen_state.output_path = vm;
  screen_state.direct_video = vm == 2 ? 0 : 1;
}

void draw_frame(const char* question, const char* hint) {
  follow_video_method();
  inverse_row(g_title);
  fill_rows(1, last_row(), ' ');
  centred(2, question);
  centred(last_row(), hint);
}

void mark_choice(const ChoiceList& list, int i, std::uint8_t attr) {
  const char* name = list[std::size_t(i)].name;
  // Changes attributes only and leaves the text alone, so row and column must be worked out just
  // as centred() did when the name was drawn.
  set_attr_run(list_row + i, centred_col(name), visible_len(name), attr);
}

void draw_help(const ChoiceList& list, int i) {
  // Leaves two blank rows under the list: three entries fill rows 5 to 7 and the help goes to row
  // 10. With sixteen colours it is row 23, just above a hint on row 24.
  int row = list_row + int(list.size()) + 2;
  fill_rows(row, row, ' ');
  centred(row, list[std::size_t(i)].help);
}

// The text must not be longer than length, or the unsigned subtraction for the fill wraps round;
// typed_screen keeps to this. The extra space at the end gives the cursor mark a cell when the
// field is full. For "TAB Stops (2-80)" and length 2 the row starts at column 30, so with "8"
// typed the mark is at column 49.
void draw_field(const char* label, int length, const std::string& text) {
  std::string row = std::string(label) + "? " + text;
  row.append(std::size_t(length) - text.size(), field_fill);
  row += ' ';
  int col = (80 - int(std::string(label).size()) - 2 - length) / 2;
  text_at(field_row, col, row.c_str());
  set_attr_run(field_row, col + int(std::string(label).size()) + 2 + int(text.size()), 1, inverse_colour());
}

}  // namespace

// Pushes the notice to the right edge of an 80-column row. When the two do not fit, the notice
// follows the text directly and the row is cut at 80.
std::string title_line(const char* text) {
  std::string t = text;
  std::string notice = maker_notice;
  if (t.size() + notice.size() < 80) t.append(80 - t.size() - notice.size(), ' ');
  t += notice;
  t.resize(80, ' ');
  return t;
}

void begin(const std::string& title) {
  g_title = title;
  dos::run_cls();
  save_video_state();
  set_cursor_shape(screen_is_editor() ? ed_cursor_hidden : ix_cursor_hidden);
  follow_video_method();
}

void end() {
  dos::run_cls();
  restore_video_state();
  pc::suspend();
}

// Calls end() itself after a key is pressed, so the caller must not call it again and can use the
// 1 as its exit status.
int fail(const char* message) {
  follow_video_method();
  inverse_row(message);
  kbd_read();
  end();
  return 1;
}

int choice_screen(const char* question, const ChoiceList& list, int current) {
  const int count = int(list.size());
  // The stored byte may lie outside this list, for example 3 with three video methods; the bar
  // then starts on the first entry. The byte itself stays as it is until Enter. The list must not
  // be empty.
  if (current < 0 || current >= count) current = 0;
  draw_frame(question, choice_hint);
  for (int i = 0; i < count; ++i) centred(list_row + i, list[std::size_t(i)].name);
  mark_choice(list, current, current_choice_colour());
  draw_help(list, current);
  for (;;) {
    BiosKey k = kbd_read();
    int next = current;
    if (k.is_char && k.code == key_enter) return current;
    if (k.is_char && k.code == key_esc) return answer_back;
    if (!k.is_char && (k.code == scan_up || k.code == scan_left)) next = std::max(0, current - 1);
    if (!k.is_char && (k.code == scan_down || k.code == scan_right)) next = std::min(count - 1, current + 1);
    // The ends clamp rather than wrap, and a key that moves nowhere draws nothing.
    if (next == current) continue;
    mark_choice(list, current, normal_colour());
    mark_choice(list, next, current_choice_colour());
    draw_help(list, next);
    current = next;
  }
}

Typed typed_screen(const char* question, const char* label, int length, const std::string& initial) {
  // Cutting the initial text here and refusing keys in a full field keep the length rule of
  // draw_field.
  std::string text = initial.substr(0, std::size_t(length));
  draw_frame(question, typed_hint);
  for (;;) {
    draw_field(label, length, text);
    BiosKey k = kbd_read();
    if (k.is_char && k.code == key_enter) return {text, key_enter};
    if (k.is_char && k.code == key_esc) {
      // The first Esc clears the text and only an Esc in an empty field leaves. Enter in an empty
      // field also gives empty text, which the take functions below treat as back.
      if (text.empty()) return {"", key_esc};
      text.clear();
    } else if ((k.is_char && k.code == key_backspace) || (!k.is_char && k.code == scan_left)) {
      if (!text.empty()) text.pop_back();
    } else if (k.is_char && int(text.size()) < length) {
      text += char(k.code);
    }
  }
}

// Reads leading blanks, a sign and digits, and stops at the first other character: "12x" gives 12
// and text without digits gives 0. Capping at 1000000 on each digit keeps long input from
// overflowing.
long read_decimal(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool minus = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) minus = text[i++] == '-';
  long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    v = std::min(v * 10 + (text[i] - '0'), 1000000L);
  return minus ? -v : v;
}

Question choice(const char* text, const ChoiceList& list, std::uint8_t* field) {
  Question q;
  q.kind = Question::choice;
  q.text = text;
  // Only addresses are kept, so both the list and the field must outlive the question.
  q.list = &list;
  q.field = field;
  return q;
}

// Both questions edit one attribute byte. The foreground comes first because the background
// question refuses a colour equal to it.
void colour_pair(Questions& qs, const char* fg_text, const char* bg_text, std::uint8_t* field) {
  Question fg = choice(fg_text, foreground_colours, field);
  fg.kind = Question::foreground;
  Question bg = choice(bg_text, background_colours, field);
  bg.kind = Question::background;
  qs.push_back(fg);
  qs.push_back(bg);
}

Question video_question(const ChoiceList& list, std::uint8_t* field) {
  return choice("\1   \1 What VIDEO option best suits your hardware? \1   \1", list, field);
}

Question entry_mode_question(std::uint8_t* field) {
  return choice("\1   \1 What initial text entry mode do you want? \1   \1", entry_modes, field);
}

void normal_and_inverse(Questions& qs, std::uint8_t* normal, std::uint8_t* inverse) {
  colour_pair(qs, "\1   \1 Choose a FOREGROUND color for NORMAL text. \1   \1",
              "\1   \1 Choose a BACKGROUND color for NORMAL text. \1   \1", normal);
  colour_pair(qs, "\1   \1 Choose a FOREGROUND color for \1INVERSE\1 text. \1   \1",
              "\1   \1 Choose a BACKGROUND color for \1INVERSE\1 text. \1   \1", inverse);
}

Question backups_question(const ChoiceList& list, std::uint8_t* field) {
  return choice("\1   \1 Do you want to create backup files when saving? \1   \1", list, field);
}

Question tab_stops(std::uint8_t* field) {
  Question q;
  q.kind = Question::typed;
  q.text = "\1   \1 How many spaces between TAB stops do you want? \1   \1";
  q.label = "TAB Stops (2-80)";
  q.length = 2;
  // Evaluated when the question is asked, so coming back to it shows the value stored last.
  q.shown = [field] { return std::to_string(*field); };
  q.take = [field](const Typed& t, std::string& again) {
    if (t.text.empty()) return Outcome::back;
    again = t.text;
    // Insisting on digits rejects input such as "-5" or "8x" that read_decimal would accept in
    // part. The rejected text goes back through again, to be corrected in place.
    for (char c : t.text)
      if (c < '0' || c > '9') return Outcome::again;
    long v = read_decimal(t.text);
    if (v < 2 || v > 80) return Outcome::again;
    *field = std::uint8_t(v);
    return Outcome::accepted;
  };
  return q;
}

// Here read_decimal alone judges the text, so "65x" counts as 65. Since the result is stored in
// one byte, lo and hi must lie within 0 to 255.
Question three_digits(const char* text, const char* label, std::uint8_t* field, int lo, int hi) {
  Question q;
  q.kind = Question::typed;
  q.text = text;
  q.label = label;
  q.length = 3;
  q.shown = [field] {
    char b[8];
    // Leading zeros fill the field, 65 showing as "065", so a character must be deleted before
    // another can be typed.
    std::snprintf(b, sizeof b, "%03d", int(*field));
    return std::string(b);
  };
  q.take = [field, lo, hi](const Typed& t, std::string& again) {
    if (t.text.empty()) return Outcome::back;
    again = t.text;
    long v = read_decimal(t.text);
    if (v < lo || v > hi) return Outcome::again;
    *field = std::uint8_t(v);
    return Outcome::accepted;
  };
  return q;
}

namespace {

// Asks one step; false means back.
bool ask_one(const Question& q) {
  std::uint8_t& f = *q.field;
  switch (q.kind) {
    case Question::choice: {
      int a = choice_screen(q.text, *q.list, f);
      if (a == answer_back) return false;
      f = std::uint8_t(a);
      return true;
    }
    case Question::foreground: {
      int a = choice_screen(q.text, *q.list, f & 0x0F);
      if (a == answer_back) return false;
      // Keeps the background and clears the top bit: 0x9E with choice 15 becomes 0x1F. A colour
      // equal to the background is accepted here, and the background question that follows settles
      // it.
      f = std::uint8_t((f & 0x70) | a);
      return true;
    }
    case Question::background: {
      int current = (f >> 4) & 7;
      for (;;) {
        int a = choice_screen(q.text, *q.list, current);
        if (a == answer_back) return false;
        // Text in its own background colour could not be read.
        if (a == (f & 0x0F)) {
          // Asks again with the bar on the refused colour. Foregrounds 8 to 15 cannot clash, as
          // backgrounds end at 7.
          current = a;
          continue;
        }
        // With 0x1E, choice 4 gives 0x4E.
        f = std::uint8_t((f & 0x0F) | (a << 4));
        return true;
      }
    }
    // ask() sends typed questions to ask_typed; one arriving here would count as back.
    case Question::typed: break;
  }
  return false;
}

bool ask_typed(const Question& q) {
  std::string text = q.shown();
  for (;;) {
    Typed t = typed_screen(q.text, q.label, q.length, text);
    std::string again;
    switch (q.take(t, again)) {
      case Outcome::accepted: return true;
      case Outcome::back: return false;
      case Outcome::again: text = again; break;
    }
  }
}

}  // namespace

// Returns false only when the user backs out of the first question, and true at once for an empty
// list. Answers accepted before that remain in their fields, so false does not mean the settings
// are unchanged.
bool ask(const Questions& qs) {
  std::size_t i = 0;
  while (i < qs.size()) {
    const Question& q = qs[i];
    bool answered = q.kind == Question::typed ? ask_typed(q) : ask_one(q);
    if (answered) {
      ++i;
    } else {
      if (i == 0) return false;
      --i;
    }
  }
  return true;
}

}  // namespace cfg
