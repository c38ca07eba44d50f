/*
 * Sorts the arguments into options and the rest in one pass, asking the host's root directory
 * whether a word beginning with "/" is a path. Each option word is cut into an upper-case letter,
 * its text and the number that text starts with. Lookups fold their letter the same way.
 */
#include "platform/dos/options.h"

#include <sys/stat.h>

#include <cctype>

namespace dos {

bool is_option_word(const std::string& arg, const std::string& text_letters) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  if (arg[0] != '/' || arg.size() == 1) return arg[0] == '/';
  std::size_t slash = arg.find('/', 1);
  struct stat st;
  // This comes before text_letters, so an existing "/w" makes "/w/x" a path even when W is among
  // them.
  if (::lstat(arg.substr(0, slash).c_str(), &st) == 0) return false;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[1])));
  for (char t : text_letters)
    if (std::toupper(static_cast<unsigned char>(t)) == letter) return true;
  return slash == std::string::npos;
}

long decimal_value(const std::string& text) {
  std::size_t i = 0;
  bool neg = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    neg = text[i] == '-';
    ++i;
  }
  long v = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Once v reaches the bound further digits are dropped, so v stays below 10^12 and cannot
    // overflow a 64-bit long.
    if (v < 100000000000L) v = v * 10 + (text[i] - '0');
  }
  return neg ? -v : v;
}

const option* command_line::find(char letter) const {
  char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  const option* found = nullptr;
  for (const option& o : options)
    if (o.letter == up) found = &o;
  return found;
}

command_line parse_command_line(int argc, const char* const* argv, const std::string& text_letters) {
  command_line cl;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i] ? argv[i] : "";
    if (is_option_word(a, text_letters)) {
      option o;
      if (a.size() > 1) {
        o.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(a[1])));
        // For a two-character word this is empty, and the number 0.
        o.text = a.substr(2);
        o.number = decimal_value(o.text);
      }
      cl.options.push_back(o);
    } else {
      cl.args.push_back(a);
    }
  }
  return cl;
}

}  // namespace dos
