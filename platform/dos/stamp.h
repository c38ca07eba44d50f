// DOS date and time stamps and the clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace dos {

// Packed DOS stamps: date bits 0-4 day, 5-8 month, 9-15 years since 1980;
// time bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours.
struct stamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

// The DOS stamp of a host time in local time, clamped to 1980-01-01 00:00:00
// .. 2107-12-31 23:59:58.
stamp stamp_from_time(std::time_t t);

// The stamp of an open file / a named file from its modification time.
int file_stamp(int handle, stamp& out);
int path_stamp(const std::string& path, stamp& out);

// The current date and time as DOS reports them (local time).
struct date_time {
  int year = 1980, month = 1, day = 1, day_of_week = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
};
date_time now();
stamp current_stamp();

// Timer ticks at the BIOS rate (1193182 / 65536 = 18.2 Hz) from the
// monotonic clock, counted from the first call in this process.
std::uint32_t bios_ticks();

}  // namespace dos
