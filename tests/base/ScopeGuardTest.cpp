/*
 * Tests a guard object that runs an action when its scope ends, unless it was dismissed. The tests
 * cover a normal end, an end by exception, the order of several guards, and what becomes of an
 * exception the action itself raises. That exception reaches the caller after a normal end but is
 * dropped when the guard's scope is already failing.
 */
#include "base/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// How the guarded scope ends, and whether the guard was dismissed before the end.
struct TScopeExitRow {
  // Names the case in a failure report through SCOPED_TRACE.
  const char* Name;
  bool Raise;
  bool Dismiss;
  // The expected outcome: it depends on Dismiss and not on Raise.
  bool Runs;
};

constexpr TScopeExitRow kScopeExitRows[] = {
    {"normal end runs the action", false, false, true},
    {"failure runs the action", true, false, true},
    {"dismissed before a normal end", false, true, false},
    {"dismissed, then a failure", true, true, false},
};

TEST(ScopeExit, RunsOnceUnlessDismissed) {
  for (const TScopeExitRow& row : kScopeExitRows) {
    SCOPED_TRACE(row.Name);
    int runs = 0;
    try {
      vcl::TScopeExit guard([&] { ++runs; });
      if (row.Dismiss) guard.Dismiss();
      if (row.Raise) throw std::runtime_error("body");
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "body");
    }
    // The guard lived inside the try block, so its action has run or been skipped by now, and a
    // second run would show as 2.
    EXPECT_EQ(runs, row.Runs ? 1 : 0);
  }
}

// Locals are destroyed in reverse order of declaration, so the second guard acts first and the
// trace ends in "21".
TEST(ScopeExit, GuardsRunInReverseOrderAfterLaterLocals) {
  std::string trace;
  {
    vcl::TScopeExit first([&] { trace += "1"; });
    vcl::TScopeExit second([&] { trace += "2"; });
    trace += "body;";
  }
  EXPECT_EQ(trace, "body;21");
}

// The exception leaves a destructor, which C++ makes non-throwing by default; unless the guard's
// destructor allows it, the program would terminate here.
TEST(ScopeExit, ActionFailureAfterANormalEndReachesTheCaller) {
  bool reached = false;
  try {
    vcl::TScopeExit guard([] { throw std::runtime_error("clean-up"); });
    reached = true;
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "clean-up");
    // Shows that the action raised at the end of the scope and not when the guard was made.
    EXPECT_TRUE(reached);
    return;
  }
  FAIL() << "the clean-up's failure was lost";
}

// An exception leaving a destructor during unwinding ends the program through std::terminate, so
// the guard has to swallow the action's failure here.
TEST(ScopeExit, ActionFailureDuringAFailureIsDroppedForTheFirst) {
  try {
    vcl::TScopeExit guard([] { throw std::runtime_error("clean-up"); });
    throw std::logic_error("body");
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "body");
    return;
  } catch (...) {
    FAIL() << "the clean-up replaced the failure";
  }
  FAIL() << "nothing was raised";
}

// A guard armed in a destructor that runs while an exception unwinds sees a normal end of its own
// scope: its action's failure reaches the destructor's own handler.
struct TUnwindProbe {
  // Points outside the probe, which is gone by the time the result is checked.
  bool* SawCleanupFailure;
  ~TUnwindProbe() {
    try {
      vcl::TScopeExit guard([] { throw std::runtime_error("inner clean-up"); });
    } catch (const std::runtime_error&) {
      *SawCleanupFailure = true;
    }
  }
};

// One exception is already in flight when the inner guard is armed. Asking merely whether there is
// one would drop the action's failure, so the guard must judge by what changed since it was armed.
TEST(ScopeExit, GuardArmedWhileUnwindingReportsItsOwnFailure) {
  bool saw = false;
  try {
    TUnwindProbe probe{&saw};
    throw std::logic_error("outer");
  } catch (const std::logic_error&) {
  }
  EXPECT_TRUE(saw);
}

}  // namespace
