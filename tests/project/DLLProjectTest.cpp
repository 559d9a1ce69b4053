// The DLL project in-process: the attach sequence and its log, a failing attach, the detach, the
// notification chain, and the composite of extensions.
#include "project/DLLProject.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "ProjectFixture.h"
#include "core/HeadlessUI.h"
#include "core/QCLServices.h"
#include "os/Library.h"
#include "project/DLLApplication.h"
#include "project/DLLHooks.h"
#include "project/GUIProject.h"
#include "project/MirvaneProject.h"
#include "project/QorvaClientACe.h"
#include "project/QorvaEnvACe.h"
#include "project/QorvaSectionsACe.h"
#include "project/QorvaTelemetryACe.h"
#include "project/BuildInfoACe.h"
#include "base/Utf.h"

namespace {

using projecttest::ProjectFixture;

// ---- a recording extension ---------------------------------------------------------------------

std::vector<std::string> gEvents;

// Each hook adds its extension's name and event to gEvents, so one list shows the order of calls
// across several extensions.
class TRecordingExtension : public project::TQvProjectExtension {
  VCL_CLASS(TRecordingExtension, project::TQvProjectExtension)
 public:
  explicit TRecordingExtension(std::string AName = "x", std::string AFailOn = "") : FName(AName), FFailOn(AFailOn) {}

 protected:
  // The event is recorded before the failure is raised, so the failing call shows in the list too.
  // With the name A and RunPreparation to fail on, the list gets A.RunPreparation and the error
  // reads "failed in A".
  void Note(const std::string& AEvent) {
    gEvents.push_back(FName + "." + AEvent);
    if (AEvent == FFailOn) throw vcl::EConvertError(u"failed in " + vcl::Utf8ToString(FName));
  }
  void DoRegisterAplicationContextExtensions(const project::TProjectPtr&, const project::TContextPtr&) override {
    Note("Register");
  }
  void DoInitializeAplicationContextExtensions(const project::TProjectPtr&, const project::TContextPtr&) override {
    Note("Initialize");
  }
  void DoRunPreparation(const project::TProjectPtr&) override { Note("RunPreparation"); }
  void DoCheckActiveCodePage(const project::TProjectPtr&) override { Note("CheckActiveCodePage"); }
  void DoCheckLCIDCodePage(const project::TProjectPtr&) override { Note("CheckLCIDCodePage"); }
  void DoUpdateConfiguration(const project::TProjectPtr&) override { Note("UpdateConfiguration"); }
  // Flips the flag instead of setting it, so the caller's value shows how many extensions were
  // reached: after two of them it is back where it began.
  void DoDisconnectedFromServer(const project::TProjectPtr&, bool& ADisconnected) override {
    Note("Disconnected");
    ADisconnected = !ADisconnected;
  }
  void DoDispose() override { Note("Dispose"); }

 private:
  std::string FName, FFailOn;
};

// A project with the recording extensions, which can be made to fail on one event.
std::string gFailOn;
class TTestProject : public project::TQvDLLProject {
  VCL_CLASS(TTestProject, project::TQvDLLProject)
 public:
  // Has the form RunApp expects of a project class: a plain function that makes a new project.
  static vcl::IPtr<project::TQvDLLProject> NewProject() { return vcl::New<TTestProject>(); }
  vcl::String GetName() override { return u"Test Project"; }

 protected:
  vcl::IPtr<project::IQvApplication> CreateApplication() override {
    return vcl::New<project::TQvDLLApplication>().As<project::IQvApplication>();
  }
  // gFailOn is read at this point, during the attach, so a test has to set it before Run. Only A
  // can be made to fail; B is there to show whether an event got past A.
  void RegisterProjectExtensions(const vcl::IPtr<project::IQvProjectExtensionsInternals>& AExtensions) override {
    AExtensions->RegisterExtension(vcl::New<TRecordingExtension>("A", gFailOn).As<project::IQvProjectExtension>());
    AExtensions->RegisterExtension(vcl::New<TRecordingExtension>("B").As<project::IQvProjectExtension>());
  }
};

// The previous notification handler.
std::vector<int32_t> gPrevious;
void PreviousHandler(int32_t AReason) { gPrevious.push_back(AReason); }

class DLLProject : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    // These lists are global and outlive a test, so each test starts by emptying them.
    gEvents.clear();
    gPrevious.clear();
    gFailOn.clear();
  }
  void TearDown() override {
    // A hook still set means that the test did not detach, so it is done here, before the base
    // fixture is taken down. A test that sends the detach itself sets FHook to null so that it is
    // not sent twice.
    if (FHook) FHook(project::DLL_PROCESS_DETACH);
    ProjectFixture::TearDown();
  }
  /// RunApp with AClass over a hook that held the previous handler; false when it raised.
  bool Run(project::TQvDLLProjectClass AClass) {
    // RunApp puts its own handler into this variable and passes notifications on to the one it
    // found there. After Run, a call of FHook therefore goes through the project first.
    FHook = &PreviousHandler;
    try {
      project::TQvDLLProject::RunApp(AClass, FHook);
      return true;
    } catch (const vcl::Exception&) {
      return false;
    }
  }
  project::TDLLProc FHook = nullptr;
};

TEST_F(DLLProject, AttachRunsTheEventsInOrderAndLogsThem) {
  ASSERT_TRUE(Run(&TTestProject::NewProject));
  ASSERT_TRUE(project::TQvDLLProject::LiveProject());
  // One event goes to all extensions, in the order of registration, before the next event begins.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.Register", "B.Register", "A.Initialize", "B.Initialize",
                                                "A.RunPreparation", "B.RunPreparation", "A.CheckActiveCodePage",
                                                "B.CheckActiveCodePage", "A.CheckLCIDCodePage", "B.CheckLCIDCodePage",
                                                "A.UpdateConfiguration", "B.UpdateConfiguration"}));
  EXPECT_EQ(gPrevious, (std::vector<int32_t>{project::DLL_PROCESS_ATTACH}));
  // Each block opens with an empty line, its name and an arrow, and closes with an arrow and an
  // empty line. Only the initialize step logs a block for each extension, hence two of them inside
  // it; the register step logs just its own.
  const std::vector<std::string> expected = {
      "PROCESS_ATTACH", "", "ProcessAttach()", "-->",
      "", "RegisterAplicationContextExtensions()", "-->", "<--", "",
      "", "InitializeAplicationContextExtensions()", "-->",
      "", "TRecordingExtension.InitializeAplicationContextExtensions()", "-->", "<--", "",
      "", "TRecordingExtension.InitializeAplicationContextExtensions()", "-->", "<--", "",
      "<--", "",
      "<-- (ProcessAttach)", ""};
  EXPECT_EQ(Texts("Test Project"), expected);
  // A space, two brackets and the twelve characters of Test Project make the 15 compared here. The
  // project name keeps its lower-case letters.
  EXPECT_EQ(project::ProjectExeNameUpper().substr(project::ProjectExeNameUpper().size() - 15), u" (Test Project)");

  // Thread notifications reach only the previous handler; the detach disposes of everything.
  FHook(project::DLL_THREAD_ATTACH);
  FHook(project::DLL_THREAD_DETACH);
  // Emptied so that the entries checked below come from the detach alone.
  gEvents.clear();
  FHook(project::DLL_PROCESS_DETACH);
  FHook = nullptr;
  EXPECT_FALSE(project::TQvDLLProject::LiveProject());
  // Disposed in registration order (and once more each when their last reference goes).
  ASSERT_GE(gEvents.size(), 2u);
  EXPECT_EQ(gEvents[0], "A.Dispose");
  EXPECT_EQ(gEvents[1], "B.Dispose");
  // The reasons in the order they were sent: process attach 1, thread attach 2, thread detach 3,
  // process detach 0.
  EXPECT_EQ(gPrevious, (std::vector<int32_t>{1, 2, 3, 0}));
  EXPECT_EQ(Texts("Test Project").back(), "PROCESS_DETACH");
}

TEST_F(DLLProject, AFailingExtensionIsLoggedAndLeavesNoProject) {
  // Must come before Run, because the extensions take the value when they are registered.
  gFailOn = "RunPreparation";
  EXPECT_FALSE(Run(&TTestProject::NewProject));
  EXPECT_FALSE(project::TQvDLLProject::LiveProject());
  EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), "B.RunPreparation"), 0) << "the broadcast stops";
  // At least one and not exactly one, since releasing the extension can dispose it again.
  EXPECT_GE(std::count(gEvents.begin(), gEvents.end(), "A.Dispose"), 1) << "disposed";
  const std::vector<std::string> texts = Texts("Test Project");
  // The error entry (class, line break, message), then the leave line of the attach.
  auto error = std::find(texts.begin(), texts.end(), "Nastala chyba (EConvertError)");
  // Has to hold before the next line looks at the entry after the one found.
  ASSERT_NE(error, texts.end());
  EXPECT_EQ(*(error + 1), "<-- (ProcessAttach)");
  // The raw log is searched because the message stands on a line of its own below the error's
  // heading, indented by two spaces.
  EXPECT_NE(RawLog().find("Nastala chyba (EConvertError)\r\n  failed in A\r\n"), std::string::npos) << RawLog();
  // The unload then has nothing to detach, but the previous handler still hears of it.
  FHook(project::DLL_PROCESS_DETACH);
  FHook = nullptr;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "PROCESS_DETACH"), 0);
  // The handler RunApp installed stays in place after a failed attach, so the previous one gets
  // both the attach and the detach.
  EXPECT_EQ(gPrevious, (std::vector<int32_t>{1, 0}));
}

// A project whose first extension disposes the project from its preparation.
class TDisposingPreparation : public TRecordingExtension {
  VCL_CLASS(TDisposingPreparation, TRecordingExtension)
 public:
  using TRecordingExtension::TRecordingExtension;

 protected:
  void DoRunPreparation(const project::TProjectPtr& AProject) override {
    Note("RunPreparation");
    // Disposes the project in the middle of its own broadcast, while B still waits for the same
    // event.
    AProject.As<qrl::IQvDisposable>()->Dispose();
  }
};

class TDisposedProject : public TTestProject {
  VCL_CLASS(TDisposedProject, TTestProject)
 public:
  // A static function is not virtual, so the class needs its own; the inherited one would make a
  // TTestProject.
  static vcl::IPtr<project::TQvDLLProject> NewProject() { return vcl::New<TDisposedProject>(); }

 protected:
  // Does not call the inherited method, so the project has these two extensions and not four.
  void RegisterProjectExtensions(const vcl::IPtr<project::IQvProjectExtensionsInternals>& AExtensions) override {
    AExtensions->RegisterExtension(vcl::New<TDisposingPreparation>("A").As<project::IQvProjectExtension>());
    AExtensions->RegisterExtension(vcl::New<TRecordingExtension>("B").As<project::IQvProjectExtension>());
  }
};

TEST_F(DLLProject, AnExtensionThatDisposesTheProjectStopsTheAttach) {
  EXPECT_FALSE(Run(&TDisposedProject::NewProject));
  EXPECT_FALSE(project::TQvDLLProject::LiveProject());
  EXPECT_EQ(gPrevious, (std::vector<int32_t>{project::DLL_PROCESS_ATTACH}));
  // B.RunPreparation is missing because the broadcast ends once the project is disposed. Both
  // extensions are disposed all the same, in order of registration.
  const std::vector<std::string> expected = {"A.Register",       "B.Register", "A.Initialize", "B.Initialize",
                                             "A.RunPreparation", "A.Dispose",  "B.Dispose"};
  // Checked first, because the comparison below takes that many entries from the front of the
  // list.
  ASSERT_GE(gEvents.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(gEvents.begin(), gEvents.begin() + expected.size()), expected);
  // Nothing after the dispose but the disposals of the releases: no further event of the attach.
  for (size_t i = expected.size(); i < gEvents.size(); ++i)
    EXPECT_EQ(gEvents[i].substr(1), ".Dispose") << gEvents[i];
}

TEST_F(DLLProject, ProjectOperationsOfAProgramAreNotImplemented) {
  // Made directly and never attached, so it has neither a context nor a log.
  auto project = TTestProject::NewProject();
  EXPECT_THROW(project->GetAppContext(), project::EAppContextIsNil);
  try {
    // With no log to write to, the text is put into the error, so the caller can still see it.
    project->Log(qrl::llText, u"hello");
    FAIL();
  } catch (const project::ELogInstanceIsNil& e) {
    EXPECT_EQ(e.Message(), u"Logování není dostupné! Text zprávy:\r\nhello");
  }
  try {
    // The arguments are filled in before the error is raised, so it carries "3 rows" and not the
    // pattern.
    project->LogFmt(qrl::llText, u"%d rows", {3});
    FAIL();
  } catch (const project::ELogInstanceIsNil& e) {
    EXPECT_EQ(e.Message(), u"Logování není dostupné! Text zprávy:\r\n3 rows");
  }
  try {
    project->GetExitCode();
    FAIL();
  } catch (const project::ENotImplemented& e) {
    EXPECT_EQ(e.Message(), u"Method not implmented!");
  }
  auto app = vcl::New<project::TQvDLLApplication>();
  // Run and Initialize do nothing in a DLL but must not raise, unlike the title below.
  app->Run();
  app->Initialize();
  try {
    app->GetTitle();
    FAIL();
  } catch (const project::ENotImplmented& e) {
    // The exception class caught here is spelled differently from the one caught for GetExitCode,
    // and its message differs as well.
    EXPECT_EQ(e.Message(), u"Method not implemented in DLLApplication");
  }
}

// ---- the module's own project ------------------------------------------------------------------

TEST_F(DLLProject, TheMirvaneProjectRegistersTheAddInsInTheirContexts) {
  ASSERT_TRUE(Run(&project::TQvMirvaneProject::NewProject));
  auto project = project::TQvDLLProject::LiveProject();
  ASSERT_TRUE(project);
  EXPECT_EQ(project->ProjectLog()->Name(), u"Mirvane Driver");
  auto top = qrl::GetGlobalAppContext();
  auto own = project->GetAppContext();
  // These add-ins belong to the process-wide context, those in the second list to the project's
  // own context, which is its child.
  const vcl::TGUID topIIDs[] = {project::IQvQorvaEnvACe::IID,      qrl::IQvQorvaClientACe::IID,
                                project::IQvInteractiveACe::IID,   project::IQvFreeTimerLaterACe::IID,
                                project::IQvQorvaServerACe::IID,   project::IQvQorvaBIACe::IID,
                                project::IQvQorvaScriptDebuggerACe::IID, project::IQvBuildInfoACe::IID,
                                project::IQvQorvaTelemetryACe::IID, project::IQvThreadPoolConfigACe::IID};
  const vcl::TGUID ownIIDs[] = {project::IQvQorvaUnusedNumbersACe::IID, project::IQvProjectShutdownACe::IID,
                                project::IQvQorvaDataProtectionACe::IID, project::IQvQorvaTasksACe::IID};
  vcl::IPtr<vcl::IInterface> found;
  for (const vcl::TGUID& iid : topIIDs) {
    EXPECT_TRUE(top->TryGetExtension(iid, found)) << vcl::StringToUtf8(vcl::GUIDToString(iid));
    EXPECT_TRUE(own->TryGetExtension(iid, found)) << "the child asks its parent";
  }
  for (const vcl::TGUID& iid : ownIIDs) {
    // The search goes from child to parent and not the other way, so the process-wide context does
    // not find the project's add-ins.
    EXPECT_FALSE(top->TryGetExtension(iid, found)) << vcl::StringToUtf8(vcl::GUIDToString(iid));
    EXPECT_TRUE(own->TryGetExtension(iid, found));
  }
  // A process counts as interactive until it is told otherwise.
  EXPECT_TRUE(top->GetExtension<project::IQvInteractiveACe>()->GetIsInteractive());

  // A hook library listed while the project lives is freed by its detach; an entry without a
  // handle is passed over. The library is one that nothing else in this program has loaded.
  const char* library = nullptr;
  os::Library::THandle handle = nullptr;
  for (const char* candidate : {"libgdbm.so.6", "libbz2.so.1.0", "libffi.so.8"}) {
    // RTLD_NOLOAD loads nothing and gives a handle only when the library is already in the
    // process. That handle counts as a reference, so it is closed again before the candidate is
    // passed over.
    if (void* loaded = ::dlopen(candidate, RTLD_NOW | RTLD_NOLOAD)) {
      ::dlclose(loaded);
      continue;
    }
    // A library that is not installed gives null, and the next candidate is tried.
    if ((handle = os::Library::LoadLibrary(vcl::Utf8ToString(candidate))) != nullptr) {
      library = candidate;
      break;
    }
  }
  ASSERT_NE(handle, nullptr) << "no library of the list to load";
  // This reference keeps the list alive past the detach, so its count can still be read
  // afterwards.
  auto hooks = project::CFxDllHooks::HookLibraries();
  ASSERT_TRUE(hooks);
  // The entry without a handle comes first, so the detach has to get past it to reach the real
  // one.
  hooks->AddData(u"none", 0);
  hooks->AddData(u"gdbm", reinterpret_cast<vcl::NativeUInt>(handle));

  FHook(project::DLL_PROCESS_DETACH);
  FHook = nullptr;
  EXPECT_EQ(hooks->GetCount(), 0) << "the list is emptied";
  // Null means that the detach closed the last reference. This proves something only because the
  // library was not loaded before the test.
  void* still = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still, nullptr) << "the hook library was freed";
  // Had the library still been loaded, the probe would have taken one more reference, which is
  // given back here.
  if (still) ::dlclose(still);
  // The detach disposed of the process-wide context too.
  EXPECT_THROW(top.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
                   project::IQvQorvaEnvACe::IID, vcl::New<project::TQvQorvaEnvACe>().As<vcl::IInterface>()),
               qrl::EApplicationContext);
}

// ---- the composite -----------------------------------------------------------------------------

class Extensions : public ProjectFixture {
 protected:
  // FInternals is made from FAll, so the order of these two members matters. FProject is never
  // attached and serves only as an argument for the events.
  vcl::IPtr<project::TQvProjectExtensions> FAll = vcl::New<project::TQvProjectExtensions>();
  vcl::IPtr<project::IQvProjectExtensionsInternals> FInternals = FAll.As<project::IQvProjectExtensionsInternals>();
  vcl::IPtr<project::IQvProject> FProject = TTestProject::NewProject().As<project::IQvProject>();
  void SetUp() override {
    ProjectFixture::SetUp();
    gEvents.clear();
  }
  void TearDown() override {
    // The composite is disposed while the context it may be connected to still exists.
    FAll->Dispose();
    ProjectFixture::TearDown();
  }
};

TEST_F(Extensions, RegistrationNeedsAnExtensionAndAContext) {
  try {
    FInternals->RegisterExtension(nullptr);
    FAIL();
  } catch (const project::ECannotRegisterNil& e) {
    EXPECT_EQ(e.Message(), u"Cannot register nil extension!");
  }
  try {
    // The extension itself is valid. It is refused because the composite has not been connected to
    // a context yet.
    FInternals->RegisterExtension(vcl::New<TRecordingExtension>().As<project::IQvProjectExtension>());
    FAIL();
  } catch (const project::EProjectException& e) {
    EXPECT_EQ(e.Message(), u"Aplikační kontext není k dispozici!");
  }
  // Neither refused registration left anything behind in the list.
  EXPECT_EQ(FAll->Count(), 0u);
  FAll->ConnectToAppContext(qrl::GetGlobalAppContext());
  // An empty list is accepted and changes nothing.
  FInternals->RegisterExtensions({});
  EXPECT_EQ(FAll->Count(), 0u);
  auto extension = vcl::New<TRecordingExtension>();
  FInternals->RegisterExtension(extension.As<project::IQvProjectExtension>());
  EXPECT_EQ(extension->GetAppContext(), qrl::GetGlobalAppContext()) << "connected to the composite's context";
}

TEST_F(Extensions, EventsReachEachExtensionInOrderUntilOneFails) {
  FAll->ConnectToAppContext(qrl::GetGlobalAppContext());
  FInternals->RegisterExtensions({vcl::New<TRecordingExtension>("A", "RunPreparation").As<project::IQvProjectExtension>(),
                                 vcl::New<TRecordingExtension>("B").As<project::IQvProjectExtension>()});
  // Sent before RunPreparation, out of the order of an attach: the composite passes on each event
  // as it comes and keeps no sequence.
  FAll->UpdateConfiguration(FProject);
  EXPECT_THROW(FAll->RunPreparation(FProject), vcl::EConvertError);
  bool disconnected = false;
  // The failure before this ended only its own broadcast; later events reach both extensions
  // again. The flag goes from false to true in A and back to false in B.
  FAll->DisconnectedFromServer(FProject, disconnected);
  EXPECT_FALSE(disconnected) << "flipped by both";
  EXPECT_EQ(gEvents, (std::vector<std::string>{"A.UpdateConfiguration", "B.UpdateConfiguration", "A.RunPreparation",
                                                "A.Disconnected", "B.Disconnected"}));
}

TEST_F(Extensions, NilArgumentsAreRefusedBeforeAnyHook) {
  auto extension = vcl::New<TRecordingExtension>();
  try {
    // Called on the extension directly, with no composite between, so it is the extension's own
    // check that refuses the null.
    extension->RunPreparation(nullptr);
    FAIL();
  } catch (const project::EProjectException& e) {
    EXPECT_EQ(e.Message(), u"Project cannot be nil!");
  }
  try {
    extension->RegisterAplicationContextExtensions(FProject, nullptr);
    FAIL();
  } catch (const project::EProjectExceptionNilTopAppContext& e) {
    EXPECT_EQ(e.Message(), u"TopAppContext cannot be nil!");
  }
  // An extension that was never registered has no context, and asking for it raises instead of
  // giving null.
  EXPECT_THROW(extension->GetAppContext(), project::EProjectException);
  // The refusals come before the Do methods, so nothing was recorded.
  EXPECT_TRUE(gEvents.empty());
}

// An extension whose disposal runs a step of its own: one that registers another extension with the
// composite disposing it, or disposes that composite again.
class TDisposingExtension : public TRecordingExtension {
  VCL_CLASS(TDisposingExtension, TRecordingExtension)
 public:
  TDisposingExtension(std::string AName, std::function<void()> AOnDispose)
      : TRecordingExtension(std::move(AName)), FOnDispose(std::move(AOnDispose)) {}

 protected:
  // Records the event first and then runs the step. The exchange empties FOnDispose beforehand, so
  // the step runs once even when it leads back here or when the release of the extension disposes
  // it again, by which time the composite may be gone.
  void DoDispose() override {
    TRecordingExtension::DoDispose();
    if (auto step = std::exchange(FOnDispose, nullptr)) step();
  }

 private:
  std::function<void()> FOnDispose;
};

TEST_F(Extensions, ADisposalThatChangesTheCompositeDisposesEachExtensionOnce) {
  using TExtensions = std::vector<vcl::IPtr<project::IQvProjectExtension>>;
  // During is what the first extension does while the composite is being disposed, and Expected is
  // the full list of events afterwards.
  struct TCase {
    const char* Name;
    std::function<void(project::TQvProjectExtensions&, TExtensions&)> During;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {"registers another",
       [](project::TQvProjectExtensions& AAll, TExtensions& AHeld) {
         // Kept in the test's list as well, so that its release adds no second Dispose. C joins
         // after the disposal has begun and must be disposed with the others.
         AHeld.push_back(vcl::New<TRecordingExtension>("C").As<project::IQvProjectExtension>());
         AAll.RegisterExtension(AHeld.back());
       },
       {"A.Dispose", "B.Dispose", "C.Dispose"}},
      {"disposes the composite again", [](project::TQvProjectExtensions& AAll, TExtensions&) { AAll.Dispose(); },
       {"A.Dispose", "B.Dispose"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    gEvents.clear();
    // Held here, so that only the composite's disposal is seen (releasing an extension disposes it
    // once more).
    TExtensions held;
    auto all = vcl::New<project::TQvProjectExtensions>();
    all->ConnectToAppContext(qrl::GetGlobalAppContext());
    // A plain pointer, because the composite holds the extension and the extension holds the step;
    // an owning pointer in the step would close the ring and keep them all alive.
    project::TQvProjectExtensions* raw = all.get();
    TExtensions* heldByStep = &held;
    // Copied, so that the step has a function of its own and no reference into the table of cases.
    auto during = c.During;
    held.push_back(vcl::New<TDisposingExtension>("A", [raw, heldByStep, during] { during(*raw, *heldByStep); })
                       .As<project::IQvProjectExtension>());
    held.push_back(vcl::New<TRecordingExtension>("B").As<project::IQvProjectExtension>());
    all->RegisterExtensions({held[0], held[1]});
    // A's step runs inside this call, with B still to be disposed.
    all->Dispose();
    EXPECT_EQ(gEvents, c.Expected);
    // The list ends empty, including what was added during the disposal.
    EXPECT_EQ(all->Count(), 0u);
  }
}

// ---- the message box on errors -----------------------------------------------------------------

TEST_F(Extensions, TheErrorBoxShowsOnlyInAnInteractiveProcess) {
  auto context = qrl::GetGlobalAppContext();
  // The error box finds this add-in through its context and asks it whether a window may be shown.
  context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      project::IQvInteractiveACe::IID, vcl::New<project::TQvInteractiveACe>().As<vcl::IInterface>());
  auto box = vcl::New<project::TQvMessageBoxWhenErrorProject>();
  box->ConnectToAppContext(context);
  // Takes the message boxes and keeps them for the checks, so no window opens. It is declared
  // before the scope that installs it and so outlives it.
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend scope(&ui);
  box->OnError(FProject, nullptr, u"Chyba!");
  // Has to hold before the first box is looked at below.
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].Text, u"Chyba!");
  EXPECT_EQ(ui.MessageBoxes()[0].Type, core::mdStop);
  EXPECT_EQ(ui.MessageBoxes()[0].ParentForm, core::ShowTopMostFormParent)
      << "the box stands over every window, the host's too, where the user sees it";
  // Changed after the box was connected and used once, so the setting must be asked for at each
  // error and not remembered from the connection.
  context->GetExtension<project::IQvInteractiveACe>()->SetToNonInteractive();
  box->OnUnhandledException(FProject, nullptr, u"Jiná chyba");
  EXPECT_EQ(ui.MessageBoxes().size(), 1u) << "no window in a non-interactive process";
}

}  // namespace
