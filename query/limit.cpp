// The Limit command: the date range, the filespec and the current selection
// as limits of the file list.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/params.h"
#include "query/commands.h"
#include "query/ixseek.h"
#include "query/limit.h"
#include "screen/keycodes.h"
#include "screen/prompt.h"
#include "screen/screen.h"

// ---- date texts -------------------------------------------------------------

std::string prompt_date_text(std::uint16_t date) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", date_month(date), date_day(date), date_years(date) + 80);
  return buf;
}

std::string field_date_text(std::uint16_t date) {
  char buf[16];
  int year = 1980 + date_years(date);
  if (year < 2080)
    std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", date_month(date), date_day(date), year % 100);
  else
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", date_month(date), date_day(date), year);
  return buf;
}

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
  std::size_t b = part.find_first_not_of(' ');
  std::size_t e = part.find_last_not_of(' ');
  digits = 0;
  if (b == std::string::npos) return -1;
  int value = 0;
  for (std::size_t i = b; i <= e; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(part[i]))) return -1;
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
  int year = part_value(t.substr(d2 + 1), digits);
  int years_since_1980 = -1;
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

// ---- the dialogs --------------------------------------------------------------

void limit_dates() {
  IxseekParams& params = ixseek_params();
  std::uint8_t saved_mode = params.entry_mode;
  params.entry_mode = 0;  // typeover: the date is typed over the one shown
  const dos_date_time saved_earliest = ix.earliest;
  const dos_date_time saved_latest = ix.latest;
  bool refused_list = false;  // the list shows dates that were refused

  bool latest_step = false;
  const char* error = nullptr;
  int cursor = 0;
  for (;;) {
    dos_date_time& d = latest_step ? ix.latest : ix.earliest;
    char buf[date_field_room + 2] = {};
    std::snprintf(buf, sizeof buf, "%s", field_date_text(d.date).c_str());
    const char* help = latest_step ? "Enter the LATEST date for files (MM-DD-YY)."
                                   : "Enter the EARLIEST date for files (MM-DD-YY).";
    const char* title = "Limit:";
    if (error != nullptr) {
      title = "ERROR:";
      help = error;
      attention_beep();
    } else {
      cursor = 0;
    }
    input_field(title, help, latest_step ? "Latest Date" : "Earliest Date", date_field_room, buf, cursor,
                inverse_colour());
    error = nullptr;
    if (buf[0] == 0) {
      if (latest_step) {
        ix.latest = saved_latest;
        latest_step = false;
        continue;
      }
      ix.earliest = saved_earliest;
      break;
    }
    error = parse_field_date(buf, d.date, cursor);
    if (error != nullptr) continue;
    if (!latest_step) {
      latest_step = true;
      continue;
    }
    refresh_file_list(ix.result_set.data());
    if (ix.selected == 0) {
      refused_list = true;
      error = "No files found within dates specified.";
      cursor = 0;
      continue;
    }
    refused_list = false;
    break;
  }
  // Leaving with empty fields after a refusal puts the dates back; the list
  // must follow them.
  if (refused_list) refresh_file_list(ix.result_set.data());
  ix.dates_set = true;
  params.entry_mode = saved_mode;
}

void limit_filespec() {
  char buf[16] = {};
  const char* error = nullptr;
  for (;;) {
    const char* help = std::strcmp(buf, ix.filespec) != 0 ? "\x01\x18\x01 Previous Filespec" : "";
    const char* title = "Limit:";
    if (error != nullptr) {
      title = "ERROR:";
      help = error;
    }
    int key = input_field(title, help, "Filespec", 12, buf, static_cast<int>(std::strlen(buf)), inverse_colour());
    error = nullptr;
    if (key == key_up || key == key_down) {
      std::snprintf(buf, sizeof buf, "%s", ix.filespec);
      continue;
    }
    if (buf[0] == 0) {
      std::snprintf(ix.filespec, sizeof ix.filespec, "*.*");
      refresh_file_list(ix.result_set.data());
      return;
    }
    char previous[sizeof ix.filespec];
    std::memcpy(previous, ix.filespec, sizeof previous);
    std::snprintf(ix.filespec, sizeof ix.filespec, "%s", buf);
    refresh_file_list(ix.result_set.data());
    if (ix.selected != 0) return;
    std::memcpy(ix.filespec, previous, sizeof previous);
    refresh_file_list(ix.result_set.data());
    attention_beep();
    error = "No files found matching filespec.";
  }
}

void limit_command() {
  std::string text = "\x01" "D\x01" "ates [" + prompt_date_text(ix.earliest.date) + " to " +
                     prompt_date_text(ix.latest.date) + "]     \x01" "F\x01" "ilespec [" + ix.filespec +
                     "]     \x01" "S\x01" "elected [" + (limit_mask_all_ones() ? "No]" : "Yes]");
  show_prompt("Limit:", inverse_colour(), "", text.c_str(), place_centred);
  for (;;) {
    int key = key_get();
    switch (key) {
      case 'd':
      case 'D':
        limit_dates();
        return;
      case 'f':
      case 'F':
        limit_filespec();
        return;
      case 's':
      case 'S':
        ix.limit_mask = ix.result_set;
        return;
      case key_esc:
        return;
      default:
        error_beep();
    }
  }
}
