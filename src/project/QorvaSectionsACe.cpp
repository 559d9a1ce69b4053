// Seven small configuration sections of QORVA.CFG.
#include "project/QorvaSectionsACe.h"

#include <climits>

#include "base/SysUtils.h"
#include "runtime/QvQorvaClientACe.h"

namespace project {

namespace {

vcl::String TrimSpaces(const vcl::String& AValue) {
  const size_t first = AValue.find_first_not_of(u' ');
  if (first == vcl::String::npos) return vcl::String();
  const size_t last = AValue.find_last_not_of(u' ');
  return AValue.substr(first, last - first + 1);
}

bool IsBlank(const vcl::String& AValue) {
  for (char16_t c : AValue)
    if (c > u' ') return false;
  return true;
}

}  // namespace

// ---- Server --------------------------------------------------------------------------------------

void TQvQorvaServerACe::SetDefaultValues() {
  fFBClientDLL.clear();
  fOCIDLL.clear();
  fSQLNCLIGUID.clear();
}

void TQvQorvaServerACe::ReadConfiguration(IQvSectionReader& AReader) {
  fFBClientDLL = AReader.ReadString(u"FBClientDLL", fFBClientDLL);
  fOCIDLL = AReader.ReadString(u"OCIDLL", fOCIDLL);
  fSQLNCLIGUID = AReader.ReadString(u"SQLNCLIGUID", fSQLNCLIGUID);
}

void TQvQorvaServerACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogString(u"FBClientDLL", GetFBClientDLL());
  ALog.LogString(u"OCIDLL", GetOCIDLL());
  ALog.LogString(u"SQLNCLIGUID", GetSQLNCLIGUID());
}

// ---- ZefaBI --------------------------------------------------------------------------------------

vcl::String TQvQorvaBIACE::NormalizeProtocol(const vcl::String& AValue) {
  const vcl::String protocol = vcl::LowerCase(TrimSpaces(AValue));
  return protocol == u"http" || protocol == u"https" ? protocol : vcl::String(u"http");
}

vcl::String TQvQorvaBIACE::NormalizePath(const vcl::String& AValue) {
  vcl::String path = TrimSpaces(AValue);
  if (!IsBlank(path)) {
    if (path.front() == u'/') path.erase(0, 1);
    if (!IsBlank(path) && path.back() != u'/') path.push_back(u'/');
  }
  return path;
}

void TQvQorvaBIACE::SetDefaultValues() {
  fJREPath = u"jre.win\\";
  fEnabled = true;
  fPort = 8081;
  fServerName.clear();
  fProtocol = u"http";
  fServerPath.clear();
  fAdditionJavaParam.clear();
  fAutoStart = true;
  fAutoClean = true;
}

void TQvQorvaBIACE::ReadConfiguration(IQvSectionReader& AReader) {
  fJREPath = AReader.ReadString(u"JREPath", fJREPath);
  fEnabled = AReader.ReadBool(u"Enabled", fEnabled);
  fPort = AReader.ReadInteger(u"Port", fPort);
  fServerName = AReader.ReadString(u"ServerName", fServerName);
  fProtocol = NormalizeProtocol(AReader.ReadString(u"Protocol", fProtocol));
  fServerPath = NormalizePath(AReader.ReadString(u"Path", fServerPath));
  fAdditionJavaParam = AReader.ReadString(u"AdditionalJavaParam", fAdditionJavaParam);
  fAutoStart = AReader.ReadBool(u"AutoStart", fAutoStart);
  fAutoClean = AReader.ReadBool(u"AutoClean", fAutoClean);
}

vcl::String TQvQorvaBIACE::GetServerName() {
  // Lock order: this section, then the client section (never the other way round).
  return Get([&] {
    if (fServerName.empty()) {
      vcl::IPtr<qrl::IQvApplicationContext> context = GetAppContext();
      vcl::IPtr<qrl::IQvQorvaClientACe> client;
      if (context) client = context->TryGetExtension<qrl::IQvQorvaClientACe>();
      if (!client) return vcl::String();
      fServerName = client->GetServerName();
    }
    return fServerName;
  });
}

vcl::String TQvQorvaBIACE::GetServer() {
  std::lock_guard<TQvConfigSectionACe> guard(*this);
  return GetProtocol() + u"://" + GetServerName() + u":" + vcl::IntToStr(GetPort()) + u"/" + GetServerPath();
}

void TQvQorvaBIACE::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogString(u"JREPath", GetJREPath());
  ALog.LogBoolean(u"Enabled", GetEnabled());
  ALog.LogInteger(u"Port", GetPort());
  ALog.LogString(u"ServerName", GetServerName());
  ALog.LogString(u"Protocol", GetProtocol());
  ALog.LogString(u"Path", GetServerPath());
  ALog.LogString(u"AdditionalJavaParam", GetAdditionalJavaParam());
  ALog.LogBoolean(u"AutoStart", GetAutoStart());
  ALog.LogBoolean(u"AutoClean", GetAutoClean());
}

// ---- UnusedNumbers -------------------------------------------------------------------------------

void TQvQorvaUnusedNumbersACe::SetDefaultValues() {
  fCleanInterval = 20;
  fCleanCorrectedTimeDelta = 30;
  fNewOrdNumberTryInterval = 30;
  fMaxProcessed = 20;
  fCleanerDeactivate = false;
}

void TQvQorvaUnusedNumbersACe::ReadConfiguration(IQvSectionReader& AReader) {
  fCleanInterval = AReader.ReadInteger(u"CleanInterval", 10, INT_MAX, 20);
  fCleanCorrectedTimeDelta = AReader.ReadInteger(u"CleanCorrectedTimeDelta", 10, INT_MAX, 30);
  fNewOrdNumberTryInterval = AReader.ReadInteger(u"NewOrdNumberTryInterval", 1, INT_MAX, 30);
  fMaxProcessed = AReader.ReadInteger(u"MaxProcessed", 1, INT_MAX, 20);
  fCleanerDeactivate = AReader.ReadBool(u"CleanerDeactivate", fCleanerDeactivate);
}

void TQvQorvaUnusedNumbersACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogInteger(u"CleanInterval", CleanInterval());
  ALog.LogInteger(u"CleanCorrectedTimeDelta", CleanCorrectedTimeDelta());
}

// ---- DataProtection ------------------------------------------------------------------------------

void TQvQorvaDataProtectionACe::ReadConfiguration(IQvSectionReader& AReader) {
  fCacheLifeSpan = AReader.ReadInteger(u"CacheLifeSpan", 36000);
}

void TQvQorvaDataProtectionACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogInteger(u"CacheLifeSpan", GetCacheLifeSpan());
}

// ---- Tasks ---------------------------------------------------------------------------------------

void TQvQorvaTasksACe::ReadConfiguration(IQvSectionReader& AReader) { fURL = AReader.ReadString(u"URL", fURL); }

void TQvQorvaTasksACe::LogValues(IQvCfgSectionLog& ALog) { ALog.LogString(u"URL", GetURL()); }

// ---- ScriptDebugger ------------------------------------------------------------------------------

void TQvQorvaScriptDebuggerACe::SetDefaultValues() {
  fIP = u"localhost";
  fPORT = 8438;
  fEnabled = true;
}

void TQvQorvaScriptDebuggerACe::ReadConfiguration(IQvSectionReader& AReader) {
  fIP = AReader.ReadString(u"IP", fIP);
  fPORT = AReader.ReadInteger(u"PORT", fPORT);
  fEnabled = AReader.ReadBool(u"Enabled", fEnabled);
}

void TQvQorvaScriptDebuggerACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogString(u"IP", GetIP());
  ALog.LogInteger(u"PORT", GetPort());
  ALog.LogBoolean(u"Enabled", GetEnabled());
}

// ---- AsynchronousTaskProcessing ------------------------------------------------------------------

void TQvThreadPoolConfigACe::SetDefaultValues() {
  fThreadMaxAge = 300;
  fThreadMainCount = 1;
  fThreadExecutingCount = 1;
}

void TQvThreadPoolConfigACe::ReadConfiguration(IQvSectionReader& AReader) {
  fThreadMaxAge = static_cast<vcl::Cardinal>(AReader.ReadInteger(u"ThreadMaxAge", 300));
  fThreadMainCount = AReader.ReadInteger(u"ThreadMainCount", 1);
  fThreadExecutingCount = AReader.ReadInteger(u"ThreadExecutingCount", 1);
}

void TQvThreadPoolConfigACe::LogValues(IQvCfgSectionLog& ALog) {
  ALog.LogInteger(u"ThreadMaxAge", static_cast<vcl::Integer>(GetThreadMaxAge()));
  ALog.LogInteger(u"ThreadMainCount", GetThreadMainCount());
  ALog.LogInteger(u"ThreadExecutingCount", GetThreadExecutingCount());
}

}  // namespace project
