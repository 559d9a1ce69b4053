// The named logs, the specialised log classes and CFxLog.
#include "runtime/QvLogs.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "base/Exceptions.h"
#include "base/IniFiles.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "runtime/QRLTimers.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

// Defines one global pointer for each row of QV_NAMED_LOGS, matching the extern declarations the
// header makes from the same list. The pointers stay null until InitializeLogsUnit runs and become
// null again in FinalizeLogsUnit, so code that runs outside that span must expect null.
#define QV_DEFINE_NAMED_LOG(Var, Cls, Name, After) Cls* Var = nullptr;
QV_NAMED_LOGS(QV_DEFINE_NAMED_LOG)
#undef QV_DEFINE_NAMED_LOG

namespace {

const vcl::String kDefaultDebuggerLineFormat = u"%s {%s} %s";
const vcl::String kDefaultExcludedClasses =
    u"EAbort;QvHiddenError;EIdSocketError;EIdConnectTimeout;EIdNotASocket;EIdReadTimeout;"
    u"EDataProtection_CannotRead;EDataProtection_CannotWrite;EQvLinkBusinessObject";
// The blank after the comma does no harm, because SplitItems trims each piece.
const vcl::String kDefaultExcludedCodes = u"1511, 1107";

// The pieces of `text` cut at any of `delimiters`, trimmed, empty ones left out.
std::vector<vcl::String> SplitItems(vcl::StringView AText, vcl::StringView ADelimiters) {
  // For "1511, 1107" cut at ",;" the first piece ends at 4 and the next starts at 5. No further
  // delimiter is found, so the end becomes the size, 10, and start moves to 11, which ends the
  // loop. The test is <= because start equals the size after a trailing delimiter or for an empty
  // text; the piece is then empty and is dropped.
  std::vector<vcl::String> items;
  size_t start = 0;
  while (start <= AText.size()) {
    size_t end = AText.find_first_of(ADelimiters, start);
    if (end == vcl::StringView::npos) end = AText.size();
    vcl::String item = vcl::Trim(AText.substr(start, end - start));
    if (!item.empty()) items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

vcl::String ClassNameOf(const std::exception& E) {
  if (const auto* e = dynamic_cast<const vcl::Exception*>(&E)) return e->ClassName();
  // For exceptions outside the vcl::Exception family the name is the one the C++ library gives,
  // whose spelling depends on the compiler. An entry in the exclusion list has to use that same
  // spelling to match.
  return vcl::Utf8ToString(typeid(E).name());
}

vcl::String MessageOf(const std::exception& E) {
  if (const auto* e = dynamic_cast<const vcl::Exception*>(&E)) return e->Message();
  return vcl::Utf8ToString(E.what());
}

// The platform error is known by its class name; its code is kept as its help context.
bool IsQvError(const std::exception& E, vcl::Integer& ACode) {
  const auto* e = dynamic_cast<const vcl::Exception*>(&E);
  // ACode is set only when the result is true; otherwise the caller's value stays as it was.
  if (!e || !vcl::SameText(e->ClassName(), u"QvError")) return false;
  ACode = e->HelpContext();
  return true;
}

// The packed text of a GUID: 26 characters of five bits each over "012345ABC...Z".
vcl::String PackGuid(const vcl::TGUID& AGuid) {
  // A GUID has 128 bits but 26 groups of five need 130. The zeroed 17th byte supplies the last
  // two, so bits 128 and 129 read as 0 instead of running past the array.
  uint8_t bytes[17] = {};
  std::memcpy(bytes, &AGuid, 16);
  vcl::String result;
  result.reserve(26);
  for (int group = 0; group < 26; ++group) {
    unsigned value = 0;
    for (int bit = 0; bit < 5; ++bit) {
      // Bits are taken from the highest bit of each byte downwards, with the bytes in memory
      // order. Group 1, for example, covers bits 5 to 9: the low three bits of byte 0, then the
      // top two of byte 1.
      const int index = group * 5 + bit;
      value = (value << 1) | ((bytes[index / 8] >> (7 - index % 8)) & 1u);
    }
    // Values 0 to 5 give "0" to "5" and 6 to 31 give "A" to "Z", so 6 becomes "A" and 31 becomes
    // "Z".
    result += value < 6 ? static_cast<vcl::Char>(u'0' + value) : static_cast<vcl::Char>(u'A' + (value - 6));
  }
  return result;
}

}  // namespace

// ---- TQvGroupLog ---------------------------------------------------------------------------------

void TQvGroupLog::WriteLine(const vcl::String& AText) {
  vcl::AssertFailed(u"A group log does not write", __FILE__, __LINE__);
}

// ---- TQvDebuggerLog ------------------------------------------------------------------------------

TQvDebuggerLog::TQvDebuggerLog(vcl::String AName, bool ACanReadConfiguration)
    : TQvCustomLog(std::move(AName), ACanReadConfiguration), FDebuggerLineFormat(kDefaultDebuggerLineFormat) {}

// Returns a copy made under the lock, because ReadConfiguration may clear and refill the list from
// another thread.
std::vector<vcl::String> TQvDebuggerLog::Sections() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FSections;
}

vcl::String TQvDebuggerLog::DebuggerLineFormat() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FDebuggerLineFormat;
}

bool TQvDebuggerLog::IsDebuggerEnabled(vcl::StringView ADebuggerID) const {
  std::lock_guard<std::mutex> guard(FLock);
  // This test has to come first: with "*" configured the list itself is empty and the search below
  // would find nothing.
  if (FAllSectionsEnabled) return true;
  const vcl::String key = vcl::AnsiUpperCase(ADebuggerID);
  return std::any_of(FSections.begin(), FSections.end(),
                     [&](const vcl::String& AS) { return vcl::AnsiUpperCase(AS) == key; });
}

void TQvDebuggerLog::WriteDebuggerEvent(vcl::StringView ADebuggerID, vcl::StringView AMsgType, vcl::StringView AText,
                                        const vcl::Char* AData, vcl::Integer ADataSize) {
  // The level is tested before any formatting, so a suppressed event costs little. The format is
  // then fetched as a copy, which means FLock is no longer held while the line is built and
  // written. With the default format, type "Info", debugger "Main" and text "x" give "Info {Main}
  // x".
  if (logDebug > GetLevel()) return;
  const vcl::String line = FormatSafe(DebuggerLineFormat(), {AMsgType, ADebuggerID, AText});
  WriteEventAndData(logDebug, line, AData, ADataSize);
}

void TQvDebuggerLog::ReadConfiguration(const vcl::TCustomIniFile& AIni) {
  TQvCustomLog::ReadConfiguration(AIni);
  vcl::String sections;
  vcl::String lineFormat = kDefaultDebuggerLineFormat;
  // Each section's value serves as the default for the next section, so the last section of
  // NameSections that has the key wins. The file is read into locals first, and the lock is taken
  // only to publish the results.
  for (const vcl::String& section : NameSections()) {
    sections = AIni.ReadString(section, u"Sections", sections);
    lineFormat = AIni.ReadString(section, u"DebuggerLineFormat", lineFormat);
  }
  std::lock_guard<std::mutex> guard(FLock);
  FDebuggerLineFormat = lineFormat;
  // The list is rebuilt only when the raw text differs from the one parsed last. Both start empty,
  // so a log without the key keeps no section enabled.
  if (sections != FOldSections) {
    FSections.clear();
    FAllSectionsEnabled = false;
    // The star means all sections only when it is the whole value; in "*;Main" it is stored as an
    // ordinary name.
    if (sections == u"*") {
      FAllSectionsEnabled = true;
    } else {
      for (vcl::String& name : SplitItems(sections, u";")) FSections.push_back(std::move(name));
      std::sort(FSections.begin(), FSections.end(), [](const vcl::String& AA, const vcl::String& AB) {
        return vcl::AnsiUpperCase(AA) < vcl::AnsiUpperCase(AB);
      });
    }
    FOldSections = sections;
  }
}

// ---- TQvProfilingLog -----------------------------------------------------------------------------

void TQvProfilingLog::ReadConfiguration(const vcl::TCustomIniFile& AIni) {
  TQvCustomLog::ReadConfiguration(AIni);
  // The locals start from the defaults, not from the current values, so a key removed from the
  // configuration falls back to its default at the next reading.
  vcl::Integer threshold = 60000;
  vcl::Integer length = 20;
  for (const vcl::String& section : NameSections()) {
    threshold = AIni.ReadInteger(section, u"Threshold", threshold);
    length = AIni.ReadInteger(section, u"SQLOutputLength", length);
  }
  FThreshold.store(static_cast<vcl::Cardinal>(threshold));
  FSQLOutputLength.store(length);
}

void TQvProfilingLog::WriteProfileEvent(TQvLogLevel ALevel, vcl::StringView AText, vcl::Cardinal ATime,
                                        const vcl::TGUID& AClass, vcl::Integer AActionCode, bool AIsObjectAction) {
  if (ALevel > GetLevel()) return;
  vcl::String text(AText);
  const vcl::Integer length = SQLOutputLength();
  // The cut is made before CR LF is replaced, so a line break uses two characters of the limit
  // although it is written as one blank.
  if (length > 0 && text.size() > static_cast<size_t>(length)) text.resize(static_cast<size_t>(length));
  text = vcl::StringReplace(text, u"\r\n", u" ", vcl::rfReplaceAll);
  vcl::String time = vcl::UIntToStr(ATime);
  // Ten digits hold the largest 32-bit value, 4294967295, so the column keeps its width and the
  // lines sort by time as plain text. A time of 1234 becomes "0000001234".
  if (time.size() < 10) time.insert(0, 10 - time.size(), u'0');
  const vcl::String packed = PackGuid(AClass);
  vcl::String line;
  // An action code of -1 means that there is none, and the whole column is left out. Otherwise the
  // code takes at least two places: object action 5 is written as "O 5", class action 12 as "C12".
  if (AActionCode == -1)
    line = vcl::Format(u"%s %s %s", {time, packed, text});
  else
    line = vcl::Format(u"%s %s %s%2d %s", {time, packed, AIsObjectAction ? u"O" : u"C", AActionCode, text});
  WriteEvent(ALevel, line);
}

// ---- TQvErrorLog ---------------------------------------------------------------------------------

TQvErrorLog::TQvErrorLog(vcl::String AName, bool ACanReadConfiguration)
    : TQvCustomLog(std::move(AName), ACanReadConfiguration),
      FExcludedExceptionClasses(vcl::UpperCase(kDefaultExcludedClasses)),
      FExcludedQvErrorCodes(kDefaultExcludedCodes) {}

vcl::String TQvErrorLog::ExcludedExceptionClasses() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FExcludedExceptionClasses;
}

vcl::String TQvErrorLog::ExcludedQvErrorCodes() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FExcludedQvErrorCodes;
}

void TQvErrorLog::ReadConfiguration(const vcl::TCustomIniFile& AIni) {
  TQvCustomLog::ReadConfiguration(AIni);
  vcl::String classes = kDefaultExcludedClasses;
  vcl::String codes = kDefaultExcludedCodes;
  for (const vcl::String& section : NameSections()) {
    classes = AIni.ReadString(section, u"ExcludedExceptionClasses", classes);
    codes = AIni.ReadString(section, u"ExcludedQvErrorCodes", codes);
  }
  std::lock_guard<std::mutex> guard(FLock);
  // Stored in upper case because IsLogged compares it by plain equality with an upper-cased class
  // name. The codes need no such step.
  FExcludedExceptionClasses = vcl::AnsiUpperCase(classes);
  FExcludedQvErrorCodes = codes;
}

bool TQvErrorLog::IsLogged(const std::exception& E) const {
  // Only the exception's own class name is compared, so excluding a base class does not exclude
  // the classes derived from it. The getters hand out copies, and FLock is therefore not held
  // during the comparison.
  const vcl::String className = vcl::AnsiUpperCase(ClassNameOf(E));
  for (const vcl::String& excluded : SplitItems(ExcludedExceptionClasses(), u";"))
    if (excluded == className) return false;
  vcl::Integer code = 0;
  if (IsQvError(E, code)) {
    // Codes are compared as text. With the default list, code 1107 equals the second item and is
    // excluded, while 110 matches neither item and is logged.
    const vcl::String text = vcl::IntToStr(code);
    for (const vcl::String& excluded : SplitItems(ExcludedQvErrorCodes(), u",;"))
      if (excluded == text) return false;
  }
  return true;
}

void TQvErrorLog::LogException(const std::exception* E) {
  if (!E || !IsLogged(*E)) return;
  WriteEventFmt(logError, u"%s exception", {ClassNameOf(*E)});
  WriteEvent(logError, u"-----");
  WriteEventFmt(logError, u"Message:\r\n%s", {MessageOf(*E)});
  vcl::Integer code = 0;
  if (IsQvError(*E, code)) WriteEventFmt(logError, u"Code: %d", {code});
  // The hook is called before the closing rule so that the lines of a derived class stay inside
  // the block of this exception.
  WriteExceptionDetails(*E);
  WriteEvent(logError, u"-----");
  WriteEvent(logError, u"");
}

// ---- TQvWinMsgLog --------------------------------------------------------------------------------

void TQvWinMsgLog::ReadConfiguration(const vcl::TCustomIniFile& AIni) {
  TQvCustomLog::ReadConfiguration(AIni);
  // The starting values mean no filter, so taking a key out of the configuration lifts its filter
  // at the next reading.
  vcl::String source;
  vcl::Integer minMsg = 0;
  vcl::Integer maxMsg = 0;
  for (const vcl::String& section : NameSections()) {
    source = AIni.ReadString(section, u"SourceContain", source);
    minMsg = AIni.ReadInteger(section, u"MinWinMsg", minMsg);
    maxMsg = AIni.ReadInteger(section, u"MaxWinMsg", maxMsg);
  }
  FMsgMin.store(static_cast<vcl::Cardinal>(minMsg));
  FMsgMax.store(static_cast<vcl::Cardinal>(maxMsg));
  std::lock_guard<std::mutex> guard(FLock);
  FSourceContain = source;
}

void TQvWinMsgLog::WriteWndMessage(vcl::StringView AText, const TMessage& M, TQvLogLevel ALevel) {
  // Both bounds are inclusive: with a minimum of 512 and a maximum of 522, numbers 512 and 522
  // pass and 523 is dropped. Each bound is loaded once, so its zero test and its comparison use
  // the same value even if the configuration is read again meanwhile.
  const vcl::Cardinal minMsg = FMsgMin.load();
  const vcl::Cardinal maxMsg = FMsgMax.load();
  if (minMsg != 0 && M.Msg < minMsg) return;
  if (maxMsg != 0 && M.Msg > maxMsg) return;
  vcl::String source;
  {
    std::lock_guard<std::mutex> guard(FLock);
    source = FSourceContain;
  }
  if (!source.empty() && AText.find(source) == vcl::StringView::npos) return;
  // The base class must be named here, since an unqualified call would dispatch back to this
  // override and recurse without end.
  TQvCustomLog::WriteWndMessage(AText, M, ALevel);
}

// ---- TQvObjectTrackingLog ------------------------------------------------------------------------

namespace {
// AObject must not be null; both callers test it first. The verb brings its own trailing blank.
// The address tells apart objects of the same class, which lets a reader pair a create line with
// its destroy line.
vcl::String TrackingText(vcl::StringView AVerb, const vcl::TObject* AObject, const vcl::TObject* AOwner) {
  vcl::String text(AVerb);
  if (AOwner) text += AOwner->ClassName() + u".";
  text += AObject->ClassName();
  text += u" @" + vcl::Format(u"%p", {static_cast<const void*>(AObject)});
  return text;
}
}  // namespace

void TQvObjectTrackingLog::WriteCreate(TQvLogLevel ALevel, const vcl::TObject* AObject, const vcl::TObject* AOwner) {
  if (!AObject) return;
  WriteEvent(ALevel, TrackingText(u"create ", AObject, AOwner));
}

void TQvObjectTrackingLog::WriteDestroy(TQvLogLevel ALevel, const vcl::TObject* AObject, const vcl::TObject* AOwner) {
  // The class names are read from the objects themselves, so the call has to be made while both
  // the object and its owner are still alive.
  if (!AObject) return;
  WriteEvent(ALevel, TrackingText(u"destroy ", AObject, AOwner));
}

// ---- TQvStopWatchLog -----------------------------------------------------------------------------

void TQvStopWatchLog::AfterUnitInitialization() {
  if (!GetEnabled()) return;
  // This is the common starting point of BeforeConnectonDialog and BeforeLoginDialog, so the login
  // time includes the connect time. The log must already be enabled here for those two to have a
  // start to measure from.
  FStartRq.store(CFxPerformance::GetTickCount());
  WriteEvent(logDebug, u"Start - Connect/Login");
}

void TQvStopWatchLog::BeforeConnectonDialog() {
  if (!GetEnabled()) return;
  const vcl::Cardinal ms = CFxPerformance::Span(FStartRq.load(), CFxPerformance::GetTickCount());
  WriteEventFmt(logDebug, u"Start - Connect: %d (mS)", {ms});
}

void TQvStopWatchLog::BeforeLoginDialog() {
  if (!GetEnabled()) return;
  const vcl::Cardinal ms = CFxPerformance::Span(FStartRq.load(), CFxPerformance::GetTickCount());
  WriteEventFmt(logDebug, u"Start - Login: %d (mS)", {ms});
}

void TQvStopWatchLog::AfterShellClick(vcl::StringView ACaption) {
  if (!GetEnabled()) return;
  // There is one starting point for the whole log: a further click replaces it, and AfterShowSite
  // measures from the latest click.
  FStartSite.store(CFxPerformance::GetTickCount());
  WriteEventFmt(logDebug, u"ShellClick - SiteUp: %s", {ACaption});
}

void TQvStopWatchLog::AfterShowSite(vcl::StringView AClassName) {
  if (!GetEnabled()) return;
  const vcl::Cardinal ms = CFxPerformance::Span(FStartSite.load(), CFxPerformance::GetTickCount());
  WriteEventFmt(logDebug, u"ShellClick - SiteUp %s: %d (mS)", {AClassName, ms});
}

// ---- TQvSCMLog -----------------------------------------------------------------------------------

vcl::String TQvSCMLog::Elapsed(vcl::Cardinal AMilliseconds) {
  // Hours are not reduced, while the other parts are remainders. For 3723004 the parts are 1, 62 %
  // 60 = 2, 3723 % 60 = 3 and 4, written as "   1:02:03.004". The largest 32-bit value is 1193
  // hours, so four places are enough.
  const vcl::Cardinal hours = AMilliseconds / 3600000u;
  const vcl::Cardinal minutes = AMilliseconds / 60000u % 60u;
  const vcl::Cardinal seconds = AMilliseconds / 1000u % 60u;
  const vcl::Cardinal millis = AMilliseconds % 1000u;
  return vcl::Format(u"%4d:%s:%s.%s", {hours, vcl::Format(u"%.2d", {minutes}), vcl::Format(u"%.2d", {seconds}),
                                       vcl::Format(u"%.3d", {millis})});
}

void TQvSCMLog::StartWatch(TQvLogWatchRec& AWatch) {
  // All state of a watch lives in the caller's record, so several watches can run on one log at
  // the same time. The record must be started here before MeanTime or StopWatch measures with it.
  AWatch.Start = CFxPerformance::GetTickCount();
  AWatch.LastStop = AWatch.Start;
  TextEvent(u" >> " + Elapsed(0) + u" || ");
}

void TQvSCMLog::MeanTime(TQvLogWatchRec& AWatch, vcl::StringView AText) {
  // The time is measured from Start and not from the previous stop, so successive calls show
  // running totals. LastStop only tells the caller when the latest reading was taken.
  AWatch.LastStop = CFxPerformance::GetTickCount();
  TextEvent(u" || " + Elapsed(CFxPerformance::Span(AWatch.Start, AWatch.LastStop)) + u" || " + vcl::String(AText));
}

void TQvSCMLog::StopWatch(TQvLogWatchRec& AWatch) {
  AWatch.LastStop = CFxPerformance::GetTickCount();
  TextEvent(u" || " + Elapsed(CFxPerformance::Span(AWatch.Start, AWatch.LastStop)) + u" << ");
}

// ---- TQvPrintLog ---------------------------------------------------------------------------------

namespace {
vcl::String WithRemark(vcl::String AText, vcl::StringView ARemark) {
  if (!ARemark.empty()) AText += u" (" + vcl::String(ARemark) + u")";
  return AText;
}
}  // namespace

vcl::String TQvPrintLog::FormatPrinterIndexIn(vcl::Integer AIndex, vcl::StringView ARemark) {
  return WithRemark(vcl::Format(u"nastavuji printer index %d", {AIndex}), ARemark);
}

vcl::String TQvPrintLog::FormatPrinterIndexOut(vcl::Integer APrinterIndex) {
  return vcl::Format(u"nastaven printer index %d", {APrinterIndex});
}

vcl::String TQvPrintLog::FormatSetPrinterInfo(vcl::StringView ADevice, vcl::StringView ADriver, vcl::StringView APort,
                                              vcl::NativeUInt ADeviceMode, vcl::StringView ARemark) {
  // The device mode is written as a decimal number and widened to 64 bits first, so a
  // pointer-sized value is not cut.
  return WithRemark(
      vcl::Format(u"SetPrinter parameters: Device: \"%s\" Driver: \"%s\" Port: \"%s\" DeviceMode: \"%d\"",
                  {ADevice, ADriver, APort, static_cast<vcl::UInt64>(ADeviceMode)}),
      ARemark);
}

vcl::String TQvPrintLog::GetPrinterInfo(vcl::Integer APrinterIndex) {
  constexpr vcl::Integer kPrinterCount = 0;  // no printers on this system
  vcl::String text = vcl::Format(u"PrinterIndex = %d%s", {APrinterIndex, u"\r\n"});
  // With a count of 0 no index is in range, not even 0, so this line is written without testing
  // the index.
  text += vcl::Format(SLogPrinterIndexOutOfRange, {kPrinterCount, u"\r\n"});
  return text;
}

// ---- logs that join a group ----------------------------------------------------------------------

void TQvWindowsInfoLog::AfterConstruction() {
  TQvCustomLog::AfterConstruction();
  // The group variable must be set by now, which is why WindowsInfo_TaskGroup stands before
  // WindowsInfo and ZOrderInfo in QV_NAMED_LOGS.
  SetSupperiorLog(WindowsInfo_TaskGroup);
  ReadLogsConfiguration(Name());
}

// The group is read from its variable when a member is constructed. A group's row must therefore
// stand above the rows of its members in QV_NAMED_LOGS, or a null pointer would be passed. Classes
// that inherit such a constructor, such as TQvWebAPISecurityLog, join the same group.
#define QV_GROUP_MEMBER_CTOR(Cls, Base, Group)                                           \
  Cls::Cls(vcl::String AName, bool ACanReadConfiguration)                               \
      : Base(std::move(AName), ACanReadConfiguration) {                                 \
    SetSupperiorLog(Group);                                                             \
  }

QV_GROUP_MEMBER_CTOR(TQvUnusedNumbersLog, TQvCustomLog, UnusedNumbers)
QV_GROUP_MEMBER_CTOR(TQvZefaBILog, TQvCustomLog, ZefaBI_Group)
QV_GROUP_MEMBER_CTOR(TQvNPSLog, TQvCustomLog, NPS_Group)
QV_GROUP_MEMBER_CTOR(TQvZefaDataProtectionReportExportErrorLog, TQvCustomLog, DataProtection_Group)
QV_GROUP_MEMBER_CTOR(TQvBusinessRollLog, TQvCustomLog, Rolls_Group)
QV_GROUP_MEMBER_CTOR(TQvDatasetLog, TQvCustomLog, DataSets_Group)
QV_GROUP_MEMBER_CTOR(TQvWebAPIMonitoringLog, TQvCustomLog, WA_Monitoring)
#undef QV_GROUP_MEMBER_CTOR

void TQvWebAPIMonitoringProfilingLog::ReadConfiguration(const vcl::TCustomIniFile& AIni) {
  TQvWebAPIMonitoringLog::ReadConfiguration(AIni);
  vcl::Integer threshold = 0;
  for (const vcl::String& section : NameSections()) threshold = AIni.ReadInteger(section, u"Threshold", threshold);
  FThreshold.store(static_cast<vcl::Cardinal>(threshold));
}

void TQvWebAPISecurityLog::FilterSecurityObjects(TQvLogLevel ALevel, vcl::StringView AName,
                                                 vcl::StringView ADescription, const std::vector<vcl::String>* AOIDs) {
  // Tested before the identifiers are joined, so a long list costs nothing when the level is not
  // admitted. Two identifiers "A1" and "B2" become "A1,B2".
  if (ALevel > GetLevel()) return;
  vcl::String ids;
  if (AOIDs && !AOIDs->empty()) {
    for (size_t i = 0; i < AOIDs->size(); ++i) {
      if (i > 0) ids += u',';
      ids += (*AOIDs)[i];
    }
  } else {
    ids = u"!!! empty can cause to show no records !!!";
  }
  WriteEventFmt(ALevel, u"Security condition: Field %0:s(%1:s), Allowed IDs: %2:s", {AName, ADescription, ids});
}

void TQvGDIHandlesLog::LogDifference(const std::function<void()>& AProc, vcl::StringView AInfo) {
  if (!Active()) {
    AProc();
    return;
  }
  const vcl::Integer before = GdiObjectCount();
  auto report = [&] {
    const vcl::Integer after = GdiObjectCount();
    if (after == before) return;
    const vcl::Integer diff = after - before;
    // IntToStr supplies only the minus sign, so the plus is added by hand: 10 to 13 gives "+3" and
    // 13 to 10 gives "-3".
    const vcl::String change = (diff > 0 ? u"+" : u"") + vcl::IntToStr(diff);
    if (!AInfo.empty())
      WarningEvent(u"%3:s - number of gdi handles changed from %0:d to %1:d (%2:s)", {before, after, change, AInfo});
    else
      WarningEvent(u"Number of gdi handles changed from %0:d to %1:d (%2:s)", {before, after, change});
  };
  // Declared before AProc runs, so that the report is made on every way out, including an
  // exception passing through.
  vcl::TScopeExit reportAfter([&] { report(); });
  AProc();
}

// ---- CFxLog --------------------------------------------------------------------------------------

void CFxLog::Log(TQvCustomLog* ALog, TQvFineLogLevel ALevel, vcl::StringView AText) {
  if (!ALog) return;
  if (TQvCustomLog* writer = TQvCustomLog::ChooseWriter(ALog, SysLog, FineLogLevelMap[ALevel]))
    TQvCustomLog::WriteFineEntries(writer, ALevel, AText);
}

namespace {
/// Whether the log a wrapped procedure or a text function ran under is still there to write to:
/// either may have freed it, and a registered log that is freed leaves the registry.
bool StillThere(TQvCustomLog* ALog, bool AWasRegistered) {
  // A log that was never registered cannot be looked up, so it counts as present, and its owner
  // must keep it alive until the wrapped call is over. Callers must take the registration state
  // before they run the foreign code; afterwards it could no longer tell a freed log from an
  // unregistered one.
  return ALog && (!AWasRegistered || TQvLogSettings::IsRegistered(ALog));
}
}  // namespace

void CFxLog::Log(TQvCustomLog* ALog, TQvFineLogLevel ALevel, const std::function<vcl::String()>& AGetText) {
  if (!ALog || !ALog->Active()) return;
  // A larger level value means more detail. Only this log's own state decides, so an inactive log
  // never has the text built for the system log's sake.
  if (FineLogLevelMap[ALevel] > ALog->Level()) return;
  const bool registered = TQvLogSettings::IsRegistered(ALog);
  const vcl::String text = AGetText();
  if (StillThere(ALog, registered)) Log(ALog, ALevel, text);
}

void CFxLog::LogFmt(TQvCustomLog* ALog, TQvFineLogLevel ALevel, vcl::StringView AText, TVarRecs AParams) {
  VCL_ASSERT(ALog != nullptr);
  if (TQvCustomLog* writer = TQvCustomLog::ChooseWriter(ALog, SysLog, FineLogLevelMap[ALevel]))
    TQvCustomLog::WriteFineEntriesFmt(writer, ALevel, AText, AParams);
}

void CFxLog::Log(TQvCustomLog* ALog, TQvFineLogLevel ALevel, vcl::StringView AText, TVarRecs AParams) {
  // The test for null comes first because LogFmt asserts on a null log.
  if (ALog && ALog->Active()) LogFmt(ALog, ALevel, AText, AParams);
}

void CFxLog::ThreadProc(TQvCustomLog* ALog, vcl::StringView AThreadName, const std::function<void()>& AProc) {
  const bool registered = ALog && TQvLogSettings::IsRegistered(ALog);
  if (ALog && ALog->Active()) Log(ALog, llEnter, AThreadName);
  try {
    AProc();
  } catch (...) {
    // Both tests are repeated because AProc may have freed the log or switched it off. The
    // exception stops here, so the leave entry below follows a failure as well. AThreadName is
    // only a view and must stay valid until then.
    if (StillThere(ALog, registered) && ALog->Active())
      LogFmt(ALog, llCritical, u"Thread %s has ended!", {AThreadName});
  }
  if (StillThere(ALog, registered) && ALog->Active()) Log(ALog, llLeave, AThreadName);
}

void CFxLog::WithLogProc(TQvCustomLog* ALog, vcl::StringView AMethodName, const std::function<void()>& AProc) {
  if (!ALog || !ALog->Active()) {
    AProc();
    return;
  }
  const bool registered = TQvLogSettings::IsRegistered(ALog);
  Log(ALog, llEnter, AMethodName);
  // Unlike ThreadProc, nothing is caught: the guard writes the leave entry while the exception
  // passes on. AMethodName is used after AProc, so AProc must not release the text behind it.
  vcl::TScopeExit logLeave([&] {
    if (StillThere(ALog, registered)) Log(ALog, llLeave, AMethodName);
  });
  AProc();
}

// ---- the unit ------------------------------------------------------------------------------------

namespace {
// The fourth column of QV_NAMED_LOGS is pasted onto "After" to pick one of these functions. The
// parameter type limits where a name fits: StartStopWatch compiles only for a TQvStopWatchLog row.
// JoinSQL needs the SQL group to be made earlier in the list.
void AfterNone(TQvCustomLog*) {}
void AfterJoinSQL(TQvCustomLog* ALog) { ALog->SetSupperiorLog(SQL); }
void AfterStartStopWatch(TQvStopWatchLog* ALog) { ALog->AfterUnitInitialization(); }
}  // namespace

void InitializeLogsUnit() {
  // SysLog is the first log made, so its variable also marks the unit as initialised and a second
  // call does nothing. FinalizeLogsUnit clears it, after which the logs can be made again.
  if (SysLog) return;
  // Every new log reads the configuration; a host that installs the module without one would
  // otherwise have each of these logs look for the missing file again.
  const TQvLogsConfigurationBatch batch;
// The empty u"" literal joins with the narrow name from the list and turns the whole into a UTF-16
// literal.
#define QV_CREATE_NAMED_LOG(Var, Cls, Name, Then) \
  Var = NewLog<Cls>(vcl::String(u"" Name), true); \
  After##Then(Var);
  QV_NAMED_LOGS(QV_CREATE_NAMED_LOG)
#undef QV_CREATE_NAMED_LOG
}

void FinalizeLogsUnit() {
  // Each entry takes one variable's log and clears the variable.
  std::vector<std::function<TQvCustomLog*()>> takers;
// The variable is cleared before the log is freed, so code that runs during Free finds null there
// and not a log being destroyed. Variables that are already null yield nothing to free, which
// makes a repeated call harmless.
#define QV_COLLECT_NAMED_LOG(Var, Cls, Name, After) \
  takers.push_back([] { return static_cast<TQvCustomLog*>(std::exchange(Var, nullptr)); });
  // The list can only be expanded forwards, hence the vector that is then walked backwards.
  // Members are freed before their groups this way, and SysLog, the fallback of the others, goes
  // last.
  QV_NAMED_LOGS(QV_COLLECT_NAMED_LOG)
#undef QV_COLLECT_NAMED_LOG
  for (auto it = takers.rbegin(); it != takers.rend(); ++it)
    if (TQvCustomLog* log = (*it)()) log->Free();
}

}  // namespace qrl
