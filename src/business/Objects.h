// The business layer's process-wide settings and load-time tables: the keys of the sections
// "Client", "Server", "HttpProxy", "Scripting", "API" and "Scheduler" of QORVA.CFG, read once when
// the module loads; the default server locale; the export-format captions; and SupportsInterface.
//
//   business::TQvBusinessSettings s = business::ReadBusinessSettings(u"/opt/qorva/");
//   s.RestoreTransactionRecordCount;             // 250 unless the file sets 10..1000
//   business::BusinessSettings().ServerName;      // the settings the module's load read
//
// A missing file, a missing "Client" or "Server" section, a missing key or a value that does not
// convert leaves the default; nothing here talks to the user.
#pragma once

#include <vector>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace business {

/// The settings of the business layer, one member per key (the key "RecvTimeout" of "Client" is
/// ClientRecvTimeout, that of "Server" ServerRecvTimeout). A default-constructed value holds the
/// defaults that apply without a file, except ServerName, Locale and StorageDLL, which
/// ReadBusinessSettings fills.
struct TQvBusinessSettings {
  // Client
  bool Local = false;
  vcl::String ServerName;
  vcl::Integer RecvBufferSize = 32768;
  vcl::Integer SendBufferSize = 32768;
  vcl::Integer ClientRecvTimeout = -2;
  bool CheckIfDatabaseRunning = true;
  bool QueryCaching = true;
  bool QueryMoveSeldatCondition = true;
  vcl::Integer UserDefinedColumnsCache = 150;
  vcl::Integer SeldatSweepInterval = 60;
  bool SeldatSweep = false;
  vcl::Integer RestoreTransactionRecordCount = 250;
  vcl::Integer RestoreTransactionByteCount = 100000000;
  bool SQLActionCacheDisabled = false;
  vcl::String DefaultConnection;
  bool PessimisticEditLock = true;
  bool SaveAverageStorePrices = true;
  bool AllowNegativeQuantityOnInventoryStoreDocsBatches = false;
  vcl::Integer BusinessObjectEditLockTimeOut = 600000;
  bool ValidateSameHeaderAmountLocalAmount = true;
  bool UseSimpleFastSearch = true;
  bool PDFFontHandlingAutoEmbed = false;
  vcl::Integer ZEFAMsgNewCheckTime = 60;
  vcl::Integer ZEFAMsgNewInfoDisplayTime = 15;
  bool AutoLayoutOn = true;
  vcl::Integer AutoLayoutNeighborGap = 4;
  vcl::Integer AutoLayoutSameRowDiff = 4;
  vcl::Integer AutoLayoutStretchPerc = 20;
  vcl::Byte POSMaxWaitTime = 5;
  vcl::String POSDebugLogDirectory;
  vcl::String POSDebugDetails = u"1";
  bool ShowWarningEmptyPasswordRepository = true;
  vcl::String CustomerPortalURLSubstitution;
  bool UseJoinConditionStoreMenu = true;
  bool UseJoinConditionStoreSpecificFilter = true;
  bool AutoSkipUpdateTables = false;
  vcl::Integer ThrottleLatency = 0;
  bool EditComplementaryDataOnStoreDocuments = false;
  bool ShowURLBeforeOpenHelp = false;
  vcl::Integer CallcentrumGUIPollInterval = 100;
  bool EnableDetailedLoggingOfAmounts = false;
  bool AllowStoreDocRowInMultiPickingShippingList = false;
  bool NoSetFontOnFiscalPrinter = false;
  bool PositionAllowUseSmallerThanIndivisibleQuantity = false;
  bool AntiFlickerRedrawWindow = true;
  vcl::String WebBrowserBlackList;
  // Server
  vcl::Integer ProviderType = 0;
  vcl::String StorageDLL;
  vcl::String StorageFile = u"Storage";
  bool CheckSingleInstance = true;
  vcl::Integer MaxOpenedUnusedConnections = 100;
  vcl::Integer UnusedConnectionLifeTime = 60;
  vcl::Integer Port = 8090;
  vcl::String Locale;
  vcl::String ServiceNameSuffix;
  vcl::Integer ServerRecvTimeout = 60000;
  bool GenOIDBiggerStep = true;
  bool QueryUnprepare = false;
  vcl::String AuthenticationDomain;
  bool Profiling = true;
  vcl::Integer SQLDataBlockSizeLimit = 4096;
  bool OracleINITRANS = true;
  vcl::Integer OracleINITRANSTables = 3;
  vcl::Integer OracleINITRANSIndexes = 3;
  vcl::Integer KeepAliveTime = 360;
  vcl::Integer KeepAliveInterval = 1;
  bool PagingWithNLS = true;
  // HttpProxy
  bool AllowUseIndividualProxy = true;
  vcl::Integer ProxyPort = 0;
  vcl::String ProxyServer;
  vcl::String ProxyUser;
  vcl::String ProxyPassword;
  // Scripting, API, Scheduler
  bool AllowDeveloperScripting = false;
  bool AllowDeveloperAPIEndpoints = false;
  vcl::String AllowedClasses;
  vcl::Integer MaxSlaveCount = -1;
};

/// The default of the setting "Locale" for the build's national localisation: "cs_CZ.cp1250",
/// "sk_SK.cp1250" or "de_CH.utf8". Another localisation fails an assertion with
/// CFxLocalization::UnknownLocalizationText().
vcl::String DefaultServerLocale();

/// Reads "QORVA.CFG" in the folder `APackagePath` (which ends with a path delimiter) and returns the
/// settings. Without the file, or when its section "Client" or "Server" is missing, no key is read.
/// Then, in every case: a blank StorageFile becomes "Storage"; with Local the server name is this
/// computer's host name; a RestoreTransactionRecordCount outside 10..1000 becomes 250; a negative
/// RestoreTransactionByteCount becomes 100000000. A proxy password of ProxyPasswordType 1 is
/// unscrambled (its last five characters dropped; empty when it cannot be unscrambled). Never raises
/// for the file's content; a file that exists but cannot be read raises EFOpenError.
TQvBusinessSettings ReadBusinessSettings(const vcl::String& APackagePath);

/// The settings read by the module's load (defaults before it and after the unload).
const TQvBusinessSettings& BusinessSettings();

/// The nine export-format captions, filled by the module's load; empty before it and after the unload.
const std::vector<vcl::String>& ExportFormatCaptions();

/// True when `AInterface` supports `AIID` (its QueryInterface succeeds). A null reference is a
/// programming error: EAssertionFailed naming this unit.
bool SupportsInterface(vcl::IInterface* AInterface, const vcl::TGUID& AIID);

/// The unit's start-up: reads QORVA.CFG from the platform's package folder and fills the captions.
void InitializeObjectsUnit();
/// The unit's end: back to the defaults; the captions and the string settings are released.
void FinalizeObjectsUnit();

}  // namespace business
