// The operating-system extension: the raise hook for the project's life.
#include "project/WindowsProject.h"

#include "project/ExceptionHookLog.h"
#include "project/ExceptionProvider.h"
#include "runtime/QvLogs.h"

namespace project {

namespace {

// Takes a use of the raise hook while the project is prepared and gives it back on disposal.
// DoRunPreparation notes in FHoldsHook whether there is a use to return and adds the notifier of
// ExceptionHookLog, if that log exists; DoDispose works from that flag. Progress is reported
// through Trace, which stays silent unless the ExceptionHooked log exists and is active.
void Trace(vcl::StringView AText) {
  qrl::TQvCustomLog* log = qrl::ExceptionHooked;
  if (log && log->Active()) qrl::CFxLog::Log(log, qrl::llDebug, AText);
}

}  // namespace

void TQvWindowsProject::DoRunPreparation(const TProjectPtr& AProject) {
  TQvProjectExtension::DoRunPreparation(AProject);
  const bool hooked = CFxExceptionProvider::Hook();
  // A hook already on counts this use as well.
  FHoldsHook = CFxExceptionProvider::IsHooked();
  if (!hooked) {
    AProject->Log(qrl::llDebug, u"Runtime exception system NOT hooked");
    return;
  }
  TQvExceptionHookLog* log = ExceptionHookLog;
  if (!log) return;
  Trace(u"Runtime exception system hooked");
  Trace(CFxExceptionProvider::AddNotifier(log->ExceptNotifier()) ? u"Exception notifier installed"
                                                                  : u"Exception notifier NOT installed");
  Trace(log->Active() ? u"ExceptionHookLog activated" : u"ExceptionHookLog NOT activated");
}

void TQvWindowsProject::DoDispose() {
  TQvProjectExtension::DoDispose();
  if (!FHoldsHook) return;
  // Cleared before Unhook is called, so a second dispose returns above and cannot give back a use
  // it does not hold.
  FHoldsHook = false;
  // The notifier is taken off only when Unhook answers True.
  if (!CFxExceptionProvider::Unhook()) return;
  Trace(u"Runtime exception system unhooked");
  TQvExceptionHookLog* log = ExceptionHookLog;
  if (log && CFxExceptionProvider::RemoveNotifier(log->ExceptNotifier())) Trace(u"Exception notifier uninstalled");
}

}  // namespace project
