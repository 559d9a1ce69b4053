// Test helpers for dates and times: readable texts of date-time values, a fixed "now", and a
// fixture that runs a test under given time-zone rules.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/DateUtils.h"

namespace vcltest {

/// "yyyy-mm-dd hh:nn:ss.zzz" of a value, for readable comparisons.
inline std::string Iso(vcl::TDateTime AV) {
  vcl::Word y, m, d, h, n, s, ms;
  vcl::DecodeDateTime(AV, y, m, d, h, n, s, ms);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u.%03u", y, m, d, h, n, s, ms);
  return buf;
}

/// The date-time of the given parts (before 30.12.1899 too, where the time is taken from the day).
inline vcl::TDateTime DT(vcl::Word AY, vcl::Word AM, vcl::Word AD, vcl::Word AH = 0, vcl::Word AN = 0, vcl::Word AS = 0,
                         vcl::Word AMs = 0) {
  return vcl::EncodeDateTime(AY, AM, AD, AH, AN, AS, AMs);
}

/// Fixes "now" for one scope and restores the system clock afterwards.
class FixedNow {
 public:
  explicit FixedNow(vcl::TDateTime ANow) {
    vcl::SetNowProvider([ANow] { return ANow; });
  }
  ~FixedNow() { vcl::SetNowProvider({}); }
  FixedNow(const FixedNow&) = delete;
  FixedNow& operator=(const FixedNow&) = delete;
};

/// Runs each test under the Central European zone rules (written out, so that no zone database is
/// needed) unless the test sets others with SetZone; restores the previous TZ afterwards.
class ZoneTest : public ::testing::Test {
 protected:
  void SetZone(const char* ATz) {
    setenv("TZ", ATz, 1);
    tzset();
  }
  void SetUp() override {
    if (const char* old = getenv("TZ")) FOld = old;
    SetZone("CET-1CEST,M3.5.0,M10.5.0/3");
  }
  void TearDown() override {
    if (FOld)
      setenv("TZ", FOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> FOld;
};

}  // namespace vcltest
