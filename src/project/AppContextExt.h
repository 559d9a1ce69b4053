// The add-in base with a log: add-ins that report what they do write into the process-wide log
// "AppContextExtension", made by this unit's initialization.
//
//   class TQvMyACe : public project::TQvACeWithLogSupport { ... Log(qrl::llText, u"loaded"); };
#pragma once

#include "runtime/QvApplicationContext.h"
#include "runtime/QvLog.h"

namespace project {

class TQvACeWithLogSupport : public qrl::TQvApplicationContextExtension {
  VCL_CLASS(TQvACeWithLogSupport, qrl::TQvApplicationContextExtension)
 public:
  /// The log "AppContextExtension"; null outside this unit's life.
  virtual qrl::TQvCustomLog* GetLog();
  /// Writes through CFxLog::Log into GetLog; raises EAssertionFailed when there is no log.
  void Log(qrl::TQvFineLogLevel ALevel, vcl::StringView AText);
  /// Writes through CFxLog::LogFmt into GetLog; raises EAssertionFailed when there is no log.
  void LogFmt(qrl::TQvFineLogLevel ALevel, vcl::StringView AText, qrl::TVarRecs AParams);
};

/// The log "AppContextExtension"; null outside the unit's life.
qrl::TQvCustomLog* AppContextExtensionLog();
/// Load-time work: makes the log "AppContextExtension" (it reads the log configuration). Needs the
/// log unit.
void InitializeAppContextExtUnit();
/// Unload-time work: frees the log.
void FinalizeAppContextExtUnit();

}  // namespace project
