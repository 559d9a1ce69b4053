// Tick counters and the replaceable wall clock.
#include "os/Clock.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/DateUtils.h"

namespace os {
namespace {

constexpr int64_t kUnixEpochDays = 25569;  // 1970-01-01 as a TDateTime
constexpr int64_t kMsPerDay = 86400000;

struct SourceSlot {
  std::mutex lock;
  Clock::Source source;  // empty: the system's clock
};

SourceSlot& Slot() {
  static SourceSlot slot;
  return slot;
}

Clock::Source Exchange(Clock::Source ANext) {
  const bool overridden = static_cast<bool>(ANext);
  Clock::Source previous;
  {
    SourceSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    previous = std::move(slot.source);
    slot.source = std::move(ANext);
  }
  // The class library's Now follows the same clock, so one override fixes "now" everywhere.
  vcl::SetNowProvider(overridden ? std::function<vcl::TDateTime()>(&Clock::Now) : std::function<vcl::TDateTime()>());
  return previous;
}

int64_t ReadClockNs(clockid_t AId) {
  timespec ts{};
  ::clock_gettime(AId, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t FloorDiv(int64_t AA, int64_t AB) {
  int64_t q = AA / AB;
  if ((AA % AB != 0) && ((AA < 0) != (AB < 0))) --q;
  return q;
}

// TDateTime of milliseconds since the Unix epoch (a wall time, no zone applied).
vcl::TDateTime FromUnixMs(int64_t AMs) {
  const int64_t days = FloorDiv(AMs, kMsPerDay);
  const double fraction = static_cast<double>(AMs - days * kMsPerDay) / kMsPerDay;
  const int64_t day = days + kUnixEpochDays;
  return day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
}

// A time stamp of the system may hold any second of 64 bits (a file's, set at will): those beyond
// about 300 000 years either way are taken as that far, already past every calendar date (as the
// class library's UnixToDateTime takes them), so that the milliseconds and the days made of them
// stay within 64 bits.
constexpr int64_t kMostUnixSeconds = 10'000'000'000'000;

int64_t UnixMs(int64_t ASeconds, int32_t ANanoseconds) {
  return std::clamp(ASeconds, -kMostUnixSeconds, kMostUnixSeconds) * 1000 + FloorDiv(ANanoseconds, 1000000);
}

int64_t PointMs(Clock::TimePoint APoint) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(APoint.time_since_epoch()).count() -
         ((APoint.time_since_epoch() % std::chrono::milliseconds(1)) < Clock::TimePoint::duration::zero() ? 1 : 0);
}

}  // namespace

uint32_t Clock::GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

uint64_t Clock::GetTickCount64() { return static_cast<uint64_t>(ReadClockNs(CLOCK_BOOTTIME) / 1000000); }

int64_t Clock::QueryPerformanceCounter() { return ReadClockNs(CLOCK_MONOTONIC); }

int64_t Clock::QueryPerformanceFrequency() { return 1000000000; }

Clock::TimePoint Clock::NowPoint() {
  Source source;
  {
    SourceSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    source = slot.source;
  }
  return source ? source() : std::chrono::system_clock::now();
}

vcl::TDateTime Clock::NowUTC() { return FromUnixMs(PointMs(NowPoint())); }

vcl::TDateTime Clock::Now() {
  const int64_t ms = PointMs(NowPoint());
  const int64_t seconds = FloorDiv(ms, 1000);
  return FromUnixMs(ms + static_cast<int64_t>(LocalOffsetSeconds(seconds)) * 1000);
}

void Clock::Set(Source ASource) { Exchange(std::move(ASource)); }

void Clock::SetFixed(vcl::TDateTime AUtc) {
  const TimePoint fixed{std::chrono::milliseconds(DateTimeToUnixMs(AUtc))};
  Set([fixed] { return fixed; });
}

void Clock::Reset() { Exchange(Source()); }

vcl::TDateTime Clock::UnixToDateTime(int64_t ASeconds, int32_t ANanoseconds) {
  return FromUnixMs(UnixMs(ASeconds, ANanoseconds));
}

vcl::TDateTime Clock::UnixToLocalDateTime(int64_t ASeconds, int32_t ANanoseconds) {
  return FromUnixMs(UnixMs(ASeconds, ANanoseconds) + static_cast<int64_t>(LocalOffsetSeconds(ASeconds)) * 1000);
}

int64_t Clock::DateTimeToUnixMs(vcl::TDateTime AUtc) {
  // The class library's form: the integer part counts days, the fraction is always the time of
  // day, also for negative values.
  const double day = std::trunc(AUtc);
  const double fraction = std::fabs(AUtc - day);
  const int64_t dayMs = static_cast<int64_t>(day - kUnixEpochDays) * kMsPerDay;
  return dayMs + static_cast<int64_t>(std::llround(fraction * kMsPerDay));
}

int32_t Clock::LocalOffsetSeconds(int64_t AUnixSeconds) {
  ::tzset();  // take a changed TZ into account
  const time_t t = static_cast<time_t>(AUnixSeconds);
  tm local{};
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return static_cast<int32_t>(local.tm_gmtoff);
}

ScopedClock::ScopedClock(Clock::Source ASource) : FPrevious(Exchange(std::move(ASource))) {}

ScopedClock::ScopedClock(vcl::TDateTime AUtc) {
  const Clock::TimePoint fixed{std::chrono::milliseconds(Clock::DateTimeToUnixMs(AUtc))};
  FPrevious = Exchange([fixed] { return fixed; });
}

ScopedClock::~ScopedClock() { Exchange(std::move(FPrevious)); }

}  // namespace os
