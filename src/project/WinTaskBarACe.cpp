// The taskbar add-in.
#include "project/WinTaskBarACe.h"

#include <algorithm>

namespace project {

using core::TQvWindowHandle;

// Shows progress and tabs on the taskbar through one shell object, which DoInit obtains and
// DoDispose releases. The operations for a single window run through Succeeded, which turns a
// missing object, a failure code or an exception into False. The ...All operations collect the
// handles with TaskBarWindows and repeat the single-window call for each, ignoring its answer, so
// one failing window does not stop the rest. The wait window's progress is mapped onto these same
// operations.
vcl::Integer TaskBarProgressFlags(TQvTaskBarProgressState AValue) {
  switch (AValue) {
    case tbpsNone: return 0;
    case tbpsIndeterminate: return 1;
    case tbpsNormal: return 2;
    case tbpsError: return 4;
    case tbpsPaused: return 8;
  }
  return 0;
}

void TQvWinTaskBarACe::DoInit() {
  qrl::TQvApplicationContextExtension::DoInit();
  FTaskBarList3 = CreateTaskBarList();
}

void TQvWinTaskBarACe::DoDispose() {
  // From here on Succeeded answers False and the ...All operations return at once, so a call that
  // comes after disposal does nothing.
  FTaskBarList3.reset();
  qrl::TQvApplicationContextExtension::DoDispose();
}

std::unique_ptr<core::IQvShellTaskBarList> TQvWinTaskBarACe::CreateTaskBarList() {
  try {
    std::unique_ptr<core::IQvShellTaskBarList> list = NewTaskBarList();
    // Any code other than QV_S_OK counts as failure; the object just made is then destroyed as
    // list goes out of scope.
    if (!list || list->HrInit() != core::QV_S_OK) return nullptr;
    return list;
  } catch (...) {
    // A system without a taskbar: the add-in works without one.
    return nullptr;
  }
}

std::unique_ptr<core::IQvShellTaskBarList> TQvWinTaskBarACe::NewTaskBarList() {
  core::IQvUIBackend* backend = core::UIBackend();
  // No user interface (a module in a host without one): no taskbar, and nothing to raise about.
  if (!backend) return nullptr;
  std::unique_ptr<core::IQvShellTaskBarList> list = backend->NewTaskBarList();
  // CreateTaskBarList catches this, so for DoInit it ends as a null shell object, just like the
  // missing backend above.
  if (!list) throw core::EQvNoUserInterface(u"The user interface has no taskbar.");
  return list;
}

std::vector<TQvWindowHandle> TQvWinTaskBarACe::TaskBarWindows() {
  std::vector<TQvWindowHandle> windows;
  core::IQvUIBackend* backend = core::UIBackend();
  if (!backend) return windows;
  core::TQvApplicationWindows application;
  try {
    application = backend->ApplicationWindows();
  } catch (...) {
    return windows;  // nothing to address; the taskbar never raises
  }
  // One window stands for the application and comes first. Duplicates are not removed: a main form
  // that is also among Forms gets the same call twice with the same values.
  windows.push_back(application.MainFormOnTaskBar ? application.MainFormHandle : application.ApplicationHandle);
  for (const core::TQvScreenForm& form : application.Forms)
    if (form.HandleAllocated && form.Visible) windows.push_back(form.Handle);
  return windows;
}

bool TQvWinTaskBarACe::SetProgressState(TQvWindowHandle AHandle, TQvTaskBarProgressState AValue) {
  // Succeeded runs the lambda only after it has found FTaskBarList3 set, so the lambda needs no
  // null check; the other single-window operations rely on this too.
  return Succeeded([&] { return FTaskBarList3->SetProgressState(AHandle, TaskBarProgressFlags(AValue)); });
}

void TQvWinTaskBarACe::SetProgressStateAll(TQvTaskBarProgressState AValue) {
  // Each call would answer False anyway; returning here spares asking the backend for its windows.
  if (!FTaskBarList3) return;
  for (TQvWindowHandle window : TaskBarWindows()) SetProgressState(window, AValue);
}

bool TQvWinTaskBarACe::SetProgressValue(TQvWindowHandle AHandle, vcl::UInt64 ACurrent, vcl::UInt64 AMax) {
  return Succeeded([&] { return FTaskBarList3->SetProgressValue(AHandle, ACurrent, AMax); });
}

void TQvWinTaskBarACe::SetProgressValueAll(vcl::UInt64 ACurrent, vcl::UInt64 AMax) {
  if (!FTaskBarList3) return;
  for (TQvWindowHandle window : TaskBarWindows()) SetProgressValue(window, ACurrent, AMax);
}

void TQvWinTaskBarACe::ShowWaitProgress(vcl::Integer APosition, vcl::Integer AMax) {
  // Without a positive maximum there is no ratio to show. Otherwise a negative position is raised
  // to 0 before the cast, since -1 would become 18446744073709551615; a position above AMax is
  // passed on as it is.
  if (AMax <= 0) SetProgressStateAll(tbpsIndeterminate);
  else SetProgressValueAll(static_cast<vcl::UInt64>(std::max<vcl::Integer>(APosition, 0)), static_cast<vcl::UInt64>(AMax));
}

void TQvWinTaskBarACe::HideWaitProgress() { SetProgressStateAll(tbpsNone); }

bool TQvWinTaskBarACe::AddTab(TQvWindowHandle AHandle) {
  return Succeeded([&] { return FTaskBarList3->AddTab(AHandle); });
}

bool TQvWinTaskBarACe::DeleteTab(TQvWindowHandle AHandle) {
  return Succeeded([&] { return FTaskBarList3->DeleteTab(AHandle); });
}

bool TQvWinTaskBarACe::RegisterTab(TQvWindowHandle ATab, TQvWindowHandle AHandle) {
  return Succeeded([&] { return FTaskBarList3->RegisterTab(ATab, AHandle); });
}

bool TQvWinTaskBarACe::UnregisterTab(TQvWindowHandle ATab) {
  return Succeeded([&] { return FTaskBarList3->UnregisterTab(ATab); });
}

}  // namespace project
