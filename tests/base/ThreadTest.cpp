#include "base/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Utf.h"

namespace {

using Clock = std::chrono::steady_clock;

// A thread that runs a given function as its Execute.
class TFuncThread : public vcl::TThread {
 public:
  explicit TFuncThread(std::function<void(TFuncThread&)> ABody) : FBody(std::move(ABody)) {}
  ~TFuncThread() override {
    Terminate();
    WaitFor();
  }
  using vcl::TThread::SetReturnValue;

 protected:
  void Execute() override { FBody(*this); }

 private:
  std::function<void(TFuncThread&)> FBody;
};

// Keeps a log of what happened on which thread, for ordering checks.
struct Journal {
  std::mutex lock;
  std::vector<std::string> entries;
  void Add(std::string AS) {
    std::lock_guard<std::mutex> g(lock);
    entries.push_back(std::move(AS));
  }
};

// Registers a thread-end hook for the life of a test.
class HookGuard {
 public:
  explicit HookGuard(std::function<void()> AF) : FId(vcl::AddThreadEndHook(std::move(AF))) {}
  ~HookGuard() { vcl::RemoveThreadEndHook(FId); }

 private:
  vcl::Integer FId;
};

TEST(Thread, RunsExecuteOnItsOwnThreadAndReturnsItsValue) {
  std::atomic<vcl::TThreadID> inside{0};
  TFuncThread t([&](TFuncThread& ASelf) {
    inside = vcl::CurrentThreadId();
    ASelf.SetReturnValue(42);
  });
  EXPECT_EQ(t.ThreadID(), 0u);
  EXPECT_FALSE(t.Started());
  t.Start();
  EXPECT_TRUE(t.Started());
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_TRUE(t.Finished());
  EXPECT_EQ(inside.load(), t.ThreadID());
  EXPECT_NE(t.ThreadID(), vcl::CurrentThreadId());
  EXPECT_EQ(t.FatalException(), nullptr);
}

TEST(Thread, StartTwiceRaises) {
  TFuncThread t([](TFuncThread&) {});
  t.Start();
  try {
    t.Start();
    FAIL() << "no error";
  } catch (const vcl::EThread& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Cannot call Start on a running or suspended thread");
  }
}

TEST(Thread, AnExceptionFromExecuteIsKept) {
  TFuncThread t([](TFuncThread&) { throw vcl::EConvertError(u"bad number"); });
  t.Start();
  t.WaitFor();
  ASSERT_NE(t.FatalException(), nullptr);
  try {
    std::rethrow_exception(t.FatalException());
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()), "bad number");
  }
}

TEST(Thread, TimedWaitForAndTerminate) {
  TFuncThread t([](TFuncThread& ASelf) {
    while (!ASelf.Terminated()) vcl::Sleep(1);
  });
  t.Start();
  const auto start = Clock::now();
  EXPECT_EQ(t.WaitFor(50), vcl::wrTimeout);
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(), 50);
  EXPECT_FALSE(t.Finished());
  t.Terminate();
  EXPECT_TRUE(t.Terminated());
  EXPECT_EQ(t.WaitFor(5000), vcl::wrSignaled);
  EXPECT_TRUE(t.Finished());
}

TEST(Thread, WaitingForANeverStartedThreadReturnsAtOnce) {
  TFuncThread t([](TFuncThread&) {});
  EXPECT_EQ(t.WaitFor(), 0);
  EXPECT_EQ(t.WaitFor(0), vcl::wrSignaled);
}

TEST(Thread, WaitingForItselfRaises) {
  std::atomic<bool> raised{false};
  TFuncThread* self = nullptr;
  TFuncThread t([&](TFuncThread& AMe) {
    try {
      AMe.WaitFor(100);
    } catch (const vcl::EThread&) {
      raised = true;
    }
  });
  self = &t;
  t.Start();
  self->WaitFor();
  EXPECT_TRUE(raised.load());
}

// Only base-class state is used by Execute, so the base destructor's terminate-and-wait suffices.
class TSpinner : public vcl::TThread {
 public:
  std::atomic<long> spins{0};

 protected:
  void Execute() override {
    while (!Terminated()) ++spins;
  }
};

TEST(Thread, DestroyingARunningThreadTerminatesAndWaits) {
  for (int i = 0; i < 20; ++i) {
    auto* t = new TSpinner;
    t->Start();
    delete t;  // right after Start, and again while it spins
  }
  auto* t = new TSpinner;
  t->Start();
  while (t->spins.load() == 0) std::this_thread::yield();
  delete t;
  SUCCEED();
}

// Runs of the Execute of TStartsItself (a counter of the program: the object is gone when it runs).
std::atomic<int> gStartsItselfRuns{0};

// A thread that starts itself in its constructor and is destroyed without waiting for its thread.
class TStartsItself : public vcl::TThread {
 public:
  TStartsItself() { Start(); }

 protected:
  void Execute() override { ++gStartsItselfRuns; }
};

// A thread class that starts itself in its constructor but leaves Execute to a descendant.
class TAbstractSelfStarting : public vcl::TThread {
 protected:
  TAbstractSelfStarting() { Start(); }
  void Execute() override = 0;
};
class TLateOverride : public TAbstractSelfStarting {
 protected:
  void Execute() override {}
};

// Start chooses the Execute of the object as it is when Start runs, whichever compiler built it: a
// thread started in its own constructor runs that class's Execute even when the object is
// destroyed at once (its type rewritten while the new thread begins), and one started before the
// class that overrides an abstract Execute is constructed is refused instead of calling it.
TEST(Thread, StartChoosesTheExecuteOfTheObjectAsItIsThen) {
  constexpr int kRuns = 300;
  for (int i = 0; i < kRuns; ++i) {
    TStartsItself t;
  }
  EXPECT_EQ(gStartsItselfRuns.load(), kRuns);
  try {
    TLateOverride t;
    ADD_FAILURE() << "an abstract Execute was started";
  } catch (const vcl::EThread& e) {
    EXPECT_NE(vcl::StringToUtf8(e.Message()).find("Execute"), std::string::npos) << vcl::StringToUtf8(e.Message());
  }
}

TEST(Thread, FreeOnTerminateDeletesTheObjectAfterTheHooks) {
  Journal journal;
  vcl::TSimpleEvent gone;
  HookGuard hook([&] { journal.Add("hook"); });
  struct TSelfFreeing : vcl::TThread {
    Journal& j;
    vcl::TSimpleEvent& g;
    TSelfFreeing(Journal& AJ, vcl::TSimpleEvent& AG) : j(AJ), g(AG) {}
    ~TSelfFreeing() override {
      j.Add("destroyed");
      g.SetEvent();
    }
    void Execute() override { j.Add("execute"); }
  };
  auto* t = new TSelfFreeing(journal, gone);
  t->SetFreeOnTerminate(true);
  t->Start();
  ASSERT_EQ(gone.WaitFor(5000), vcl::wrSignaled);
  std::lock_guard<std::mutex> g(journal.lock);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"execute", "hook", "destroyed"}));
}

TEST(Thread, ASelfFreeingThreadThatEndsAtOnceLetsStartFinishFirst) {
  struct TQuick : vcl::TThread {
    std::atomic<int>& count;
    explicit TQuick(std::atomic<int>& AC) : count(AC) {}
    ~TQuick() override { ++count; }
  };
  std::atomic<int> destroyed{0};
  for (int i = 0; i < 100; ++i) {
    auto* t = new TQuick(destroyed);
    t->SetFreeOnTerminate(true);
    t->Start();  // the thread may be done before Start returns
  }
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (destroyed.load() < 100 && Clock::now() < deadline) vcl::Sleep(1);
  EXPECT_EQ(destroyed.load(), 100);
}

TEST(ThreadEndHooks, RunOnTheEndingThreadInOrderAndSurviveFailures) {
  Journal journal;
  std::atomic<vcl::TThreadID> hookThread{0};
  HookGuard first([&] {
    hookThread = vcl::CurrentThreadId();
    journal.Add("first");
  });
  HookGuard failing([&] {
    journal.Add("failing");
    throw vcl::Exception(u"hook failure");
  });
  HookGuard last([&] { journal.Add("last"); });

  TFuncThread t([&](TFuncThread&) {
    journal.Add("execute");
    throw vcl::Exception(u"execute failure");  // hooks run all the same
  });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(hookThread.load(), t.ThreadID());
  std::lock_guard<std::mutex> g(journal.lock);
  EXPECT_EQ(journal.entries, (std::vector<std::string>{"execute", "first", "failing", "last"}));
}

TEST(ThreadEndHooks, RemovedHooksNoLongerRunAndUnknownIdsAreIgnored) {
  std::atomic<int> calls{0};
  const vcl::Integer id = vcl::AddThreadEndHook([&] { ++calls; });
  vcl::RunThreadEndHooks();
  EXPECT_EQ(calls.load(), 1);
  vcl::RemoveThreadEndHook(id);
  vcl::RemoveThreadEndHook(id);
  vcl::RemoveThreadEndHook(-1);
  TFuncThread t([](TFuncThread&) {});
  t.Start();
  t.WaitFor();
  EXPECT_EQ(calls.load(), 1);
}

TEST(Thread, TickCountAdvancesInMilliseconds) {
  const vcl::Cardinal before = vcl::TThread::GetTickCount();
  vcl::Sleep(30);
  const vcl::Cardinal span = vcl::TThread::GetTickCount() - before;  // wraps correctly
  EXPECT_GE(span, 29u);
  EXPECT_LT(span, 5000u);
}

}  // namespace
