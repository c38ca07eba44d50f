// Reading and showing the dates of the Limit and Clear commands.
#include <cctype>
#include <cstdio>
#include <string>

#include "query/commands.h"
#include "query/limit.h"

std::string prompt_date_text(std::uint16_t date) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", date_month(date), date_day(date), date_years(date) + 80);
  return buf;
}

std::string field_date_text(std::uint16_t date) {
  char buf[40];
  int year = 1980 + date_years(date);
  // From 2080 on, two digits would read back a century early: 2079 shows as 79 and parses to 79 +
  // 20 = 99 years since 1980, but 80 would parse to 0, which is 1980.
  if (year < 2080)
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", date_month(date), date_day(date), year % 100);
  else
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", date_month(date), date_day(date), year);
  return buf;
}

// A part that part_value refuses arrives as -1 and fails the lower bound, so callers need no test
// of their own.
bool valid_date(int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return false;
  if ((month == 4 || month == 6 || month == 9 || month == 11) && day > 30) return false;
  if (month == 2 && day > 29) return false;  // leap years are not considered
  return true;
}

namespace {

// The digits of one part of the date, blanks around them allowed.  -1 when
// the part holds anything but digits (or none); digits gives their number.
int part_value(const std::string& part, int& digits) {
  // Only blanks at the two ends are skipped; one between digits, as in "1 2", makes the part
  // invalid.
  std::size_t b = part.find_first_not_of(' ');
  std::size_t e = part.find_last_not_of(' ');
  digits = 0;
  if (b == std::string::npos) return -1;
  int value = 0;
  for (std::size_t i = b; i <= e; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(part[i]))) return -1;
    // The value stops growing after six digits, so a long entry cannot overflow it. The count goes
    // on, which lets the year test refuse such an entry by its length.
    if (digits < 6) value = value * 10 + (part[i] - '0');
    ++digits;
  }
  return value;
}

}  // namespace

const char* parse_field_date(const char* text, std::uint16_t& date, int& cursor) {
  std::string t(text);
  std::size_t d1 = t.find('-');
  if (d1 == std::string::npos) {
    cursor = 0;
    return "Invalid date.";
  }
  int digits;
  int month = part_value(t.substr(0, d1), digits);
  if (month < 1 || month > 12) {
    cursor = 0;
    return "Invalid month.";
  }
  // The old day and year stay beside the new month, so a pair such as 02-31 can stand in date
  // until the day is read.
  date = make_date(date_years(date), month, date_day(date));
  std::size_t d2 = t.find('-', d1 + 1);
  if (d2 == std::string::npos) {
    cursor = 0;
    return "Invalid date.";
  }
  int day = part_value(t.substr(d1 + 1, d2 - d1 - 1), digits);
  if (!valid_date(month, day)) {
    cursor = 3;
    return "Invalid day.";
  }
  date = make_date(date_years(date), month, day);
  // The year is all that follows the second dash, so a third dash makes it invalid.
  int year = part_value(t.substr(d2 + 1), digits);
  int years_since_1980 = -1;
  // The digit count picks the rule, so 94 gives 14 and 05 gives 25, while one or three digits are
  // refused. The top year 2107 is 1980 + 127, the most that the seven year bits hold.
  if (year >= 0 && digits == 2)
    years_since_1980 = year >= 80 ? year - 80 : year + 20;
  else if (year >= 0 && digits == 4 && year >= 1980 && year <= 2107)
    years_since_1980 = year - 1980;
  if (years_since_1980 < 0) {
    cursor = 6;
    return "Invalid year.";
  }
  date = make_date(years_since_1980, month, day);
  return nullptr;
}

