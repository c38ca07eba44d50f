// The configurators' question engine: the choice screen, the typed screen,
// the question flow with its way back, colour pairs, and the screen set-up
// and failure message every configurator shares.
//
// The screens are drawn in the colours and along the output path of the
// block being edited (the block screen_init was given), so each answer
// shows at once.  A configurator does:
//
//     pc::Session session;
//     screen_init_ixseek(ixseek_params(), nullptr, true);
//     cfg::begin(title);                 // "cls", note video state, hide cursor
//     ... read the target; on failure: return cfg::fail(message);
//     if (!cfg::ask(questions)) { cfg::end(); return 0; }   // back from the first
//     ... write the target back
//     cfg::end();                        // restore video state, "cls"
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cfg {

// One entry of a choice list.
struct Choice {
  const char* name;
  const char* help;
};
using ChoiceList = std::vector<Choice>;

extern const ChoiceList foreground_colours;   // 16 colours, values 0-15
extern const ChoiceList background_colours;   // the first 8
extern const ChoiceList entry_modes;          // Typeover, Insert
extern const ChoiceList basic_video;          // Fast, Snowchecked, BIOS

// Title line: text at the left, the maker's notice at the right, 80 columns.
std::string title_line(const char* text);

// Screen set-up and teardown around the questions.
void begin(const std::string& title);
void end();
// A failure message on the top line in inverse_colour in place of the
// title; waits for a key, ends the screen; returns status 1.
int fail(const char* message);

constexpr int answer_back = -1;

// Choice screen: the chosen position, or answer_back (Esc).
int choice_screen(const char* question, const ChoiceList& list, int current);

// Typed screen: the text and the key that ended it (Enter, or Esc on an
// empty text).
struct Typed {
  std::string text;
  int key = 0;
};
Typed typed_screen(const char* question, const char* label, int length, const std::string& initial);

// What a typed answer does.
enum class Outcome { accepted, again, back };

// One step of the flow.  A colour pair is two steps (foreground, then
// background) over one attribute byte.
struct Question {
  enum Kind { choice, foreground, background, typed } kind = choice;
  const char* text = "";
  const ChoiceList* list = nullptr;   // choice
  std::uint8_t* field = nullptr;      // choice, foreground, background
  const char* label = "";             // typed
  int length = 0;                     // typed
  std::function<std::string()> shown;                       // typed: starting text
  std::function<Outcome(const Typed&, std::string& again)> take;  // typed
};
using Questions = std::vector<Question>;

Question choice(const char* text, const ChoiceList& list, std::uint8_t* field);
void colour_pair(Questions& qs, const char* fg_text, const char* bg_text, std::uint8_t* field);

// The questions the configurators share, with their texts.
Question video_question(const ChoiceList& list, std::uint8_t* field);
Question entry_mode_question(std::uint8_t* field);
// The NORMAL and INVERSE colour pairs.
void normal_and_inverse(Questions& qs, std::uint8_t* normal, std::uint8_t* inverse);
// Backups: No and Yes, whose help lines name what is saved.
Question backups_question(const ChoiceList& list, std::uint8_t* field);
extern const ChoiceList word_wrap_choices;   // No (OFF), Yes (ON)
// TAB stops: one or two digits, 2-80, shown without leading zero.
Question tab_stops(std::uint8_t* field);
// A number shown as three digits with leading zeros, read as a decimal
// number, lo-hi.
Question three_digits(const char* text, const char* label, std::uint8_t* field, int lo, int hi);

// Asks the questions in order; back from a question returns to the one
// before it.  True when the last one was answered, false on back from the
// first.
bool ask(const Questions& qs);

// A decimal number as the answers read it: leading blanks, an optional
// sign, digits up to the first other character (none reads as 0).
long read_decimal(const std::string& text);

}  // namespace cfg
