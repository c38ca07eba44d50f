// The date texts of the Limit and Clear commands.
#pragma once

#include <cstdint>
#include <string>

// Parts of a DOS date word: day bits 0-4, month bits 5-8, years since 1980
// bits 9-15.
inline int date_day(std::uint16_t d) { return d & 0x1F; }
inline int date_month(std::uint16_t d) { return (d >> 5) & 0x0F; }
inline int date_years(std::uint16_t d) { return (d >> 9) & 0x7F; }
inline std::uint16_t make_date(int years_since_1980, int month, int day) {
  return static_cast<std::uint16_t>(((years_since_1980 & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

// "%02d-%02d-%02d" with month, day and years since 1980 + 80, as the prompts
// show a date (2000 shows as 100).
std::string prompt_date_text(std::uint16_t date);

// The text a date field starts with: MM-DD-YY for 1980 to 2079, so that
// accepting the field unchanged keeps the date; MM-DD-YYYY for later years.
std::string field_date_text(std::uint16_t date);

// Room of the date fields: a four-digit year needs ten characters.
constexpr int date_field_room = 10;

// Reads a typed date into date, storing month, day and year as each is
// read and found valid.  Returns nullptr when the whole date is valid, else
// the message ("Invalid date.", "Invalid month.", "Invalid day.",
// "Invalid year.") with cursor set to the field position to show.
// Years: two digits 80-99 are 1980-1999 and 00-79 2000-2079; four digits
// 1980-2107.
const char* parse_field_date(const char* text, std::uint16_t& date, int& cursor);
