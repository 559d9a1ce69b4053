// The composite of a project's extensions.
#include "project/ProjectExtensions.h"

namespace project {

TQvProjectExtensions::TQvProjectExtensions()
    : fExtensions(std::make_unique<std::vector<vcl::IPtr<IQvProjectExtension>>>()) {}

template <class F>
void TQvProjectExtensions::ForEach(F&& AProc) {
  if (!fExtensions) return;
  // A copy, so an extension that registers another while the event runs does not disturb the walk.
  const std::vector<vcl::IPtr<IQvProjectExtension>> extensions = *fExtensions;
  for (const vcl::IPtr<IQvProjectExtension>& extension : extensions) AProc(extension);
}

void TQvProjectExtensions::RegisterExtension(const vcl::IPtr<IQvProjectExtension>& AExtension) {
  if (!AExtension) throw ECannotRegisterNil(u"Cannot register nil extension!");
  vcl::IPtr<qrl::IQvAppContext2> connectable = AExtension.As<qrl::IQvAppContext2>();
  connectable->ConnectToAppContext(GetAppContext());
  if (!fExtensions) fExtensions = std::make_unique<std::vector<vcl::IPtr<IQvProjectExtension>>>();
  fExtensions->push_back(AExtension);
}

void TQvProjectExtensions::RegisterExtensions(const std::vector<vcl::IPtr<IQvProjectExtension>>& AExtensions) {
  for (const vcl::IPtr<IQvProjectExtension>& extension : AExtensions) RegisterExtension(extension);
}

TContextPtr TQvProjectExtensions::GetAppContext() {
  if (!fAppContext) throw EProjectException(u"Aplikační kontext není k dispozici!");
  return fAppContext;
}

void TQvProjectExtensions::Dispose() {
  if (!fExtensions) return;
  for (const vcl::IPtr<IQvProjectExtension>& extension : *fExtensions)
    extension.As<qrl::IQvDisposable>()->Dispose();
  fExtensions.reset();
}

void TQvProjectExtensions::BeforeDestruction() {
  Dispose();
  fAppContext = nullptr;
}

void TQvProjectExtensions::OnError(const TProjectPtr& AProject, const std::exception* E, const vcl::String& AMessage) {
  ForEach([&](const auto& x) { x->OnError(AProject, E, AMessage); });
}

void TQvProjectExtensions::OnAbort(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->OnAbort(AProject); });
}

void TQvProjectExtensions::OnUnhandledException(const TProjectPtr& AProject, const std::exception* E,
                                                const vcl::String& AMessage) {
  ForEach([&](const auto& x) { x->OnUnhandledException(AProject, E, AMessage); });
}

void TQvProjectExtensions::RegisterAplicationContextExtensions(const TProjectPtr& AProject,
                                                               const TContextPtr& ATopAppContext) {
  AProject->Log(qrl::llEnter, u"RegisterAplicationContextExtensions");
  ForEach([&](const auto& x) { x->RegisterAplicationContextExtensions(AProject, ATopAppContext); });
  AProject->Log(qrl::llLeave, u"");
}

void TQvProjectExtensions::InitializeAplicationContextExtensions(const TProjectPtr& AProject,
                                                                 const TContextPtr& ATopAppContext) {
  AProject->Log(qrl::llEnter, u"InitializeAplicationContextExtensions");
  ForEach([&](const auto& x) { x->InitializeAplicationContextExtensions(AProject, ATopAppContext); });
  AProject->Log(qrl::llLeave, u"");
}

void TQvProjectExtensions::DisconnectedFromServer(const TProjectPtr& AProject, bool& ADisconnected) {
  ForEach([&](const auto& x) { x->DisconnectedFromServer(AProject, ADisconnected); });
}

void TQvProjectExtensions::InitializeLifeNotification() {
  ForEach([&](const auto& x) { x->InitializeLifeNotification(); });
}

void TQvProjectExtensions::FinalizeLifeNotification() {
  ForEach([&](const auto& x) { x->FinalizeLifeNotification(); });
}

void TQvProjectExtensions::RunPreparation(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->RunPreparation(AProject); });
}

void TQvProjectExtensions::AfterLogin(const TProjectPtr& AProject, bool AIsLogged) {
  ForEach([&](const auto& x) { x->AfterLogin(AProject, AIsLogged); });
}

void TQvProjectExtensions::CheckActiveCodePage(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->CheckActiveCodePage(AProject); });
}

void TQvProjectExtensions::CheckLCIDCodePage(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->CheckLCIDCodePage(AProject); });
}

void TQvProjectExtensions::CheckSingleVersion(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->CheckSingleVersion(AProject); });
}

void TQvProjectExtensions::UpdateConfiguration(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->UpdateConfiguration(AProject); });
}

void TQvProjectExtensions::SetNonInteractiveMode(const TProjectPtr& AProject,
                                                 const vcl::IPtr<IQvInteractiveACe>& AInteractiveACe) {
  ForEach([&](const auto& x) { x->SetNonInteractiveMode(AProject, AInteractiveACe); });
}

void TQvProjectExtensions::AboutConsoleApplication(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->AboutConsoleApplication(AProject); });
}

void TQvProjectExtensions::AboutFinishConsoleApplication(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->AboutFinishConsoleApplication(AProject); });
}

void TQvProjectExtensions::Stop(const TProjectPtr& AProject) {
  ForEach([&](const auto& x) { x->Stop(AProject); });
}

}  // namespace project
