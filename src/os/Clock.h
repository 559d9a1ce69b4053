// Time as the system sees it: tick counters since system start, the high-resolution counter, and
// the wall clock behind a replaceable source so that tests can fix "now".
//
// The wall clock answers through one process-wide source. By default it is the system's real-time
// clock; Clock::Set installs another (a fixed moment, a clock that steps), Clock::Reset returns to
// the system's. ScopedClock does both around a block:
//
//   os::ScopedClock today(vcl::EncodeDateTime(2024, 2, 29, 10, 30, 0, 0));
//   os::Clock::NowUTC();   // 2024-02-29 10:30:00 as a TDateTime
//
// While a source other than the system's is installed, the class library's Now (vcl::Now) reads
// this clock too, so one override fixes "now" for the whole program; Reset hands vcl::Now back to
// the system's clock.
//
// Local time is the UTC moment seen through the system's time zone (TZ and the zone database),
// read again on every conversion, so a changed TZ takes effect at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "base/Types.h"

namespace os {

class Clock {
 public:
  Clock() = delete;

  using TimePoint = std::chrono::system_clock::time_point;
  /// A wall-clock source: returns the current moment (UTC). Called on any thread.
  using Source = std::function<TimePoint()>;

  /// Milliseconds since system start, cut to 32 bits: wraps to 0 after about 49.7 days.
  static uint32_t GetTickCount();
  /// Milliseconds since system start (time spent suspended included); never wraps in practice.
  static uint64_t GetTickCount64();
  /// The high-resolution monotonic counter, in units of QueryPerformanceFrequency per second.
  static int64_t QueryPerformanceCounter();
  /// Counts per second of QueryPerformanceCounter (1 000 000 000: the counter counts nanoseconds).
  static int64_t QueryPerformanceFrequency();

  /// The current moment of the wall-clock source.
  static TimePoint NowPoint();
  /// The current moment as a TDateTime in UTC, to the millisecond.
  static vcl::TDateTime NowUTC();
  /// The current moment as a TDateTime in local time, to the millisecond.
  static vcl::TDateTime Now();

  /// Installs `source` as the process-wide wall clock; an empty function is the same as Reset.
  static void Set(Source ASource);
  /// Installs a clock that stands still at `utc` (a TDateTime in UTC).
  static void SetFixed(vcl::TDateTime AUtc);
  /// Returns to the system's real-time clock.
  static void Reset();

  /// The TDateTime (UTC) of a moment given as seconds and nanoseconds since 1970-01-01 UTC, to the
  /// millisecond (rounded down). Moments before 1899-12-30 follow the class library's form: a
  /// negative day count with the time of day as a positive fraction subtracted.
  static vcl::TDateTime UnixToDateTime(int64_t ASeconds, int32_t ANanoseconds = 0);
  /// The same moment as local time.
  static vcl::TDateTime UnixToLocalDateTime(int64_t ASeconds, int32_t ANanoseconds = 0);
  /// Milliseconds since 1970-01-01 UTC of a TDateTime in UTC (the inverse of UnixToDateTime,
  /// rounded to the nearest millisecond).
  static int64_t DateTimeToUnixMs(vcl::TDateTime AUtc);
  /// The local time zone's offset from UTC in seconds (east positive) at the given moment.
  static int32_t LocalOffsetSeconds(int64_t AUnixSeconds);

};

/// Installs a wall clock for the life of the object and puts the previous one back when it ends.
/// Scopes nest; they must end in the reverse order of their start.
class ScopedClock {
 public:
  /// Uses `source` as the wall clock.
  explicit ScopedClock(Clock::Source ASource);
  /// Uses a clock that stands still at `utc`.
  explicit ScopedClock(vcl::TDateTime AUtc);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock::Source FPrevious;
};

}  // namespace os
