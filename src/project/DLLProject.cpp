// The project of a module: attach, detach and dispose.
#include "project/DLLProject.h"

#include <mutex>

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "project/GUIProject.h"
#include "project/ProjectTexts.h"
#include "runtime/QvLogs.h"

namespace project {

namespace {

// The module-level state; written only by RunApp and the attach and detach steps.
TQvDLLProjectClass gProjectClass = nullptr;
// The handler found in the hook when RunApp replaced it; null when there was none.
TDLLProc gPreviousDllProc = nullptr;
// The owning reference that keeps the project alive between attach and detach; it is set only
// after ProcessAttach has returned normally.
vcl::IPtr<TQvDLLProject> gLiveProject;
std::mutex gProjectTypesLock;
vcl::IPtr<qrl::IQvSimpleIOC> gProjectTypes;

constexpr const char16_t* kProjectExtensionsName = u"ProjectExtensions2";

void AttachStep() {
  vcl::IPtr<TQvDLLProject> project = gProjectClass();
  // Armed before the attach, so an exception halfway through disposes of whatever was already
  // created. Dispose tests each member for null and therefore copes with a partly built project.
  // Dismiss cancels this once the attach has succeeded.
  vcl::TScopeExit dispose([&] { project->Dispose(); });
  project->ProcessAttach();
  dispose.Dismiss();
  gLiveProject = project;
}

void DetachStep() {
  // The local reference keeps the object alive while the guard below clears the global one and
  // then calls Dispose.
  vcl::IPtr<TQvDLLProject> project = gLiveProject;
  // This is the case after a failed attach or on a second detach.
  if (!project) return;
  // As a guard, the clean-up also runs when writing the log line raises. The global is cleared
  // first, so LiveProject already returns null while the project is being disposed of.
  vcl::TScopeExit dispose([&] {
    gLiveProject = nullptr;
    project->Dispose();
  });
  project->Log(qrl::llSeriousText, u"PROCESS_DETACH");
}

void ProjectDllProc(int32_t AReason) {
  // The previous handler runs after the project's own step, even when that step raises. It also
  // receives the thread reasons 2 and 3, for which this handler does nothing itself.
  vcl::TScopeExit chain([&] { if (gPreviousDllProc) gPreviousDllProc(AReason); });
  if (AReason == DLL_PROCESS_DETACH)
    DetachStep();
  else if (AReason == DLL_PROCESS_ATTACH)
    AttachStep();
}

}  // namespace

// ---- module-level operations ------------------------------------------------------------------------

void TQvDLLProject::RunApp(TQvDLLProjectClass AClass, TDLLProc& ADllProc) {
  // The previous handler must be saved before the hook is overwritten, and the class stored before
  // the call, because AttachStep creates the project through it. If the attach raises, the handler
  // stays installed; a later detach then finds no live project and only passes the reason on.
  gPreviousDllProc = ADllProc;
  gProjectClass = AClass;
  ADllProc = &ProjectDllProc;
  ADllProc(DLL_PROCESS_ATTACH);
}

vcl::IPtr<TQvDLLProject> TQvDLLProject::LiveProject() { return gLiveProject; }

vcl::IPtr<qrl::IQvSimpleIOC> DLLProjectTypes() {
  std::lock_guard guard(gProjectTypesLock);
  return gProjectTypes;
}

void InitializeDLLProjectUnit() {
  std::lock_guard guard(gProjectTypesLock);
  // A repeated call keeps the registry, including factories exchanged in it.
  if (gProjectTypes) return;
  vcl::IPtr<qrl::IQvSimpleIOC> types = vcl::New<qrl::TQvSimpleIOC>();
  types->RegisterType(kProjectExtensionsName, [] {
    return vcl::IPtr<vcl::IInterface>(vcl::New<TQvProjectExtensions>().As<IQvProjectExtensions>());
  });
  gProjectTypes = types;
}

void FinalizeDLLProjectUnit() {
  std::lock_guard guard(gProjectTypesLock);
  gProjectTypes = nullptr;
}

// ---- TQvDLLProject ------------------------------------------------------------------------------------

TQvDLLProject::~TQvDLLProject() = default;

void TQvDLLProject::BeforeDestruction() {
  // The member is nulled before the log is freed, the same way as in Dispose, so whichever runs
  // second finds null and the log is freed once.
  if (qrl::TQvCustomLog* log = std::exchange(FLog, nullptr)) log->Free();
  qrl::TQRLInterfacedObject::BeforeDestruction();
}

vcl::String TQvDLLProject::GetName() { return u"DllTool"; }

qrl::TQvCustomLog* TQvDLLProject::CreateLog() { return qrl::NewLog<qrl::TQvCustomLog>(GetName(), true); }

vcl::IPtr<qrl::IQvApplicationContext> TQvDLLProject::CreateAppContext() {
  vcl::IPtr<qrl::IQvApplicationContext> global = qrl::GetGlobalAppContext();
  return global.As<qrl::IQvApplicationContextInternals>()->NewChildContext();
}

void TQvDLLProject::LoadStyle() {
  if (FIsInternalOLE) return;
  vcl::IPtr<IQvZefaStyleManagerACe> styles;
  // Without a style manager in the context the default look stays.
  if (!vcl::Supports(GetAppContext(), styles)) return;
  try {
    // Once per attach: the style the GUI project's preparation applied (or found missing) is not
    // looked for again.
    vcl::String problem;
    styles->ApplyStoredStyleOnce(ssZefa, problem);
  } catch (...) {
    // A style that cannot be set leaves the default look; the start-up goes on.
  }
}

void TQvDLLProject::ProcessAttach() {
  // The log comes first because Log and LogFmt raise ELogInstanceIsNil without one, and the very
  // next line writes to it.
  FLog = CreateLog();
  Log(qrl::llSeriousText, u"PROCESS_ATTACH");
  Log(qrl::llEnter, u"ProcessAttach");
  // Declared outside the try block, so on failure the leave line follows the exception line
  // written by the handler.
  vcl::TScopeExit logLeave([&] { Log(qrl::llLeave, u"ProcessAttach"); });
  try {
    FApplication = CreateApplication();
    FAppContext = CreateAppContext();

    const vcl::IPtr<IQvProject> self(static_cast<IQvProject*>(this));
    const vcl::IPtr<qrl::IQvApplicationContext> top = qrl::GetGlobalAppContext();
    vcl::IPtr<qrl::IQvSimpleIOC> types = DLLProjectTypes();
    if (!types) vcl::RaiseIntfCastError();
    FExtensions = types->New(kProjectExtensionsName).As<IQvProjectExtensions>();
    FExtensions.As<qrl::IQvAppContext2>()->ConnectToAppContext(GetAppContext());
    // The derived class adds its extensions before the register and initialize calls, so these
    // work on the completed composite.
    RegisterProjectExtensions(AttachExtensions().As<IQvProjectExtensionsInternals>());
    AttachExtensions()->RegisterAplicationContextExtensions(self, top);
    AttachExtensions()->InitializeAplicationContextExtensions(self, top);
    // With the default GetName the appended text is " (DllTool)".
    AppendProjectExeNameUpper(u" (" + GetName() + u")");

    AttachExtensions()->RunPreparation(self);
    AttachExtensions()->CheckActiveCodePage(self);
    AttachExtensions()->CheckLCIDCodePage(self);
    AttachApplication()->Initialize();
    AttachExtensions()->UpdateConfiguration(self);
    BeforeLoadStyle();
    LoadStyle();
    BeforeRun();
    AttachApplication()->Run();
  } catch (const vcl::Exception& E) {
    // Only the class library's exceptions are logged; others pass through unlogged. Either way the
    // exception reaches AttachStep, whose guard disposes of the project, and then the caller of
    // RunApp.
    LogFmt(qrl::llException, SLogExceptionOccurred, {E.ClassName(), E.Message()});
    throw;
  }
}

vcl::IPtr<IQvProjectExtensions> TQvDLLProject::AttachExtensions() {
  GetAppContext();
  return FExtensions;
}

vcl::IPtr<IQvApplication> TQvDLLProject::AttachApplication() {
  GetAppContext();
  return FApplication;
}

void TQvDLLProject::Dispose() {
  // Runs while the members are still in place. After a failed attach some of them may never have
  // been created, so an override has to check for null.
  BeforeDispose();
  if (FExtensions) {
    FExtensions.As<qrl::IQvDisposable>()->Dispose();
    FExtensions = nullptr;
  }
  if (FAppContext) {
    FAppContext.As<qrl::IQvDisposable>()->Dispose();
    FAppContext = nullptr;
  }
  // The log goes after the extensions and the context, so their disposal can still write to it.
  if (qrl::TQvCustomLog* log = std::exchange(FLog, nullptr)) log->Free();
  FApplication = nullptr;
}

void TQvDLLProject::Log(qrl::TQvFineLogLevel ALevel, vcl::StringView AText) {
  // The text that could not be logged becomes part of the exception message and is not lost.
  if (!FLog) throw ELogInstanceIsNil(vcl::Format(SLogNotAvailable, {vcl::String(AText)}));
  qrl::CFxLog::Log(FLog, ALevel, AText);
}

void TQvDLLProject::LogFmt(qrl::TQvFineLogLevel ALevel, vcl::StringView AText, qrl::TVarRecs AParams) {
  // The inner Format builds the finished line first; the outer one places it in the error text.
  if (!FLog) throw ELogInstanceIsNil(vcl::Format(SLogNotAvailable, {vcl::Format(AText, AParams)}));
  qrl::CFxLog::LogFmt(FLog, ALevel, AText, AParams);
}

void TQvDLLProject::SetErrorExitCode() { throw ENotImplemented(u"Method not implmented!"); }

vcl::String TQvDLLProject::ApplicationTitle() { throw ENotImplemented(u"Method not implmented!"); }

vcl::Integer TQvDLLProject::GetExitCode() { throw ENotImplemented(u"Method not implmented!"); }

vcl::IPtr<qrl::IQvApplicationContext> TQvDLLProject::GetAppContext() {
  if (!FAppContext) throw EAppContextIsNil(SAppContextNotAvailable);
  return FAppContext;
}

}  // namespace project
