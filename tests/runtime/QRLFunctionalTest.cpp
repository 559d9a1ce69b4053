/*
 * Exercises debounced procedures, vectors, lazy values and small value types, mostly through
 * counters captured by reference that show whether a procedure or computation ran. The debounce
 * tests sleep at least 50 ms beyond the interval before a call that must run. Calls that must be
 * dropped follow at once, so they count on arriving before the interval ends.
 */
#include "runtime/QRLFunctional.h"

#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace qrl::CoreTypes;
using std::chrono::milliseconds;

TEST(QRLFunctional, DebounceDropsCallsWithinTheInterval) {
  int runs = 0;
  auto p = Func::Debounce([&] { ++runs; }, 300);
  p();  // within 300 ms of creation
  EXPECT_EQ(runs, 0);
  std::this_thread::sleep_for(milliseconds(400));
  p();
  EXPECT_EQ(runs, 1);
  auto copy = p;  // copies share the time mark
  copy();
  p();
  EXPECT_EQ(runs, 1);
  std::this_thread::sleep_for(milliseconds(400));
  copy();
  EXPECT_EQ(runs, 2);

  // An interval of 0 lets each call through, even back to back.
  int every = 0;
  auto q = Func::Debounce([&] { ++every; }, 0);
  for (int i = 0; i < 3; ++i) q();
  EXPECT_EQ(every, 3);
}

TEST(QRLFunctional, DebounceRunsAgainAfterARaise) {
  int runs = 0;
  auto p = Func::Debounce(
      [&] {
        if (++runs == 1) throw std::runtime_error("x");
      },
      200);
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_THROW(p(), std::runtime_error);
  p();  // the failed run did not restart the interval
  EXPECT_EQ(runs, 2);
  // The second run succeeded and did restart the interval, so this third call is dropped and runs
  // stays at 2.
  p();
  EXPECT_EQ(runs, 2);
}

// A procedure that calls its own debounced reference (a refresh that raises the event asking for
// it again) runs once: the call made while it runs falls within its interval.
TEST(QRLFunctional, DebounceDropsACallMadeFromTheProcedureItself) {
  int runs = 0;
  // Declared before the assignment because the lambda captures it by reference and calls it
  // through the finished value.
  TProcRef<> p;
  p = Func::Debounce(
      [&] {
        ++runs;
        p();
      },
      100);
  std::this_thread::sleep_for(milliseconds(150));
  p();
  EXPECT_EQ(runs, 1);

  // A procedure that drops the last reference to itself (its owner going away) while it runs.
  int dropped = 0;
  // reset() destroys the reference whose call is still in progress, so the call itself has to keep
  // the procedure alive until it returns. The interval of 0 lets the first call run without a
  // wait.
  auto q = std::make_unique<TProcRef<>>();
  *q = Func::Debounce(
      [&] {
        ++dropped;
        q.reset();
      },
      0);
  (*q)();
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(q, nullptr);
}

TEST(QRLFunctional, VecAllAndAny) {
  struct Row {
    std::vector<bool> items;
    bool all, any;
  };
  // With no items, All is true and Any is false: neither finds an item that decides otherwise.
  const Row rows[] = {
      {{}, true, false}, {{true, false, true}, false, true}, {{true, true}, true, true}, {{false}, false, false}};
  for (const auto& row : rows) {
    const auto v = TVec<bool>::FromArray(row.items);
    EXPECT_EQ(Vec::All(v), row.all);
    EXPECT_EQ(Vec::Any(v), row.any);
  }
  int asked = 0;
  const auto v = TVec<int>::FromArray({1, 5, 7, 9});
  EXPECT_TRUE(Vec::Any<int>(v, [&](int AX) { ++asked; return AX > 4; }));
  EXPECT_EQ(asked, 2);  // stopped at the first hit
  EXPECT_FALSE(Vec::All<int>(v, [](int AX) { return AX > 4; }));
  EXPECT_EQ(TVec<int>().Count(), 0);
}

TEST(QRLFunctional, VecCreateSharesTheArrayFromArrayCopies) {
  auto items = std::make_shared<std::vector<int>>(std::vector<int>{1, 2, 3});
  const auto shared = TVec<int>::Create(items);
  const auto copied = TVec<int>::FromArray(*items);
  (*items)[1] = 20;
  EXPECT_EQ(shared.Items(1), 20);
  EXPECT_EQ(copied.Items(1), 2);
  EXPECT_EQ(shared.Count(), 3);
  int sum = 0;
  for (int x : shared) sum += x;
  EXPECT_EQ(sum, 24);
}

TEST(QRLFunctional, ThunkComputesOnce) {
  int calls = 0;
  // Running the function on each Value() would give 10, 20, 30; the repeated 10 comes from the
  // stored result.
  auto t = Thunk::New<int>([&] { return ++calls * 10; });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(t.Value(), 10);
  EXPECT_EQ(t.Value(), 10);
  EXPECT_EQ(t.Value(), 10);
  EXPECT_EQ(calls, 1);

  int tries = 0;
  // A raise leaves nothing stored: the first Value() throws, the second runs the function again
  // and gets 7.
  auto failing = Thunk::New<int>([&]() -> int {
    if (++tries == 1) throw std::runtime_error("x");
    return 7;
  });
  EXPECT_THROW(failing.Value(), std::runtime_error);
  EXPECT_EQ(failing.Value(), 7);
}

TEST(QRLFunctional, MaybePairVoid) {
  // The flag means "nothing", yet the value passed along stays readable in FValue.
  const auto n = TMaybe<std::string>::Create(true, "filler");
  EXPECT_TRUE(n.IsNothing());
  EXPECT_FALSE(n.IsJust());
  EXPECT_EQ(n.FValue, "filler");
  EXPECT_TRUE(Maybe::Just(5).IsJust());
  EXPECT_EQ(Maybe::Just(5).FValue, 5);
  EXPECT_TRUE(Maybe::Nothing<int>().IsNothing());
  const auto p = Pair::New<int, std::string>(1, "a");
  EXPECT_EQ(p.FFirst, 1);
  EXPECT_EQ(p.FSecond, "a");
  EXPECT_TRUE(TVoid() == TVoid());
  EXPECT_FALSE(TVoid() < TVoid());
  EXPECT_FALSE(TVoid() > TVoid());
}

}  // namespace
