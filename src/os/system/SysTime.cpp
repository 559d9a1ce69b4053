// The system's real-time clock and its time-zone rules.
#include "os/system/SysTime.h"

#include <time.h>

namespace os::sys {

// Reads the system's real-time clock and breaks a count of seconds into local calendar fields
// through the C library. The two functions share no state; the Seconds of one can feed the other,
// which has no place for nanoseconds.
UnixTime RealTimeNow() noexcept {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  UnixTime now;
  now.Seconds = static_cast<int64_t>(ts.tv_sec);
  now.Nanoseconds = static_cast<int32_t>(ts.tv_nsec);
  return now;
}

bool ToLocalTime(int64_t ASeconds, LocalTime& ALocal) noexcept {
  ALocal = LocalTime();
  const time_t t = static_cast<time_t>(ASeconds);
  tm parts{};
  if (::localtime_r(&t, &parts) == nullptr) return false;
  ALocal.Year = parts.tm_year + 1900;
  ALocal.Month = parts.tm_mon + 1;
  ALocal.Day = parts.tm_mday;
  ALocal.Hour = parts.tm_hour;
  ALocal.Minute = parts.tm_min;
  ALocal.Second = parts.tm_sec;
  ALocal.UtcOffsetSeconds = static_cast<int32_t>(parts.tm_gmtoff);
  // tm_isdst is negative when the library cannot tell, so only a positive value counts.
  ALocal.IsDaylightTime = parts.tm_isdst > 0;
  return true;
}

}  // namespace os::sys
