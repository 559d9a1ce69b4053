// The log object, the shared log file, the log configuration and the logs manager.
#include "runtime/QvLog.h"

#include <algorithm>
#include <memory>
#include <cerrno>
#include <mutex>
#include <typeinfo>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/IniFiles.h"
#include "base/SyncObjs.h"
#include "base/SysError.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "os/FileSys.h"
#include "os/Process.h"
#include "runtime/QRLSystem.h"
#include "runtime/QRLTimers.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLogs.h"
#include "runtime/RuntimeTexts.h"
#include "os/system/SysFile.h"

namespace qrl {

namespace {

// Texts of the entries.
constexpr vcl::StringView kEnterMark = u"-->";
constexpr vcl::StringView kLeaveMark = u"<--";
constexpr vcl::StringView kLeaveFmt = u"<-- (%s)";
constexpr vcl::StringView kCallMark = u"()";
constexpr vcl::StringView kFmtError = u" (FmtError!)";
constexpr vcl::StringView kInternalError = u"WriteException Internal Error.";

const vcl::String kDefaultStampFormat = u"dd.mm.yyyy hh:nn:ss.zzz";
const vcl::String kDefaultLineFormat = u"%s [%s] %s (%s)";
const vcl::String kDefaultFileNameFormat = u"%s %s %s %s %s.log";
const vcl::String kDefaultFileNameStamp = u"yy-mm-dd hh-nn-ss-zzz";
// In bytes, as AppendToLogFile compares it with the size of the open file: 0x40000000 is 1 GiB.
constexpr vcl::Integer kDefaultMaxLogSize = 0x40000000;
constexpr vcl::Integer kDefaultMaxLogFileParts = 5;
constexpr vcl::Integer kMaxRotationAttempts = 10;
constexpr vcl::Integer kLookedUpLogParts = 100;  // more parts kept: the folder is listed instead
constexpr vcl::Cardinal kDefaultRefreshInterval = 60;
// The floor for the refresh timer: UpdateRefreshInterval turns the configured seconds into
// milliseconds and raises anything lower, so 5 becomes 5000 and then 10000.
constexpr vcl::Cardinal kMinRefreshIntervalMs = 10000;

// The edition identification of this platform build, which the log file name carries.
const vcl::String kSystemIdentification = u"ZEFALux";

// The process-wide log state.
struct TLogState {
  // Serialises writing to the log file as well as access to the names below. WriteEventAndData
  // holds it while WriteLine takes it again on the same thread, so it has to be re-entrant.
  vcl::TCriticalSection WriteLock;
  // Recursive because the configuration walk holds it while a log's ReadConfiguration may make or
  // free other logs, which register and unregister themselves under the same lock.
  std::recursive_mutex RegistryLock;
  // The logs are not owned here: each adds itself in AfterConstruction and takes itself out in
  // Unregister.
  std::vector<TQvCustomLog*> Registry;
  vcl::String LogsDirectory;  // guarded by WriteLock
  vcl::String LogFileName;    // guarded by WriteLock; made when first needed (FileNameOf)
  bool LogFileNameMade = false;  // guarded by WriteLock
  vcl::String FileNameFormat = kDefaultFileNameFormat;
  vcl::String FileNameStamp = kDefaultFileNameStamp;
  // Set once, before the state is published in gState, and not changed afterwards, so it is read
  // without a lock. Because it stays fixed, the same formats give the same file name at every
  // reading of the configuration.
  vcl::TDateTime StartTime = 0;
  std::atomic<vcl::Cardinal> RefreshConfigurationInterval{kDefaultRefreshInterval};
  std::atomic<vcl::Integer> MaxLogSize{kDefaultMaxLogSize};
  // Below 1 no parts are kept: a file that has grown too large is deleted instead of renamed.
  std::atomic<vcl::Integer> MaxLogFileParts{kDefaultMaxLogFileParts};
  // The column the entry texts are aligned to; a negative value turns the alignment off (see
  // FormatLine).
  std::atomic<vcl::Integer> TextIndent{-1};
  // True lets the next open create the file. It is set at the start, after a rotation, when the
  // path changes and after a failed write; AppendToLogFile clears it as it uses it.
  std::atomic<bool> FileCheck{true};
  // False stops all writing to the file. WriteLine clears it when an entry fails twice, and each
  // reading of the global configuration sets it afresh from whether the folder exists.
  std::atomic<bool> FolderAccessible{true};
  std::unique_ptr<TQvLogsManager> Manager;
};

// Null before InitializeLogUnit and after FinalizeLogUnit. Code that may run outside that span has
// to load it once, test it, and go on with the loaded pointer.
std::atomic<TLogState*> gState{nullptr};

std::mutex gConfigFileLock;
vcl::String gConfigFile;  // empty: beside the module
vcl::String gModuleConfigFile;  // the file beside the module, found once (every log reads it)

// An empty path becomes "/". That suits ExtractFileDir, which returns an empty text for a file
// directly under the root.
vcl::String IncludeTrailingDelimiter(const vcl::String& APath) {
  if (APath.empty() || APath.back() != u'/') return APath + u"/";
  return APath;
}

vcl::String ExtractFileName(vcl::StringView APath) {
  const size_t slash = APath.rfind(u'/');
  return vcl::String(slash == vcl::StringView::npos ? APath : APath.substr(slash + 1));
}

vcl::String ExtractFileDir(vcl::StringView APath) {
  const size_t slash = APath.rfind(u'/');
  return slash == vcl::StringView::npos ? vcl::String() : vcl::String(APath.substr(0, slash));
}

// Cuts at the last dot only, so "a.b.c" gives "a.b". A name whose only dot comes first, such as
// ".profile", is kept whole rather than becoming empty.
vcl::String WithoutExtension(vcl::StringView AName) {
  const size_t dot = AName.rfind(u'.');
  return vcl::String(dot == vcl::StringView::npos || dot == 0 ? AName : AName.substr(0, dot));
}

// A platform exception knows its own class name; for others the name comes from typeid, whose
// spelling is up to the compiler and may be mangled.
vcl::String ExceptionClassName(const std::exception& E) {
  if (const auto* e = dynamic_cast<const vcl::Exception*>(&E)) return e->ClassName();
  return vcl::Utf8ToString(typeid(E).name());
}

vcl::String ExceptionMessage(const std::exception& E) {
  if (const auto* e = dynamic_cast<const vcl::Exception*>(&E)) return e->Message();
  return vcl::Utf8ToString(E.what());
}

// The log file name from the formats; a format that does not fit falls back to the defaults.
vcl::String BuildLogFileName(const vcl::String& ANameFormat, const vcl::String& AStampFormat, vcl::TDateTime AStart) {
  const vcl::String program = HostProgramName();
  const vcl::String pid = vcl::UIntToStr(static_cast<vcl::UInt64>(os::Process::GetCurrentProcessId()));
  const vcl::String machine = QRLSystem::GetMachineName();
  auto build = [&](const vcl::String& AFmt, const vcl::String& AStamp) {
    const vcl::String when = vcl::FormatDateTime(AStamp, AStart);
    // The order of these arguments is what a configured FileNameFormat relies on: stamp, program,
    // process id, machine, edition. Changing it changes the meaning of existing configurations.
    return vcl::Format(AFmt, {when, program, pid, machine, kSystemIdentification});
  };
  vcl::String name;
  try {
    name = build(ANameFormat, AStampFormat);
  } catch (const std::exception&) {
    name = build(kDefaultFileNameFormat, kDefaultFileNameStamp);
  }
  // The name must stay one file in the log folder.
  std::replace(name.begin(), name.end(), u'/', u'_');
  return name;
}

// The log file's name (the caller holds the write lock). It is made from the start time when first
// needed: a process whose logs write nothing never asks for the program name, machine or time zone.
const vcl::String& FileNameOf(TLogState& AState) {
  if (!AState.LogFileNameMade) {
    AState.LogFileName = BuildLogFileName(AState.FileNameFormat, AState.FileNameStamp, AState.StartTime);
    AState.LogFileNameMade = true;
  }
  return AState.LogFileName;
}

// Renames ignoring failures.
void MoveIgnoring(const vcl::String& AFrom, const vcl::String& ATo) {
  // The result is dropped on purpose of the contract: a part that cannot be moved must not keep
  // the rotation from going on with the others.
  os::sys::RenameFile(vcl::StringToUtf8(AFrom).c_str(), vcl::StringToUtf8(ATo).c_str());
}

// The numbers of the parts of APath present in its folder (the names APath + "." + a number from 1
// to AParts), the highest first. A small limit looks each name up; a larger one lists the folder, so
// that a limit up to the Integer's end costs no walk over every name below it.
std::vector<vcl::Integer> PresentLogParts(const vcl::String& APath, vcl::Integer AParts) {
  std::vector<vcl::Integer> parts;
  if (AParts < 1) return parts;
  if (AParts <= kLookedUpLogParts) {
    for (vcl::Integer i = AParts; i >= 1; --i)
      if (os::FileSys::FileExists(APath + u"." + vcl::IntToStr(i))) parts.push_back(i);
    return parts;
  }
  const vcl::String name = ExtractFileName(APath);
  const vcl::String prefix = name + u".";
  bool listed = false;  // the log file being rotated is in the listing: the folder could be read
  for (const os::FileInfo& file : os::FileSys::FindFiles(ExtractFileDir(APath), u"*")) {
    if (file.Name == name) listed = true;
    if (file.Name.size() <= prefix.size() || file.Name.compare(0, prefix.size(), prefix) != 0) continue;
    const vcl::StringView digits = vcl::StringView(file.Name).substr(prefix.size());
    // Ten digits are enough for the largest Integer, 2147483647, and keep the sum below well
    // inside 64 bits. A leading zero is refused because IntToStr never gives one: "x.log.7" counts
    // as a part, "x.log.07" does not. The size test above guarantees at least one digit.
    if (digits.size() > 10 || digits[0] == u'0' ||
        !std::all_of(digits.begin(), digits.end(), [](char16_t AC) { return AC >= u'0' && AC <= u'9'; }))
      continue;  // not a name the rotation gives
    int64_t number = 0;
    for (char16_t c : digits) number = number * 10 + (c - u'0');
    // A part above the limit, left from a time when more were kept, is not reported and so stays
    // in the folder untouched.
    if (number <= AParts) parts.push_back(static_cast<vcl::Integer>(number));
  }
  if (!listed) {
    // A folder that can be written but not listed: the parts are looked up from the first to the
    // first one missing. Each then moves to a name that is free, so no part is overwritten.
    parts.clear();
    for (vcl::Integer i = 1; i <= AParts && os::FileSys::FileExists(APath + u"." + vcl::IntToStr(i)); ++i)
      parts.push_back(i);
  }
  // Sorting through reverse iterators gives descending order, which RotateLogFiles depends on:
  // part i + 1 has to be out of the way before part i takes its name.
  std::sort(parts.rbegin(), parts.rend());
  return parts;
}

// Shifts the parts: part MaxLogFileParts goes, the others move up, the file becomes part 1.
void RotateLogFiles(const vcl::String& APath, vcl::Integer AParts) {
  auto part = [&](vcl::Integer AI) { return APath + u"." + vcl::IntToStr(AI); };
  // With a limit of 5 and parts 5, 3 and 1 present, 5 is deleted, 3 becomes 4, 1 becomes 2, and
  // the log file then becomes 1. Going upwards instead, 1 would replace 2 before 2 had moved.
  for (const vcl::Integer i : PresentLogParts(APath, AParts)) {
    if (i == AParts)
      os::sys::DeleteFile(vcl::StringToUtf8(part(i)).c_str());
    else
      MoveIgnoring(part(i), part(i + 1));
  }
  if (AParts >= 1) {
    MoveIgnoring(APath, part(1));
  } else {
    os::sys::DeleteFile(vcl::StringToUtf8(APath).c_str());
  }
}

// Appends one entry to the log file (the caller holds the write lock).
void AppendToLogFile(TLogState& AState, const vcl::String& AText) {
  // The directory already ends in a slash (ReadGlobalLogsConfiguration sees to it), so the two are
  // simply joined.
  const vcl::String path = AState.LogsDirectory + FileNameOf(AState);
  const std::string file = vcl::StringToUtf8(path);
  // The folder may be shared (the temporary folder): a link or a pipe in place of the file is
  // refused, not followed into another file or waited on.
  unsigned flags = os::sys::ofWrite | os::sys::ofAppend | os::sys::ofNoFollow | os::sys::ofNonBlock;
  // Creation is asked for only once per FileCheck. If the file disappears between two entries, the
  // next open fails, and WriteLine sets FileCheck again and retries, which makes the file anew.
  if (AState.FileCheck.exchange(false)) flags |= os::sys::ofCreate;
  int fd = -1;
  if (const int err = os::sys::OpenFile(file.c_str(), flags, 0666, fd)) vcl::RaiseLastOSError(err);
  os::sys::FileStat st;
  // A size that cannot be read counts as 0, which also means that this entry causes no rotation.
  const int64_t sizeBefore = os::sys::StatFile(fd, st) == 0 ? st.Size : 0;
  const std::string bytes = vcl::StringToUtf8(AText);
  size_t done = 0;
  const int error = os::sys::WriteFile(fd, bytes.data(), bytes.size(), done);
  if (error != 0 && done > 0) {
    // A full disk took part of the entry: the part goes again, so that the next entry does not
    // run on in the same line. Only when the file still ends with that part.
    os::sys::FileStat after;
    // Say the file had 500 bytes and 20 of 80 were written. At 520 bytes it is cut back to 500; at
    // 530 another process has appended in the meantime, and cutting would destroy its entry, so
    // the part stays.
    if (os::sys::StatFile(fd, after) == 0 && after.Size == sizeBefore + static_cast<int64_t>(done))
      os::sys::TruncateFile(fd, sizeBefore);
  }
  // Closed before the error is raised, so that a failed write does not leak the descriptor, and
  // before the rotation renames the file.
  os::sys::CloseFile(fd);
  if (error != 0) vcl::RaiseLastOSError(error);
  // The size before this entry decides, so the file passes the limit before it is rotated. With a
  // limit of 1000, an entry that takes it from 990 to 1040 changes nothing; the next one is still
  // appended here, and then the file is moved away.
  if (sizeBefore > static_cast<int64_t>(AState.MaxLogSize.load())) {
    const vcl::Integer parts = AState.MaxLogFileParts.load();
    // As many attempts as parts are kept, but never more than a moment's worth of pauses under the
    // write lock.
    const vcl::Integer attempts = std::clamp<vcl::Integer>(parts, 1, kMaxRotationAttempts);
    // The first rotation that does not raise ends the loop. With 5 parts the pauses add up to at
    // most half a second, with 50 parts to one second, and with 0 parts there is a single attempt.
    for (vcl::Integer attempt = 0; attempt < attempts; ++attempt) {
      try {
        RotateLogFiles(path, parts);
        break;
      } catch (...) {
        vcl::Sleep(100);
      }
    }
    // The file has been moved or deleted, so the next entry must be allowed to create a new one.
    // This is set even when every attempt failed; opening with ofCreate does no harm to a file
    // that is still there.
    AState.FileCheck.store(true);
  }
}

// The target text: words "file", "memory", "debugstring" cut at "," and ";".
TQvLogTargets ParseTargets(const vcl::String& AText, TQvLogTargets ADefaults) {
  const vcl::String trimmed = vcl::Trim(AText);
  if (trimmed.empty()) return ADefaults;
  TQvLogTargets result;
  size_t start = 0;
  // The bound includes the size itself, so a text ending in a separator yields one last empty
  // piece, which matches nothing. After the last piece start is size + 1, which ends the loop.
  while (start <= trimmed.size()) {
    size_t end = trimmed.find_first_of(u",;", start);
    if (end == vcl::String::npos) end = trimmed.size();
    const vcl::String piece = vcl::Trim(vcl::StringView(trimmed).substr(start, end - start));
    if (vcl::SameText(piece, u"file"))
      result.Include(ltFile);
    else if (vcl::SameText(piece, u"memory"))
      result.Include(ltMemory);
    else if (vcl::SameText(piece, u"debugstring"))
      result.Include(ltDebugString);
    start = end + 1;
  }
  return result;
}

void ReadGlobalLogsConfiguration(TLogState& AState, const vcl::TCustomIniFile& AIni) {
  // Settings are read in two layers: first the section "Logs" with the built-in defaults, then the
  // section of this machine with the values just read as defaults. A key missing from the
  // machine's section therefore keeps the general value.
  vcl::Integer interval = AIni.ReadInteger(u"Logs", u"RefreshConfigurationInterval", kDefaultRefreshInterval);
  vcl::String directory = AIni.ReadString(u"Logs", u"LogsDirectory", QRLSystem::GetTempDir());
  vcl::String nameFormat = AIni.ReadString(u"Logs", u"FileNameFormat", kDefaultFileNameFormat);
  vcl::String nameStamp = AIni.ReadString(u"Logs", u"FileNameStamp", kDefaultFileNameStamp);
  vcl::Integer maxSize = AIni.ReadInteger(u"Logs", u"MaxLogSize", kDefaultMaxLogSize);
  vcl::Integer maxParts = AIni.ReadInteger(u"Logs", u"MaxLogFileParts", kDefaultMaxLogFileParts);
  vcl::Integer indent = AIni.ReadInteger(u"Logs", u"TextIndent", -1);

  const vcl::String machine = QRLSystem::GetMachineName() + u":Logs";
  interval = AIni.ReadInteger(machine, u"RefreshConfigurationInterval", interval);
  directory = AIni.ReadString(machine, u"LogsDirectory", directory);
  nameFormat = AIni.ReadString(machine, u"FileNameFormat", nameFormat);
  nameStamp = AIni.ReadString(machine, u"FileNameStamp", nameStamp);
  maxSize = AIni.ReadInteger(machine, u"MaxLogSize", maxSize);
  maxParts = AIni.ReadInteger(machine, u"MaxLogFileParts", maxParts);
  indent = AIni.ReadInteger(machine, u"TextIndent", indent);

  AState.RefreshConfigurationInterval.store(static_cast<vcl::Cardinal>(interval));
  AState.MaxLogSize.store(maxSize);
  AState.MaxLogFileParts.store(maxParts);
  AState.TextIndent.store(indent);

  directory = IncludeTrailingDelimiter(directory);
  {
    // Held only for this block and released before the registry lock is taken below, so this
    // function never holds both.
    std::lock_guard writing(AState.WriteLock);
    AState.FileNameFormat = nameFormat;
    AState.FileNameStamp = nameStamp;
    const vcl::String fileName = BuildLogFileName(nameFormat, nameStamp, AState.StartTime);
    // The formats are stored before this comparison, so a name not made yet is built from the new
    // ones and compares equal. An unchanged configuration leaves the current file in use; a
    // changed directory or name switches to another file, which may have to be created.
    if (directory != AState.LogsDirectory || fileName != FileNameOf(AState)) {
      AState.LogsDirectory = directory;
      AState.LogFileName = fileName;
      AState.FileCheck.store(true);
    }
    // This is also how writing to the file resumes after WriteLine has given up: once the folder
    // exists at a later reading, the flag is true again.
    AState.FolderAccessible.store(os::FileSys::DirectoryExists(directory));
  }

  std::lock_guard<std::recursive_mutex> guard(AState.RegistryLock);
  // A log's ReadConfiguration may make or free logs: the walk goes over a copy and skips a log
  // freed meanwhile (a log made meanwhile has read the configuration in its own construction).
  const std::vector<TQvCustomLog*> logs = AState.Registry;
  for (TQvCustomLog* log : logs) {
    const auto& registry = AState.Registry;
    if (std::find(registry.begin(), registry.end(), log) == registry.end()) continue;
    if (log->CanReadConfiguration()) log->ReadConfiguration(AIni);
  }
}

}  // namespace

// ---- TQvMonitorLog -------------------------------------------------------------------------------

void TQvMonitorLog::SetLevel(TQvLogLevel Value) {
  // Nothing is stored when the value is the same. The configuration is read again whenever a log
  // is made, and an unneeded store would take the cache line away from the threads that check the
  // level at each entry.
  if (FLevel.load(std::memory_order_relaxed) != Value) FLevel.store(Value, std::memory_order_relaxed);
}

void TQvMonitorLog::SetEnabled(bool Value) {
  if (FEnabled.load(std::memory_order_relaxed) != Value) FEnabled.store(Value, std::memory_order_relaxed);
}

// ---- TQvCustomLog --------------------------------------------------------------------------------

TQvCustomLog::TQvCustomLog(vcl::String AName, bool ACanReadConfiguration)
    : FName(std::move(AName)), FCanReadConfiguration(ACanReadConfiguration) {
  VCL_ASSERT(!FName.empty());
  // Both characters are separators in the section names built by NameSections, such as "Log.Net"
  // or "PC1:Net"; a name containing one could be mistaken for another section.
  VCL_ASSERT(FName.find(u'.') == vcl::String::npos && FName.find(u':') == vcl::String::npos);
  VCL_ASSERT(gState.load() != nullptr);
  // A log stays off until a configuration or its owner turns it on.
  SetEnabled(false);
}

TQvCustomLog::~TQvCustomLog() { Unregister(); }

// May run more than once: Free calls it and the destructor calls it again, when FRegistered is
// already false. Without a log state there is no registry left to leave.
void TQvCustomLog::Unregister() {
  TLogState* state = gState.load();
  if (!state) return;
  std::lock_guard<std::recursive_mutex> guard(state->RegistryLock);
  auto& registry = state->Registry;
  if (FRegistered) registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
  FRegistered = false;
  // Members of a group that goes first are left on their own, not holding the freed group.
  for (TQvCustomLog* log : registry) {
    // A fresh copy for each log, because a failed exchange overwrites the expected value with what
    // it found. The exchange clears the link only if it still points to this log.
    TQvCustomLog* self = this;
    log->FSupperiorLog.compare_exchange_strong(self, nullptr);
  }
}

// Registration comes first, because the reading that follows configures only the logs in the
// registry. That reading goes over all registered logs, not just the new one. The search keeps a
// second call from entering the log twice.
void TQvCustomLog::AfterConstruction() {
  TLogState* state = gState.load();
  VCL_ASSERT(state != nullptr);
  {
    std::lock_guard<std::recursive_mutex> guard(state->RegistryLock);
    if (std::find(state->Registry.begin(), state->Registry.end(), this) == state->Registry.end())
      state->Registry.push_back(this);
    FRegistered = true;
  }
  ReadLogsConfiguration(FName);
}

// Unregisters before the deletion starts: by the time the base destructor runs, the derived parts
// are already gone, and a configuration walk on another thread must not find the log in that
// condition.
void TQvCustomLog::Free() {
  Unregister();
  delete this;
}

vcl::String TQvCustomLog::StampFormat() const {
  std::lock_guard<std::mutex> guard(FFormatLock);
  // The flag, not an empty text, tells whether a format was set, so an empty format can be set on
  // purpose.
  return FStampFormatSet ? FStampFormat : kDefaultStampFormat;
}

void TQvCustomLog::SetStampFormat(const vcl::String& Value) {
  std::lock_guard<std::mutex> guard(FFormatLock);
  FStampFormat = Value;
  FStampFormatSet = true;
}

vcl::String TQvCustomLog::LineFormat() const {
  std::lock_guard<std::mutex> guard(FFormatLock);
  return FLineFormatSet ? FLineFormat : kDefaultLineFormat;
}

void TQvCustomLog::SetLineFormat(const vcl::String& Value) {
  std::lock_guard<std::mutex> guard(FFormatLock);
  FLineFormat = Value;
  FLineFormatSet = true;
}

// If A belongs to B, then B.SetSupperiorLog(A) walks from A to B, meets itself and raises, leaving
// the old link in place. Null takes the log out of its group.
void TQvCustomLog::SetSupperiorLog(TQvCustomLog* ALog) {
  // Active and Level ask the group up the chain: a chain back to this log would never end.
  for (const TQvCustomLog* log = ALog; log; log = log->FSupperiorLog.load())
    if (log == this) throw vcl::EArgumentException(vcl::Format(SLogSuperiorCycle, {FName, ALog->FName}));
  FSupperiorLog.store(ALog);
}

// One disabled group anywhere up the chain silences all logs below it; a log enabled within it
// still reports inactive.
bool TQvCustomLog::GetActive() const {
  const TQvCustomLog* superior = FSupperiorLog.load(std::memory_order_relaxed);
  return (superior == nullptr || superior->GetActive()) && GetEnabled();
}

// While the group is active its level replaces the log's own, and the topmost group decides when
// all are active. The log's own level counts only when it has no group or the group is inactive.
TQvLogLevel TQvCustomLog::GetLevel() const {
  const TQvCustomLog* superior = FSupperiorLog.load(std::memory_order_relaxed);
  if (superior && superior->GetActive()) return superior->GetLevel();
  return FLevel.load(std::memory_order_relaxed);
}

// Turns the log fully on without waiting for a configuration.
void TQvCustomLog::InitInternalLog() {
  SetEnabled(true);
  SetLevel(logDebug);
}

TQvCustomLog* TQvCustomLog::GetFallbackLog() const { return SysLog; }

// Indents continuation lines by two spaces and ends the text with a line break: "a\r\nb" becomes
// "a\r\n  b\r\n". With AIndentFirst the first line is indented too, which is used for data placed
// under an entry. Only the pair CR LF counts as a break.
vcl::String TQvCustomLog::FormatText(vcl::StringView AText, bool AIndentFirst) {
  vcl::String result;
  result.reserve(AText.size() + 4);
  if (AIndentFirst) result += u"  ";
  size_t start = 0;
  for (;;) {
    const size_t crlf = AText.find(u"\r\n", start);
    if (crlf == vcl::StringView::npos) break;
    result.append(AText.substr(start, crlf + 2 - start));
    result += u"  ";
    start = crlf + 2;
  }
  result.append(AText.substr(start));
  result += u"\r\n";
  return result;
}

// A format that does not fit its arguments must not lose the entry: the raw text is written with
// the mark appended, so the wrong call can be found in the log.
vcl::String TQvCustomLog::FormatSafe(vcl::StringView AText, TVarRecs AParams) {
  try {
    return vcl::Format(AText, AParams);
  } catch (...) {
    vcl::String result(AText);
    result += kFmtError;
    return result;
  }
}

vcl::String TQvCustomLog::FormatLine(vcl::TDateTime ATime, TQvLogLevel ALevel, vcl::StringView AText) {
  vcl::String stampFormat, lineFormat;
  {
    std::lock_guard<std::mutex> guard(FFormatLock);
    // Copied under the lock, so that the formatting below runs without holding it.
    stampFormat = FStampFormatSet ? FStampFormat : kDefaultStampFormat;
    lineFormat = FLineFormatSet ? FLineFormat : kDefaultLineFormat;
  }
  const vcl::String stamp = vcl::FormatDateTime(stampFormat, ATime);
  const vcl::String level = vcl::IntToStr(static_cast<vcl::Integer>(ALevel));
  const vcl::String thread = QRLSystem::ThreadIDToHex(QRLSystem::GetCurrentThreadId(), 4);
  vcl::String prefix;
  try {
    // The working set is read only for a format that asks for the fifth argument.
    prefix = vcl::Format(lineFormat, {stamp, level, thread, FName});
  } catch (const vcl::EConvertError&) {
    // The four arguments were not enough for the configured format. Such a format takes this way
    // for every entry, and a format that needs still more raises from here to WriteEvent, which
    // handles it.
    prefix = vcl::Format(lineFormat, {stamp, level, thread, FName, QRLSystem::WorkingSetSizeHuman()});
  }
  const vcl::Integer indent = TQvLogSettings::TextIndent();
  vcl::String result;
  result.reserve(prefix.size() + AText.size() + 2);
  result += prefix;
  result += u' ';
  if (indent >= 0) {
    // With an indent of 40 and a prefix of 30 characters, 40 - 30 - 1 gives 9 dots. Prefix, space,
    // dots and space then fill 41 characters, whatever the length of the prefix. A prefix too long
    // for the indent gets no dots, just the two spaces.
    const vcl::Integer dots = indent - static_cast<vcl::Integer>(prefix.size()) - 1;
    if (dots > 0) result.append(static_cast<size_t>(dots), u'.');
    result += u' ';
  }
  result.append(AText);
  return result;
}

void TQvCustomLog::WriteFormatted(TQvLogLevel ALevel, vcl::StringView AText) {
  vcl::String line = FormatLine(vcl::Now(), ALevel, AText);
  if (CanFormatText()) line = FormatText(line);
  WriteLine(line);
}

// Logging must not disturb the program, so no exception leaves here: standard ones go to
// HandleWriteError, and whatever that raises is dropped. Only the level is tested, not Active;
// callers such as ChooseWriter and RefreshConfiguration ask for that themselves.
void TQvCustomLog::WriteEvent(TQvLogLevel ALevel, vcl::StringView AText) {
  if (ALevel > GetLevel()) return;
  try {
    WriteFormatted(ALevel, AText);
  } catch (const std::exception& e) {
    try {
      HandleWriteError(e);
    } catch (...) {
    }
  } catch (...) {
  }
}

void TQvCustomLog::WriteEventFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams) {
  // WriteEvent tests the level again; testing it here first saves the formatting of entries that
  // would be dropped.
  if (ALevel > GetLevel()) return;
  WriteEvent(ALevel, FormatSafe(AText, AParams));
}

void TQvCustomLog::WriteEventAndData(TQvLogLevel ALevel, vcl::StringView AText, const vcl::Char* AData,
                                     vcl::Integer ADataSize) {
  if (ALevel > GetLevel()) return;
  TLogState* state = gState.load();
  std::unique_lock<vcl::TCriticalSection> writing;
  // Held across both writes, so that no other thread's entry gets between the text and its data in
  // the file. Without a log state the unique_lock stays empty and the entry is still sent to the
  // other targets.
  if (state) writing = std::unique_lock(state->WriteLock);
  try {
    WriteFormatted(ALevel, AText);
    if (ADataSize > 0 && AData) {
      vcl::String data(AData, static_cast<size_t>(ADataSize));
      // Data without a closing line break gets one, or the next entry would continue on its last
      // line. Data already ending in CR LF, as FormatText leaves it, gets no second one.
      if (data.size() < 2 || data.compare(data.size() - 2, 2, u"\r\n") != 0) data += u"\r\n";
      WriteLine(data);
    }
  } catch (const std::exception& e) {
    try {
      HandleWriteError(e);
    } catch (...) {
    }
  } catch (...) {
  }
}

void TQvCustomLog::WriteEventAndData(TQvLogLevel ALevel, vcl::StringView AText, vcl::StringView AData) {
  if (ALevel > GetLevel()) return;
  // The data is formatted on its own with the first line indented as well, so that all of it
  // stands two spaces in under the entry. The buffer has to outlive the call below, which takes a
  // bare pointer and a size in characters.
  vcl::String data = CanFormatText() ? FormatText(AData, true) : vcl::String(AData);
  WriteEventAndData(ALevel, AText, data.data(), static_cast<vcl::Integer>(data.size()));
}

void TQvCustomLog::WriteEventAndDataFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams,
                                        const vcl::Char* AData, vcl::Integer ADataSize) {
  if (ALevel > GetLevel()) return;
  WriteEventAndData(ALevel, FormatSafe(AText, AParams), AData, ADataSize);
}

void TQvCustomLog::WriteEventAndDataFmt(TQvLogLevel ALevel, vcl::StringView AText, TVarRecs AParams,
                                        vcl::StringView AData) {
  if (ALevel > GetLevel()) return;
  WriteEventAndData(ALevel, FormatSafe(AText, AParams), AData);
}

// Describing the exception may itself fail, for instance in a message function or for lack of
// memory; a fixed text is then written, so the entry is not lost.
void TQvCustomLog::WriteException(vcl::StringView AText, const std::exception& E, TQvLogLevel ALevel) {
  vcl::String text;
  try {
    text = vcl::Format(u"Error in %s (%s):\r\n%s", {AText, ExceptionClassName(E), ExceptionMessage(E)});
  } catch (...) {
    text = vcl::String(kInternalError);
  }
  WriteEvent(ALevel, text);
}

void TQvCustomLog::WriteExceptionFmt(vcl::StringView AText, TVarRecs AParams, const std::exception& E,
                                     TQvLogLevel ALevel) {
  WriteException(FormatSafe(AText, AParams), E, ALevel);
}

void TQvCustomLog::WriteWndMessage(vcl::StringView AText, const TMessage& M, TQvLogLevel ALevel) {
  vcl::String text;
  try {
    text = vcl::Format(u"%s M-$%x(%d) LP-%d WP-%d Res-%d", {AText, M.Msg, M.Msg, M.LParam, M.WParam, M.Result});
  } catch (...) {
    text = vcl::String(kInternalError);
  }
  WriteEvent(ALevel, text);
}

void TQvCustomLog::WriteWndMessageFmt(vcl::StringView AText, TVarRecs AParams, const TMessage& M,
                                      TQvLogLevel ALevel) {
  WriteWndMessage(FormatSafe(AText, AParams), M, ALevel);
}

void TQvCustomLog::EnterSection(vcl::StringView AText, TQvLogLevel ALevel) {
  WriteEventFmt(ALevel, u"%s", {AText});
  WriteEvent(ALevel, kEnterMark);
}

void TQvCustomLog::EnterSection(vcl::StringView AText, TVarRecs AParams, TQvLogLevel ALevel) {
  EnterSection(FormatSafe(AText, AParams), ALevel);
}

// Without a text the bare mark is written; with the text "Load" the entry reads "<-- (Load)".
void TQvCustomLog::LeaveSection(vcl::StringView AText, TQvLogLevel ALevel) {
  if (!AText.empty())
    WriteEventFmt(ALevel, u"%s (%s)", {kLeaveMark, AText});
  else
    WriteEvent(ALevel, kLeaveMark);
}

void TQvCustomLog::LeaveSection(vcl::StringView AText, TVarRecs AParams, TQvLogLevel ALevel) {
  LeaveSection(FormatSafe(AText, AParams), ALevel);
}

// The log itself is preferred whenever it is active. The fallback takes over for an inactive one
// only up to logError, so that errors are still recorded somewhere while less important entries
// are dropped. Null means the entry goes nowhere.
TQvCustomLog* TQvCustomLog::ChooseWriter(TQvCustomLog* ALog, TQvCustomLog* AFallback, TQvLogLevel ALevel) {
  if (ALog && ALog->GetActive()) return ALog;
  if (AFallback && AFallback->GetActive() && ALevel <= logError) return AFallback;
  return nullptr;
}

void TQvCustomLog::WriteFineEntries(TQvCustomLog* AWriter, TQvFineLogLevel AFine, vcl::StringView AText) {
  const TQvLogLevel level = FineLogLevelMap[AFine];
  switch (AFine) {
    case llEnter: {
      AWriter->WriteEvent(level, u"");
      // The length 2 is that of kCallMark. Entering "Load" or "Load()" gives the same entries: an
      // empty one, "Load()" and "-->". The empty ones still carry the line prefix, since
      // FormatLine adds it to every text.
      if (AText.size() >= 2 && AText.substr(AText.size() - 2) == kCallMark) {
        AWriter->WriteEvent(level, AText);
      } else {
        vcl::String text(AText);
        text += kCallMark;
        AWriter->WriteEvent(level, text);
      }
      AWriter->WriteEvent(level, kEnterMark);
      break;
    }
    case llLeave:
      if (AText.empty())
        AWriter->WriteEvent(level, kLeaveMark);
      else
        AWriter->WriteEventFmt(level, kLeaveFmt, {AText});
      AWriter->WriteEvent(level, u"");
      break;
    default:
      AWriter->WriteEvent(level, AText);
  }
}

// Differs from WriteFineEntries in two ways: an entered name is written as formatted, with no call
// mark added, and leaving writes the bare mark without the text.
void TQvCustomLog::WriteFineEntriesFmt(TQvCustomLog* AWriter, TQvFineLogLevel AFine, vcl::StringView AText,
                                       TVarRecs AParams) {
  const TQvLogLevel level = FineLogLevelMap[AFine];
  switch (AFine) {
    case llEnter:
      AWriter->WriteEvent(level, u"");
      AWriter->WriteEventFmt(level, AText, AParams);
      AWriter->WriteEvent(level, kEnterMark);
      break;
    case llLeave:
      AWriter->WriteEvent(level, kLeaveMark);
      AWriter->WriteEvent(level, u"");
      break;
    default:
      AWriter->WriteEventFmt(level, AText, AParams);
  }
}

// The level that belongs to the fine level both selects the writer and marks the entries. The
// writer may be the fallback log, in which case its own formats, targets and level apply.
void TQvCustomLog::FineEvent(TQvFineLogLevel AFine, vcl::StringView AText) {
  if (TQvCustomLog* writer = ChooseWriter(this, GetFallbackLog(), FineLogLevelMap[AFine]))
    WriteFineEntries(writer, AFine, AText);
}

void TQvCustomLog::FineEventFmt(TQvFineLogLevel AFine, vcl::StringView AText, TVarRecs AParams) {
  if (TQvCustomLog* writer = ChooseWriter(this, GetFallbackLog(), FineLogLevelMap[AFine]))
    WriteFineEntriesFmt(writer, AFine, AText, AParams);
}

// Each target is served on its own. A file that cannot be written does not raise from here, so the
// debug output still gets the entry.
void TQvCustomLog::WriteLine(const vcl::String& AText) {
  const TQvLogTargets targets = Targets();
  if (targets.Contains(ltMemory)) {
    if (TQvMonitorList* list = GetMonitorList()) list->Get()->LogIt(AText);
  }
  if (targets.Contains(ltFile)) {
    TLogState* state = gState.load();
    if (state && !AText.empty() && state->FolderAccessible.load()) {
      std::lock_guard writing(state->WriteLock);
      try {
        AppendToLogFile(*state, AText);
      } catch (...) {
        // The first failure may only mean that the file is gone. With the flag set the second
        // attempt may create it; if that fails too, file output stops, so that later entries do
        // not pay for two failing opens each.
        state->FileCheck.store(true);
        try {
          AppendToLogFile(*state, AText);
        } catch (...) {
          state->FolderAccessible.store(false);
        }
      }
    }
  }
  if (targets.Contains(ltDebugString)) QRLSystem::ODS(AText);
}

// Ordered from the general to the specific, as ReadConfiguration lets later sections win. For the
// log "Net" on the machine "PC1" they are "Log.Net", "PC1:Logs", "PC1:Net" and "PC1:Log.Net".
std::vector<vcl::String> TQvCustomLog::NameSections() const {
  const vcl::String machine = QRLSystem::GetMachineName();
  return {u"Log." + FName, machine + u":Logs", machine + u":" + FName, machine + u":Log." + FName};
}

void TQvCustomLog::ReadConfiguration(const vcl::TCustomIniFile& AIni) {
  const vcl::String logs = u"Logs";
  // Without an entry in the configuration a log that belongs to a group starts enabled and leaves
  // the decision to the group, while one standing alone stays off.
  bool enabled = AIni.ReadBool(logs, u"Enabled", SupperiorLog() != nullptr);
  SetEnabled(enabled);
  vcl::Integer level = AIni.ReadInteger(logs, u"Level", GetDefaultLevel());
  vcl::String stampFormat = AIni.ReadString(logs, u"StampFormat", kDefaultStampFormat);
  vcl::String lineFormat = AIni.ReadString(logs, u"LineFormat", kDefaultLineFormat);
  vcl::String allowedApps = AIni.ReadString(logs, u"AllowedApps", u"*");
  bool canFormatText = AIni.ReadBool(logs, u"CanFormatText", true);
  vcl::String target = AIni.ReadString(logs, u"Target", vcl::String());
  vcl::Integer memoryMax = AIni.ReadInteger(logs, u"MemoryMaxLogCount", GetDefaultMemoryMaxLogCount());

  for (const vcl::String& section : NameSections()) {
    if (!AIni.SectionExists(section)) continue;  // every key keeps its value
    enabled = AIni.ReadBool(section, u"Enabled", enabled);
    level = AIni.ReadInteger(section, u"Level", level);
    stampFormat = AIni.ReadString(section, u"StampFormat", stampFormat);
    lineFormat = AIni.ReadString(section, u"LineFormat", lineFormat);
    allowedApps = AIni.ReadString(section, u"AllowedApps", allowedApps);
    canFormatText = AIni.ReadBool(section, u"CanFormatText", canFormatText);
    target = AIni.ReadString(section, u"Target", target);
    memoryMax = AIni.ReadInteger(section, u"MemoryMaxLogCount", memoryMax);
  }

  if (level > logDebug) level = logDebug;
  // Stored as one byte: a negative level lets every event through.
  SetLevel(static_cast<TQvLogLevel>(static_cast<vcl::Byte>(level)));
  SetStampFormat(stampFormat);
  SetLineFormat(lineFormat);
  SetCanFormatText(canFormatText);
  SetTargets(ParseTargets(target, GetDefaultTargets()));
  FMemoryMaxLogCount.store(memoryMax);

  // The list can only narrow: it turns an enabled log off when the program is not named, and never
  // turns on one the configuration disabled. Names are separated by ";" and compared with the
  // program name without its extension, as they stand, spaces included.
  if (enabled && allowedApps != u"*") {
    enabled = false;
    const vcl::String host = HostProgramName();
    size_t start = 0;
    while (start <= allowedApps.size()) {
      size_t end = allowedApps.find(u';', start);
      if (end == vcl::String::npos) end = allowedApps.size();
      if (vcl::AnsiSameText(vcl::StringView(allowedApps).substr(start, end - start), host)) enabled = true;
      start = end + 1;
    }
  }
  SetEnabled(enabled);

  if (TQvMonitorList* list = GetMonitorList()) list->SetMaxLogCount(memoryMax);
}

// ---- TQvLogsManager ------------------------------------------------------------------------------

TQvLogsManager::TQvLogsManager() = default;

TQvLogsManager::~TQvLogsManager() { FTimer.reset(); }

// Starts with the shortest interval; the first run then reads the configuration, which sets the
// configured interval through UpdateRefreshInterval. A second call does nothing.
void TQvLogsManager::StartRefreshThread() {
  if (FTimer) return;
  FTimer = std::make_unique<TQvTimer>(u"Logs");
  FTimer->SetInterval(kMinRefreshIntervalMs);
  FTimer->StartTimer(vcl::TNotifyEvent(this, &TQvLogsManager::RefreshConfiguration));
}

void TQvLogsManager::UpdateRefreshInterval() {
  vcl::Cardinal interval = TQvLogSettings::RefreshConfigurationInterval() * 1000u;
  if (interval < kMinRefreshIntervalMs) interval = kMinRefreshIntervalMs;
  if (FTimer && FTimer->Interval() != interval) FTimer->SetInterval(interval);
}

void TQvLogsManager::RefreshConfiguration(vcl::TObject* Sender) {
  try {
    TQvCustomLog* log = LogsManager;
    if (log && log->Active()) log->WriteEvent(logInfo, u"Reading configuration...");
    // Taken before the reading, which sets the flag anew: only the change from false to true is
    // worth the warning below.
    const bool wasAccessible = TQvLogSettings::FolderAccessible();
    ReadLogsConfiguration(vcl::String());
    // Fetched again, because reading the configuration may make or free logs, and the pointer from
    // before must not be used after that.
    log = LogsManager;
    if (log && log->Active()) {
      log->WriteEvent(logInfo, u"Configuration was read.");
      if (!wasAccessible && TQvLogSettings::FolderAccessible())
        log->WriteEventFmt(logWarning, u"LogsPath %0:s was not accessible up till now, part of log could be missing",
                           {TQvLogSettings::LogsDirectory()});
    }
  } catch (...) {
    // The timer keeps running.
  }
}

// ---- settings ------------------------------------------------------------------------------------

namespace {
// Runs AF on the log state, or gives AFallback when there is none, so the settings can be asked
// before initialization and after finalization. The fallback has to be convertible to what AF
// returns.
template <class F>
auto WithState(F AF, decltype(AF(std::declval<TLogState&>())) AFallback) {
  TLogState* state = gState.load();
  return state ? AF(*state) : AFallback;
}

// A text setting read under the write lock; `fallback` without a log state.
template <class F>
vcl::String WithLockedState(F AF, const vcl::String& AFallback) {
  return WithState(
      [&AF](TLogState& AS) {
        std::lock_guard writing(AS.WriteLock);
        // The copy is made while the lock is still held; the text in the state may be replaced as
        // soon as it is released.
        return vcl::String(AF(AS));
      },
      AFallback);
}
}  // namespace

vcl::String TQvLogSettings::LogsDirectory() {
  return WithLockedState([](TLogState& AS) { return AS.LogsDirectory; }, vcl::String());
}

vcl::String TQvLogSettings::LogFileName() {
  return WithLockedState([](TLogState& AS) { return FileNameOf(AS); }, vcl::String());
}

vcl::String TQvLogSettings::LogFilePath() {
  return WithLockedState([](TLogState& AS) { return AS.LogsDirectory + FileNameOf(AS); }, vcl::String());
}

vcl::Cardinal TQvLogSettings::RefreshConfigurationInterval() {
  return WithState([](TLogState& AS) { return AS.RefreshConfigurationInterval.load(); }, kDefaultRefreshInterval);
}

vcl::Integer TQvLogSettings::MaxLogSize() {
  return WithState([](TLogState& AS) { return AS.MaxLogSize.load(); }, kDefaultMaxLogSize);
}

vcl::Integer TQvLogSettings::MaxLogFileParts() {
  return WithState([](TLogState& AS) { return AS.MaxLogFileParts.load(); }, kDefaultMaxLogFileParts);
}

vcl::Integer TQvLogSettings::TextIndent() {
  return WithState([](TLogState& AS) { return AS.TextIndent.load(std::memory_order_relaxed); }, -1);
}

vcl::String TQvLogSettings::FileNameFormat() {
  return WithLockedState([](TLogState& AS) { return AS.FileNameFormat; }, kDefaultFileNameFormat);
}

vcl::String TQvLogSettings::FileNameStamp() {
  return WithLockedState([](TLogState& AS) { return AS.FileNameStamp; }, kDefaultFileNameStamp);
}

vcl::TDateTime TQvLogSettings::StartTime() {
  return WithState([](TLogState& AS) { return AS.StartTime; }, 0.0);
}

bool TQvLogSettings::FolderAccessible() {
  return WithState([](TLogState& AS) { return AS.FolderAccessible.load(); }, false);
}

std::vector<vcl::String> TQvLogSettings::RegisteredLogNames() {
  std::vector<vcl::String> names;
  if (TLogState* state = gState.load()) {
    std::lock_guard<std::recursive_mutex> guard(state->RegistryLock);
    for (TQvCustomLog* log : state->Registry) names.push_back(log->Name());
  }
  return names;
}

// Gives the first registered log with exactly this name. The lock ends with the call and the
// caller gets no ownership, so it has to make sure itself that the log is not freed while it uses
// the pointer.
TQvCustomLog* TQvLogSettings::FindLog(vcl::StringView AName) {
  if (TLogState* state = gState.load()) {
    std::lock_guard<std::recursive_mutex> guard(state->RegistryLock);
    for (TQvCustomLog* log : state->Registry)
      if (log->Name() == AName) return log;
  }
  return nullptr;
}

// Compares addresses only and does not look into ALog, so it can also be asked about a log that
// may have been freed.
bool TQvLogSettings::IsRegistered(const TQvCustomLog* ALog) {
  if (TLogState* state = gState.load()) {
    std::lock_guard<std::recursive_mutex> guard(state->RegistryLock);
    return std::find(state->Registry.begin(), state->Registry.end(), ALog) != state->Registry.end();
  }
  return false;
}

// ---- configuration -------------------------------------------------------------------------------

vcl::String LogsConfigurationFile() {
  std::lock_guard<std::mutex> guard(gConfigFileLock);
  // A file set explicitly wins. An empty name given to SetLogsConfigurationFile returns to the
  // file beside the module, whose path stays remembered.
  if (!gConfigFile.empty()) return gConfigFile;
  if (gModuleConfigFile.empty()) {
    // The address of a function of this module identifies the module, which need not be the
    // program's executable.
    const vcl::String module = os::Process::GetModuleFileName(reinterpret_cast<const void*>(&ReadLogsConfiguration));
    gModuleConfigFile = IncludeTrailingDelimiter(ExtractFileDir(module)) + u"QORVA.CFG";
  }
  return gModuleConfigFile;
}

namespace {

thread_local bool tConfigurationMissing = false;  // inside a batch that found no configuration file

}  // namespace

void SetLogsConfigurationFile(const vcl::String& AFileName) {
  std::lock_guard<std::mutex> guard(gConfigFileLock);
  gConfigFile = AFileName;
  // The flag is per thread, so this affects a batch on the calling thread only.
  tConfigurationMissing = false;  // another file: look for it
}

// While a batch that found no file lives, the logs made on this thread skip the search for it. The
// previous value is saved before the body runs and restored by the destructor, so batches can be
// nested; they have to end in reverse order on the thread that began them.
TQvLogsConfigurationBatch::TQvLogsConfigurationBatch() noexcept : FOuterMissing(tConfigurationMissing) {
  try {
    if (!tConfigurationMissing) tConfigurationMissing = !os::FileSys::FileExists(LogsConfigurationFile());
  } catch (...) {
    // Not known to be missing: the reads look for it themselves.
  }
}

TQvLogsConfigurationBatch::~TQvLogsConfigurationBatch() { tConfigurationMissing = FOuterMissing; }

void ReadLogsConfiguration(const vcl::String& AName) {
  TLogState* state = gState.load();
  VCL_ASSERT(state != nullptr);
  if (!tConfigurationMissing) {
    const vcl::String file = LogsConfigurationFile();
    if (os::FileSys::FileExists(file)) {
      // A file that cannot be opened or read just now (no file handle left, a read error) is read
      // as a missing one: the logs stay as they are, and the log being made is made all the same.
      std::unique_ptr<vcl::TMemIniFile> ini;
      try {
        ini = std::make_unique<vcl::TMemIniFile>(file);
      } catch (const vcl::EStreamError&) {
      }
      // Both sections must be present before anything is applied. A file lacking either one is
      // ignored as a whole, and every log keeps its settings.
      if (ini && ini->SectionExists(u"Client") && ini->SectionExists(u"Server"))
        ReadGlobalLogsConfiguration(*state, *ini);
    }
  }
  // Only the general reading, which passes an empty name, adjusts the timer; a log being made
  // passes its own name, which its constructor requires not to be empty.
  if (AName.empty() && state->Manager) state->Manager->UpdateRefreshInterval();
}

TQvLogsManager* GetLogsManager() {
  TLogState* state = gState.load();
  return state ? state->Manager.get() : nullptr;
}

vcl::String HostProgramName() {
  // The process's executable does not change while it runs: read once, not at every log's
  // configuration.
  static const vcl::String name = WithoutExtension(ExtractFileName(os::Process::GetExeName()));
  return name;
}

void InitializeLogUnit() {
  if (gState.load()) return;
  // Held by a unique_ptr until it is complete, so a failure on the way frees it and gState never
  // shows a half-made state. From the store on, FinalizeLogUnit is what deletes it.
  auto state = std::make_unique<TLogState>();
  state->StartTime = vcl::Now();
  state->FileCheck.store(true);
  state->Manager = std::make_unique<TQvLogsManager>();
  // The refresh timer is not started here: in this module the configuration is read again
  // whenever a log is made.
  gState.store(state.release());
}

void FinalizeLogUnit() {
  TLogState* state = gState.load();
  if (!state) return;
  // The manager and its timer go first, while gState is still set, because the timer's
  // RefreshConfiguration works through it. The pointer is cleared before the deletion, so a log
  // destroyed later finds null in Unregister and leaves the registry alone.
  state->Manager.reset();
  gState.store(nullptr);
  delete state;
}

}  // namespace qrl
