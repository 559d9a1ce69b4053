// The process-wide named logs, the specialised log classes and CFxLog, the usual way to write to a
// log with a fine level.
//
// The unit's initialisation makes the 84 named logs in a fixed order (the system log first); each
// one is a process-wide variable of this namespace (log names with "~" or "/" have "_" in the
// variable's name: "ZefaBI~Group" is ZefaBI_Group). Group logs never write: they switch their
// members on and off together and impose their level on them.
//
//   qrl::CFxLog::Log(qrl::SysLog, qrl::llWarning, u"disk almost full");
//   qrl::CFxLog::Log(qrl::ProfilingSQL, qrl::llDebug, [&] { return ExpensiveText(); });
//   qrl::CFxLog::WithLogProc(myLog, u"Import", [&] { Import(); });
#pragma once

#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "base/Guid.h"
#include "runtime/QvLog.h"

namespace qrl {

class TQvServerLog : public TQvCustomLog {
  VCL_CLASS(TQvServerLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
};

/// The system log: the fallback of all other logs; default level logWarning.
class TQvSysLog : public TQvCustomLog {
  VCL_CLASS(TQvSysLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  TQvLogLevel GetDefaultLevel() const override { return logWarning; }
  /// None: the system log has no fallback.
  TQvCustomLog* GetFallbackLog() const override { return nullptr; }
};

class TQvClientLog : public TQvCustomLog {
  VCL_CLASS(TQvClientLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
};

class TQvRestoreDataLog : public TQvClientLog {
  VCL_CLASS(TQvRestoreDataLog, TQvClientLog)
 public:
  using TQvClientLog::TQvClientLog;
  TQvLogLevel GetDefaultLevel() const override { return logInfo; }
};

class TQvUpdateDataLog : public TQvClientLog {
  VCL_CLASS(TQvUpdateDataLog, TQvClientLog)
 public:
  using TQvClientLog::TQvClientLog;
  TQvLogLevel GetDefaultLevel() const override { return logInfo; }
};

/// The logs manager's own log.
class TQvLogsManagerLog : public TQvCustomLog {
  VCL_CLASS(TQvLogsManagerLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
};

/// Default target: memory.
class TQvOracleLog : public TQvCustomLog {
  VCL_CLASS(TQvOracleLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  TQvLogTargets GetDefaultTargets() const override { return {ltMemory}; }
};

/// A group log: supplies Enabled and Level to its members and never writes (WriteLine raises
/// EAssertionFailed, which the write operations swallow).
class TQvGroupLog : public TQvCustomLog {
  VCL_CLASS(TQvGroupLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  void WriteLine(const vcl::String& AText) override;
};

/// The script debugger's log: the debugger sections enabled by the key "Sections" ("*" for all,
/// else names separated by ";").
class TQvDebuggerLog : public TQvCustomLog {
  VCL_CLASS(TQvDebuggerLog, TQvCustomLog)
 public:
  TQvDebuggerLog(vcl::String AName, bool ACanReadConfiguration);
  /// The enabled section names, sorted without regard to case.
  std::vector<vcl::String> Sections() const;
  vcl::String DebuggerLineFormat() const;
  /// True when all sections are enabled or ADebuggerID is one of them (case ignored).
  bool IsDebuggerEnabled(vcl::StringView ADebuggerID) const;
  /// DebuggerLineFormat filled with AMsgType, ADebuggerID and AText, written with the data at
  /// logDebug. It does not test IsDebuggerEnabled; callers do.
  void WriteDebuggerEvent(vcl::StringView ADebuggerID, vcl::StringView AMsgType, vcl::StringView AText,
                          const vcl::Char* AData, vcl::Integer ADataSize);
  /// Keys "Sections" and "DebuggerLineFormat" after the inherited ones.
  void ReadConfiguration(const vcl::TCustomIniFile& AIni) override;

 private:
  mutable std::mutex FLock;
  std::vector<vcl::String> FSections;  // sorted by their upper-case form
  bool FAllSectionsEnabled = false;
  vcl::String FOldSections;
  vcl::String FDebuggerLineFormat;
};

/// SQL profiling: a threshold for the callers and the profile entry.
class TQvProfilingLog : public TQvCustomLog {
  VCL_CLASS(TQvProfilingLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  /// Milliseconds; callers log actions that take longer. Key "Threshold", default 60000.
  vcl::Cardinal Threshold() const { return FThreshold.load(); }
  /// Characters of the SQL text written; 0 or less writes all. Key "SQLOutputLength", default 20.
  vcl::Integer SQLOutputLength() const { return FSQLOutputLength.load(); }
  /// "<time> <packed class> <text>" (AActionCode -1) or "<time> <packed class> <O|C><code> <text>":
  /// the time zero-padded to ten digits, the text cut to SQLOutputLength with CR LF made blanks.
  void WriteProfileEvent(TQvLogLevel ALevel, vcl::StringView AText, vcl::Cardinal ATime, const vcl::TGUID& AClass,
                         vcl::Integer AActionCode, bool AIsObjectAction);
  void ReadConfiguration(const vcl::TCustomIniFile& AIni) override;

 private:
  std::atomic<vcl::Cardinal> FThreshold{60000};
  std::atomic<vcl::Integer> FSQLOutputLength{20};
};

/// The exception log with its exclusion lists. Default level logDebug.
class TQvErrorLog : public TQvCustomLog {
  VCL_CLASS(TQvErrorLog, TQvCustomLog)
 public:
  TQvErrorLog(vcl::String AName, bool ACanReadConfiguration);
  TQvLogLevel GetDefaultLevel() const override { return logDebug; }
  /// Class names separated by ";", upper case.
  vcl::String ExcludedExceptionClasses() const;
  /// Error codes separated by "," or ";".
  vcl::String ExcludedQvErrorCodes() const;
  /// Writes the exception at logError unless it is excluded: its class name is one of the excluded
  /// classes (whole names, case ignored), or it is the platform error (class name "QvError", case
  /// ignored; its code is its help context) with a code that is one of the excluded codes (whole
  /// numbers). Nothing for null.
  void LogException(const std::exception* E);
  /// True when LogException would write E.
  bool IsLogged(const std::exception& E) const;
  /// Keys "ExcludedExceptionClasses" and "ExcludedQvErrorCodes" after the inherited ones.
  void ReadConfiguration(const vcl::TCustomIniFile& AIni) override;

 protected:
  /// The hook for further lines about E (a call stack); empty here.
  virtual void WriteExceptionDetails(const std::exception& E) {}

 private:
  mutable std::mutex FLock;
  vcl::String FExcludedExceptionClasses;
  vcl::String FExcludedQvErrorCodes;
};

/// Default level logError.
class TQvFailedQueriesLog : public TQvErrorLog {
  VCL_CLASS(TQvFailedQueriesLog, TQvErrorLog)
 public:
  using TQvErrorLog::TQvErrorLog;
  TQvLogLevel GetDefaultLevel() const override { return logError; }
};

/// Window messages, filtered by number range and source text.
class TQvWinMsgLog : public TQvCustomLog {
  VCL_CLASS(TQvWinMsgLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  using TQvCustomLog::WriteWndMessage;
  /// Drops the message when MinWinMsg is not 0 and the number is below it, when MaxWinMsg is not 0
  /// and the number is above it, or when SourceContain is not empty and AText does not contain it
  /// (case-sensitive); otherwise writes it.
  void WriteWndMessage(vcl::StringView AText, const TMessage& M, TQvLogLevel ALevel) override;
  void ReadConfiguration(const vcl::TCustomIniFile& AIni) override;

 private:
  mutable std::mutex FLock;
  std::atomic<vcl::Cardinal> FMsgMin{0};
  std::atomic<vcl::Cardinal> FMsgMax{0};
  vcl::String FSourceContain;
};

/// Creation and destruction of objects.
class TQvObjectTrackingLog : public TQvCustomLog {
  VCL_CLASS(TQvObjectTrackingLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  /// "create [<owner class>.]<class> @<address>"; nothing for a null object.
  void WriteCreate(TQvLogLevel ALevel, const vcl::TObject* AObject, const vcl::TObject* AOwner);
  /// "destroy [<owner class>.]<class> @<address>"; nothing for a null object.
  void WriteDestroy(TQvLogLevel ALevel, const vcl::TObject* AObject, const vcl::TObject* AOwner);
};

/// Start-up stop watches; each operation does nothing unless the log itself is enabled.
class TQvStopWatchLog : public TQvCustomLog {
  VCL_CLASS(TQvStopWatchLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  void AfterUnitInitialization();
  void BeforeConnectonDialog();
  void BeforeLoginDialog();
  void AfterShellClick(vcl::StringView ACaption);
  void AfterShowSite(vcl::StringView AClassName);

 private:
  std::atomic<vcl::Cardinal> FStartRq{0};
  std::atomic<vcl::Cardinal> FStartSite{0};
};

/// The caller's watch of TQvSCMLog.
struct TQvLogWatchRec {
  vcl::Cardinal Start = 0;
  vcl::Cardinal LastStop = 0;
};

/// Service-control watches written as text events.
class TQvSCMLog : public TQvCustomLog {
  VCL_CLASS(TQvSCMLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  void StartWatch(TQvLogWatchRec& AWatch);
  void MeanTime(TQvLogWatchRec& AWatch, vcl::StringView AText);
  void StopWatch(TQvLogWatchRec& AWatch);
  /// "%4d:%s:%s.%s": hours (at least four characters), minutes, seconds, milliseconds.
  static vcl::String Elapsed(vcl::Cardinal AMilliseconds);
};

/// Printer texts. There are no printers on this system: the printer is given by its index, and
/// the printer count is always 0.
class TQvPrintLog : public TQvCustomLog {
  VCL_CLASS(TQvPrintLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  static vcl::String FormatPrinterIndexIn(vcl::Integer AIndex, vcl::StringView ARemark);
  static vcl::String FormatPrinterIndexOut(vcl::Integer APrinterIndex);
  static vcl::String FormatSetPrinterInfo(vcl::StringView ADevice, vcl::StringView ADriver, vcl::StringView APort,
                                          vcl::NativeUInt ADeviceMode, vcl::StringView ARemark);
  /// "PrinterIndex = <i>\r\n" and, with no printer at that index (always here),
  /// "PrinterIndex je mimo rozsah, Printers.Count = 0\r\n".
  static vcl::String GetPrinterInfo(vcl::Integer APrinterIndex);
};

/// Logs that join their group log as they are made.
class TQvWindowsInfoLog : public TQvCustomLog {
  VCL_CLASS(TQvWindowsInfoLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  /// Registers and configures the log, then joins "WindowsInfo~TaskGroup" and reads the
  /// configuration once more.
  void AfterConstruction() override;
};

#define QV_GROUP_MEMBER_LOG(Cls, Base)                                   \
  class Cls : public Base {                                              \
    VCL_CLASS(Cls, Base)                                                 \
   public:                                                               \
    Cls(vcl::String AName, bool ACanReadConfiguration);           \
  };

QV_GROUP_MEMBER_LOG(TQvUnusedNumbersLog, TQvCustomLog)
QV_GROUP_MEMBER_LOG(TQvZefaBILog, TQvCustomLog)
QV_GROUP_MEMBER_LOG(TQvNPSLog, TQvCustomLog)
QV_GROUP_MEMBER_LOG(TQvZefaDataProtectionReportExportErrorLog, TQvCustomLog)
QV_GROUP_MEMBER_LOG(TQvBusinessRollLog, TQvCustomLog)
QV_GROUP_MEMBER_LOG(TQvDatasetLog, TQvCustomLog)
QV_GROUP_MEMBER_LOG(TQvWebAPIMonitoringLog, TQvCustomLog)
#undef QV_GROUP_MEMBER_LOG

/// Web-interface profiling: key "Threshold" (default 0).
class TQvWebAPIMonitoringProfilingLog : public TQvWebAPIMonitoringLog {
  VCL_CLASS(TQvWebAPIMonitoringProfilingLog, TQvWebAPIMonitoringLog)
 public:
  using TQvWebAPIMonitoringLog::TQvWebAPIMonitoringLog;
  vcl::Cardinal Threshold() const { return FThreshold.load(); }
  void ReadConfiguration(const vcl::TCustomIniFile& AIni) override;

 private:
  std::atomic<vcl::Cardinal> FThreshold{0};
};

class TQvWebAPISecurityLog : public TQvWebAPIMonitoringLog {
  VCL_CLASS(TQvWebAPISecurityLog, TQvWebAPIMonitoringLog)
 public:
  using TQvWebAPIMonitoringLog::TQvWebAPIMonitoringLog;
  /// "Security condition: Field <name>(<description>), Allowed IDs: <ids joined by ",">" when the
  /// level admits it; null or empty AOIDs give "!!! empty can cause to show no records !!!".
  void FilterSecurityObjects(TQvLogLevel ALevel, vcl::StringView AName, vcl::StringView ADescription,
                             const std::vector<vcl::String>* AOIDs);
};

/// Changes of the process's GDI-object count around a procedure. This system has no GDI objects:
/// the count is always 0, so nothing is ever written and only the procedure runs.
class TQvGDIHandlesLog : public TQvCustomLog {
  VCL_CLASS(TQvGDIHandlesLog, TQvCustomLog)
 public:
  using TQvCustomLog::TQvCustomLog;
  /// Runs AProc; when the log is Active and the count differs afterwards (also when AProc raises,
  /// whose exception then passes on), writes the change at llWarning.
  void LogDifference(const std::function<void()>& AProc, vcl::StringView AInfo);
  /// The process's GDI-object count: 0 here.
  static vcl::Integer GdiObjectCount() { return 0; }
};

/// The static entry points for writing with a fine level.
class CFxLog {
 public:
  CFxLog() = delete;
  /// Nothing for a null log. Written by ALog when Active, else by SysLog when that is Active and
  /// the mapped level is logError or more severe: llEnter writes "", the text (with "()" appended
  /// unless it ends so) and "-->"; llLeave "<-- (text)" (or "<--") and ""; others the text.
  static void Log(TQvCustomLog* ALog, TQvFineLogLevel ALevel, vcl::StringView AText);
  /// Lazy text: AGetText is called only when ALog is Active and its Level admits the level.
  static void Log(TQvCustomLog* ALog, TQvFineLogLevel ALevel, const std::function<vcl::String()>& AGetText);
  /// Raises EAssertionFailed for a null log. As Log with the formatted text; llLeave writes "<--"
  /// and "" (the text is dropped); a failing format gives the raw text + " (FmtError!)".
  static void LogFmt(TQvCustomLog* ALog, TQvFineLogLevel ALevel, vcl::StringView AText, TVarRecs AParams);
  /// LogFmt when ALog is assigned and Active; nothing otherwise (no fallback).
  static void Log(TQvCustomLog* ALog, TQvFineLogLevel ALevel, vcl::StringView AText, TVarRecs AParams);
  /// The body wrapper of worker threads: llEnter/llLeave AThreadName around AProc when ALog is
  /// Active; an exception of AProc is written as "Thread %s has ended!" (llCritical) and not passed on.
  static void ThreadProc(TQvCustomLog* ALog, vcl::StringView AThreadName, const std::function<void()>& AProc);
  /// llEnter/llLeave AMethodName around AProc when ALog is Active (the leave also when AProc
  /// raises; the exception passes on); otherwise just AProc.
  static void WithLogProc(TQvCustomLog* ALog, vcl::StringView AMethodName, const std::function<void()>& AProc);
};

// The named logs: X(variable, class, name, after) in the order of creation; `after` is what
// happens right after the log is made.
#define QV_NAMED_LOGS(X)                                                                     \
  X(SysLog, TQvSysLog, "SysLog", None)                                                       \
  X(Proxy, TQvClientLog, "Proxy", None)                                                      \
  X(Debugger, TQvDebuggerLog, "Debugger", None)                                              \
  X(GenOID, TQvServerLog, "GenOID", None)                                                    \
  X(PersistChannel, TQvServerLog, "PersistChannel", None)                                    \
  X(ServerSocket, TQvServerLog, "ServerSocket", None)                                        \
  X(TCP, TQvCustomLog, "TCP", None)                                                          \
  X(PersistActionChannel, TQvCustomLog, "PersistActionChannel", None)                        \
  X(DynSqlPstAct, TQvCustomLog, "DynSqlPstAct", None)                                        \
  X(SQL, TQvGroupLog, "SQL", None)                                                           \
  X(PersistLoad, TQvCustomLog, "PersistLoad", JoinSQL)                                       \
  X(PersistCount, TQvCustomLog, "PersistCount", JoinSQL)                                     \
  X(PersistTest, TQvCustomLog, "PersistTest", JoinSQL)                                       \
  X(PersistInsert, TQvCustomLog, "PersistInsert", JoinSQL)                                   \
  X(PersistUpdate, TQvCustomLog, "PersistUpdate", JoinSQL)                                   \
  X(PersistDelete, TQvCustomLog, "PersistDelete", JoinSQL)                                   \
  X(PersistActionRead, TQvCustomLog, "PersistActionRead", JoinSQL)                           \
  X(PersistActionWrite, TQvCustomLog, "PersistActionWrite", JoinSQL)                         \
  X(ProfilingSQL, TQvProfilingLog, "ProfilingSQL", None)                                     \
  X(NonNativeClients, TQvCustomLog, "NonNativeClients", None)                                \
  X(PVSCommunications, TQvCustomLog, "PVSCommunications", None)                              \
  X(AS_TaskGroup, TQvGroupLog, "AS~TaskGroup", None)                                         \
  X(LogsManager, TQvLogsManagerLog, "LogsManager", None)                                     \
  X(RestoreData, TQvRestoreDataLog, "RestoreData", None)                                     \
  X(Oracle, TQvOracleLog, "Oracle", None)                                                    \
  X(Scripting, TQvCustomLog, "Scripting", None)                                              \
  X(ARCScripting, TQvCustomLog, "ARCScripting", None)                                        \
  X(UpdateData, TQvUpdateDataLog, "UpdateData", None)                                        \
  X(WinMsg, TQvWinMsgLog, "WinMsg", None)                                                    \
  X(ObjectTracking, TQvObjectTrackingLog, "ObjectTracking", None)                            \
  X(ModalWindows, TQvCustomLog, "ModalWindows", None)                                        \
  X(StopWatch, TQvStopWatchLog, "StopWatch", StartStopWatch)                                 \
  X(BOOperation, TQvCustomLog, "BOOperation", None)                                          \
  X(SCM, TQvSCMLog, "SCM", None)                                                             \
  X(Email, TQvCustomLog, "Email", None)                                                      \
  X(AccPreset, TQvCustomLog, "AccPreset", None)                                              \
  X(DigSec, TQvCustomLog, "DigSec", None)                                                    \
  X(FastSearch, TQvCustomLog, "FastSearch", None)                                            \
  X(Authentication, TQvCustomLog, "Authentication", None)                                    \
  X(FailedQueries, TQvFailedQueriesLog, "FailedQueries", None)                               \
  X(Print, TQvPrintLog, "Print", None)                                                       \
  X(PhoneDrivers, TQvCustomLog, "PhoneDrivers", None)                                        \
  X(Styles, TQvCustomLog, "Styles", None)                                                    \
  X(GridPaintMsg, TQvCustomLog, "GridPaintMsg", None)                                        \
  X(SiteOperation, TQvCustomLog, "SiteOperation", None)                                      \
  X(AfterSave, TQvCustomLog, "AfterSave", None)                                              \
  X(PLMValuation, TQvCustomLog, "PLMValuation", None)                                        \
  X(WindowsInfo_TaskGroup, TQvGroupLog, "WindowsInfo~TaskGroup", None)                       \
  X(WindowsInfo, TQvWindowsInfoLog, "WindowsInfo", None)                                     \
  X(ZOrderInfo, TQvWindowsInfoLog, "ZOrderInfo", None)                                       \
  X(AppServer, TQvGroupLog, "AppServer", None)                                               \
  X(ZefaHelp, TQvCustomLog, "ZefaHelp", None)                                                \
  X(HTTP, TQvCustomLog, "HTTP", None)                                                        \
  X(HTTPProxy, TQvCustomLog, "HTTPProxy", None)                                              \
  X(ZefaBI_Group, TQvGroupLog, "ZefaBI~Group", None)                                         \
  X(ZefaBI, TQvZefaBILog, "ZefaBI", None)                                                    \
  X(UnusedNumbers, TQvGroupLog, "UnusedNumbers", None)                                       \
  X(UnusedNumbers_Cleaner, TQvUnusedNumbersLog, "UnusedNumbers/Cleaner", None)               \
  X(UnusedNumbers_Cleaner_Threads, TQvUnusedNumbersLog, "UnusedNumbers/Cleaner/Threads", None) \
  X(UnusedNumbers_Server, TQvUnusedNumbersLog, "UnusedNumbers/Server", None)                 \
  X(UnusedNumbers_Client, TQvUnusedNumbersLog, "UnusedNumbers/Client", None)                 \
  X(NPS_Group, TQvGroupLog, "NPS~Group", None)                                               \
  X(NPS, TQvNPSLog, "NPS", None)                                                             \
  X(DataProtection_Group, TQvGroupLog, "DataProtection~Group", None)                         \
  X(DataProtectionReportExport, TQvZefaDataProtectionReportExportErrorLog, "DataProtectionReportExport", None) \
  X(BlobBusinessObject, TQvCustomLog, "BlobBusinessObject", None)                            \
  X(CRPPlan, TQvCustomLog, "CRPPlan", None)                                                  \
  X(Production, TQvCustomLog, "Production", None)                                            \
  X(Rolls_Group, TQvGroupLog, "Rolls~Group", None)                                           \
  X(RollOperation, TQvBusinessRollLog, "RollOperation", None)                                \
  X(DataSets_Group, TQvGroupLog, "DataSets~Group", None)                                     \
  X(WA_Group, TQvGroupLog, "WA~Group", None)                                                 \
  X(WA_Monitoring, TQvGroupLog, "WA~Monitoring", None)                                       \
  X(WA_RESTApplication_Memory, TQvWebAPIMonitoringLog, "WA/RESTApplication/Memory", None)    \
  X(WA_RESTApplication_ProfilingRequest, TQvWebAPIMonitoringProfilingLog, "WA/RESTApplication/ProfilingRequest", None) \
  X(WA_RESTApplication_Pool, TQvWebAPIMonitoringLog, "WA/RESTApplication/Pool", None)        \
  X(WA_RESTApplication_Security, TQvWebAPISecurityLog, "WA/RESTApplication/Security", None)  \
  X(ExceptionHooked, TQvCustomLog, "ExceptionHooked", None)                                  \
  X(ObjectSpace, TQvCustomLog, "ObjectSpace", None)                                          \
  X(StoreDoc, TQvCustomLog, "StoreDoc", None)                                                \
  X(WageCalculator, TQvCustomLog, "WageCalculator", None)                                    \
  X(EDI, TQvCustomLog, "EDI", None)                                                          \
  X(GDIHandles, TQvGDIHandlesLog, "GDIHandles", None)                                        \
  X(HeaderAndRowsAmounts, TQvCustomLog, "HeaderAndRowsAmounts", None)

#define QV_DECLARE_NAMED_LOG(Var, Cls, Name, After) extern Cls* Var;
QV_NAMED_LOGS(QV_DECLARE_NAMED_LOG)
#undef QV_DECLARE_NAMED_LOG

/// Load-time work (after the log unit): makes the named logs in their order; each construction
/// reads the configuration and reconfigures every log made so far.
void InitializeLogsUnit();
/// Unload-time work: frees the named logs in reverse order and clears their variables.
void FinalizeLogsUnit();

}  // namespace qrl
