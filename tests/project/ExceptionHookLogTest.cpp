// The log "ExceptionHook" and the extension that switches it on: what a raised exception writes,
// the counter, the profiler's bracket, and the traces of hooking and unhooking.
#include "project/ExceptionHookLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>


#include "ProjectFixture.h"
#include "StdRegex.h"
#include "project/DLLApplication.h"
#include "project/ExceptionProvider.h"
#include "profiler/ProfilerACe.h"
#include "project/WindowsProject.h"

namespace {

using projecttest::ProjectFixture;

// Raising in a function of its own, kept out of line, means the throw comes from a real call that
// the recorded stack can show.
__attribute__((noinline)) void RaiseConvertError() { throw vcl::EConvertError(u"bad number"); }
// Swallows whatever is raised, so a test sees only what the hook did at the moment of the raise.
// Plain functions and lambdas without captures fit the parameter.
void RaiseAndCatch(void (*ARaise)()) {
  try {
    ARaise();
  } catch (...) {
  }
}
__attribute__((noinline)) void RaiseAbort() { throw vcl::EAbort(u"quiet"); }

// The hook, its notifiers and the profiler are process-wide, so what a test switches on would
// reach the next one. TearDown therefore undoes all of it, even after a test that stopped halfway.
class HookFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    qrl::InitializeLogsUnit();
    project::InitializeExceptionHookLogUnit();
    // Read only after the unit's initialization, which provides the global log.
    FLog = project::ExceptionHookLog;
  }
  void TearDown() override {
    // Hook uses are counted, and Unhook returns false once none is left. The loop thus gives back
    // however many uses the test still holds, including none.
    while (project::CFxExceptionProvider::Unhook()) {
    }
    profiler::SetProcessProfilers(nullptr, nullptr);
    // This can be the second finalization in a row, since one test finalizes the unit itself, so
    // the call has to bear repeating.
    project::FinalizeExceptionHookLogUnit();
    ProjectFixture::TearDown();
  }
  // Needs a hook nobody holds yet, because Hook returns true only for the first use. A failed
  // ASSERT leaves just this helper, and the calling test runs on.
  void HookWithLog() {
    ASSERT_TRUE(project::CFxExceptionProvider::Hook());
    ASSERT_TRUE(project::CFxExceptionProvider::AddNotifier(FLog->ExceptNotifier()));
  }
  // Reading also resets the counter, so each call gives the raises since the previous one, and a
  // second call straight after gives 0.
  uint64_t Count() {
    uint64_t count = 0;
    FLog->AtomicGetAndClear(count);
    return count;
  }
  project::TQvExceptionHookLog* FLog = nullptr;
};

// ---- the log -------------------------------------------------------------------------------------

TEST_F(HookFixture, ARaisedExceptionIsWrittenWithItsCallStackAndCounted) {
  ASSERT_NE(FLog, nullptr);
  EXPECT_EQ(FLog->Name(), u"ExceptionHook");
  EXPECT_EQ(FLog->GetDefaultLevel(), qrl::logError);
  HookWithLog();
  RaiseAndCatch(RaiseConvertError);
  // The stack frames are not among the lines Texts returns, which is why the raw log is searched
  // for them separately.
  const std::vector<std::string> expected = {"EConvertError exception", "-----", "Message:", "CallStack:", "-----",
                                             ""};
  EXPECT_EQ(Texts("ExceptionHook"), expected);
  // The frames follow "CallStack:" in the same entry, one a line.
  EXPECT_TRUE(std::regex_search(RawLog(), std::regex(R"(CallStack:\r\n\s*\[[0-9A-F]{16}\] .*\r\n)"))) << RawLog();
  uint64_t count = 0;
  EXPECT_EQ(FLog->AtomicGetAndClear(count), 1u);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(FLog->AtomicGetAndClear(count), 0u);
  EXPECT_EQ(count, 0u);
}

TEST_F(HookFixture, AnInactiveOrExcludingLogOnlyCounts) {
  HookWithLog();
  RaiseAndCatch(RaiseAbort);  // excluded by default
  FLog->SetEnabled(false);
  RaiseAndCatch(RaiseConvertError);
  RaiseAndCatch(RaiseConvertError);
  EXPECT_TRUE(Texts("ExceptionHook").empty());
  // One excluded raise plus two with the log switched off make 3: counting does not depend on
  // anything being written.
  EXPECT_EQ(Count(), 3u);
}

TEST_F(HookFixture, WithoutTheHookRaisesPassUnseen) {
  RaiseAndCatch(RaiseConvertError);
  // Notified by hand (as by another hook), the log writes no call stack: nothing was recorded.
  vcl::EConvertError error(u"by hand");
  // The exception object is only constructed, never thrown, so no stack belongs to it and the
  // entry goes from "Message:" straight to the closing rule.
  FLog->ExceptNotifyProc(&error, nullptr, false);
  EXPECT_EQ(Texts("ExceptionHook"), (std::vector<std::string>{"EConvertError exception", "-----", "Message:",
                                                                "-----", ""}));
  // Only the call by hand counts. Had the unhooked raise above reached the log too, this would be
  // 2.
  EXPECT_EQ(Count(), 1u);
}

TEST_F(HookFixture, StackTextStaysWhileAnyUserKeepsTheHook) {
  HookWithLog();
  // False means the hook was already on, yet the use is still counted. The uses run 1, 2 here,
  // then 1 after the first Unhook, which leaves the hook on, and 0 after the second; a third
  // Unhook has nothing to give back and returns false.
  EXPECT_FALSE(project::CFxExceptionProvider::Hook());
  EXPECT_TRUE(project::CFxExceptionProvider::Unhook());
  EXPECT_TRUE(project::CFxExceptionProvider::IsHooked());
  try {
    RaiseConvertError();
  } catch (const vcl::EConvertError& e) {
    EXPECT_NE(project::CFxExceptionProvider::StackText(e), u"");
  }
  EXPECT_TRUE(project::CFxExceptionProvider::Unhook());
  EXPECT_FALSE(project::CFxExceptionProvider::IsHooked());
  EXPECT_FALSE(project::CFxExceptionProvider::Unhook());
  try {
    RaiseConvertError();
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(project::CFxExceptionProvider::StackText(e), u"");
  }
}

// Records the profiler's brackets.
class TRecordingProfiler : public profiler::TQvDummyProfiler {
  VCL_CLASS(TRecordingProfiler, profiler::TQvDummyProfiler)
 public:
  TRecordingProfiler() : profiler::TQvDummyProfiler(u"E") {}
  std::vector<std::string> Calls;
  bool GetEnabled() override { return true; }
  using profiler::TQvDummyProfiler::EnterProc;
  using profiler::TQvDummyProfiler::ExitProc;
  // An override hides the base's other overloads of the same name; the using-declarations above
  // keep them callable.
  void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    Calls.push_back("enter " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }
  void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    Calls.push_back("exit " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }
};

TEST_F(HookFixture, TheProfilerBracketsEachNotification) {
  auto recorder = vcl::New<TRecordingProfiler>();
  profiler::SetProcessProfilers(recorder.As<profiler::IQvProfiler>(), nullptr);
  HookWithLog();
  RaiseAndCatch(RaiseConvertError);
  FLog->SetEnabled(false);
  RaiseAndCatch(RaiseConvertError);
  profiler::SetProcessProfilers(nullptr, nullptr);
  RaiseAndCatch(RaiseConvertError);
  const std::string enter = "enter TQvExceptionHookLog.ExceptNotifyProc", exit = "exit TQvExceptionHookLog.ExceptNotifyProc";
  // Three raises give two pairs: the first is written, the second comes with the log off but is
  // still bracketed, and the third comes after the profiler was removed. The counter sees all
  // three.
  EXPECT_EQ(recorder->Calls, (std::vector<std::string>{enter, exit, enter, exit}));
  EXPECT_EQ(Count(), 3u);
}

// A profiler that holds the notification of another thread inside the log until the test let it go.
class TLingeringProfiler : public profiler::TQvDummyProfiler {
  VCL_CLASS(TLingeringProfiler, profiler::TQvDummyProfiler)
 public:
  TLingeringProfiler() : profiler::TQvDummyProfiler(u"E") {}
  // Written by the raising thread and read by the test thread without a lock, hence atomic.
  std::atomic<bool> Inside{false}, Left{false};
  // Taken when the object is constructed, so it must be created on the test's own thread.
  std::thread::id Main = std::this_thread::get_id();
  bool GetEnabled() override { return true; }
  using profiler::TQvDummyProfiler::EnterProc;
  void EnterProc(const vcl::String&, const vcl::String&, const vcl::IPtr<profiler::IQvMethodData>&) override {
    if (std::this_thread::get_id() == Main) return;
    // Set before the sleep, so the waiting test goes on while the notification is still running
    // and has about 300 ms to start the finalization inside it.
    Inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  using profiler::TQvDummyProfiler::ExitProc;
  void ExitProc(const vcl::String&, const vcl::String&, const vcl::IPtr<profiler::IQvMethodData>&) override {
    if (std::this_thread::get_id() != Main) Left = true;
  }
};

// The unit's finalization takes the notifier away and frees the log while another thread may just
// be telling the log of its exception: the log goes only once that notification has ended.
TEST_F(HookFixture, TheLogOutlivesANotificationRunningOnAnotherThreadAsItIsFreed) {
  auto lingerer = vcl::New<TLingeringProfiler>();
  profiler::SetProcessProfilers(lingerer.As<profiler::IQvProfiler>(), nullptr);
  HookWithLog();
  std::thread raiser([] { RaiseAndCatch(RaiseConvertError); });
  while (!lingerer->Inside) std::this_thread::yield();
  project::FinalizeExceptionHookLogUnit();
  // The finalization freed the log, so the fixture's pointer must not be used any more.
  FLog = nullptr;
  // Checked before the join, because after it the flag would be set in any case. A finalization
  // that did not wait would normally return during the sleep and find it still false.
  EXPECT_TRUE(lingerer->Left) << "the log was freed while it was being told";
  raiser.join();
}

// ---- the extension -------------------------------------------------------------------------------

// A project whose only extension is the operating-system one.
class TWindowsOnlyProject : public project::TQvDLLProject {
  VCL_CLASS(TWindowsOnlyProject, project::TQvDLLProject)
 public:
  static vcl::IPtr<project::TQvDLLProject> NewProject() { return vcl::New<TWindowsOnlyProject>(); }
  vcl::String GetName() override { return u"Hook Project"; }

 protected:
  vcl::IPtr<project::IQvApplication> CreateApplication() override {
    return vcl::New<project::TQvDLLApplication>().As<project::IQvApplication>();
  }
  void RegisterProjectExtensions(const vcl::IPtr<project::IQvProjectExtensionsInternals>& AExtensions) override {
    AExtensions->RegisterExtension(vcl::New<project::TQvWindowsProject>().As<project::IQvProjectExtension>());
  }
};

class WindowsProject : public HookFixture {
 protected:
  void TearDown() override {
    // Covers a test that stopped between Attach and Detach. It has to run before the base
    // TearDown, which drains the hook and frees the log that the extension's dispose still works
    // with.
    if (FHook) FHook(project::DLL_PROCESS_DETACH);
    HookFixture::TearDown();
  }
  void Attach() {
    FHook = nullptr;
    // RunApp builds the project through the factory and hands back in FHook the procedure that
    // later takes the detach notice.
    project::TQvDLLProject::RunApp(&TWindowsOnlyProject::NewProject, FHook);
    ASSERT_TRUE(project::TQvDLLProject::LiveProject());
  }
  void Detach() {
    FHook(project::DLL_PROCESS_DETACH);
    // Cleared so that TearDown does not detach a second time. Detach itself calls FHook unchecked
    // and so needs a successful Attach before it.
    FHook = nullptr;
  }
  project::TDLLProc FHook = nullptr;
};

TEST_F(WindowsProject, TheAttachHooksAndTheDisposeUnhooks) {
  Attach();
  EXPECT_TRUE(project::CFxExceptionProvider::IsHooked());
  RaiseAndCatch(RaiseConvertError);
  EXPECT_EQ(Count(), 1u);
  Detach();
  EXPECT_FALSE(project::CFxExceptionProvider::IsHooked());
  RaiseAndCatch(RaiseConvertError);
  // The earlier raise was already cleared by the previous Count, so 0 means that nothing arrived
  // after the detach.
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Texts("ExceptionHooked"),
            (std::vector<std::string>{"Runtime exception system hooked", "Exception notifier installed",
                                      "ExceptionHookLog activated", "Runtime exception system unhooked",
                                      "Exception notifier uninstalled"}));
  // The notifier is gone: a hook switched on again by someone else reaches no log.
  ASSERT_TRUE(project::CFxExceptionProvider::Hook());
  RaiseAndCatch(RaiseConvertError);
  EXPECT_EQ(Count(), 0u);
}

TEST_F(WindowsProject, AHookHeldBeforeIsOnlyNoted) {
  ASSERT_TRUE(project::CFxExceptionProvider::Hook());
  Attach();
  const std::vector<std::string> projectLog = Texts("Hook Project");
  // The refusal goes to the log named after the project, while "ExceptionHooked" stays empty.
  EXPECT_NE(std::find(projectLog.begin(), projectLog.end(), "Runtime exception system NOT hooked"), projectLog.end());
  EXPECT_TRUE(Texts("ExceptionHooked").empty());
  RaiseAndCatch(RaiseConvertError);
  EXPECT_EQ(Count(), 0u) << "no notifier was installed";
  // The refused hook still counted one use, which the dispose gives back; the first use stays.
  Detach();
  // No notifier was installed, so no uninstall trace follows, unlike after a normal attach.
  EXPECT_EQ(Texts("ExceptionHooked"), (std::vector<std::string>{"Runtime exception system unhooked"}));
  EXPECT_TRUE(project::CFxExceptionProvider::IsHooked());
  EXPECT_TRUE(project::CFxExceptionProvider::Unhook());
  EXPECT_FALSE(project::CFxExceptionProvider::IsHooked());
}

TEST_F(WindowsProject, AnInactiveLogIsTracedAndTracesNeedTheirLog) {
  LogConfig("[Log.ExceptionHook]\nEnabled=0\n");  // read again by the attach
  Attach();
  // A disabled log changes only the last trace: the hook and the notifier are installed all the
  // same.
  EXPECT_EQ(Texts("ExceptionHooked"),
            (std::vector<std::string>{"Runtime exception system hooked", "Exception notifier installed",
                                      "ExceptionHookLog NOT activated"}));
  qrl::ExceptionHooked->SetEnabled(false);
  Detach();
  // Still the three attach traces: the unhooking wrote none because its log was off, but it took
  // place, as the next check shows.
  EXPECT_EQ(Texts("ExceptionHooked").size(), 3u);
  EXPECT_FALSE(project::CFxExceptionProvider::IsHooked());
}

}  // namespace
