// Interactivity, timer release and shut-down add-ins.
#include "project/InteractiveACe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/QRLTimers.h"

namespace {

// Checks three add-ins through the application context that holds them: the one that refuses
// windows in a non-interactive process, the one that frees timers later, and the one that
// remembers a shutdown. The fixture's Add registers a new add-in under its interface and asks the
// context for it again, so the tests work with what the context hands out. Timers are counted in
// their destructor, and disposing of the context is what frees them.
class TReason : public vcl::TInterfacedObject, public project::IQvCannotShowFormErrorMessage {
  VCL_CLASS(TReason, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, project::IQvCannotShowFormErrorMessage)
 public:
  vcl::String GetErrorMessage() override { return u"Formulář vyžaduje uživatele."; }
};

class AddIns : public ::testing::Test {
 protected:
  // A new context for each test, so no add-in or flag carries over to the next one.
  vcl::IPtr<qrl::IQvApplicationContext> FContext = vcl::New<qrl::TQvApplicationContext>();
  template <class T, class I>
  vcl::IPtr<I> Add() {
    FContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(I::IID, vcl::New<T>().template As<vcl::IInterface>());
    return FContext->GetExtension<I>();
  }
  // Also runs after the tests that dispose of the context themselves, so a second Dispose of the
  // same context has to be harmless.
  void TearDown() override { FContext.As<qrl::IQvDisposable>()->Dispose(); }
};

TEST_F(AddIns, WindowsAreRefusedOnlyInANonInteractiveProcess) {
  auto interactive = Add<project::TQvInteractiveACe, project::IQvInteractiveACe>();
  vcl::IPtr<project::IQvCannotShowFormErrorMessage> reason = vcl::New<TReason>().As<project::IQvCannotShowFormErrorMessage>();
  EXPECT_TRUE(interactive->GetIsInteractive());
  EXPECT_NO_THROW(interactive->CheckCanShowWindow(u"Import", nullptr));
  EXPECT_NO_THROW(interactive->CheckCanShowWindow(u"Import", reason));
  // From here both calls must throw. Without a reason the message is built around the window's
  // caption; with one, the reason's own text replaces it and the caption does not appear.
  interactive->SetToNonInteractive();
  try {
    interactive->CheckCanShowWindow(u"Import výpisu", nullptr);
    FAIL();
  } catch (const project::ECannotShowWindow& e) {
    EXPECT_EQ(e.Message(), u"Okno Import výpisu nelze modálně zobrazit");
  }
  try {
    interactive->CheckCanShowWindow(u"Import", reason);
    FAIL();
  } catch (const project::ECannotShowWindow& e) {
    EXPECT_EQ(e.Message(), u"Formulář vyžaduje uživatele.");
  }
  interactive->SetSuppressMessages(true);
  EXPECT_TRUE(interactive->GetSuppressMessages());
  EXPECT_FALSE(interactive->GetIsInteractive());
}

// A timer that counts how often it is destroyed.
int gDestroyed = 0;
class TCountedTimer : public qrl::TQvTimer {
 public:
  TCountedTimer() : qrl::TQvTimer(u"Counted") {}
  // A plain int is enough: the threaded test disposes of the context only after joining its
  // threads, which do nothing but add.
  ~TCountedTimer() override { ++gDestroyed; }
};

TEST_F(AddIns, TimersAreFreedOnceWithTheContext) {
  gDestroyed = 0;
  auto timers = Add<project::TQvFreeTimerLaterACe, project::IQvFreeTimerLaterACe>();
  try {
    timers->Add(nullptr);
    FAIL();
  } catch (const project::ETimerNotAssigned& e) {
    EXPECT_EQ(e.Message(), u"Timer není přiřazen!");
  }
  auto* first = new TCountedTimer;
  // The list takes over the raw pointer, so the test must not delete it.
  timers->Add(first);
  timers->Add(new TCountedTimer);
  timers->Add(first);  // handed over twice: still freed once
  EXPECT_EQ(gDestroyed, 0);
  FContext.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(gDestroyed, 2);
}

// A timer hands itself over from its own event, that is from its own thread: timers that do so at
// once each get into the list and are each freed once with the context.
TEST_F(AddIns, TimersHandedOverFromTheirThreadsAtOnceAreEachFreedOnce) {
  gDestroyed = 0;
  auto timers = Add<project::TQvFreeTimerLaterACe, project::IQvFreeTimerLaterACe>();
  constexpr int kThreads = 8, kEach = 2000;
  // Every timer exists before the first thread starts, so the threads compete only in Add.
  std::vector<std::vector<TCountedTimer*>> handed(kThreads);
  for (auto& list : handed)
    for (int i = 0; i < kEach; ++i) list.push_back(new TCountedTimer);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (auto& list : handed)
    threads.emplace_back([&timers, &ready, &list] {
      // Each thread waits until all eight have arrived, so that the calls of Add really overlap.
      ++ready;
      while (ready.load() < kThreads) std::this_thread::yield();
      for (TCountedTimer* timer : list) timers->Add(timer);
    });
  for (std::thread& t : threads) t.join();
  FContext.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(gDestroyed, kThreads * kEach);
}

TEST_F(AddIns, ShutdownIsOneWay) {
  auto shutdown = Add<project::TQvProjectShutdownACe, project::IQvProjectShutdownACe>();
  EXPECT_FALSE(shutdown->Terminated());
  shutdown->Terminate();
  shutdown->Terminate();
  EXPECT_TRUE(shutdown->Terminated());
}

}  // namespace
