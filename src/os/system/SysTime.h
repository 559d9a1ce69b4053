// The system's real-time clock and its time-zone rules.
//
// Local time follows the C library's rules (TZ and the zone database) as the library last read
// them: it reads TZ once, and again only when told (tzset), so a program that changes TZ while
// running has the library read it again before converting.
#pragma once

#include <cstdint>

namespace os::sys {

/// A moment as seconds and nanoseconds since 1970-01-01 UTC.
struct UnixTime {
  int64_t Seconds = 0;
  int32_t Nanoseconds = 0;  ///< 0 to 999 999 999
};

/// A moment taken apart in the local time zone.
struct LocalTime {
  int32_t Year = 0;    ///< e.g. 2024
  int32_t Month = 0;   ///< 1 to 12
  int32_t Day = 0;     ///< 1 to 31
  int32_t Hour = 0;    ///< 0 to 23
  int32_t Minute = 0;  ///< 0 to 59
  int32_t Second = 0;  ///< 0 to 60 (60 only in a leap second)
  int32_t UtcOffsetSeconds = 0;  ///< local time minus UTC, east positive
  bool IsDaylightTime = false;   ///< daylight-saving time is in force
};

/// The current moment of the system's real-time clock.
UnixTime RealTimeNow() noexcept;

/// `seconds` after 1970-01-01 UTC seen in the local time zone; False, with `local` reset, when
/// the moment lies outside what the system can take apart.
bool ToLocalTime(int64_t ASeconds, LocalTime& ALocal) noexcept;

}  // namespace os::sys
