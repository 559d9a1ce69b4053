// The backend's scope guard: when the clean-up runs, and whose failure is reported.
#include "backend/ScopeExit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace backend {
namespace {

TEST(ScopeExit, RunsOnceHoweverTheScopeEndsUnlessDismissed) {
  const struct {
    const char* title;
    bool raise, dismiss;
    int runs;
  } rows[] = {{"normal end", false, false, 1}, {"failure", true, false, 1}, {"dismissed", false, true, 0},
              {"dismissed, then failure", true, true, 0}};
  for (const auto& r : rows) {
    int runs = 0;
    try {
      TScopeExit guard([&] { ++runs; });
      if (r.dismiss) guard.Dismiss();
      if (r.raise) throw std::runtime_error("work");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(runs, r.runs) << r.title;
  }
}

TEST(ScopeExit, TheFirstFailureIsTheOneReported) {
  // The work failed: the clean-up's own failure is dropped.
  try {
    TScopeExit guard([] { throw std::runtime_error("clean-up"); });
    throw std::runtime_error("work");
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "work");
  }
  // The work succeeded: the clean-up's failure is the failure.
  try {
    TScopeExit guard([] { throw std::runtime_error("clean-up"); });
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "clean-up");
  }
  // A guard whose own scope ends normally inside a destructor run by unwinding counts as a normal
  // end: its failure reaches that destructor's handler, the outer failure goes on.
  std::string inner;
  struct TInner {
    std::string& caught;
    ~TInner() {
      try {
        TScopeExit guard([] { throw std::runtime_error("inner clean-up"); });
      } catch (const std::runtime_error& e) {
        caught = e.what();
      }
    }
  };
  try {
    TInner scope{inner};
    throw std::runtime_error("outer");
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "outer");
  }
  EXPECT_EQ(inner, "inner clean-up");
}

}  // namespace
}  // namespace backend
