/*
 * Converts between epoch seconds and local calendar fields through the C library, so the zone
 * rules of the machine apply both ways.
 */
#include "platform/clock.h"

#include <ctime>

namespace kelpo {

namespace {

LocalTime from_tm(const std::tm& tm, int hundredths) {
  // tm counts years from 1900 and months from 0; a leap second, 60, is held at 59 to keep the
  // field's range.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
          tm.tm_hour,        tm.tm_min,     tm.tm_sec > 59 ? 59 : tm.tm_sec,
          hundredths,        tm.tm_wday};
}

}  // namespace

LocalTime local_time_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &tm);
  // A hundredth is 10,000,000 ns: 987,654,321 ns gives 98.
  return from_tm(tm, static_cast<int>(ts.tv_nsec / 10000000));
}

LocalTime local_time_of(int64_t epoch_seconds) {
  std::tm tm{};
  time_t secs = static_cast<time_t>(epoch_seconds);
  // A time the C library cannot convert becomes 1 January 1980, the first DOS date, a Tuesday (2).
  if (!localtime_r(&secs, &tm)) return {1980, 1, 1, 0, 0, 0, 0, 2};
  return from_tm(tm, 0);
}

int64_t epoch_of_local(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;  // let the zone rules decide, as a user setting a clock expects
  return static_cast<int64_t>(mktime(&tm));
}

}  // namespace kelpo
