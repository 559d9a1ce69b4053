/*
 * Checks os::Clock against the running system clock, against fixed instants and against clock
 * sources installed on the spot. Dates are doubles that count days from 1899-12-30, with the time
 * of day as the fraction, so tolerances are fractions of a day. The clock source is state that
 * outlives a call: ScopedClock puts the previous source back when its scope ends, while Set and
 * SetFixed hold until they are replaced or Reset is called.
 */
#include "os/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "TempFolder.h"
#include "base/DateUtils.h"

namespace {

using ostest::ScopedEnv;

// Central European time without the zone database: UTC+1, summer UTC+2.
constexpr const char16_t* kPrague = u"CET-1CEST,M3.5.0,M10.5.0/3";

TEST(Clock, TickCountersAdvanceTogether) {
  const uint64_t t64 = os::Clock::GetTickCount64();
  // Read after the 64-bit counter, so that the unsigned difference below is the short time between
  // both reads. In the other order it could fall just below zero and wrap to about four billion.
  const uint32_t t32 = os::Clock::GetTickCount();
  // The 32-bit counter is the low half of the 64-bit one (a wrap may fall in between).
  EXPECT_LE(static_cast<uint32_t>(t32 - static_cast<uint32_t>(t64)), 1000u);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const uint64_t later = os::Clock::GetTickCount64();
  // One millisecond is given away to rounding; the upper bound is wide so that a busy machine
  // passes.
  EXPECT_GE(later - t64, 29u);
  EXPECT_LT(later - t64, 5000u);
}

TEST(Clock, PerformanceCounterMeasuresInItsFrequency) {
  ASSERT_EQ(os::Clock::QueryPerformanceFrequency(), 1000000000);
  const int64_t a = os::Clock::QueryPerformanceCounter();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t b = os::Clock::QueryPerformanceCounter();
  const double seconds = static_cast<double>(b - a) / os::Clock::QueryPerformanceFrequency();
  EXPECT_GE(seconds, 0.019);
  EXPECT_LT(seconds, 5.0);
}

TEST(Clock, UnixTimesBecomeDateTimes) {
  static const struct {
    int64_t seconds;
    int32_t nanos;
    double expected;
  } rows[] = {
      {0, 0, 25569.0},                                // 1970-01-01
      {86400 / 4, 0, 25569.25},                       // 06:00
      {951782400, 0, 36585.0},                        // 2000-02-29
      {1709202600, 0, 45351.4375},                    // 2024-02-29 10:30
      {1, 999999999, 25569.0 + 1999.0 / 86400000.0},  // milliseconds, rounded down
      {-25569LL * 86400, 0, 0.0},                     // 1899-12-30: the null date
      {-25569LL * 86400 - 86400 + 21600, 0, -1.25},   // 1899-12-29 06:00: negative day, time subtracted
      {-1, 500000000, 25569.0 - 500.0 / 86400000.0},  // half a second before the epoch
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.seconds);
    const double dt = os::Clock::UnixToDateTime(row.seconds, row.nanos);
    // 1e-9 of a day is about 0.09 ms, so a result wrong by one millisecond (1.2e-8) fails.
    EXPECT_NEAR(dt, row.expected, 1e-9);
    if (row.nanos % 1000000 == 0) {
      EXPECT_EQ(os::Clock::DateTimeToUnixMs(dt), row.seconds * 1000 + row.nanos / 1000000);
    }
  }
}

TEST(Clock, LocalTimeFollowsTheZone) {
  ScopedEnv tz(u"TZ", vcl::String(kPrague));
  static const struct {
    int64_t seconds;
    int32_t offset;
  } rows[] = {
      {1704067200, 3600},  // 2024-01-01: winter
      {1719792000, 7200},  // 2024-07-01: summer
      {1711846800, 7200},  // 2024-03-31 01:00 UTC: the first summer second
      {1711846799, 3600},  // one second before
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(os::Clock::LocalOffsetSeconds(row.seconds), row.offset);
    EXPECT_NEAR(os::Clock::UnixToLocalDateTime(row.seconds) - os::Clock::UnixToDateTime(row.seconds),
                row.offset / 86400.0, 1e-9);
  }
  // Covers the same variable as tz; it is destroyed first, being declared last.
  ScopedEnv utc(u"TZ", u"UTC0");
  EXPECT_EQ(os::Clock::LocalOffsetSeconds(1719792000), 0);  // a changed zone is seen at once
}

TEST(Clock, FixedClocksNestAndRestore) {
  ScopedEnv tz(u"TZ", vcl::String(kPrague));
  // Both times cross midnight once the offset is added: 22:30 plus two hours, and 23:30 plus one
  // hour.
  const double summer = vcl::EncodeDateTime(2024, 7, 1, 22, 30, 0, 0);
  const double winter = vcl::EncodeDateTime(2024, 12, 31, 23, 30, 0, 0);
  {
    os::ScopedClock outer(summer);
    EXPECT_DOUBLE_EQ(os::Clock::NowUTC(), summer);
    EXPECT_NEAR(os::Clock::Now(), vcl::EncodeDateTime(2024, 7, 2, 0, 30, 0, 0), 1e-9);  // already tomorrow locally
    {
      os::ScopedClock inner(winter);
      EXPECT_DOUBLE_EQ(os::Clock::NowUTC(), winter);
      EXPECT_NEAR(os::Clock::Now(), vcl::EncodeDateTime(2025, 1, 1, 0, 30, 0, 0), 1e-9);  // and next year
    }
    EXPECT_DOUBLE_EQ(os::Clock::NowUTC(), summer);
    EXPECT_DOUBLE_EQ(vcl::Now(), os::Clock::Now());  // the class library's clock follows
  }
  EXPECT_LT(std::fabs(vcl::Now() - os::Clock::Now()), 5.0 / 86400);
  // Back on the system's clock.
  const auto system = std::chrono::system_clock::now();
  EXPECT_LT(std::chrono::abs(os::Clock::NowPoint() - system), std::chrono::seconds(5));
}

TEST(Clock, SetInstallsAnySourceAndResetRemovesIt) {
  int calls = 0;
  // The source holds a reference to calls, so it has to be replaced before this test returns.
  os::Clock::Set([&calls] {
    ++calls;
    return os::Clock::TimePoint(std::chrono::seconds(86400));
  });
  EXPECT_DOUBLE_EQ(os::Clock::NowUTC(), 25570.0);
  EXPECT_EQ(calls, 1);
  os::Clock::SetFixed(vcl::EncodeDateTime(2030, 5, 6, 7, 8, 9, 123));
  EXPECT_DOUBLE_EQ(os::Clock::NowUTC(), vcl::EncodeDateTime(2030, 5, 6, 7, 8, 9, 123));
  os::Clock::Set(nullptr);  // an empty source is the system's clock
  EXPECT_LT(std::chrono::abs(os::Clock::NowPoint() - std::chrono::system_clock::now()), std::chrono::seconds(5));
  // Day 0 is far below the 45000 (March 2023) expected after Reset, so a Reset without effect
  // would show.
  os::Clock::SetFixed(0);
  os::Clock::Reset();
  EXPECT_GT(os::Clock::NowUTC(), 45000.0);
}

}  // namespace
