// The business layer's settings from QORVA.CFG and its load-time tables.
#include "business/Objects.h"

#include <algorithm>
#include <cstdlib>
#include <variant>

#include "base/Exceptions.h"
#include "base/IniFiles.h"
#include "base/SysUtils.h"
#include "business/BusinessTexts.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLFile.h"
#include "runtime/QRLPlatform.h"
#include "runtime/QRLString.h"
#include "runtime/QRLSystem.h"

namespace business {

namespace {

using S = TQvBusinessSettings;

// One key of the file and the setting it fills; the rows of one section follow in reading order.
struct TKeyRow {
  // Section and key point to string literals, so a row owns nothing; ReadKeys builds strings from
  // them for each look-up.
  const char16_t* Section;
  const char16_t* Key;
  // The alternative held here picks how the value is read: as a boolean, a number or a text. A
  // null member pointer marks a row that ReadKeys handles in a branch of its own, and since that
  // branch names its target member outright, there is room for one null row per type. The boolean
  // branch has no null test, so a boolean row needs a real member.
  std::variant<bool S::*, vcl::Integer S::*, vcl::String S::*> Setting;
};

// The null entries are cast to a full member type because a bare nullptr would not tell the
// variant which alternative to hold. A new plain setting needs a member with its default and a row
// here; ReadKeys takes the default from the member.
const TKeyRow kKeys[] = {
    {u"Client", u"Local", &S::Local},
    {u"Client", u"ServerName", &S::ServerName},
    {u"Client", u"RecvBufferSize", &S::RecvBufferSize},
    {u"Client", u"SendBufferSize", &S::SendBufferSize},
    {u"Client", u"RecvTimeout", &S::ClientRecvTimeout},
    {u"Client", u"CheckIfDatabaseRunning", &S::CheckIfDatabaseRunning},
    {u"Client", u"QueryCaching", &S::QueryCaching},
    {u"Client", u"QueryMoveSeldatCondition", &S::QueryMoveSeldatCondition},
    {u"Client", u"UserDefinedColumnsCache", &S::UserDefinedColumnsCache},
    {u"Client", u"SeldatSweepInterval", &S::SeldatSweepInterval},
    {u"Client", u"SeldatSweep", &S::SeldatSweep},
    {u"Client", u"RestoreTransactionRecordCount", &S::RestoreTransactionRecordCount},
    {u"Client", u"RestoreTransactionByteCount", &S::RestoreTransactionByteCount},
    {u"Client", u"SQLActionCacheDisabled", &S::SQLActionCacheDisabled},
    {u"Client", u"DefaultConnection", &S::DefaultConnection},
    {u"Client", u"PessimisticEditLock", &S::PessimisticEditLock},
    {u"Client", u"SaveAverageStorePrices", &S::SaveAverageStorePrices},
    {u"Client", u"AllowNegativeQuantityOnInventoryStoreDocsBatches",
     &S::AllowNegativeQuantityOnInventoryStoreDocsBatches},
    {u"Client", u"BusinessObjectEditLockTimeOut", &S::BusinessObjectEditLockTimeOut},
    {u"Client", u"ValidateSameHeaderAmountLocalAmount", &S::ValidateSameHeaderAmountLocalAmount},
    {u"Client", u"UseSimpleFastSearch", &S::UseSimpleFastSearch},
    {u"Client", u"PDFFontHandlingAutoEmbed", &S::PDFFontHandlingAutoEmbed},
    {u"Client", u"ZEFAMsgNewCheckTime", &S::ZEFAMsgNewCheckTime},
    {u"Client", u"ZEFAMsgNewInfoDisplayTime", &S::ZEFAMsgNewInfoDisplayTime},
    {u"Client", u"AutoLayoutOn", &S::AutoLayoutOn},
    {u"Client", u"AutoLayoutNeighborGap", &S::AutoLayoutNeighborGap},
    {u"Client", u"AutoLayoutSameRowDiff", &S::AutoLayoutSameRowDiff},
    {u"Client", u"AutoLayoutStretchPerc", &S::AutoLayoutStretchPerc},
    // "POSMaxWaitTime" (an unsigned byte) is read by hand, here in the reading order.
    {u"Client", u"POSMaxWaitTime", static_cast<vcl::Integer S::*>(nullptr)},
    {u"Client", u"POSDebugLogDirectory", &S::POSDebugLogDirectory},
    {u"Client", u"POSDebugDetails", &S::POSDebugDetails},
    {u"Client", u"ShowWarningEmptyPasswordRepository", &S::ShowWarningEmptyPasswordRepository},
    {u"Client", u"CustomerPortalURLSubstitution", &S::CustomerPortalURLSubstitution},
    {u"Client", u"UseJoinConditionStoreMenu", &S::UseJoinConditionStoreMenu},
    {u"Client", u"UseJoinConditionStoreSpecificFilter", &S::UseJoinConditionStoreSpecificFilter},
    {u"Client", u"AutoSkipUpdateTables", &S::AutoSkipUpdateTables},
    {u"Client", u"ThrottleLatency", &S::ThrottleLatency},
    {u"Client", u"EditComplementaryDataOnStoreDocuments", &S::EditComplementaryDataOnStoreDocuments},
    {u"Client", u"ShowURLBeforeOpenHelp", &S::ShowURLBeforeOpenHelp},
    {u"Client", u"CallcentrumGUIPollInterval", &S::CallcentrumGUIPollInterval},
    {u"Client", u"EnableDetailedLoggingOfAmounts", &S::EnableDetailedLoggingOfAmounts},
    {u"Client", u"AllowStoreDocRowInMultiPickingShippingList", &S::AllowStoreDocRowInMultiPickingShippingList},
    {u"Client", u"NoSetFontOnFiscalPrinter", &S::NoSetFontOnFiscalPrinter},
    {u"Client", u"PositionAllowUseSmallerThanIndivisibleQuantity",
     &S::PositionAllowUseSmallerThanIndivisibleQuantity},
    {u"Client", u"AntiFlickerRedrawWindow", &S::AntiFlickerRedrawWindow},
    {u"Client", u"WebBrowserBlackList", &S::WebBrowserBlackList},
    {u"Server", u"ProviderType", &S::ProviderType},
    // "StorageDLL" is resolved against the package folder by hand.
    {u"Server", u"StorageDLL", static_cast<vcl::String S::*>(nullptr)},
    {u"Server", u"StorageFile", &S::StorageFile},
    {u"Server", u"CheckSingleInstance", &S::CheckSingleInstance},
    {u"Server", u"MaxOpenedUnusedConnections", &S::MaxOpenedUnusedConnections},
    {u"Server", u"UnusedConnectionLifeTime", &S::UnusedConnectionLifeTime},
    {u"Server", u"Port", &S::Port},
    {u"Server", u"Locale", &S::Locale},
    {u"Server", u"ServiceNameSuffix", &S::ServiceNameSuffix},
    {u"Server", u"RecvTimeout", &S::ServerRecvTimeout},
    {u"Server", u"GenOIDBiggerStep", &S::GenOIDBiggerStep},
    {u"Server", u"QueryUnprepare", &S::QueryUnprepare},
    {u"Server", u"AuthenticationDomain", &S::AuthenticationDomain},
    {u"Server", u"Profiling", &S::Profiling},
    {u"Server", u"SQLDataBlockSizeLimit", &S::SQLDataBlockSizeLimit},
    {u"Server", u"OracleINITRANS", &S::OracleINITRANS},
    {u"Server", u"OracleINITRANSTables", &S::OracleINITRANSTables},
    {u"Server", u"OracleINITRANSIndexes", &S::OracleINITRANSIndexes},
    {u"Server", u"KeepAliveTime", &S::KeepAliveTime},
    {u"Server", u"KeepAliveInterval", &S::KeepAliveInterval},
    {u"Server", u"PagingWithNLS", &S::PagingWithNLS},
    {u"HttpProxy", u"AllowUseIndividualProxy", &S::AllowUseIndividualProxy},
    {u"HttpProxy", u"ProxyPort", &S::ProxyPort},
    {u"HttpProxy", u"ProxyServer", &S::ProxyServer},
    {u"HttpProxy", u"ProxyUser", &S::ProxyUser},
    {u"HttpProxy", u"ProxyPassword", &S::ProxyPassword},
    {u"Scripting", u"AllowDeveloperScripting", &S::AllowDeveloperScripting},
    {u"API", u"AllowDeveloperAPIEndpoints", &S::AllowDeveloperAPIEndpoints},
    {u"Scheduler", u"AllowedClasses", &S::AllowedClasses},
    {u"Scheduler", u"MaxSlaveCount", &S::MaxSlaveCount},
};

// A bare file name that ReadKeys resolves against the package folder. It serves both when the key
// is absent and when its value is empty.
constexpr const char16_t* kStorageDLL = u"QvStg.dll";

// Each member's current value is handed to the reader as the default, so a missing key keeps what
// the caller put there. That is why ReadBusinessSettings fills ServerName and Locale before the
// call, and why Local is preset before the loop. The steps after the loop correct values the loop
// has already stored.
void ReadKeys(const vcl::TMemIniFile& AIni, const vcl::String& APackagePath, S& ASettings) {
  // "Local" is True when the key is absent (both sections exist).
  ASettings.Local = true;
  for (const TKeyRow& row : kKeys) {
    const vcl::String section = row.Section;
    const vcl::String key = row.Key;
    // The lambda takes the member pointer by value, so M is the plain pointer type and the
    // comparisons below match. With a reference parameter decltype would yield a reference type
    // and neither comparison would hold.
    std::visit(
        [&](auto AMember) {
          using M = decltype(AMember);
          if constexpr (std::is_same_v<M, bool S::*>) {
            ASettings.*AMember = AIni.ReadBool(section, key, ASettings.*AMember);
          } else if constexpr (std::is_same_v<M, vcl::Integer S::*>) {
            if (AMember != nullptr) {
              ASettings.*AMember = AIni.ReadInteger(section, key, ASettings.*AMember);
            } else {
              // The absolute value of the number, kept as an unsigned byte: a larger one is the
              // longest wait the byte holds, not what is left over above a multiple of 256.
              const vcl::Int64 value = AIni.ReadInteger(section, key, ASettings.POSMaxWaitTime);
              // The number is widened to 64 bits first so that the absolute value of the lowest
              // 32-bit integer still fits. For example, -7 gives 7, 300 gives 255 and -2147483648
              // also gives 255.
              ASettings.POSMaxWaitTime = static_cast<vcl::Byte>(std::min<vcl::Int64>(std::llabs(value), 255));
            }
          } else if (AMember != nullptr) {
            ASettings.*AMember = AIni.ReadString(section, key, ASettings.*AMember);
          } else {
            vcl::String name = AIni.ReadString(section, key, kStorageDLL);
            if (name.empty()) name = kStorageDLL;
            ASettings.StorageDLL = qrl::QRLFile::GetFullPath(name, APackagePath);
          }
        },
        row.Setting);
  }
  // Covers a ServerName key that is present but empty; with the key absent, the default set by the
  // caller is already in place.
  if (ASettings.ServerName.empty()) ASettings.ServerName = qrl::QRLSystem::GetHostComputerName();
  // How the stored proxy password is written; only type 1 is scrambled.
  if (AIni.ReadInteger(u"HttpProxy", u"ProxyPasswordType", 0) == 1) {
    try {
      const vcl::String plain = qrl::QALPassword::Unscramble(ASettings.ProxyPassword);
      // The size is tested first because it is unsigned: 3 minus 5 would wrap to a huge count and
      // keep the whole text. A result of 12 characters keeps its first 7; one of 5 or fewer
      // becomes empty.
      ASettings.ProxyPassword = plain.size() > 5 ? plain.substr(0, plain.size() - 5) : vcl::String();
    } catch (const vcl::Exception&) {
      // The scrambled text must not be used as if it were the password, and one bad value must not
      // cost the other settings.
      ASettings.ProxyPassword.clear();
    }
  }
}

// Built on the first call, so the initialisation order of static objects elsewhere does not
// matter. Start-up and shutdown assign into this same object: a reference from BusinessSettings
// stays valid but sees the values change. Nothing locks it, so neither may run while another
// thread reads.
TQvBusinessSettings& Settings() {
  static TQvBusinessSettings settings;
  return settings;
}

std::vector<vcl::String>& Captions() {
  static std::vector<vcl::String> captions;
  return captions;
}

}  // namespace

vcl::String DefaultServerLocale() {
  switch (qrl::CFxLocalization::Localization) {
    case qrl::CFxLocalization::lkCzech:
      return u"cs_CZ.cp1250";
    case qrl::CFxLocalization::lkSlovak:
      return u"sk_SK.cp1250";
    case qrl::CFxLocalization::lkSwitzer:
      return u"de_CH.utf8";
  }
  // ReadBusinessSettings comes here before it looks for the file, so a Locale key does not avoid
  // this assertion.
  VCL_ASSERT_MSG(false, qrl::CFxLocalization::UnknownLocalizationText());
  return {};
}

TQvBusinessSettings ReadBusinessSettings(const vcl::String& APackagePath) {
  TQvBusinessSettings settings;
  settings.ServerName = qrl::QRLSystem::GetHostComputerName();
  settings.Locale = DefaultServerLocale();
  // The parts are joined without a delimiter: "/opt/qorva/" gives "/opt/qorva/QORVA.CFG", while
  // "/opt/qorva" would give "/opt/qorvaQORVA.CFG".
  const vcl::String fileName = APackagePath + u"QORVA.CFG";
  if (qrl::QRLFile::Exists(fileName)) {
    const vcl::TMemIniFile ini(fileName);
    // Local depends on this test: it stays false when the keys are not read, but is true when both
    // sections exist and the key is absent.
    if (ini.SectionExists(u"Client") && ini.SectionExists(u"Server")) ReadKeys(ini, APackagePath, settings);
  }
  if (qrl::QRLString::IsBlank(settings.StorageFile)) settings.StorageFile = u"Storage";
  // Runs after the file is read so that it overrides a ServerName found there; that key counts
  // only when Local is off.
  if (settings.Local) settings.ServerName = qrl::QRLSystem::GetHostComputerName();
  // Both bounds are accepted: 10 and 1000 stay, while 9 and 1001 become 250. The value is
  // replaced, not clamped to the nearer bound.
  if (settings.RestoreTransactionRecordCount < 10 || settings.RestoreTransactionRecordCount > 1000)
    settings.RestoreTransactionRecordCount = 250;
  if (settings.RestoreTransactionByteCount < 0) settings.RestoreTransactionByteCount = 100000000;
  return settings;
}

const TQvBusinessSettings& BusinessSettings() { return Settings(); }

const std::vector<vcl::String>& ExportFormatCaptions() { return Captions(); }

bool SupportsInterface(vcl::IInterface* AInterface, const vcl::TGUID& AIID) {
  VCL_ASSERT(AInterface != nullptr);
  void* obj = nullptr;
  // Success with a null pointer also counts as unsupported. No reference was handed out in either
  // case, so nothing is released.
  if (AInterface->QueryInterface(AIID, &obj) != vcl::S_OK || obj == nullptr) return false;
  // QueryInterface counted a reference on the object for the pointer it gave (typed by AIID, so
  // not usable here); the object's count is shared by all its interfaces.
  AInterface->Release();
  return true;
}

void InitializeObjectsUnit() {
  // The settings are read completely before the assignment. If reading raises, the old settings
  // remain and the captions are not filled.
  Settings() = ReadBusinessSettings(qrl::QRLQorvaEnv::QRLPackagePath());
  Captions() = {
      u"Excel 5 (XLS)",           u"Hypertext Markup Language (HTM)",
      SExportFormatCsv,           u"Rich Text Format (RTF)",
      SExportFormatText,          u"Portable Data Format (PDF)",
      SExportFormatExcelTemplate, u"Portable Data Format s el. podpisem (PDF)",
      u"Excel 2007 (XLSX)",
  };
}

void FinalizeObjectsUnit() {
  Captions().clear();
  Captions().shrink_to_fit();
  Settings() = TQvBusinessSettings();
}

}  // namespace business
