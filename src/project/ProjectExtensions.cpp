// The composite of a project's extensions.
#include "project/ProjectExtensions.h"

#include "base/ScopeGuard.h"
#include "project/ProjectTexts.h"

namespace project {

// The list sits behind a pointer so that two states stay distinct: an empty list means nothing is
// registered yet, a null one means the composite was disposed. ForEach, RegisterExtension and
// Dispose all test for null.
TQvProjectExtensions::TQvProjectExtensions()
    : FExtensions(std::make_unique<std::vector<vcl::IPtr<IQvProjectExtension>>>()) {}

template <class F>
void TQvProjectExtensions::ForEach(F&& AProc) {
  if (!FExtensions) return;
  // A copy, so an extension that registers another while the event runs does not disturb the walk.
  // An extension that disposes the composite ends it: the disposed ones hear nothing more.
  const std::vector<vcl::IPtr<IQvProjectExtension>> extensions = *FExtensions;
  // The copy also holds a reference to each extension, keeping it alive for the walk. With A and B
  // registered, a C that A adds during an event misses that event and gets the next one.
  for (const vcl::IPtr<IQvProjectExtension>& extension : extensions) {
    // Tested before each call, because the previous extension may have disposed the composite.
    if (!FExtensions) return;
    AProc(extension);
  }
}

void TQvProjectExtensions::RegisterExtension(const vcl::IPtr<IQvProjectExtension>& AExtension) {
  if (!AExtension) throw ECannotRegisterNil(u"Cannot register nil extension!");
  vcl::IPtr<qrl::IQvAppContext2> connectable = AExtension.As<qrl::IQvAppContext2>();
  // Connecting comes before appending, so no event or Dispose from the composite reaches an
  // extension that failed to connect. The extension keeps the context given here; a later
  // ConnectToAppContext on the composite is not passed on to it.
  connectable->ConnectToAppContext(GetAppContext());
  // After Dispose the list is null; registering starts a new one and the composite passes events
  // on again.
  if (!FExtensions) FExtensions = std::make_unique<std::vector<vcl::IPtr<IQvProjectExtension>>>();
  // Duplicates are not filtered: an extension registered twice receives each event twice.
  FExtensions->push_back(AExtension);
}

void TQvProjectExtensions::RegisterExtensions(const std::vector<vcl::IPtr<IQvProjectExtension>>& AExtensions) {
  // Not all or nothing: for A, null, C the call raises at the second element, A stays registered
  // and C is never tried.
  for (const vcl::IPtr<IQvProjectExtension>& extension : AExtensions) RegisterExtension(extension);
}

TContextPtr TQvProjectExtensions::GetAppContext() {
  if (!FAppContext) throw EProjectException(SAppContextMissing);
  return FAppContext;
}

void TQvProjectExtensions::Dispose() {
  // FDisposing catches the nested call from an extension's own Dispose, which would otherwise
  // start the loop over from the first extension.
  if (!FExtensions || FDisposing) return;
  FDisposing = true;
  // Also resets the flag when an extension raises, so Dispose can be called again; that call
  // begins at the first extension, including those already disposed.
  vcl::TScopeExit endDisposing([&] { FDisposing = false; });
  // By position, each extension held while it is disposed: one that registers another meanwhile may
  // move the list.
  for (size_t i = 0; i < FExtensions->size(); ++i) {
    const vcl::IPtr<IQvProjectExtension> extension = (*FExtensions)[i];
    // Registration only demands IQvAppContext2, yet this cast needs IQvDisposable;
    // TQvProjectExtension supplies both.
    extension.As<qrl::IQvDisposable>()->Dispose();
  }
  // Only now do events stop: until every extension is disposed the list is still held and ForEach
  // still delivers.
  FExtensions.reset();
}

void TQvProjectExtensions::BeforeDestruction() {
  Dispose();
  // Dropped after Dispose, since an extension registered during disposal still needs the
  // composite's context.
  FAppContext = nullptr;
}

// A null project is not caught here but by the first extension's own check; with no extensions
// registered the call passes quietly.
void TQvProjectExtensions::OnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) {
  ForEach([&](const auto& AX) { AX->OnError(AProject, E, AMessage); });
}

void TQvProjectExtensions::OnAbort(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->OnAbort(AProject); });
}

void TQvProjectExtensions::OnUnhandledException(const TProjectPtr& AProject, const std::exception* E,
                                                const vcl::String& AMessage) {
  ForEach([&](const auto& AX) { AX->OnUnhandledException(AProject, E, AMessage); });
}

void TQvProjectExtensions::RegisterAplicationContextExtensions(const TProjectPtr& AProject,
                                                               const TContextPtr& ATopAppContext) {
  // Uses AProject before any extension can check it, so it must not be null even when the list is
  // empty.
  AProject->Log(qrl::llEnter, u"RegisterAplicationContextExtensions");
  ForEach([&](const auto& AX) { AX->RegisterAplicationContextExtensions(AProject, ATopAppContext); });
  AProject->Log(qrl::llLeave, u"");
}

void TQvProjectExtensions::InitializeAplicationContextExtensions(const TProjectPtr& AProject,
                                                                 const TContextPtr& ATopAppContext) {
  AProject->Log(qrl::llEnter, u"InitializeAplicationContextExtensions");
  // A pass of its own: when the sender has completed registration first, an extension can use
  // services that extensions after it have registered.
  ForEach([&](const auto& AX) { AX->InitializeAplicationContextExtensions(AProject, ATopAppContext); });
  AProject->Log(qrl::llLeave, u"");
}

void TQvProjectExtensions::DisconnectedFromServer(const TProjectPtr& AProject, bool& ADisconnected) {
  // All extensions share one variable: if the first sets true and the second leaves it alone, the
  // sender sees true; if the second sets false, it sees false.
  ForEach([&](const auto& AX) { AX->DisconnectedFromServer(AProject, ADisconnected); });
}

void TQvProjectExtensions::InitializeLifeNotification() {
  ForEach([&](const auto& AX) { AX->InitializeLifeNotification(); });
}

// Runs in registration order like the other events, not in reverse of InitializeLifeNotification.
void TQvProjectExtensions::FinalizeLifeNotification() {
  ForEach([&](const auto& AX) { AX->FinalizeLifeNotification(); });
}

void TQvProjectExtensions::RunPreparation(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->RunPreparation(AProject); });
}

void TQvProjectExtensions::AfterLogin(const TProjectPtr& AProject, bool AIsLogged) {
  ForEach([&](const auto& AX) { AX->AfterLogin(AProject, AIsLogged); });
}

void TQvProjectExtensions::CheckActiveCodePage(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->CheckActiveCodePage(AProject); });
}

void TQvProjectExtensions::CheckLCIDCodePage(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->CheckLCIDCodePage(AProject); });
}

void TQvProjectExtensions::CheckSingleVersion(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->CheckSingleVersion(AProject); });
}

void TQvProjectExtensions::UpdateConfiguration(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->UpdateConfiguration(AProject); });
}

void TQvProjectExtensions::SetNonInteractiveMode(const TProjectPtr& AProject,
                                                 const vcl::IPtr<IQvInteractiveACe>& AInteractiveACe) {
  ForEach([&](const auto& AX) { AX->SetNonInteractiveMode(AProject, AInteractiveACe); });
}

void TQvProjectExtensions::AboutConsoleApplication(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->AboutConsoleApplication(AProject); });
}

void TQvProjectExtensions::AboutFinishConsoleApplication(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->AboutFinishConsoleApplication(AProject); });
}

// The list is untouched, so extensions go on receiving events after Stop; only Dispose lets them
// go.
void TQvProjectExtensions::Stop(const TProjectPtr& AProject) {
  ForEach([&](const auto& AX) { AX->Stop(AProject); });
}

}  // namespace project
