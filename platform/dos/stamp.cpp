/*
 * Turns host times, read as local time, into packed 16-bit date and time pairs, and counts timer
 * ticks on a steady clock. The file, path and current-time stamps go through stamp_from_time,
 * which brings a year out of range to the nearest limit before pack shifts the fields, since pack
 * itself checks nothing.
 */
#include "platform/dos/stamp.h"

#include <sys/stat.h>

#include <chrono>

#include "platform/dos/error.h"
#include "platform/dos/path.h"

namespace dos {

namespace {

stamp pack(int year, int month, int day, int hour, int minute, int second) {
  // 1994-06-17 14:33:51 gives date 14 << 9 | 6 << 5 | 17 = 7377 and time 14 << 11 | 33 << 5 | 25 =
  // 29753; the odd second is lost.
  stamp s;
  s.date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  s.time = static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return s;
}

}  // namespace

stamp stamp_from_time(std::time_t t) {
  std::tm tm{};
  if (!::localtime_r(&t, &tm)) return pack(1980, 1, 1, 0, 0, 0);
  int year = tm.tm_year + 1900;
  if (year < 1980) return pack(1980, 1, 1, 0, 0, 0);
  // The year has seven bits, so 1980 + 127 is the last one that fits.
  if (year > 2107) return pack(2107, 12, 31, 23, 59, 58);
  int sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // leap second
  return pack(year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, sec);
}

int file_stamp(int handle, stamp& out) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return fail_from_errno();
  out = stamp_from_time(st.st_mtime);
  return 0;
}

int path_stamp(const std::string& path, stamp& out) {
  struct stat st;
  if (::stat(resolve_path(path).c_str(), &st) != 0) return fail_from_errno();
  out = stamp_from_time(st.st_mtime);
  return 0;
}

date_time now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  date_time d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.day_of_week = tm.tm_wday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
  d.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return d;
}

stamp current_stamp() { return stamp_from_time(std::time(nullptr)); }

std::uint32_t bios_ticks() {
  using clock = std::chrono::steady_clock;
  static const clock::time_point start = clock::now();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(clock::now() - start).count();
  // 1193182 / 65536 ticks per second.
  long double ticks = static_cast<long double>(ns) * 1193182.0L / 65536.0L / 1e9L;
  // The wider integer in between lets the count wrap at 2^32; converting too large a floating
  // value directly is undefined.
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(ticks));
}

}  // namespace dos
