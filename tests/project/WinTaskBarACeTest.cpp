// The taskbar add-in against the scripted taskbar of the headless user interface.
#include "project/WinTaskBarACe.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "core/HeadlessUI.h"

namespace {

using core::TQvHeadlessUIBackend;
using project::IQvWinTaskBarACe;
using project::TQvWinTaskBarACe;

std::vector<std::string> U8(const std::vector<vcl::String>& ALines) {
  std::vector<std::string> out;
  for (const vcl::String& line : ALines) out.push_back(vcl::StringToUtf8(line));
  return out;
}

class TaskBar : public ::testing::Test {
 protected:
  TQvHeadlessUIBackend FUi;
  vcl::IPtr<qrl::IQvApplicationContext> FContext = vcl::New<qrl::TQvApplicationContext>();

  /// Registers AAddIn and returns it initialised (the first query initialises it).
  vcl::IPtr<IQvWinTaskBarACe> Register(vcl::IPtr<vcl::IInterface> AAddIn) {
    FContext.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(IQvWinTaskBarACe::IID, AAddIn);
    return FContext->GetExtension<IQvWinTaskBarACe>();
  }
  vcl::IPtr<IQvWinTaskBarACe> Register() { return Register(vcl::New<TQvWinTaskBarACe>().As<vcl::IInterface>()); }
  std::vector<std::string> Calls() const { return U8(FUi.TaskBarCalls()); }
  void Dispose() {
    if (FContext) FContext.As<qrl::IQvDisposable>()->Dispose();
    FContext = nullptr;
  }
  void TearDown() override { Dispose(); }
};

TEST(TaskBarFlags, StatesMapToTheShellFlags) {
  const struct {
    project::TQvTaskBarProgressState state;
    vcl::Integer flags;
  } cases[] = {{project::tbpsNone, 0}, {project::tbpsIndeterminate, 1}, {project::tbpsNormal, 2},
               {project::tbpsError, 4}, {project::tbpsPaused, 8}};
  for (const auto& c : cases) EXPECT_EQ(project::TaskBarProgressFlags(c.state), c.flags) << int(c.state);
}

// Without a shell object nothing raises, every answer is False and the ...All operations call nothing.
TEST_F(TaskBar, WithoutAShellObjectEverythingIsFalse) {
  struct Case {
    const char* name;
    bool install;
    TQvHeadlessUIBackend::TTaskBar taskbar;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"no user interface", false, TQvHeadlessUIBackend::TTaskBar::Available, {}},
      {"no taskbar", true, TQvHeadlessUIBackend::TTaskBar::None, {}},
      {"initialisation fails", true, TQvHeadlessUIBackend::TTaskBar::InitFails, {"HrInit", "Release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FUi.ClearTaskBarCalls();
    FUi.SetTaskBar(c.taskbar);
    FUi.SetApplicationWindows({false, 0, 100, {{200, true, true}}});
    FContext = vcl::New<qrl::TQvApplicationContext>();
    core::TQvScopedUIBackend installed(c.install ? &FUi : nullptr);
    vcl::IPtr<IQvWinTaskBarACe> taskbar = Register();
    core::TQvScopedUIBackend always(&FUi);  // the ...All operations would find windows now
    EXPECT_FALSE(taskbar->SetProgressState(100, project::tbpsNormal));
    EXPECT_FALSE(taskbar->SetProgressValue(100, 1, 2));
    EXPECT_FALSE(taskbar->AddTab(100));
    EXPECT_FALSE(taskbar->DeleteTab(100));
    EXPECT_FALSE(taskbar->RegisterTab(300, 100));
    EXPECT_FALSE(taskbar->UnregisterTab(300));
    taskbar->SetProgressStateAll(project::tbpsError);
    taskbar->SetProgressValueAll(5, 10);
    EXPECT_EQ(Calls(), c.calls);
    taskbar = nullptr;
    Dispose();
  }
}

TEST_F(TaskBar, OperationsCallTheShellAndReportItsResult) {
  FUi.SetTaskBar(TQvHeadlessUIBackend::TTaskBar::Available);
  core::TQvScopedUIBackend installed(&FUi);
  vcl::IPtr<IQvWinTaskBarACe> taskbar = Register();
  EXPECT_EQ(Calls(), std::vector<std::string>{"HrInit"});

  const struct {
    const char* call;
    std::function<bool()> run;
  } cases[] = {
      {"SetProgressState 17 8", [&] { return taskbar->SetProgressState(17, project::tbpsPaused); }},
      {"SetProgressValue 17 7/9", [&] { return taskbar->SetProgressValue(17, 7, 9); }},
      {"SetProgressValue 17 5000000000/18446744073709551615",
       [&] { return taskbar->SetProgressValue(17, 5000000000ull, ~0ull); }},
      {"AddTab 21", [&] { return taskbar->AddTab(21); }},
      {"DeleteTab 21", [&] { return taskbar->DeleteTab(21); }},
      {"RegisterTab 21 17", [&] { return taskbar->RegisterTab(21, 17); }},
      {"UnregisterTab 21", [&] { return taskbar->UnregisterTab(21); }},
  };
  for (vcl::Integer result : {core::QV_S_OK, core::QV_E_FAIL, vcl::Integer(1)}) {
    FUi.SetTaskBarResult(result);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.call) + " answering " + std::to_string(result));
      FUi.ClearTaskBarCalls();
      // Only S_OK is success: S_FALSE (1) and failures are not.
      EXPECT_EQ(c.run(), result == core::QV_S_OK);
      EXPECT_EQ(Calls(), std::vector<std::string>{c.call});
    }
  }

  // The shell object is released when the add-in is disposed, and not used afterwards.
  FUi.ClearTaskBarCalls();
  Dispose();
  EXPECT_EQ(Calls(), std::vector<std::string>{"Release"});
  FUi.SetTaskBarResult(core::QV_S_OK);
  EXPECT_FALSE(taskbar->AddTab(21));
  EXPECT_EQ(Calls(), std::vector<std::string>{"Release"});
}

// The ...All operations address the taskbar window of the application first, then the created and
// visible forms of the screen in list order.
// g++ 12 reports a false use after free when it inlines the destruction of the window lists
// handed over here; the warning is off for this test alone.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
TEST_F(TaskBar, AllOperationsAddressTheApplicationWindowThenTheVisibleForms) {
  FUi.SetTaskBar(TQvHeadlessUIBackend::TTaskBar::Available);
  core::TQvScopedUIBackend installed(&FUi);
  vcl::IPtr<IQvWinTaskBarACe> taskbar = Register();
  const std::vector<core::TQvScreenForm> forms = {
      {300, true, true}, {301, true, false}, {302, false, true}, {303, true, true}};
  struct Case {
    const char* name;
    core::TQvApplicationWindows windows;
    std::vector<std::string> states;
  };
  const Case cases[] = {
      {"application window has the button",
       {false, 50, 10, forms},
       {"SetProgressState 10 8", "SetProgressState 300 8", "SetProgressState 303 8"}},
      {"main form has the button",
       {true, 50, 10, forms},
       {"SetProgressState 50 8", "SetProgressState 300 8", "SetProgressState 303 8"}},
      {"main form on the taskbar, but none", {true, 0, 10, {}}, {"SetProgressState 0 8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FUi.SetApplicationWindows(c.windows);
    FUi.ClearTaskBarCalls();
    taskbar->SetProgressStateAll(project::tbpsPaused);
    EXPECT_EQ(Calls(), c.states);
  }

  // A failing window does not stop the others.
  FUi.SetApplicationWindows({false, 0, 10, forms});
  FUi.SetTaskBarResult(core::QV_E_FAIL);
  FUi.ClearTaskBarCalls();
  taskbar->SetProgressValueAll(3, 4);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetProgressValue 10 3/4", "SetProgressValue 300 3/4",
                                                "SetProgressValue 303 3/4"}));
}
#pragma GCC diagnostic pop

// A shell object whose calls raise: the add-in still never raises.
// The wait window shows its progress on the taskbar through the add-in: indeterminate without a
// maximum, the position of the maximum otherwise, steps refreshed at most once a second (at once
// when asked), and no progress once the window hides.
TEST_F(TaskBar, TheWaitWindowShowsItsProgressOnTheTaskbar) {
  FUi.SetTaskBar(TQvHeadlessUIBackend::TTaskBar::Available);
  core::TQvScopedUIBackend installed(&FUi);
  vcl::IPtr<IQvWinTaskBarACe> taskbar = Register();
  FUi.SetApplicationWindows({false, 0, 10, {}});
  core::TQvWaitWinManager manager;
  manager.FWinTaskBarACe = taskbar.As<core::IQvWaitWinTaskBar>();
  FUi.ClearTaskBarCalls();
  manager.Start(u"Export", u"Reading", 0, 0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetProgressState 10 1"})) << "no maximum: indeterminate";
  manager.SetMax(4);
  manager.StepIt();
  manager.StepIt();  // within the second: the taskbar waits
  manager.Update();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetProgressState 10 1", "SetProgressValue 10 0/4",
                                                "SetProgressValue 10 2/4"}));
  FUi.ClearTaskBarCalls();
  manager.Stop(0);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetProgressState 10 0"})) << "hidden: no progress";
}

class TRaisingList : public core::IQvShellTaskBarList {
 public:
  vcl::Integer HrInit() override { return core::QV_S_OK; }
  vcl::Integer SetProgressState(core::TQvWindowHandle, vcl::Integer) override { throw vcl::Exception(u"shell"); }
  vcl::Integer SetProgressValue(core::TQvWindowHandle, vcl::UInt64, vcl::UInt64) override {
    throw std::runtime_error("shell");
  }
  vcl::Integer AddTab(core::TQvWindowHandle) override { throw vcl::Exception(u"shell"); }
  vcl::Integer DeleteTab(core::TQvWindowHandle) override { throw vcl::Exception(u"shell"); }
  vcl::Integer RegisterTab(core::TQvWindowHandle, core::TQvWindowHandle) override { throw vcl::Exception(u"shell"); }
  vcl::Integer UnregisterTab(core::TQvWindowHandle) override { throw vcl::Exception(u"shell"); }
};

class TRaisingTaskBarACe : public TQvWinTaskBarACe {
  VCL_CLASS(TRaisingTaskBarACe, TQvWinTaskBarACe)
 public:
  bool raiseOnInit = false;

 protected:
  std::unique_ptr<core::IQvShellTaskBarList> NewTaskBarList() override {
    if (raiseOnInit) throw vcl::Exception(u"no shell");
    return std::make_unique<TRaisingList>();
  }
};

TEST_F(TaskBar, RaisingShellCallsReadAsFailures) {
  core::TQvScopedUIBackend installed(&FUi);
  FUi.SetApplicationWindows({false, 0, 10, {{300, true, true}}});
  vcl::IPtr<IQvWinTaskBarACe> taskbar = Register(vcl::New<TRaisingTaskBarACe>().As<vcl::IInterface>());
  EXPECT_FALSE(taskbar->SetProgressState(1, project::tbpsError));
  EXPECT_FALSE(taskbar->SetProgressValue(1, 1, 1));
  EXPECT_FALSE(taskbar->AddTab(1));
  EXPECT_FALSE(taskbar->DeleteTab(1));
  EXPECT_FALSE(taskbar->RegisterTab(1, 2));
  EXPECT_FALSE(taskbar->UnregisterTab(1));
  EXPECT_NO_THROW(taskbar->SetProgressStateAll(project::tbpsNormal));
  EXPECT_NO_THROW(taskbar->SetProgressValueAll(1, 2));
  Dispose();

  // Making the object raises: the add-in initialises without one.
  FContext = vcl::New<qrl::TQvApplicationContext>();
  auto addIn = vcl::New<TRaisingTaskBarACe>();
  addIn->raiseOnInit = true;
  taskbar = Register(addIn.As<vcl::IInterface>());
  ASSERT_TRUE(taskbar);
  EXPECT_FALSE(addIn->HasTaskBarList());
  EXPECT_FALSE(taskbar->AddTab(1));
}

}  // namespace
