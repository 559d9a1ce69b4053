// The log object: levels, the line format, the three targets and the one shared log file of the
// process with its rotation; the log configuration from QORVA.CFG and the logs manager.
//
// A log has a unique name, a level threshold, an enabled flag, targets, a stamp format and a line
// format. Every log of the process writes into one shared file (one file per process start, each
// line tagged with the log's name), into the calling thread's event monitor, or into the debugger
// output. Logs are made with NewLog, which registers the log and configures it at once, and freed
// with Free:
//
//   auto* log = qrl::NewLog<qrl::TQvCustomLog>(u"MyArea", true);
//   if (log->Active()) log->WriteEventFmt(qrl::logInfo, u"%d rows", {n});
//   log->Free();
//
// Configuration: QORVA.CFG, an INI file beside the module (or the file SetLogsConfigurationFile
// names), used only when it has both a "Client" and a "Server" section. It is read whenever a log
// is made; the logs manager's refresh timer does not run in this module unless started.
//
// Threads: logs are written from any thread. The file target takes the process-wide write lock
// (re-entrant); the memory target writes only the calling thread's monitor. Level, enabled flag,
// targets and formats may be reconfigured by another thread while a log writes; each is read whole.
#pragma once

#include <atomic>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Format.h"
#include "base/Object.h"
#include "base/ScopeGuard.h"
#include "base/Types.h"

namespace vcl {
class TCustomIniFile;
class TCriticalSection;
}  // namespace vcl

namespace qrl {

class TQvTimer;

/// Log levels; a smaller number is more severe. Configuration stores them as numbers.
enum TQvLogLevel : vcl::Byte {
  logSystem = 0, logCritical = 1, logError = 2, logWarning = 3, logNotice = 4, logInfo = 5, logDebug = 6
};

/// Fine levels of the event family; each maps to a log level (FineLogLevelMap).
enum TQvFineLogLevel : vcl::Byte {
  llSystem = 0, llCritical = 1, llException = 2, llWarning = 3, llEnter = 4, llLeave = 5,
  llSeriousText = 6, llText = 7, llDebug = 8
};

/// The log level of each fine level: 0, 1, 2, 3, 4, 4, 4, 5, 6.
inline constexpr TQvLogLevel FineLogLevelMap[9] = {logSystem, logCritical, logError, logWarning, logNotice,
                                                   logNotice, logNotice, logInfo, logDebug};

enum TQvLogTarget : vcl::Byte { ltFile = 0, ltMemory = 1, ltDebugString = 2 };

/// A set of targets, held as the bits 1 (file), 2 (memory) and 4 (debugger output) of one byte.
struct TQvLogTargets {
  vcl::Byte Bits = 0;
  constexpr TQvLogTargets() = default;
  constexpr TQvLogTargets(std::initializer_list<TQvLogTarget> ATargets) {
    for (TQvLogTarget t : ATargets) Bits |= static_cast<vcl::Byte>(1u << t);
  }
  constexpr bool Contains(TQvLogTarget AT) const { return (Bits >> AT) & 1u; }
  constexpr void Include(TQvLogTarget AT) { Bits |= static_cast<vcl::Byte>(1u << AT); }
  constexpr bool Empty() const { return Bits == 0; }
  friend constexpr bool operator==(TQvLogTargets AA, TQvLogTargets AB) { return AA.Bits == AB.Bits; }
};

/// A window message as the logs write it.
struct TMessage {
  vcl::Cardinal Msg = 0;
  vcl::Int64 WParam = 0;
  vcl::Int64 LParam = 0;
  vcl::Int64 Result = 0;
};

using TVarRecs = std::initializer_list<vcl::TVarRec>;

/// The abstract log: a level and an enabled flag, and the write operations.
class TQvMonitorLog : public vcl::TObject {
  VCL_CLASS(TQvMonitorLog, vcl::TObject)
 public:
  /// The effective threshold: an event is written when its level <= Level().
  TQvLogLevel Level() const { return GetLevel(); }
  /// True when the log is enabled (and, for a log of a group, the group is active).
  bool Active() const { return GetActive(); }

  virtual bool GetActive() const { return GetEnabled(); }
  virtual TQvLogLevel GetLevel() const { return FLevel.load(std::memory_order_relaxed); }
  /// Stores the level when it differs.
  virtual void SetLevel(TQvLogLevel Value);
  virtual bool GetEnabled() const { return FEnabled.load(std::memory_order_relaxed); }
  /// Stores the flag when it differs.
  virtual void SetEnabled(bool Value);

  // The write operations test only the level, never Active. None raises: a failed write is handed
  // to the log's error hook and goes no further.
  virtual void WriteEvent(TQvLogLevel ALevel, vcl::StringView AText) = 0;
  virtual void WriteEventFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams) = 0;
  virtual void WriteEventAndData(TQvLogLevel ALevel, vcl::StringView AText, const vcl::Char* AData,
                                 vcl::Integer ADataSize) = 0;
  virtual void WriteEventAndData(TQvLogLevel ALevel, vcl::StringView AText, vcl::StringView AData) = 0;
  virtual void WriteEventAndDataFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams,
                                    const vcl::Char* AData, vcl::Integer ADataSize) = 0;
  virtual void WriteEventAndDataFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams,
                                    vcl::StringView AData) = 0;
  virtual void WriteException(vcl::StringView AText, const std::exception& E, TQvLogLevel ALevel) = 0;
  virtual void WriteExceptionFmt(vcl::StringView AText, TVarRecs AParams, const std::exception& E,
                                 TQvLogLevel ALevel) = 0;
  virtual void WriteWndMessage(vcl::StringView AText, const TMessage& M, TQvLogLevel ALevel) = 0;
  virtual void WriteWndMessageFmt(vcl::StringView AText, TVarRecs AParams, const TMessage& M,
                                  TQvLogLevel ALevel) = 0;
  virtual void EnterSection(vcl::StringView AText, TQvLogLevel ALevel) = 0;
  virtual void EnterSection(vcl::StringView AText, TVarRecs AParams, TQvLogLevel ALevel) = 0;
  virtual void LeaveSection(vcl::StringView AText, TQvLogLevel ALevel) = 0;
  virtual void LeaveSection(vcl::StringView AText, TVarRecs AParams, TQvLogLevel ALevel) = 0;

  /// SetEnabled(false).
  void InternalDisable() { SetEnabled(false); }

 protected:
  TQvMonitorLog() = default;
  std::atomic<TQvLogLevel> FLevel{logSystem};
  std::atomic<bool> FEnabled{false};
};

/// A named log of the process: registered, configured, writing to the shared targets.
class TQvCustomLog : public TQvMonitorLog {
  VCL_CLASS(TQvCustomLog, TQvMonitorLog)
 public:
  /// Prefer NewLog, which also registers and configures the log. Raises EAssertionFailed when
  /// AName is empty or holds "." or ":", or when the log state does not exist (the unit is not
  /// initialised). The log starts disabled, without targets, at logSystem, with the stamp format
  /// "dd.mm.yyyy hh:nn:ss.zzz" and the line format "%s [%s] %s (%s)".
  TQvCustomLog(vcl::String AName, bool ACanReadConfiguration);
  /// Unregisters the log when it is still registered and the registry still exists.
  ~TQvCustomLog() override;

  /// Registers the log and runs the configuration read with its name, which configures every
  /// registered log that may read the configuration (this one included, through its most derived
  /// ReadConfiguration). NewLog calls it; call it yourself only for a log made with `new`.
  virtual void AfterConstruction();
  /// Unregisters the log, so that no configuration read reaches it any more, and deletes it.
  void Free();

  const vcl::String& Name() const { return FName; }
  bool CanFormatText() const { return FCanFormatText.load(std::memory_order_relaxed); }
  void SetCanFormatText(bool Value) { FCanFormatText.store(Value, std::memory_order_relaxed); }
  bool CanReadConfiguration() const { return FCanReadConfiguration; }
  vcl::String StampFormat() const;
  void SetStampFormat(const vcl::String& Value);
  vcl::String LineFormat() const;
  void SetLineFormat(const vcl::String& Value);
  TQvLogTargets Targets() const {
    TQvLogTargets targets;
    targets.Bits = FTargets.load(std::memory_order_relaxed);
    return targets;
  }
  void SetTargets(TQvLogTargets Value) { FTargets.store(Value.Bits, std::memory_order_relaxed); }
  vcl::Integer MemoryMaxLogCount() const { return FMemoryMaxLogCount.load(); }
  /// The group log this log belongs to, or null; not owned. A group that is freed first leaves its
  /// members without one.
  TQvCustomLog* SupperiorLog() const { return FSupperiorLog.load(); }
  /// Makes ALog (or none) the group of this log. A group that is this log, or that belongs to it
  /// however far up, raises EArgumentException and the log keeps the group it had.
  void SetSupperiorLog(TQvCustomLog* ALog);

  /// Enabled, and the superior log (when there is one) Active.
  bool GetActive() const override;
  /// The superior log's Level when it is assigned and Active; the log's own otherwise.
  TQvLogLevel GetLevel() const override;

  void WriteEvent(TQvLogLevel ALevel, vcl::StringView AText) override;
  /// Formats only when the level admits the event; a format that fails writes the raw text
  /// followed by " (FmtError!)".
  void WriteEventFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams) override;
  /// The line and then the ADataSize characters at AData (ending with CR LF), kept together in the
  /// file under the write lock. ADataSize 0 writes only the line.
  void WriteEventAndData(TQvLogLevel ALevel, vcl::StringView AText, const vcl::Char* AData,
                         vcl::Integer ADataSize) override;
  /// As above; the data is indented by two blanks when CanFormatText.
  void WriteEventAndData(TQvLogLevel ALevel, vcl::StringView AText, vcl::StringView AData) override;
  void WriteEventAndDataFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams, const vcl::Char* AData,
                            vcl::Integer ADataSize) override;
  void WriteEventAndDataFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams,
                            vcl::StringView AData) override;
  /// "Error in <AText> (<class name>):\r\n<message>".
  void WriteException(vcl::StringView AText, const std::exception& E, TQvLogLevel ALevel) override;
  void WriteExceptionFmt(vcl::StringView AText, TVarRecs AParams, const std::exception& E,
                         TQvLogLevel ALevel) override;
  /// "<AText> M-$<hex>(<dec>) LP-<d> WP-<d> Res-<d>".
  void WriteWndMessage(vcl::StringView AText, const TMessage& M, TQvLogLevel ALevel) override;
  void WriteWndMessageFmt(vcl::StringView AText, TVarRecs AParams, const TMessage& M,
                          TQvLogLevel ALevel) override;
  /// Two entries: AText (never taken as a format) and "-->".
  void EnterSection(vcl::StringView AText, TQvLogLevel ALevel) override;
  void EnterSection(vcl::StringView AText, TVarRecs AParams, TQvLogLevel ALevel) override;
  /// One entry: "<-- (AText)", or "<--" for an empty text.
  void LeaveSection(vcl::StringView AText, TQvLogLevel ALevel) override;
  void LeaveSection(vcl::StringView AText, TVarRecs AParams, TQvLogLevel ALevel) override;

  // Fine-level events. Written by this log when it is Active; otherwise by the fallback log when
  // that is Active and the mapped level is logError or more severe; otherwise not at all. The
  // writing log's Level still filters them. Enter writes "", the text (with "()" appended unless it
  // ends so) and "-->"; Leave writes "<-- (text)" (or "<--") and "".
  void SystemEvent(vcl::StringView AText) { FineEvent(llSystem, AText); }
  void SystemEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llSystem, AText, AParams); }
  void CriticalEvent(vcl::StringView AText) { FineEvent(llCritical, AText); }
  void CriticalEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llCritical, AText, AParams); }
  void ExceptionEvent(vcl::StringView AText) { FineEvent(llException, AText); }
  void ExceptionEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llException, AText, AParams); }
  void WarningEvent(vcl::StringView AText) { FineEvent(llWarning, AText); }
  void WarningEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llWarning, AText, AParams); }
  void EnterSectionEvent(vcl::StringView AText) { FineEvent(llEnter, AText); }
  /// The formatted text between "" and "-->".
  void EnterSectionEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llEnter, AText, AParams); }
  void LeaveSectionEvent(vcl::StringView AText) { FineEvent(llLeave, AText); }
  /// "<--" and "": the text is dropped.
  void LeaveSectionEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llLeave, AText, AParams); }
  void SeriousTextEvent(vcl::StringView AText) { FineEvent(llSeriousText, AText); }
  void SeriousTextEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llSeriousText, AText, AParams); }
  void TextEvent(vcl::StringView AText) { FineEvent(llText, AText); }
  void TextEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llText, AText, AParams); }
  void DebugEvent(vcl::StringView AText) { FineEvent(llDebug, AText); }
  void DebugEvent(vcl::StringView AText, TVarRecs AParams) { FineEventFmt(llDebug, AText, AParams); }

  /// Enabled, level logDebug: a log that writes everything without configuration.
  virtual void InitInternalLog();

  /// The first line of an entry: LineFormat filled with the stamp, the level, the thread ID in
  /// eight hexadecimal digits, the name and (when the format asks for a fifth argument) the working
  /// set, then the text, aligned at TextIndent when that is not negative. Raises when the format
  /// does not fit its arguments.
  virtual vcl::String FormatLine(vcl::TDateTime ATime, TQvLogLevel ALevel, vcl::StringView AText);
  /// The hook for a failed write; empty here.
  virtual void HandleWriteError(const std::exception& E) {}
  /// Reads the per-log keys (see the unit comment); specialised logs read theirs after these.
  virtual void ReadConfiguration(const vcl::TCustomIniFile& AIni);
  virtual TQvLogLevel GetDefaultLevel() const { return logSystem; }
  /// Hands one finished entry to the targets: memory, file, debugger output.
  virtual void WriteLine(const vcl::String& AText);
  virtual TQvLogTargets GetDefaultTargets() const { return {ltFile}; }
  virtual vcl::Integer GetDefaultMemoryMaxLogCount() const { return 50; }
  /// The log that writes severe fine-level events of an inactive log: the system log.
  virtual TQvCustomLog* GetFallbackLog() const;

  /// Every CR LF followed by two blanks, CR LF appended, two blanks in front with AIndentFirst.
  static vcl::String FormatText(vcl::StringView AText, bool AIndentFirst = false);
  /// AText formatted with AParams; when formatting raises, AText + " (FmtError!)".
  static vcl::String FormatSafe(vcl::StringView AText, TVarRecs AParams);
  /// The fine-level writer shared with CFxLog: the writing log for the mapped level (ALog when
  /// Active, else AFallback when Active and the level is logError or more severe, else null).
  static TQvCustomLog* ChooseWriter(TQvCustomLog* ALog, TQvCustomLog* AFallback, TQvLogLevel ALevel);
  /// The entries of a plain fine-level text event written by AWriter.
  static void WriteFineEntries(TQvCustomLog* AWriter, TQvFineLogLevel AFine, vcl::StringView AText);
  /// The entries of a formatted fine-level event written by AWriter.
  static void WriteFineEntriesFmt(TQvCustomLog* AWriter, TQvFineLogLevel AFine, vcl::StringView AText,
                                  TVarRecs AParams);

 protected:
  /// The four name-specific sections, in reading order: "Log.<name>", "<machine>:Logs",
  /// "<machine>:<name>", "<machine>:Log.<name>".
  std::vector<vcl::String> NameSections() const;

 private:
  void FineEvent(TQvFineLogLevel AFine, vcl::StringView AText);
  void FineEventFmt(TQvFineLogLevel AFine, vcl::StringView AText, TVarRecs AParams);
  void WriteFormatted(TQvLogLevel ALevel, vcl::StringView AText);
  /// Takes the log out of the registry and out of every registered log that names it as its group.
  void Unregister();

  mutable std::mutex FFormatLock;  // guards the two format texts
  // The formats once set; until then the defaults, which no log copies.
  vcl::String FStampFormat;
  vcl::String FLineFormat;
  bool FStampFormatSet = false;
  bool FLineFormatSet = false;
  const vcl::String FName;
  std::atomic<bool> FCanFormatText{true};
  const bool FCanReadConfiguration;
  std::atomic<TQvCustomLog*> FSupperiorLog{nullptr};
  std::atomic<vcl::Byte> FTargets{0};
  std::atomic<vcl::Integer> FMemoryMaxLogCount{50};
  bool FRegistered = false;
};

/// Makes a log of class T, registers it and configures it (AfterConstruction).
template <class T, class... Args>
T* NewLog(Args&&... AArgs) {
  T* log = new T(std::forward<Args>(AArgs)...);
  vcl::TScopeExit freeLog([&] { log->Free(); });
  log->AfterConstruction();
  freeLog.Dismiss();
  return log;
}

/// The logs manager: the refresh timer that re-reads the configuration.
class TQvLogsManager : public vcl::TObject {
  VCL_CLASS(TQvLogsManager, vcl::TObject)
 public:
  TQvLogsManager();
  /// Frees the timer (waiting for its thread).
  ~TQvLogsManager() override;
  /// Makes the timer "Logs" with the interval 10,000 ms and starts it with RefreshConfiguration.
  void StartRefreshThread();
  /// Interval := RefreshConfigurationInterval × 1000 (unsigned 32-bit), at least 10,000 ms; set on
  /// the timer when it exists and differs.
  void UpdateRefreshInterval();
  /// The tick: reads the configuration again (reporting through the log "LogsManager"); every
  /// exception is dropped.
  void RefreshConfiguration(vcl::TObject* Sender);
  /// The timer, or null before StartRefreshThread.
  TQvTimer* Timer() const { return FTimer.get(); }

 private:
  std::unique_ptr<TQvTimer> FTimer;
};

/// The process-wide log settings of the last configuration read.
class TQvLogSettings {
 public:
  TQvLogSettings() = delete;
  /// The folder of the log file, with a trailing "/"; empty until a configuration read.
  static vcl::String LogsDirectory();
  /// The log file's name (without folder).
  static vcl::String LogFileName();
  /// LogsDirectory + LogFileName.
  static vcl::String LogFilePath();
  static vcl::Cardinal RefreshConfigurationInterval();
  static vcl::Integer MaxLogSize();
  static vcl::Integer MaxLogFileParts();
  static vcl::Integer TextIndent();
  static vcl::String FileNameFormat();
  static vcl::String FileNameStamp();
  /// The start time of the log unit (the stamp of the file name).
  static vcl::TDateTime StartTime();
  /// False while file output is off after a failed write; a configuration read sets it again when
  /// the folder exists.
  static bool FolderAccessible();
  /// The names of the registered logs, in registration order.
  static std::vector<vcl::String> RegisteredLogNames();
  /// The registered log of that name (exact), or null.
  static TQvCustomLog* FindLog(vcl::StringView AName);
  /// True while ALog is in the registry (made by NewLog and not yet freed).
  static bool IsRegistered(const TQvCustomLog* ALog);
};

/// The configuration file: the file set by SetLogsConfigurationFile, else "QORVA.CFG" in the folder
/// of the module that holds this code.
vcl::String LogsConfigurationFile();
/// Points the configuration read at another file; an empty name restores the default.
void SetLogsConfigurationFile(const vcl::String& AFileName);
/// Reads the configuration: the global keys, then every registered log that may read it. Nothing
/// is read when the file is missing or lacks a "Client" or a "Server" section. With an empty AName
/// the refresh interval of the logs manager is updated too.
void ReadLogsConfiguration(const vcl::String& AName);
/// A batch of new logs (a unit making its logs one after another, each reading the configuration):
/// while the object lives, the reads on this thread take the file for missing, without looking again,
/// when it was missing as the batch began. With the file present the reads go on as always.
class TQvLogsConfigurationBatch {
 public:
  TQvLogsConfigurationBatch() noexcept;
  ~TQvLogsConfigurationBatch();
  TQvLogsConfigurationBatch(const TQvLogsConfigurationBatch&) = delete;
  TQvLogsConfigurationBatch& operator=(const TQvLogsConfigurationBatch&) = delete;

 private:
  bool FOuterMissing;  // the state of an enclosing batch
};
/// The logs manager; null outside the unit's life.
TQvLogsManager* GetLogsManager();
/// The host program's file name without folder and extension.
vcl::String HostProgramName();

/// Load-time work: the write lock, the start time and file name, the registry and the logs
/// manager (whose timer is not started). Needs the event monitor unit.
void InitializeLogUnit();
/// Unload-time work: frees the logs manager, the registry and the write lock. Logs that still
/// exist write to memory and the debugger output only.
void FinalizeLogUnit();

}  // namespace qrl
