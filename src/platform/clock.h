#pragma once
// The wall clock in local time, the way DOS reports date and time.

#include <cstdint>

namespace kelpo {

struct LocalTime {
  int year;        // four digits
  int month;       // 1-12
  int day;         // 1-31
  int hour;        // 0-23
  int minute;      // 0-59
  int second;      // 0-59
  int hundredths;  // 0-99
  int weekday;     // 0 = Sunday
};

LocalTime local_time_now();

// Seconds since 1970 to local time and back (the fields are normalised as mktime does).
LocalTime local_time_of(int64_t epoch_seconds);
int64_t epoch_of_local(const LocalTime& t);

}  // namespace kelpo
