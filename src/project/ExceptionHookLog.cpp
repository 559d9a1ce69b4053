// The error log of the raise hook.
#include "project/ExceptionHookLog.h"

#include "base/ScopeGuard.h"
#include "profiler/ProfilerACe.h"
#include "project/ExceptionProvider.h"

namespace project {

// Counts raised exceptions and logs them with their call stacks. ExceptNotifyProc adds to an
// atomic counter before it asks whether the log is active, so AtomicGetAndClear also reports
// raises that were not written. The log is created once by the initialization, and the
// finalization clears the global pointer, removes the notifier and only then frees the object.
TQvExceptionHookLog* ExceptionHookLog = nullptr;

uint64_t TQvExceptionHookLog::AtomicGetAndClear(uint64_t& AExceptionCount) {
  AExceptionCount = FExceptionCount.exchange(0);
  return AExceptionCount;
}

void TQvExceptionHookLog::ExceptNotifyProc(const std::exception* ExceptObj, void*, bool) {
  FExceptionCount.fetch_add(1);
  // This local reference keeps one profiler for the whole call, so ExitProc reaches the object
  // that got EnterProc, even when LogException raises.
  vcl::IPtr<profiler::IQvProfiler> eProfiler = profiler::ProcessEProfiler();
  static const vcl::String kMethod = u"ExceptNotifyProc";
  if (eProfiler) eProfiler->EnterProc(ClassName(), kMethod, nullptr);
  vcl::TScopeExit exitProc([&] { if (eProfiler) eProfiler->ExitProc(ClassName(), kMethod, nullptr); });
  if (Active()) LogException(ExceptObj);
}

void TQvExceptionHookLog::WriteExceptionDetails(const std::exception& E) {
  qrl::TQvErrorLog::WriteExceptionDetails(E);
  const vcl::String stack = CFxExceptionProvider::StackText(E);
  if (!stack.empty()) WriteEvent(qrl::logError, u"CallStack:\r\n" + stack);
}

void InitializeExceptionHookLogUnit() {
  if (!ExceptionHookLog) ExceptionHookLog = qrl::NewLog<TQvExceptionHookLog>(vcl::String(u"ExceptionHook"), true);
}

void FinalizeExceptionHookLogUnit() {
  TQvExceptionHookLog* log = ExceptionHookLog;
  ExceptionHookLog = nullptr;
  if (!log) return;
  // No raise may reach the log once it is gone.
  CFxExceptionProvider::RemoveNotifier(log->ExceptNotifier());
  log->Free();
}

}  // namespace project
