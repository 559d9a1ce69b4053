// Outputs: per-thread call stacks, statistics, regrouping, sorting and views.
#include "profiler/ProfilerOutputStatistics.h"

#include <gtest/gtest.h>

#include <limits>

#include "ProfilerFixture.h"
#include "profiler/ProfilerMethodStatistics.h"

namespace profiler {
namespace {

using testing::TOutput;

// Replays short, hand-written sequences of enter and exit events into a statistics output and
// checks the resulting figures. Each event becomes call data for its method and thread; the output
// pairs enters with exits per thread, and the end of the replay closes what is still open. Results
// are then looked up by key, so the names and thread in a lookup must match those replayed. Later
// tests regroup such an output, add calls to a statistic directly, and sort and filter the
// collection.
struct TEvent {
  bool Enter;
  const char16_t* Method;
  int64_t Counter;
  uint32_t Thread = 1;
};

// Every event gets the area and class that TOutput::Stat assumes by default, so tests can look a
// method up by name and thread alone.
void Replay(TOutput& AOut, std::initializer_list<TEvent> AEvents, bool AEnd = true) {
  for (const auto& e : AEvents) {
    auto data = TOutput::CallData(u"BO", u"TX", e.Method, e.Thread);
    if (e.Enter)
      AOut->EnterProc(data, e.Counter, nullptr);
    else
      AOut->ExitProc(data, e.Counter, nullptr);
  }
  // Calls still open get their time only here, so results for them must be read after the end.
  if (AEnd) AOut->End();
}

TEST(TQvProfilerOutputStatisticsTest, NestedCallsGiveTimesWithAndWithoutChildren) {
  TOutput out;
  // A lasts 100 - 10 = 90 and B 50 - 20 = 30, which leaves A 90 - 30 = 60 without its child.
  Replay(out, {{true, u"A", 10}, {true, u"B", 20}, {false, u"B", 50}, {false, u"A", 100}});
  auto a = out.Stat(u"A"), b = out.Stat(u"B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetNumberOfCalls(), 1);
  EXPECT_EQ(a->GetWithChildren(), 90);
  EXPECT_EQ(a->GetWithoutChildren(), 60);
  ASSERT_EQ(a->GetChildrenCalls()->GetCount(), 1);
  EXPECT_EQ(a->GetChildrenCalls()->GetItem(0)->GetWithChildren(), 30);
  EXPECT_EQ(b->GetWithChildren(), 30);
  EXPECT_EQ(b->GetChildrenCalls()->GetCount(), 0);
  auto callers = b->GetCallers();
  ASSERT_EQ(callers->GetCount(), 1);
  EXPECT_EQ(callers->GetItem(0)->GetHashedData()->GetMethod(), u"A");
}

TEST(TQvProfilerOutputStatisticsTest, OpenCallsCloseAtTheLastExit) {
  TOutput out;
  // A has no exit and closes at 50, the last exit: 50 - 10 = 40, less B's 30 gives 10.
  Replay(out, {{true, u"A", 10}, {true, u"B", 20}, {false, u"B", 50}});
  EXPECT_EQ(out.Stat(u"A")->GetWithChildren(), 40);
  EXPECT_EQ(out.Stat(u"A")->GetWithoutChildren(), 10);

  // A call entered after the last exit is closed with no time, never a negative one.
  TOutput late;
  // C would last 20 - 30 = -10 ticks; it gets 0 but still counts as a call.
  Replay(late, {{true, u"A", 10}, {false, u"A", 20}, {true, u"C", 30}});
  EXPECT_EQ(late.Stat(u"C")->GetNumberOfCalls(), 1);
  EXPECT_EQ(late.Stat(u"C")->GetWithChildren(), 0);
}

TEST(TQvProfilerOutputStatisticsTest, ThreadsAreClosedInTheOrderFirstSeen) {
  TOutput out;
  // The exit of Z has no open call on thread 9, yet its counter is the last exit for all threads:
  // X gets 40 - 10 and Y 40 - 12.
  Replay(out, {{true, u"X", 10, 5}, {true, u"Y", 12, 3}, {false, u"Z", 40, 9}});
  // Thread 5 before thread 3: both close at 40.
  EXPECT_EQ(out.Stat(u"X", 5)->GetWithChildren(), 30);
  EXPECT_EQ(out.Stat(u"Y", 3)->GetWithChildren(), 28);
}

// The counter may pass the end of its range during a run: a call's time is still the ticks from
// its enter to its exit, also for a call that the end of the data closes.
TEST(TQvProfilerOutputStatisticsTest, ACounterThatWrapsAroundStillGivesTheTicksBetween) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  TOutput out;
  // B runs 3 ticks to the maximum, 1 across to the minimum and 1 more, 5 in all. A started 2 ticks
  // earlier and so has 7, or 2 without B.
  Replay(out, {{true, u"A", kMax - 5}, {true, u"B", kMax - 3}, {false, u"B", kMin + 1}});
  EXPECT_EQ(out.Stat(u"B")->GetWithChildren(), 5);
  // A is still open at the end and closes at the last exit.
  EXPECT_EQ(out.Stat(u"A")->GetWithChildren(), 7);
  EXPECT_EQ(out.Stat(u"A")->GetWithoutChildren(), 2);

  // Both ends of the range in one call: counted, whatever the time shown.
  TOutput ends;
  // C spans 2^64 - 1 ticks, more than a signed 64-bit value holds, so only its count is checked. D
  // crosses the end in a single tick.
  Replay(ends, {{true, u"C", kMin}, {false, u"C", kMax}, {true, u"D", kMax}, {false, u"D", kMin}});
  EXPECT_EQ(ends.Stat(u"C")->GetNumberOfCalls(), 1);
  EXPECT_EQ(ends.Stat(u"D")->GetWithChildren(), 1);
}

TEST(TQvProfilerOutputStatisticsTest, AnExitWithoutEnterGetsNoInventedDuration) {
  TOutput out;
  // A is already closed when C exits, so no open call can supply a start.
  Replay(out, {{true, u"A", 100}, {false, u"A", 120}, {false, u"C", 250}});
  auto c = out.Stat(u"C");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetNumberOfCalls(), 0);
  EXPECT_EQ(c->GetWithChildren(), 0);
  // C has an entry but no calls, and -1 marks a minimum that was never set.
  EXPECT_EQ(c->GetMinCall(), -1);
  EXPECT_EQ(out.Stat(u"A")->GetNumberOfCalls(), 1);
}

TEST(TQvProfilerOutputStatisticsTest, AnExitClosesTheLatestOpenCallWhateverItNames) {
  TOutput out;
  // The time 30 - 10 goes to Y, the method named at the enter; X does not even get an entry.
  Replay(out, {{true, u"Y", 10}, {false, u"X", 30}});
  EXPECT_EQ(out.Stat(u"Y")->GetWithChildren(), 20);
  EXPECT_FALSE(out.Stat(u"X"));
}

TEST(TQvProfilerOutputStatisticsTest, RegroupingByAreaSumsTheMethodsOfEachThread) {
  TOutput out;
  // Thread 1 has A with 30 ticks, a nested B with 10 and a separate B with 5; thread 2 has one A
  // with 7.
  Replay(out, {{true, u"A", 0}, {true, u"B", 10}, {false, u"B", 20}, {false, u"A", 30},
               {true, u"B", 40}, {false, u"B", 45}, {true, u"A", 0, 2}, {false, u"A", 7, 2}});
  TOutput byArea;
  out->Export(byArea.Output.As<vcl::IInterface>(), ogbArea);
  ASSERT_EQ(byArea->GetCount(), 2);  // one per thread
  // Grouped by area, the key does not depend on class and method, so empty names find the group.
  auto t1 = byArea.Stat(u"", 1, u"BO", u"", ogbArea);
  ASSERT_TRUE(t1);
  EXPECT_EQ(t1->GetNumberOfCalls(), 3);
  // The nested B counts twice, once within A's 30 and once as its own 10.
  EXPECT_EQ(t1->GetWithChildren(), 30 + 10 + 5);
  EXPECT_EQ(t1->GetMinCall(), 5);
  EXPECT_EQ(t1->GetMaxCall(), 30);
  EXPECT_EQ(t1->GetHashedData()->GetMethod(), u"A");  // the first method of the group
  // A's child B regrouped into the area itself.
  ASSERT_EQ(t1->GetChildrenCalls()->GetCount(), 1);
  EXPECT_EQ(t1->GetChildrenCalls()->GetItem(0)->GetNumberOfCalls(), 1);
  // Only the nested B is a child call; the one entered at 40 had no caller, so 10 and not 15 is
  // taken off.
  EXPECT_EQ(t1->GetWithoutChildren(), 45 - 10);
  EXPECT_EQ(byArea.Stat(u"", 2, u"BO", u"", ogbArea)->GetWithChildren(), 7);
}

TEST(TQvProfilerOutputStatisticsTest, UninitialisedOutputRefusesEvents) {
  auto output = vcl::New<TQvProfilerOutputStatistics>();
  EXPECT_THROW(output->EnterProc(TOutput::CallData(u"BO", u"TX", u"A", 1), 1, nullptr), vcl::EAssertionFailed);
  // A frequency of zero is refused, as times are worked out in seconds from it.
  EXPECT_THROW(output->Init(0), vcl::EAssertionFailed);
  output->Dispose();
  EXPECT_THROW(output->GetCount(), EProfiler);
}

TEST(TQvMethodStatisticsTest, CallsMinimumMaximumAndTexts) {
  TOutput out;
  auto data = TOutput::CallData(u"BO", u"TX", u"A", 1);
  // Creates the entry without a call, so the untouched minimum can be checked first.
  out->EnsureMethod(data, ogbAreaClassMethod);
  auto stat = out.Stat(u"A");
  auto internals = stat.As<IQvMethodStatisticsInternals>();
  EXPECT_EQ(stat->GetMinCall(), -1);
  // A call of 0 ticks is a real minimum and must not be taken for "not set"; the following call of
  // 2 may not replace it.
  internals->AddCall(0, nullptr, nullptr);
  EXPECT_EQ(stat->GetMinCall(), 0);
  internals->AddCall(2, nullptr, nullptr);
  EXPECT_EQ(stat->GetMinCall(), 0);
  TOutput other;
  other->EnsureMethod(data, ogbAreaClassMethod);
  auto s2 = other.Stat(u"A");
  for (int64_t t : {5, 3, 8}) s2.As<IQvMethodStatisticsInternals>()->AddCall(t, nullptr, nullptr);
  EXPECT_EQ(s2->GetNumberOfCalls(), 3);
  EXPECT_EQ(s2->GetWithChildren(), 16);
  EXPECT_EQ(s2->GetMinCall(), 3);
  EXPECT_EQ(s2->GetMaxCall(), 8);

  // The calls are now 0, 2 and 1500000 ticks at 1000000 a second. The average is 1500002 / 3,
  // about 500000.67 ticks, shown rounded as 0,500001 seconds.
  internals->AddCall(1500000, nullptr, nullptr);
  EXPECT_EQ(stat->GetMaxCallText(), u"1,500000");
  EXPECT_EQ(stat->GetNumberOfCallsText(), u"3");
  EXPECT_EQ(stat->GetAvgCallText(), u"0,500001");
  // Without an application context the display text is the failure's message.
  EXPECT_FALSE(stat->GetDisplayMethod().empty());
}

TEST(TQvMethodsCollectionTest, SortingViewsAndFind) {
  TOutput out;
  // Thread 10: A called 3 times; thread 9: B once; thread 10: C twice.
  Replay(out, {{true, u"A", 0, 10}, {false, u"A", 1, 10}, {true, u"A", 2, 10}, {false, u"A", 3, 10},
               {true, u"A", 4, 10}, {false, u"A", 5, 10}, {true, u"B", 0, 9}, {false, u"B", 9, 9},
               {true, u"C", 0, 10}, {false, u"C", 1, 10}, {true, u"C", 2, 10}, {false, u"C", 3, 10}});
  // Joins the one-letter method names of the current view, so that an order can be compared as one
  // string.
  const auto order = [&] {
    std::u16string s;
    for (int32_t i = 0; i < out->GetCount(); ++i) s += out->GetItem(i)->GetHashedData()->GetMethod();
    return s;
  };
  EXPECT_EQ(order(), u"ABC");
  // The first sort by a field puts the largest first (3, 2, 1 calls); sorting by the same field
  // again reverses it.
  out->SortBy(sfNumberOfCalls);
  EXPECT_EQ(order(), u"ACB");
  out->SortBy(sfNumberOfCalls);
  EXPECT_EQ(order(), u"BCA");
  // The low byte holds the field and the next one the direction; soDescending goes with the order
  // that has the fewest calls first.
  EXPECT_EQ(out->GetSort(), sfNumberOfCalls | (soDescending << 8));
  // Without direction bits the largest comes first: B has 9 ticks, A 3 and C 2.
  out->SetSort(sfWithChildren);
  EXPECT_EQ(order(), u"BAC");
  out->SortBy(sfThread);
  // A and C share thread 10, so their order is left open and only B's place is checked.
  EXPECT_EQ(order().substr(2), u"B");

  EXPECT_EQ(out->GetKeys(), (std::vector<vcl::String>{u"All thread", u"Thread_10", u"Thread_9"}));
  // The number is an index into the keys above, where 0 is the view of all threads; 2 selects
  // thread 9.
  out->SetSelectKeys(2);
  EXPECT_EQ(order(), u"B");
  // Find ignores the selected view.
  auto a = out.Stat(u"A", 10);
  EXPECT_EQ(out->Find(a->GetHash()).get(), a.get());
  EXPECT_THROW(out->SetSelectKeys(3), vcl::EListError);
  // The view still holds B alone, so the refused selection has not changed it.
  EXPECT_THROW(out->GetItem(1), vcl::EListError);
}

}  // namespace
}  // namespace profiler
