// The profiler service: area profilers, start/stop nesting, allowed threads, area helpers, the
// process-wide references, and stopping while threads still record.
#include "profiler/ProfilerACe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ProfilerFixture.h"
#include "base/Utf.h"
#include "os/Process.h"
#include "profiler/ProfilerArea.h"

namespace profiler {
namespace {

using testing::TOutput;

/// A service in its own application context, with a data store; disposed at the end.
class ProfilerACe : public ::testing::Test {
 protected:
  void SetUp() override {
    context = vcl::New<qrl::TQvApplicationContext>();
    vcl::IPtr<qrl::IQvApplicationContext>(context).As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        IQvProfilerACe::IID, vcl::New<TQvProfilerACe>());
    ace = vcl::IPtr<qrl::IQvApplicationContext>(context)->GetExtension<IQvProfilerACe>();
    service = static_cast<TQvProfilerACe*>(ace.As<IQvProfilerACeController>().get());
    store = vcl::New<TQvProfilerDataStore>();
    store->Init();
  }
  void TearDown() override {
    store->Dispose();
    context->Dispose();
  }
  void SetStore() { service->SetDataStore(store); }
  // Replays the store into a new output prepared by the service.
  std::unique_ptr<TOutput> Results() {
    auto out = std::make_unique<TOutput>();
    service->PrepareOutput(out->Output);
    service->Export(out->Output.As<vcl::IInterface>(), ogbAreaClassMethod);
    return out;
  }
  template <class F>
  void ExpectAssert(F&& ACall, const char16_t* AText) {
    try {
      ACall();
      ADD_FAILURE() << "no assertion";
    } catch (const vcl::EAssertionFailed& e) {
      EXPECT_EQ(e.Message().find(AText), 0u) << vcl::StringToUtf8(e.Message());
    }
  }

  vcl::IPtr<qrl::TQvApplicationContext> context;
  vcl::IPtr<IQvProfilerACe> ace;
  TQvProfilerACe* service = nullptr;
  vcl::IPtr<TQvProfilerDataStore> store;
};

TEST_F(ProfilerACe, GettersHandOutOneProfilerPerAreaDummyWithoutStore) {
  auto early = ace->GetBOProfiler();
  EXPECT_EQ(early->GetArea(), u"BO");
  SetStore();
  service->Start();
  // Created before the store: a dummy for good.
  EXPECT_FALSE(early->GetEnabled());
  EXPECT_EQ(ace->GetBOProfiler().get(), early.get());
  auto backend = ace->GetBackendProfiler();
  EXPECT_EQ(backend->GetArea(), u"BND");
  EXPECT_TRUE(backend->GetEnabled());
  EXPECT_TRUE(backend->GetOwner());
  EXPECT_EQ(ace->GetStoreClosingProfiler()->GetArea(), u"STCL");
  EXPECT_EQ(ace->GetPSAProfiler()->GetArea(), u"PA");
  // The process-wide references hold the working profilers of "E" and "SCR".
  EXPECT_EQ(ProcessEProfiler().get(), ace->GetEProfiler().get());
  EXPECT_EQ(ProcessSCRProfiler()->GetArea(), u"SCR");
  service->Stop();
  context->Dispose();
  EXPECT_FALSE(ProcessEProfiler());
  EXPECT_FALSE(ProcessSCRProfiler());
}

TEST_F(ProfilerACe, StartStopNestingAndAllowedThreads) {
  ExpectAssert([&] { service->Start(); }, u"Assertion failed");  // no data store
  SetStore();
  ExpectAssert([&] { service->Stop(); }, u"Profiler: chyba v zanoření Start() a Stop()");
  service->AddEnabledThread(5);
  service->AddEnabledThread(5);
  EXPECT_EQ(service->EnabledThreads(), std::vector<uint32_t>{5});
  service->Start();
  service->Start();
  ExpectAssert([&] { service->AddEnabledThread(6); }, u"Profiler: Povolená vlákna lze přidávat");
  ExpectAssert([&] { service->SetDataStore(nullptr); }, u"Assertion failed");
  service->Stop();
  EXPECT_TRUE(service->GetEnabled());
  EXPECT_EQ(service->EnabledThreads(), std::vector<uint32_t>{5});
  service->Stop();
  EXPECT_FALSE(service->GetEnabled());
  EXPECT_TRUE(service->EnabledThreads().empty());
}

TEST_F(ProfilerACe, RecordsOnlyWhileOnAndOnlyAllowedThreads) {
  SetStore();
  auto bo = ace->GetBOProfiler();
  bo->EnterProc(u"TX", u"Off", nullptr);  // dropped: profiling is off
  const uint32_t me = os::Process::GetCurrentThreadId();
  struct TRow {
    std::vector<uint32_t> Allowed;
    bool Recorded;
  };
  for (const TRow& row : {TRow{{}, true}, TRow{{me}, true}, TRow{{me + 1}, false}}) {
    for (uint32_t t : row.Allowed) service->AddEnabledThread(t);
    service->Start();
    service->EnterProc(u"BO", u"TX", u"Save", nullptr, 12345);
    bo->ExitProc(u"TX", u"Save", nullptr);
    service->Stop();
    auto out = Results();
    auto stat = out->Stat(u"Save", me);
    EXPECT_EQ(out->Output->GetCount(), row.Recorded ? 1 : 0);
    if (row.Recorded) {
      ASSERT_TRUE(stat);
      EXPECT_EQ(stat->GetNumberOfCalls(), 1);
      // The exit's counter was read by the service: a real, later reading.
      EXPECT_GT(stat->GetWithChildren(), 0);
      EXPECT_EQ(out->Output->GetPerformanceFrequency(), service->GetFrequency());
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
    if (++Runs == 1) throw EProfiler(u"not yet");
  }
};

TEST_F(ProfilerACe, AreaHelpersAreFoundByExactCode) {
  auto tcp = vcl::New<TFlakyArea>();
  service->RegisterArea(tcp);
  ExpectAssert([&] { service->RegisterArea(vcl::New<TQvProfilerArea>(u"TCP", u"other")); }, u"Assertion failed");
  ExpectAssert([&] { service->RegisterArea(nullptr); }, u"Area helper instance was not specified.");
  EXPECT_THROW(service->FindArea(u"TCP"), EProfiler);
  EXPECT_EQ(service->FindArea(u"TCP").get(), static_cast<IQvProfilerArea*>(tcp.get()));
  service->FindArea(u"TCP");
  EXPECT_EQ(tcp->Runs, 2);
  auto stcl = service->FindArea(u"STCL");
  EXPECT_EQ(stcl->GetFullAreaName(), u"STCL");
  EXPECT_EQ(service->FindArea(u"STCL").get(), stcl.get());
  EXPECT_EQ(service->FindArea(u"tcp")->GetFullAreaName(), u"tcp");
  EXPECT_EQ(stcl->GetBackgroundColor(), clWindow);
  ExpectAssert([] { TQvProfilerArea(u"", u"x"); }, u"Area is not defined.");
}

TEST_F(ProfilerACe, DisplayTextComesFromTheAreaHelper) {
  SetStore();
  service->Start();
  ace->GetSCRProfiler()->EnterProc(u"TS", u"Run", nullptr);
  ace->GetSCRProfiler()->ExitProc(u"TS", u"Run", nullptr);
  service->Stop();
  auto out = Results();
  ASSERT_EQ(out->Output->GetCount(), 1);
  EXPECT_EQ(out->Output->GetItem(0)->GetDisplayMethod(), u"SCR.TS.Run");
  TOutput byArea;
  service->PrepareOutput(byArea.Output);
  out->Output->Export(byArea.Output.As<vcl::IInterface>(), ogbArea);
  EXPECT_EQ(byArea->GetItem(0)->GetDisplayMethod(), u"SCR.SCR");
  ExpectAssert([&] { service->Export(nullptr, ogbArea); }, u"ADestination instance is required.");
}

// Threads keep recording while profiling stops, the store is taken away and disposed: every
// recorded call is whole, nothing is used after it is freed (also run under ThreadSanitizer).
TEST_F(ProfilerACe, StoppingWhileThreadsRecordIsRaceFree) {
  SetStore();
  service->Start();
  auto bo = ace->GetBOProfiler();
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
  while (running < 4) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  service->Stop();
  {
    auto out = Results();
    for (int32_t i = 0; i < out->Output->GetCount(); ++i) {
      auto stat = out->Output->GetItem(i);
      EXPECT_GT(stat->GetNumberOfCalls(), 0);
      EXPECT_EQ(stat->GetChildrenCalls()->GetCount(), 0);  // never nested: each thread's pairs match
    }
  }
  service->Start();
  service->Stop();
  service->SetDataStore(nullptr);
  store->Dispose();
  service->SetDataStore(store);
  service->Start();  // the disposed store takes no events
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  service->Stop();
  stop = true;
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace profiler
