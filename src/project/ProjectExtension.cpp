// The base of project extensions.
#include "project/ProjectExtension.h"

#include "project/ProjectTexts.h"

namespace project {

// Called ahead of the hook in each operation that takes a project, so an override of a Do... hook
// can use AProject without testing it. Other arguments get no such promise unless the operation
// checks them itself.
void TQvProjectExtension::CheckProject(const TProjectPtr& AProject) {
  if (!AProject) throw EProjectException(u"Project cannot be nil!");
}

// E is passed on as given, null included; an override has to test it before use.
void TQvProjectExtension::OnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) {
  CheckProject(AProject);
  DoOnError(AProject, E, AMessage);
}

void TQvProjectExtension::OnAbort(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoOnAbort(AProject);
}

void TQvProjectExtension::OnUnhandledException(const TProjectPtr& AProject, const std::exception* E,
                                               const vcl::String& AMessage) {
  CheckProject(AProject);
  DoOnUnhandledException(AProject, E, AMessage);
}

void TQvProjectExtension::RegisterAplicationContextExtensions(const TProjectPtr& AProject,
                                                              const TContextPtr& ATopAppContext) {
  CheckProject(AProject);
  // Tested after the project, so with both null the project error wins. This exception descends
  // from EProjectException, and a handler for that class catches both.
  if (!ATopAppContext) throw EProjectExceptionNilTopAppContext(u"TopAppContext cannot be nil!");
  DoRegisterAplicationContextExtensions(AProject, ATopAppContext);
}

void TQvProjectExtension::InitializeAplicationContextExtensions(const TProjectPtr& AProject,
                                                                const TContextPtr& ATopAppContext) {
  CheckProject(AProject);
  // The class name tells the extensions apart in the log, since each one writes this frame; lines
  // logged by the hook fall inside it.
  AProject->Log(qrl::llEnter, ClassName() + u".InitializeAplicationContextExtensions");
  DoInitializeAplicationContextExtensions(AProject, ATopAppContext);
  // Reached only when the hook returns normally; an exception leaves the frame without its leave
  // line.
  AProject->Log(qrl::llLeave, u"");
}

// ADisconnected is both input and output: a hook that does not touch it, like the empty one of the
// base, keeps the sender's value.
void TQvProjectExtension::DisconnectedFromServer(const TProjectPtr& AProject, bool& ADisconnected) {
  CheckProject(AProject);
  DoDisconnectedFromServer(AProject, ADisconnected);
}

void TQvProjectExtension::InitializeLifeNotification() { DoInitializeLifeNotification(); }

void TQvProjectExtension::FinalizeLifeNotification() { DoFinalizeLifeNotification(); }

void TQvProjectExtension::RunPreparation(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoRunPreparation(AProject);
}

void TQvProjectExtension::AfterLogin(const TProjectPtr& AProject, bool AIsLogged) {
  CheckProject(AProject);
  DoAfterLogin(AProject, AIsLogged);
}

// The check hooks return nothing, so an override stops the event by raising; the composite then
// does not ask the extensions after it.
void TQvProjectExtension::CheckActiveCodePage(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoCheckActiveCodePage(AProject);
}

void TQvProjectExtension::CheckLCIDCodePage(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoCheckLCIDCodePage(AProject);
}

void TQvProjectExtension::CheckSingleVersion(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoCheckSingleVersion(AProject);
}

void TQvProjectExtension::UpdateConfiguration(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoUpdateConfiguration(AProject);
}

// Only the project is checked; a null AInteractiveACe reaches the hook.
void TQvProjectExtension::SetNonInteractiveMode(const TProjectPtr& AProject,
                                                const vcl::IPtr<IQvInteractiveACe>& AInteractiveACe) {
  CheckProject(AProject);
  DoSetNonInteractiveMode(AProject, AInteractiveACe);
}

void TQvProjectExtension::AboutConsoleApplication(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoAboutConsoleApplication(AProject);
}

void TQvProjectExtension::AboutFinishConsoleApplication(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoAboutFinishConsoleApplication(AProject);
}

// Releases nothing: the context stays stored and resources wait for DoDispose.
void TQvProjectExtension::Stop(const TProjectPtr& AProject) {
  CheckProject(AProject);
  DoStop(AProject);
}

// The context is stored first, so the hook can already call GetAppContext. Reading it back through
// GetAppContext also makes a null context raise before the hook runs.
void TQvProjectExtension::ConnectToAppContext(const TContextPtr& AAppContext) {
  FAppContext = AAppContext;
  DoConnectToAppContext(GetAppContext());
}

TContextPtr TQvProjectExtension::GetAppContext() {
  if (!FAppContext) throw EProjectException(SAppContextMissing);
  return FAppContext;
}

// Keeps the context, so GetAppContext still works after an explicit Dispose.
void TQvProjectExtension::Dispose() { DoDispose(); }

// Runs DoDispose again even after an explicit Dispose, so overrides must tolerate a second call.
// The context is dropped last because a hook may still need it while cleaning up.
void TQvProjectExtension::BeforeDestruction() {
  DoDispose();
  FAppContext = nullptr;
}

}  // namespace project
