// The error log "ExceptionHook": while the raise hook is on, every exception raised in the module
// is counted and, when the log is active, written with the call stack of its raise.
//
//   project::CFxExceptionProvider::AddNotifier(project::ExceptionHookLog->ExceptNotifier());
//   vcl::UInt64 raised = 0;
//   project::ExceptionHookLog->AtomicGetAndClear(raised);
#pragma once

#include <atomic>
#include <cstdint>

#include "project/QvDebugStack.h"
#include "runtime/QvLogs.h"

namespace project {

class TQvExceptionHookLog : public qrl::TQvErrorLog {
  VCL_CLASS(TQvExceptionHookLog, qrl::TQvErrorLog)
 public:
  using qrl::TQvErrorLog::TQvErrorLog;

  /// logError.
  qrl::TQvLogLevel GetDefaultLevel() const override { return qrl::logError; }
  /// Stores the number of exceptions notified since the last call in AExceptionCount and sets it
  /// to 0, in one atomic exchange; returns it as well.
  uint64_t AtomicGetAndClear(uint64_t& AExceptionCount);
  /// The notifier of this log for the raise hook.
  TQvExceptNotifyMethod ExceptNotifier() { return TQvExceptNotifyMethod(this, &TQvExceptionHookLog::ExceptNotifyProc); }

  /// Counts the exception, then writes it when the log is active; the process-wide profiler (when
  /// set) brackets the call.
  void ExceptNotifyProc(const std::exception* ExceptObj, void* ExceptAddr, bool OSException);

 protected:
  /// After the inherited lines: "CallStack:\r\n" and the stack text of E, when it has one.
  void WriteExceptionDetails(const std::exception& E) override;

 private:
  std::atomic<uint64_t> FExceptionCount{0};
};

/// The log "ExceptionHook"; null outside the unit's life.
extern TQvExceptionHookLog* ExceptionHookLog;

/// Load-time work (after the named logs): makes the log "ExceptionHook", which reads the
/// configuration.
void InitializeExceptionHookLogUnit();
/// Unload-time work: frees it.
void FinalizeExceptionHookLogUnit();

}  // namespace project
