// The command-line option rules shared by the command-line programs:
// an argument beginning with "/" or "-" is an option word, its letter is
// taken in either case, and a decimal number or text follows it directly.
// Option words are removed before the other arguments are read.
#pragma once

#include <string>
#include <vector>

namespace dos {

struct option {
  char letter = 0;     // upper case; 0 for a bare "/" or "-"
  std::string text;    // everything after the letter
  long number = 0;     // text read as a decimal number (0 when it is none)
};

struct command_line {
  std::vector<option> options;    // in the order given
  std::vector<std::string> args;  // the other arguments, program name excluded
  // The last option with this letter (either case), or nullptr.
  const option* find(char letter) const;
};

// An argument such as "/home/me/idx" is a host path, not an option.  An
// argument beginning with "/" counts as a path when its first component
// names an entry of the root directory ("/tmp", "/home/me/new"), or when a
// further "/" follows and its letter is not one of text_letters, the
// letters whose option text may itself hold a "/" (ixmake's "/Wa-z/").
// Everything else beginning with "/" or "-" is an option word.
bool is_option_word(const std::string& arg, const std::string& text_letters = "");

// Reads a decimal number the way the programs do: optional sign, then
// digits up to the first non-digit; 0 when there are none.
long decimal_value(const std::string& text);

// text_letters as for is_option_word, in either case.
command_line parse_command_line(int argc, const char* const* argv, const std::string& text_letters = "");

}  // namespace dos
