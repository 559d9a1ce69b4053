// The real-time clock and local time under the C library's time-zone rules.
#include "os/system/SysTime.h"

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace os::sys;

// Runs under the given TZ and restores the previous one.
class ScopedTz {
 public:
  explicit ScopedTz(const char* ATz) {
    // The text is copied because the setenv that follows may invalidate the pointer from getenv.
    if (const char* old = ::getenv("TZ")) FOld = old;
    ::setenv("TZ", ATz, 1);
    ::tzset();
  }
  // An empty FOld means that TZ was not set at all, which is restored by removing it, not by
  // setting an empty text. The C library takes up the change at tzset.
  ~ScopedTz() {
    if (FOld) ::setenv("TZ", FOld->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> FOld;
};

TEST(SysTime, RealTimeNowIsTheSystemsClock) {
  timespec before{}, after{};
  ::clock_gettime(CLOCK_REALTIME, &before);
  const UnixTime now = RealTimeNow();
  ::clock_gettime(CLOCK_REALTIME, &after);
  // Both parts are joined into one number, since nanoseconds alone fall back to 0 at each full
  // second: 5 s 999999999 ns comes before 6 s 0 ns.
  const auto ns = [](int64_t AS, int64_t AN) { return AS * 1000000000 + AN; };
  EXPECT_LE(ns(before.tv_sec, before.tv_nsec), ns(now.Seconds, now.Nanoseconds));
  EXPECT_LE(ns(now.Seconds, now.Nanoseconds), ns(after.tv_sec, after.tv_nsec));
  EXPECT_GE(now.Nanoseconds, 0);
  EXPECT_LT(now.Nanoseconds, 1000000000);
}

struct LocalCase {
  const char* Name;
  const char* Tz;
  int64_t Seconds;
  LocalTime Expected;
};

class SysTimeLocal : public ::testing::TestWithParam<LocalCase> {};

TEST_P(SysTimeLocal, TakesAMomentApartInTheLocalZone) {
  const LocalCase& c = GetParam();
  // Must outlive the conversion below, which reads the process-wide zone.
  ScopedTz tz(c.Tz);
  LocalTime local;
  ASSERT_TRUE(ToLocalTime(c.Seconds, local));
  const LocalTime& e = c.Expected;
  EXPECT_EQ(local.Year, e.Year);
  EXPECT_EQ(local.Month, e.Month);
  EXPECT_EQ(local.Day, e.Day);
  EXPECT_EQ(local.Hour, e.Hour);
  EXPECT_EQ(local.Minute, e.Minute);
  EXPECT_EQ(local.Second, e.Second);
  EXPECT_EQ(local.UtcOffsetSeconds, e.UtcOffsetSeconds);
  EXPECT_EQ(local.IsDaylightTime, e.IsDaylightTime);
}

// The sign counts westwards, so CET-1 is one hour ahead of UTC. Summer time runs from the last
// Sunday of March to the last Sunday of October.
constexpr const char* kPrague = "CET-1CEST,M3.5.0,M10.5.0/3";

// Years are full and months count from 1. At the change 01:00 UTC would be 02:00 in winter time
// but reads 03:00 with offset 7200. The West row turns second 0 into 19:00 of the previous day, as
// -18000 is five hours back.
INSTANTIATE_TEST_SUITE_P(
    Cases, SysTimeLocal,
    ::testing::Values(
        // 2024-02-29 10:30:05 UTC
        LocalCase{"Utc", "UTC0", 1709202605, {2024, 2, 29, 10, 30, 5, 0, false}},
        LocalCase{"Winter", kPrague, 1709202605, {2024, 2, 29, 11, 30, 5, 3600, false}},
        // 2024-07-01 00:00:00 UTC
        LocalCase{"Summer", kPrague, 1719792000, {2024, 7, 1, 2, 0, 0, 7200, true}},
        // 2024-03-31 01:00:00 UTC, the first moment of summer time
        LocalCase{"AtTheChange", kPrague, 1711846800, {2024, 3, 31, 3, 0, 0, 7200, true}},
        LocalCase{"West", "EST5", 0, {1969, 12, 31, 19, 0, 0, -18000, false}},
        LocalCase{"BeforeTheEpoch", "UTC0", -2209161600, {1899, 12, 30, 0, 0, 0, 0, false}}),
    [](const ::testing::TestParamInfo<LocalCase>& info) { return std::string(info.param.Name); });

TEST(SysTime, AMomentBeyondTheCalendarIsReportedAndReset) {
  LocalTime local;
  // Values other than the defaults, so that the reset by the failing call can be seen. INT64_MAX
  // seconds lie some 292 billion years ahead, more than a 32-bit year can hold.
  local.Year = 7;
  local.IsDaylightTime = true;
  EXPECT_FALSE(ToLocalTime(INT64_MAX, local));
  EXPECT_EQ(local.Year, 0);
  EXPECT_EQ(local.UtcOffsetSeconds, 0);
  EXPECT_FALSE(local.IsDaylightTime);
}

}  // namespace
