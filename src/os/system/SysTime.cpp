// The system's real-time clock and its time-zone rules.
#include "os/system/SysTime.h"

#include <time.h>

namespace os::sys {

UnixTime RealTimeNow() noexcept {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  UnixTime now;
  now.Seconds = static_cast<int64_t>(ts.tv_sec);
  now.Nanoseconds = static_cast<int32_t>(ts.tv_nsec);
  return now;
}

bool ToLocalTime(int64_t seconds, LocalTime& local) noexcept {
  local = LocalTime();
  const time_t t = static_cast<time_t>(seconds);
  tm parts{};
  if (::localtime_r(&t, &parts) == nullptr) return false;
  local.Year = parts.tm_year + 1900;
  local.Month = parts.tm_mon + 1;
  local.Day = parts.tm_mday;
  local.Hour = parts.tm_hour;
  local.Minute = parts.tm_min;
  local.Second = parts.tm_sec;
  local.UtcOffsetSeconds = static_cast<int32_t>(parts.tm_gmtoff);
  local.IsDaylightTime = parts.tm_isdst > 0;
  return true;
}

}  // namespace os::sys
