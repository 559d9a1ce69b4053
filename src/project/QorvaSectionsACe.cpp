// Seven small configuration sections of QORVA.CFG.
#include "project/QorvaSectionsACe.h"

#include <climits>

#include "base/SysUtils.h"
#include "runtime/QvQorvaClientACe.h"

namespace project {

namespace {

// Implements seven configuration sections that share one life cycle: defaults are set,
// ReadConfiguration overwrites them from the file, and LogValues reports values through the
// getters. Most reads pass the current field as the fallback, while some repeat the default as a
// literal. The BI section does more: it normalizes protocol and path while reading, borrows a
// missing server name from the client section, and joins the parts into a server address under its
// lock.
vcl::String TrimSpaces(const vcl::String& AValue) {
  const size_t first = AValue.find_first_not_of(u' ');
  // Empty or all-space text has no first character to keep; going on would call substr with npos,
  // which throws.
  if (first == vcl::String::npos) return vcl::String();
  const size_t last = AValue.find_last_not_of(u' ');
  // For "  ab " first is 2 and last is 3, so substr(2, 2) gives "ab".
  return AValue.substr(first, last - first + 1);
}

// Counts tabs and other control characters as blank too, whereas TrimSpaces strips spaces alone: a
// lone tab survives trimming but is still blank here.
bool IsBlank(const vcl::String& AValue) {
  for (char16_t c : AValue)
    if (c > u' ') return false;
  // Empty text is blank as well, which NormalizePath relies on before it calls front() and back().
  return true;
}

}  // namespace

// ---- Server --------------------------------------------------------------------------------------

void TQvQorvaServerACe::SetDefaultValues() {
  // Empty is the default of all three texts, and what a key missing from the file leaves behind.
  FFBClientDLL.clear();
  FOCIDLL.clear();
  FSQLNCLIGUID.clear();
}

void TQvQorvaServerACe::ReadConfiguration(IQvSectionReader& AReader) {
  FFBClientDLL = AReader.ReadString(u"FBClientDLL", FFBClientDLL);
  FOCIDLL = AReader.ReadString(u"OCIDLL", FOCIDLL);
  FSQLNCLIGUID = AReader.ReadString(u"SQLNCLIGUID", FSQLNCLIGUID);
}

void TQvQorvaServerACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogString(u"FBClientDLL", GetFBClientDLL());
  ALog.LogString(u"OCIDLL", GetOCIDLL());
  ALog.LogString(u"SQLNCLIGUID", GetSQLNCLIGUID());
}

// ---- ZefaBI --------------------------------------------------------------------------------------

vcl::String TQvQorvaBIACE::NormalizeProtocol(const vcl::String& AValue) {
  // Trimmed and lowercased before the comparison, so " HTTPS " is accepted as "https".
  const vcl::String protocol = vcl::LowerCase(TrimSpaces(AValue));
  // Anything else, such as "ftp" or empty text, becomes "http", so GetServer has a usable scheme.
  return protocol == u"http" || protocol == u"https" ? protocol : vcl::String(u"http");
}

// Brings the path to the form GetServer appends after its own "/": no leading slash, one at the
// end. "/bi" becomes "bi/", "bi/" stays as it is, and "/" becomes empty. One leading slash is
// removed, not a run of them.
vcl::String TQvQorvaBIACE::NormalizePath(const vcl::String& AValue) {
  vcl::String path = TrimSpaces(AValue);
  if (!IsBlank(path)) {
    if (path.front() == u'/') path.erase(0, 1);
    // Checked again because removing the slash from "/" leaves empty text, on which back() is
    // undefined.
    if (!IsBlank(path) && path.back() != u'/') path.push_back(u'/');
  }
  return path;
}

void TQvQorvaBIACE::SetDefaultValues() {
  // The doubled backslash is an escape; the value ends in a single one.
  FJREPath = u"jre.win\\";
  FEnabled = true;
  FPort = 8081;
  FServerName.clear();
  FProtocol = u"http";
  FServerPath.clear();
  FAdditionJavaParam.clear();
  FAutoStart = true;
  FAutoClean = true;
}

void TQvQorvaBIACE::ReadConfiguration(IQvSectionReader& AReader) {
  FJREPath = AReader.ReadString(u"JREPath", FJREPath);
  FEnabled = AReader.ReadBool(u"Enabled", FEnabled);
  FPort = AReader.ReadInteger(u"Port", FPort);
  FServerName = AReader.ReadString(u"ServerName", FServerName);
  // Normalized before it is stored, so the field holds "http" or "https" after a read.
  FProtocol = NormalizeProtocol(AReader.ReadString(u"Protocol", FProtocol));
  // The key is "Path", although the field and getter speak of the server path.
  FServerPath = NormalizePath(AReader.ReadString(u"Path", FServerPath));
  FAdditionJavaParam = AReader.ReadString(u"AdditionalJavaParam", FAdditionJavaParam);
  FAutoStart = AReader.ReadBool(u"AutoStart", FAutoStart);
  FAutoClean = AReader.ReadBool(u"AutoClean", FAutoClean);
}

// Prefers the section's own name and otherwise asks the client section, at the first call that
// needs it.
vcl::String TQvQorvaBIACE::GetServerName() {
  // Lock order: this section, then the client section (never the other way round).
  return Get([&] {
    // Once a name is stored the client section is not asked again until this field is cleared; an
    // empty client name is asked for anew on the next call.
    if (FServerName.empty()) {
      vcl::IPtr<qrl::IQvApplicationContext> context = GetAppContext();
      vcl::IPtr<qrl::IQvQorvaClientACe> client;
      if (context) client = context->TryGetExtension<qrl::IQvQorvaClientACe>();
      // Nothing is stored here, so a later call can still find the client section.
      if (!client) return vcl::String();
      FServerName = client->GetServerName();
    }
    return FServerName;
  });
}

vcl::String TQvQorvaBIACE::GetServer() {
  // Held across the four getters so that the parts belong to one state of the section. The getters
  // lock again, so the lock must allow re-entry by the same thread.
  std::lock_guard<TQvConfigSectionACe> guard(*this);
  return GetProtocol() + u"://" + GetServerName() + u":" + vcl::IntToStr(GetPort()) + u"/" + GetServerPath();
}

void TQvQorvaBIACE::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogString(u"JREPath", GetJREPath());
  ALog.LogBoolean(u"Enabled", GetEnabled());
  ALog.LogInteger(u"Port", GetPort());
  // Logs the name in effect, which may be the client section's, and may store it in FServerName on
  // the way.
  ALog.LogString(u"ServerName", GetServerName());
  ALog.LogString(u"Protocol", GetProtocol());
  ALog.LogString(u"Path", GetServerPath());
  ALog.LogString(u"AdditionalJavaParam", GetAdditionalJavaParam());
  ALog.LogBoolean(u"AutoStart", GetAutoStart());
  ALog.LogBoolean(u"AutoClean", GetAutoClean());
}

// ---- UnusedNumbers -------------------------------------------------------------------------------

void TQvQorvaUnusedNumbersACe::SetDefaultValues() {
  FCleanInterval = 20;
  FCleanCorrectedTimeDelta = 30;
  FNewOrdNumberTryInterval = 30;
  FMaxProcessed = 20;
  FCleanerDeactivate = false;
}

// The last argument of the four integer reads repeats the number from SetDefaultValues, so a
// changed default has to be changed in both places.
void TQvQorvaUnusedNumbersACe::ReadConfiguration(IQvSectionReader& AReader) {
  // Declares a range of 10 to INT_MAX, with 20 as the default.
  FCleanInterval = AReader.ReadInteger(u"CleanInterval", 10, INT_MAX, 20);
  FCleanCorrectedTimeDelta = AReader.ReadInteger(u"CleanCorrectedTimeDelta", 10, INT_MAX, 30);
  FNewOrdNumberTryInterval = AReader.ReadInteger(u"NewOrdNumberTryInterval", 1, INT_MAX, 30);
  FMaxProcessed = AReader.ReadInteger(u"MaxProcessed", 1, INT_MAX, 20);
  // Has no literal default; the field set by SetDefaultValues is the fallback.
  FCleanerDeactivate = AReader.ReadBool(u"CleanerDeactivate", FCleanerDeactivate);
}

// Reports two of the five values; the try interval, the processing limit and the deactivation flag
// do not reach the log.
void TQvQorvaUnusedNumbersACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogInteger(u"CleanInterval", CleanInterval());
  ALog.LogInteger(u"CleanCorrectedTimeDelta", CleanCorrectedTimeDelta());
}

// ---- DataProtection ------------------------------------------------------------------------------

void TQvQorvaDataProtectionACe::ReadConfiguration(IQvSectionReader& AReader) {
  // The fallback is the literal 36000, not the current field.
  FCacheLifeSpan = AReader.ReadInteger(u"CacheLifeSpan", 36000);
}

void TQvQorvaDataProtectionACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogInteger(u"CacheLifeSpan", GetCacheLifeSpan());
}

// ---- Tasks ---------------------------------------------------------------------------------------

void TQvQorvaTasksACe::ReadConfiguration(IQvSectionReader& AReader) { FURL = AReader.ReadString(u"URL", FURL); }

void TQvQorvaTasksACe::LogValues(IQvCfgSectionLog& ALog) { ALog.LogString(u"URL", GetURL()); }

// ---- ScriptDebugger ------------------------------------------------------------------------------

void TQvQorvaScriptDebuggerACe::SetDefaultValues() {
  FIP = u"localhost";
  FPORT = 8438;
  FEnabled = true;
}

// The fields serve as fallbacks, so without any keys the result is localhost, port 8438, enabled.
void TQvQorvaScriptDebuggerACe::ReadConfiguration(IQvSectionReader& AReader) {
  FIP = AReader.ReadString(u"IP", FIP);
  FPORT = AReader.ReadInteger(u"PORT", FPORT);
  FEnabled = AReader.ReadBool(u"Enabled", FEnabled);
}

void TQvQorvaScriptDebuggerACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogString(u"IP", GetIP());
  ALog.LogInteger(u"PORT", GetPort());
  ALog.LogBoolean(u"Enabled", GetEnabled());
}

// ---- AsynchronousTaskProcessing ------------------------------------------------------------------

void TQvThreadPoolConfigACe::SetDefaultValues() {
  // The same three numbers stand as literals in ReadConfiguration and have to be kept equal.
  FThreadMaxAge = 300;
  FThreadMainCount = 1;
  FThreadExecutingCount = 1;
}

void TQvThreadPoolConfigACe::ReadConfiguration(IQvSectionReader& AReader) {
  // The reader returns a signed number while the field is unsigned, hence the cast.
  FThreadMaxAge = static_cast<vcl::Cardinal>(AReader.ReadInteger(u"ThreadMaxAge", 300));
  FThreadMainCount = AReader.ReadInteger(u"ThreadMainCount", 1);
  FThreadExecutingCount = AReader.ReadInteger(u"ThreadExecutingCount", 1);
}

void TQvThreadPoolConfigACe::LogValues(IQvCfgSectionLog& ALog) {
  // Cast back because LogInteger is given a signed Integer.
  ALog.LogInteger(u"ThreadMaxAge", static_cast<vcl::Integer>(GetThreadMaxAge()));
  ALog.LogInteger(u"ThreadMainCount", GetThreadMainCount());
  ALog.LogInteger(u"ThreadExecutingCount", GetThreadExecutingCount());
}

}  // namespace project
