// The profiler service: area profilers, start/stop nesting, allowed threads, area helpers, the
// process-wide references, and stopping while threads still record.
#include "profiler/ProfilerACe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ProfilerFixture.h"
#include "TestTempFolder.h"
#include "base/ScopeGuard.h"
#include "profiler/ProfilerOutputStatistics.h"
#include "base/Utf.h"
#include "os/Process.h"
#include "profiler/ProfilerArea.h"

namespace profiler {
namespace {

using testing::TOutput;

/// A service in its own application context, with a data store; disposed at the end.
class ProfilerACe : public ::testing::Test {
 protected:
  // The service is fetched back through the context, the way profiled code gets it. The store is
  // only initialized here; a test attaches it with SetStore when it needs it, so the state without
  // a store can be tested too.
  void SetUp() override {
    FContext = vcl::New<qrl::TQvApplicationContext>();
    vcl::IPtr<qrl::IQvApplicationContext>(FContext).As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        IQvProfilerACe::IID, vcl::New<TQvProfilerACe>());
    FAce = vcl::IPtr<qrl::IQvApplicationContext>(FContext)->GetExtension<IQvProfilerACe>();
    FService = static_cast<TQvProfilerACe*>(FAce.As<IQvProfilerACeController>().get());
    FStore = vcl::New<TQvProfilerDataStore>();
    FStore->Init();
  }
  // Some tests dispose the context or the store themselves, so both get a second Dispose here.
  void TearDown() override {
    FStore->Dispose();
    FContext->Dispose();
  }
  void SetStore() { FService->SetDataStore(FStore); }
  // Replays the store into a new output prepared by the service.
  std::unique_ptr<TOutput> Results() {
    auto out = std::make_unique<TOutput>();
    // The output has to be prepared by the service before the export fills it.
    FService->PrepareOutput(out->Output);
    FService->Export(out->Output.As<vcl::IInterface>(), ogbAreaClassMethod);
    return out;
  }
  // Compares only the beginning of the message, so further text may follow AText. An exception of
  // another type is not caught here and fails the test.
  template <class F>
  void ExpectAssert(F&& ACall, const char16_t* AText) {
    try {
      ACall();
      ADD_FAILURE() << "no assertion";
    } catch (const vcl::EAssertionFailed& e) {
      EXPECT_EQ(e.Message().find(AText), 0u) << vcl::StringToUtf8(e.Message());
    }
  }

  vcl::IPtr<qrl::TQvApplicationContext> FContext;
  vcl::IPtr<IQvProfilerACe> FAce;
  // Does not own the service; FAce keeps it alive.
  TQvProfilerACe* FService = nullptr;
  vcl::IPtr<TQvProfilerDataStore> FStore;
};

TEST_F(ProfilerACe, GettersHandOutOneProfilerPerAreaDummyWithoutStore) {
  auto early = FAce->GetBOProfiler();
  EXPECT_EQ(early->GetArea(), u"BO");
  SetStore();
  FService->Start();
  // Created before the store: a dummy for good.
  EXPECT_FALSE(early->GetEnabled());
  // The area's first profiler is kept, so attaching a store later does not replace the dummy. The
  // backend profiler below is first asked for with the store in place and therefore works.
  EXPECT_EQ(FAce->GetBOProfiler().get(), early.get());
  auto backend = FAce->GetBackendProfiler();
  EXPECT_EQ(backend->GetArea(), u"BND");
  EXPECT_TRUE(backend->GetEnabled());
  EXPECT_TRUE(backend->GetOwner());
  EXPECT_EQ(FAce->GetStoreClosingProfiler()->GetArea(), u"STCL");
  EXPECT_EQ(FAce->GetPSAProfiler()->GetArea(), u"PA");
  // The process-wide references hold the working profilers of "E" and "SCR".
  EXPECT_EQ(ProcessEProfiler().get(), FAce->GetEProfiler().get());
  EXPECT_EQ(ProcessSCRProfiler()->GetArea(), u"SCR");
  FService->Stop();
  FContext->Dispose();
  // Disposing the context has to clear the process-wide references, or they would outlast the
  // service they belong to.
  EXPECT_FALSE(ProcessEProfiler());
  EXPECT_FALSE(ProcessSCRProfiler());
}

TEST_F(ProfilerACe, StartStopNestingAndAllowedThreads) {
  ExpectAssert([&] { FService->Start(); }, u"Assertion failed");  // no data store
  SetStore();
  ExpectAssert([&] { FService->Stop(); }, u"Profiler: chyba v zanoření Start() a Stop()");
  FService->AddEnabledThread(5);
  // Adding a thread twice keeps a single entry.
  FService->AddEnabledThread(5);
  EXPECT_EQ(FService->EnabledThreads(), std::vector<uint32_t>{5});
  FService->Start();
  FService->Start();
  ExpectAssert([&] { FService->AddEnabledThread(6); }, u"Profiler: Povolená vlákna lze přidávat");
  ExpectAssert([&] { FService->SetDataStore(nullptr); }, u"Assertion failed");
  // Two starts need two stops: this one only goes from depth 2 to 1, so profiling stays on and the
  // thread list is kept. The next one reaches 0, switches off and empties the list.
  FService->Stop();
  EXPECT_TRUE(FService->GetEnabled());
  EXPECT_EQ(FService->EnabledThreads(), std::vector<uint32_t>{5});
  FService->Stop();
  EXPECT_FALSE(FService->GetEnabled());
  EXPECT_TRUE(FService->EnabledThreads().empty());
}

TEST_F(ProfilerACe, RecordsOnlyWhileOnAndOnlyAllowedThreads) {
  SetStore();
  auto bo = FAce->GetBOProfiler();
  bo->EnterProc(u"TX", u"Off", nullptr);  // dropped: profiling is off
  const uint32_t me = os::Process::GetCurrentThreadId();
  struct TRow {
    std::vector<uint32_t> Allowed;
    bool Recorded;
  };
  // An empty list allows every thread, a list with this thread records it, and a list with only
  // another id drops its calls. The final Stop of a round clears the list, so no row sees the ids
  // of the one before.
  for (const TRow& row : {TRow{{}, true}, TRow{{me}, true}, TRow{{me + 1}, false}}) {
    for (uint32_t t : row.Allowed) FService->AddEnabledThread(t);
    FService->Start();
    // The entry goes to the service directly with a given counter, the exit through the area's
    // profiler, which passes none. The two must still meet as one call.
    FService->EnterProc(u"BO", u"TX", u"Save", nullptr, 12345);
    bo->ExitProc(u"TX", u"Save", nullptr);
    FService->Stop();
    auto out = Results();
    auto stat = out->Stat(u"Save", me);
    // A single call in the second round as well shows that the replay in Results took the first
    // round's events out of the store.
    EXPECT_EQ(out->Output->GetCount(), row.Recorded ? 1 : 0);
    if (row.Recorded) {
      ASSERT_TRUE(stat);
      EXPECT_EQ(stat->GetNumberOfCalls(), 1);
      // The exit's counter was read by the service: a real, later reading.
      EXPECT_GT(stat->GetWithChildren(), 0);
      EXPECT_EQ(out->Output->GetPerformanceFrequency(), FService->GetFrequency());
    }
  }
}

/// An area helper whose preparation fails once.
class TFlakyArea : public TQvProfilerArea {
 public:
  TFlakyArea() : TQvProfilerArea(u"TCP", u"TCP/IP") {}
  int Runs = 0;

 protected:
  void DoInitialize() override {
    // Only the first run fails, which shows whether a failed preparation is tried again.
    if (++Runs == 1) throw EProfiler(u"not yet");
  }
};

TEST_F(ProfilerACe, AreaHelpersAreFoundByExactCode) {
  auto tcp = vcl::New<TFlakyArea>();
  FService->RegisterArea(tcp);
  ExpectAssert([&] { FService->RegisterArea(vcl::New<TQvProfilerArea>(u"TCP", u"other")); }, u"Assertion failed");
  ExpectAssert([&] { FService->RegisterArea(nullptr); }, u"Area helper instance was not specified.");
  EXPECT_THROW(FService->FindArea(u"TCP"), EProfiler);
  EXPECT_EQ(FService->FindArea(u"TCP").get(), static_cast<IQvProfilerArea*>(tcp.get()));
  FService->FindArea(u"TCP");
  // The first search failed and the second prepared the helper; the third found it ready and did
  // not run DoInitialize again.
  EXPECT_EQ(tcp->Runs, 2);
  // A code that nobody registered gets a helper with the code as its full name, and later searches
  // return the same one.
  auto stcl = FService->FindArea(u"STCL");
  EXPECT_EQ(stcl->GetFullAreaName(), u"STCL");
  EXPECT_EQ(FService->FindArea(u"STCL").get(), stcl.get());
  // Case counts: the registered TCP helper is not found, or the name would be TCP/IP.
  EXPECT_EQ(FService->FindArea(u"tcp")->GetFullAreaName(), u"tcp");
  EXPECT_EQ(stcl->GetBackgroundColor(), clWindow);
  ExpectAssert([] { TQvProfilerArea(u"", u"x"); }, u"Area is not defined.");
}

TEST_F(ProfilerACe, DisplayTextComesFromTheAreaHelper) {
  SetStore();
  FService->Start();
  FAce->GetSCRProfiler()->EnterProc(u"TS", u"Run", nullptr);
  FAce->GetSCRProfiler()->ExitProc(u"TS", u"Run", nullptr);
  FService->Stop();
  auto out = Results();
  ASSERT_EQ(out->Output->GetCount(), 1);
  EXPECT_EQ(out->Output->GetItem(0)->GetDisplayMethod(), u"SCR.TS.Run");
  TOutput byArea;
  // The regrouped output needs its own preparation by the service, though its data comes from the
  // first output and not from the store.
  FService->PrepareOutput(byArea.Output);
  out->Output->Export(byArea.Output.As<vcl::IInterface>(), ogbArea);
  EXPECT_EQ(byArea->GetItem(0)->GetDisplayMethod(), u"SCR.SCR");
  ExpectAssert([&] { FService->Export(nullptr, ogbArea); }, u"ADestination instance is required.");
}

// Threads keep recording while profiling stops, the store is taken away and disposed: every
// recorded call is whole, nothing is used after it is freed (also run under ThreadSanitizer).
TEST_F(ProfilerACe, StoppingWhileThreadsRecordIsRaceFree) {
  SetStore();
  FService->Start();
  auto bo = FAce->GetBOProfiler();
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // Counted up before the loop, so that the test can wait until all four threads have started
      // and stops profiling amid their calls.
      ++running;
      while (!stop) {
        bo->EnterProc(u"TX", u"Work", nullptr);
        bo->ExitProc(u"TX", u"Work", nullptr);
      }
    });
  while (running < 4) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  FService->Stop();
  {
    auto out = Results();
    for (int32_t i = 0; i < out->Output->GetCount(); ++i) {
      auto stat = out->Output->GetItem(i);
      EXPECT_GT(stat->GetNumberOfCalls(), 0);
      // Work never calls itself, so a child could only come from an enter whose exit was lost or
      // given to another thread.
      EXPECT_EQ(stat->GetChildrenCalls()->GetCount(), 0);  // never nested: each thread's pairs match
    }
  }
  FService->Start();
  FService->Stop();
  // The store can be taken away only while profiling is off, and it is disposed only after the
  // service has let go of it. The threads keep calling all the while.
  FService->SetDataStore(nullptr);
  FStore->Dispose();
  FService->SetDataStore(FStore);
  FService->Start();  // the disposed store takes no events
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  FService->Stop();
  // The threads use locals of this test by reference, so they must be joined before it returns.
  stop = true;
  for (auto& t : threads) t.join();
}


// Saving a profile file while other threads still record: every save replays what was recorded
// until then and reads back, the threads' calls whole; none fails or loses the run.
TEST_F(ProfilerACe, SavingWhileThreadsRecordWritesWholeProfileFiles) {
  mirvanetest::TempFolder folder("profiler-test-");
  const vcl::String name = vcl::Utf8ToString(folder.Native("running.ap"));
  SetStore();
  FService->Start();
  auto bo = FAce->GetBOProfiler();
  std::atomic<bool> stop{false};
  std::atomic<int> running{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      ++running;
      while (!stop) {
        bo->EnterProc(u"TX", u"Work", nullptr);
        bo->ExitProc(u"TX", u"Work", nullptr);
      }
    });
  // A failed ASSERT in the loop returns from the test at once, and destroying a std::thread that
  // was not joined ends the process. Declared after the threads, the guard runs before they are
  // destroyed.
  vcl::TScopeExit join([&] {
    stop = true;
    for (auto& t : threads) t.join();
  });
  while (running < 4) std::this_thread::yield();
  auto handler = FAce.As<IQvProfilingHandler>();
  int32_t calls = 0;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // Profiling is not stopped for the save; the threads go on recording while the store is
    // replayed.
    ASSERT_NO_THROW(CFxProfilerOutputStatistic::SaveToFile(handler, name));
    auto results = CFxProfilerOutputStatistic::LoadFromFile(name, handler);
    auto byMethod = results.ByAreaClassMethod.As<IQvMethodsList>();
    for (int32_t m = 0; m < byMethod->GetCount(); ++m) {
      // Summed over all saves, because a single one may find nothing recorded since the one
      // before.
      calls += byMethod->GetItem(m)->GetNumberOfCalls();
      EXPECT_EQ(byMethod->GetItem(m)->GetChildrenCalls()->GetCount(), 0) << "each thread's pairs match";
    }
    // The loaded results are separate objects from the service's store and are disposed in every
    // round.
    for (auto* o : {&results.ByAreaClassMethod, &results.ByAreaMethod, &results.ByArea})
      CFxProfilerOutputStatistic::Dispose(*o);
  }
  EXPECT_GT(calls, 0);
  FService->Stop();
}

}  // namespace
}  // namespace profiler
