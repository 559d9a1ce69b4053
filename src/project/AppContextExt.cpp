// The add-in base with a log.
#include "project/AppContextExt.h"

#include <atomic>

#include "base/Exceptions.h"
#include "runtime/QvLogs.h"

namespace project {

namespace {
// The atomic protects the pointer, not the log behind it: a caller that has already loaded it must
// finish writing before finalization frees the log.
std::atomic<qrl::TQvCustomLog*> gLog{nullptr};
}  // namespace

qrl::TQvCustomLog* AppContextExtensionLog() { return gLog.load(); }

qrl::TQvCustomLog* TQvACeWithLogSupport::GetLog() { return gLog.load(); }

// GetLog is virtual, so a derived add-in can redirect its output. The pointer is read once, so the
// checked log is the one written to.
void TQvACeWithLogSupport::Log(qrl::TQvFineLogLevel ALevel, vcl::StringView AText) {
  qrl::TQvCustomLog* log = GetLog();
  VCL_ASSERT(log != nullptr);
  qrl::CFxLog::Log(log, ALevel, AText);
}

void TQvACeWithLogSupport::LogFmt(qrl::TQvFineLogLevel ALevel, vcl::StringView AText, qrl::TVarRecs AParams) {
  qrl::TQvCustomLog* log = GetLog();
  VCL_ASSERT(log != nullptr);
  qrl::CFxLog::LogFmt(log, ALevel, AText, AParams);
}

// A repeated call keeps the existing log.
void InitializeAppContextExtUnit() {
  if (gLog.load()) return;
  gLog.store(qrl::NewLog<qrl::TQvCustomLog>(vcl::String(u"AppContextExtension"), true));
}

// The pointer is taken out before the log is freed, so later readers get null and a second call
// frees nothing.
void FinalizeAppContextExtUnit() {
  if (qrl::TQvCustomLog* log = gLog.exchange(nullptr)) log->Free();
}

}  // namespace project
