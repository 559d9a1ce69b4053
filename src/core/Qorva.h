// The contracts of a running platform connection: the context of a logged-on user (IQvContext) with
// its central and company caches, objects created in a context, the sites (forms hosted in the
// application's shell) with their containers and requests, and the records and enumerations these
// use.
//
// No class of this system implements IQvContext, IQvCentralCache, IQvCompanyCache, IQvSite,
// IQvSiteContainer or IQvRollSite: the hosting application supplies them through the application
// context, and the components receive and call them. The unit's own code is two functions and the
// constructors of two records.
//
//   vcl::IPtr<core::IQvContext> dialogContext = core::CloneContextWithClass(callerContext);
//   vcl::IPtr<core::IQvContext> ctx = core::CreateContextFromCache(cache);   // null: not a cache
//
// Interfaces that other subsystems declare in full (object spaces, security, scripting engine,
// zip files...) stand here as empty declarations that their subsystems complete.
#pragma once

#include <functional>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "core/ScriptEngine.h"
#include "core/SecureX.h"
#include "runtime/QALJwt.h"
#include "runtime/QRLFunctional.h"
#include "runtime/QvApplicationContext.h"

namespace vcl {
class TStrings;
class TComponent;
class TDataSet;
class TMenuItem;
class TWinControl;
}  // namespace vcl

namespace core {

class TQvParameters;
class TQvParametersList;


// ---- interfaces completed by their own subsystems ----

#define QV_DECLARE_FOREIGN_INTERFACE(Name)  \
  struct Name : vcl::IInterface {   \
   protected:                               \
    ~Name() = default;                      \
  }
QV_DECLARE_FOREIGN_INTERFACE(IQvRunEnvironment);
QV_DECLARE_FOREIGN_INTERFACE(IQvObjectSpace);
QV_DECLARE_FOREIGN_INTERFACE(IQvJWTSetting);
QV_DECLARE_FOREIGN_INTERFACE(IQvZipFile);
QV_DECLARE_FOREIGN_INTERFACE(IQvSCMDataProvider);
QV_DECLARE_FOREIGN_INTERFACE(IQvZEFAClipboardWraper);
#undef QV_DECLARE_FOREIGN_INTERFACE

// ---- enumerations and sets ----

enum TQvAspAction { asInsert, asUpdate, asDelete, asUserAction };
enum TQvRollCacheType { ctPermanent, ctTemporary };
enum TQvContextLevel { clCentral, clCompany };
enum TQvSiteRequestStatus { srsWaiting, srsAnswered, srsCanceled };
enum TQvSiteContainerState : vcl::Byte { scActive = 1, scVisible = 2, scFocused = 4, scPushed = 8, scOverlaped = 16 };
/// A set of TQvSiteContainerState (bitwise or).
using TQvSiteContainerStatus = vcl::Byte;

// ---- records ----

struct TJWTExpirationData {
  vcl::String FToken;
  vcl::Integer FExpiration = 0;
  static TJWTExpirationData Create(const vcl::String& AToken, vcl::Integer AExpiration) {
    return TJWTExpirationData{AToken, AExpiration};
  }
};

/// The result of IQvContext::NewJWTAccess: an access token and, optionally, a refresh token.
struct TJWTAccessData {
  TJWTExpirationData FAccess;
  qrl::CoreTypes::TMaybe<TJWTExpirationData> FRefresh;
  static TJWTAccessData Create(const vcl::String& AAccessToken, vcl::Integer AAccessExpiration,
                               const vcl::String& ARefreshToken, vcl::Integer ARefreshExpiration) {
    TJWTAccessData d;
    d.FAccess = TJWTExpirationData::Create(AAccessToken, AAccessExpiration);
    d.FRefresh = qrl::CoreTypes::TMaybe<TJWTExpirationData>::Create(
        false, TJWTExpirationData::Create(ARefreshToken, ARefreshExpiration));
    return d;
  }
  static TJWTAccessData Create(const vcl::String& AAccessToken, vcl::Integer AAccessExpiration) {
    TJWTAccessData d;
    d.FAccess = TJWTExpirationData::Create(AAccessToken, AAccessExpiration);
    d.FRefresh = qrl::CoreTypes::TMaybe<TJWTExpirationData>::Create(true, TJWTExpirationData{});
    return d;
  }
};

struct IQvSiteRequest;

struct TQvSiteRequestMessage {
  vcl::Cardinal Msg = 0;
  IQvSiteRequest* Request = nullptr;  ///< not counted: the message lives inside a call
  vcl::NativeInt Unused = 0;
  vcl::NativeInt Result = 0;
};

/// The bitmap identifiers of a site.
struct TQvSiteBitmaps {
  vcl::TGUID Small{};
  vcl::TGUID Large{};
};

struct TQvSiteInfoRec {
  TQvSiteBitmaps Bitmaps;
  vcl::String Caption;
  vcl::String Description;
  vcl::String Hint;
  bool Visible = false;
  vcl::String Privileges;
  vcl::Integer HelpContext = 0;
  vcl::Integer DefaultPosition = 0;
  vcl::String DefaultPage;
  vcl::String DefaultPath;
};

// ---- the context ----

struct IQvContext;
struct IQvCentralCache;
struct IQvCompanyCache;
struct IQvContextualObject;

/// Handles the components of a site, one at a time.
using TQvEnumComponentsProc = std::function<void(vcl::Integer AType, vcl::TComponent* AComponent)>;
/// Supplies a context to a component that needs one.
using TQvOnGetContextEvent = std::function<vcl::IPtr<IQvContext>(vcl::TObject* Sender)>;

struct IQvContext : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E192C0A0-BAAF-11D2-A712-006008A9D450}");
  virtual vcl::IPtr<IQvRunEnvironment> GetRunEnvironment() = 0;
  virtual vcl::TGUID GetConnection() = 0;
  virtual vcl::String GetConnectionName() = 0;
  virtual vcl::IPtr<IQvCentralCache> GetCentralCache() = 0;
  virtual vcl::IPtr<IQvCompanyCache> GetCompanyCache() = 0;
  virtual vcl::IPtr<IQvObjectSpace> GetObjectSpace() = 0;
  virtual bool IsLogged() = 0;
  virtual vcl::IPtr<IQvContext> Clone(TQvContextLevel ALevel) = 0;
  virtual vcl::IPtr<IQvContextualObject> CreateContextualObject(const vcl::TGUID& AClassId) = 0;
  virtual void ConnectOn(const vcl::TGUID& AConnection, const vcl::String& APassphrase) = 0;
  virtual void LogOn(const vcl::String& AUsername, const vcl::String& APassword, TQvInteractiveLogin AInteractive) = 0;
  virtual qrl::TQALVerification LogOnJWT(const vcl::String& AJWT) = 0;
  virtual TJWTAccessData NewJWTAccess(const vcl::IPtr<IQvJWTSetting>& AJWTSetting) = 0;
  virtual bool IsCompatibleWith(const vcl::IPtr<IQvContext>& AContext) = 0;
  virtual vcl::Integer SQLExecute(const vcl::String& ASQL, const TQvParameters* AInputParams) = 0;
  virtual void SQLSelect(const vcl::String& ASQL, vcl::TStrings* AResult, const TQvParameters* AInputParams) = 0;
  virtual void SQLSelect(const vcl::String& ASQL, vcl::TDataSet* AResult, const TQvParameters* AInputParams) = 0;
  virtual vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() = 0;

 protected:
  ~IQvContext() = default;
};

struct IQvContextualObject : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8F799520-C804-11D2-A712-006008A9D450}");
  virtual vcl::IPtr<IQvContext> GetContext() = 0;

 protected:
  ~IQvContextualObject() = default;
};

struct IQvContextualObject2 : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{57E9DA7B-029E-46ED-AC28-CC64A73AC17E}");
  virtual void InitContext(const vcl::IPtr<IQvContext>& AContext) = 0;

 protected:
  ~IQvContextualObject2() = default;
};

/// The context's own operations that the platform uses inside; known by its identifier.
struct IQvContextInternal : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AEB23C36-82DF-4504-AF0A-1653F6472276}");
  /// The class identifier the context works for.
  virtual vcl::TGUID GetClassId() = 0;
  /// Sets the class identifier the context works for.
  virtual void SetClassId(const vcl::TGUID& AClassId) = 0;

 protected:
  ~IQvContextInternal() = default;
};

struct IQvCentralCache : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CBCF21A7-E77E-11D1-9911-00E0ED0111A9}");
  virtual vcl::IPtr<IQvSecurityDefinitionManager> GetSecurityDefinitionManager() = 0;
  virtual vcl::IPtr<IQvSecurityManager> GetSecurityManager() = 0;
  virtual bool CanSaveProperties() = 0;
  virtual void SaveProperties(const vcl::String& ASubKey, TQvParameters* AParams) = 0;
  virtual void LoadProperties(const vcl::String& ASubKey, TQvParameters* AParams) = 0;
  virtual void DeleteProperties(const vcl::String& ASubKey) = 0;
  virtual void ClearCachedSites() = 0;
  virtual vcl::IPtr<IQvContext> CreateContext() = 0;
  virtual vcl::IPtr<vcl::IInterface> GetMaster() = 0;
  virtual vcl::TGUID GetConnection() = 0;
  virtual void SetConnection(const vcl::TGUID& Value) = 0;
  virtual vcl::String GetConnectionPassphrase() = 0;
  virtual void SetConnectionPassphrase(const vcl::String& AValue) = 0;
  virtual vcl::IPtr<IQvObjectSpace> GetCentralObjectSpace() = 0;
  virtual vcl::IPtr<IQvObjectSpace> CreateObjectSpace() = 0;
  virtual vcl::IPtr<IQvCompanyCache> GetCompanyCache(const vcl::String& LoginID) = 0;
  virtual vcl::String GetUserName(const vcl::String& UserID) = 0;
  virtual vcl::String GetUserEMail(const vcl::String& UserID) = 0;
  virtual vcl::String GetUserInfo(const vcl::String& UserID) = 0;
  /// The caller does not own the list.
  virtual vcl::TStrings* GetUserNames() = 0;
  virtual vcl::TStrings* GetUserInfos() = 0;
  virtual vcl::String GetDayInfo(vcl::TDateTime ADate) = 0;
  virtual vcl::String GetConnectionName() = 0;
  virtual bool GetActiveScriptsList(vcl::TStrings* AScriptsList, vcl::TStrings* AErrorList) = 0;
  virtual void GetActivePackagesList(TQvParametersList* APackagesList) = 0;
  virtual void GetNotActivePackagesList(TQvParametersList* APackagesList) = 0;
  virtual void AddExportedPackagesToZip(const vcl::IPtr<IQvZipFile>& AZipFile) = 0;
  virtual vcl::IPtr<IQvScriptingEngine> GetScriptEngine() = 0;
  virtual void SetIsSupporting() = 0;
  virtual bool IsSupporting() = 0;

 protected:
  ~IQvCentralCache() = default;
};

struct IQvCompanyCache : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CBCF21A4-E77E-11D1-9911-00E0ED0111A9}");
  virtual vcl::IPtr<vcl::IInterface> GetMaster() = 0;
  virtual vcl::IPtr<IQvSecurityDefinitionManager> GetSecurityDefinitionManager() = 0;
  virtual vcl::IPtr<IQvSecurityManager> GetSecurityManager() = 0;
  virtual bool CanSaveProperties() = 0;
  virtual void SaveProperties(const vcl::String& ASubKey, TQvParameters* AParams) = 0;
  virtual void LoadProperties(const vcl::String& ASubKey, TQvParameters* AParams) = 0;
  virtual void DeleteProperties(const vcl::String& ASubKey) = 0;
  virtual void GetPropertiesNames(const vcl::String& ASubKey, vcl::TStrings* ANames) = 0;
  virtual vcl::IPtr<IQvContext> CreateContext() = 0;
  virtual void ClearCaches() = 0;
  virtual void ClearCachedSites() = 0;
  virtual vcl::String GetLoginID() = 0;
  virtual vcl::String GetUserID() = 0;
  virtual vcl::String GetUserName() = 0;
  virtual vcl::String GetUserEMail() = 0;
  virtual bool ReportPrivilegeCheck(const vcl::TGUID& APrivilege, vcl::Integer AAccessMask, const vcl::String& AMessage) = 0;
  virtual vcl::IPtr<IQvObjectSpace> GetCompanyObjectSpace() = 0;
  virtual vcl::IPtr<IQvObjectSpace> CreateObjectSpace() = 0;
  virtual bool ReportAccessCheck(const vcl::TGUID& AClassId, vcl::Integer AAccessMask, const vcl::String& AMessage) = 0;
  virtual vcl::IPtr<vcl::IInterface> GetGlobData() = 0;
  virtual vcl::IPtr<vcl::IInterface> GetActualSiteData() = 0;
  virtual bool GetVATPayor() = 0;
  virtual vcl::Integer GetDueTerm() = 0;
  virtual vcl::String GetAddressID() = 0;
  virtual vcl::String GetAddress() = 0;
  virtual vcl::String GetCountryID() = 0;
  virtual vcl::String GetCurrencyID() = 0;
  virtual vcl::String GetCountryCode() = 0;
  virtual vcl::String GetCurrencyCode() = 0;
  virtual vcl::Integer GetVATRounding() = 0;
  virtual vcl::Integer GetTotalRounding() = 0;
  virtual vcl::Integer GetTotalCashRounding() = 0;
  virtual vcl::String GetCompanyName() = 0;
  virtual vcl::String GetOrgIdentNumber() = 0;
  virtual vcl::String GetVATIdentNumber() = 0;
  virtual vcl::String GetEORIIdentNumber() = 0;
  virtual vcl::String GetLegalForm() = 0;
  virtual bool GetBusOrdersUsage() = 0;
  virtual bool GetBusTransactionsUsage() = 0;
  virtual bool GetBusProjectsUsage() = 0;
  virtual bool GetIncomeTypeUsage() = 0;
  virtual bool GetExpenseTypeUsage() = 0;
  virtual vcl::String GetAdrKeysDefinitions() = 0;
  virtual bool GetIsRegistered() = 0;
  virtual vcl::String GetRegisterFileRef() = 0;
  virtual vcl::String GetRegisterKeptAt() = 0;
  virtual vcl::TDateTime GetRegisterDate() = 0;
  virtual vcl::Integer GetReservationTerm() = 0;
  virtual vcl::String GetWWWAddress() = 0;
  virtual bool GetVATAllowance() = 0;
  virtual bool GetCheckDivisionOnBusOrder() = 0;
  virtual bool GetCheckDivisionOnBusTransaction() = 0;
  virtual bool GetCheckDivisionOnBusProject() = 0;
  virtual bool GetCheckFirmOnBusOrder() = 0;
  virtual bool GetCheckFirmOnBusTransaction() = 0;
  virtual bool GetCheckFirmOnBusProject() = 0;
  virtual bool GetProcessManagementOnStoreDocuments() = 0;
  virtual bool GetProcessManagementOnReceivedOrders() = 0;
  virtual bool GetProcessManagementOnIssuedOrders() = 0;
  virtual bool GetProcessManagementOnGeneralReceivedOrders() = 0;
  virtual bool GetProcessManagementOnGeneralIssuedOrders() = 0;
  virtual bool GetProcessManagementOnOrdersGeneration() = 0;
  virtual bool GetCheckNegativeQuantityOnStoreAfterEditingOrDeletingStoreDocuments() = 0;
  virtual bool GetCheckFirmInsolvency() = 0;
  virtual bool GetCheckPersonInsolvency() = 0;
  virtual bool GetCheckVATIdentNumberStatus() = 0;
  virtual vcl::TDateTime GetViewedDate() = 0;
  virtual void SetViewedDate(vcl::TDateTime AValue) = 0;
  virtual vcl::TDateTime GetWageCommonViewedDate() = 0;
  virtual void SetWageCommonViewedDate(vcl::TDateTime AValue) = 0;
  virtual vcl::IPtr<IQvSCMDataProvider> GetSCMDataProvider() = 0;
  virtual vcl::IPtr<IQvZEFAClipboardWraper> GetZEFAClipboardWraper() = 0;
  virtual bool ExistsLanguageTranslationDefForCLSID(const vcl::TGUID& ACLSID) = 0;
  virtual void ClearLanguageTranslationDefsCache() = 0;
  virtual bool ExistsUserParamGroupForCLSID(const vcl::TGUID& ACLSID) = 0;
  virtual void GetUserParamGroupsForCLSID(const vcl::TGUID& ACLSID, vcl::TStrings* AGroups) = 0;
  virtual void ClearUserParamGroupsCache() = 0;
  virtual vcl::Integer GetParameterValue(const vcl::TGUID& AParameter) = 0;
  virtual void SetParameterValue(const vcl::TGUID& AParameter, vcl::Integer AValue) = 0;
  virtual vcl::Integer GetDefaultParameterValue(const vcl::TGUID& AParameter) = 0;
  virtual bool ExistsSetParameter(const vcl::TGUID& AParameter) = 0;
  virtual void GetAllSetParameters(TQvParameters* AParams) = 0;
  virtual void ClearParametersCache() = 0;
  virtual void LoadPropertiesForCompany(const vcl::String& ASubKey, TQvParameters* AParams) = 0;
  virtual void SavePropertiesForCompany(const vcl::String& ASubKey, TQvParameters* AParams) = 0;
  virtual void DeletePropertiesForCompany(const vcl::String& ASubKey) = 0;
  virtual void GetPropertiesNamesForCompany(const vcl::String& ASubKey, vcl::TStrings* ANames) = 0;
  virtual void SaveAdrKeysDefinitions(const vcl::String& AValue) = 0;
  virtual void GetCertSystemStores(vcl::TStrings* AStores) = 0;
  virtual vcl::String GetTAXIdentNumber() = 0;
  virtual vcl::String GetCompanyVATIdentNumber() = 0;
  virtual vcl::String GetCompanyVATIdentNumber(vcl::TDateTime ADate) = 0;
  virtual bool GetIsTestConnection() = 0;
  virtual void GetAccessibleSecurityObjects(const vcl::TGUID& AClassId, vcl::TStrings* AObjects) = 0;
  virtual void ClearAccessibleSecurityObjects() = 0;

 protected:
  ~IQvCompanyCache() = default;
};

// ---- sites ----

struct IQvSiteContainer;
struct IQvSiteContainerProvider;

/// A request carried to a site: a control asks, the site answers later (picked values coming back).
struct IQvSiteRequest : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6845BE60-FE47-11D2-A0FC-006008ABDC8E}");
  /// srsWaiting until answered or cancelled.
  virtual TQvSiteRequestStatus GetStatus() = 0;
  /// srsWaiting becomes srsAnswered; any other status stays.
  virtual void Answer() = 0;
  /// The status becomes srsCanceled, whatever it was.
  virtual void Cancel() = 0;

 protected:
  ~IQvSiteRequest() = default;
};

/// A request that validates a value: the parameter tree going to the site and coming back, and the
/// site's verdict.
struct IQvValidateRequest : IQvSiteRequest {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{03B9FFC0-FE91-11D2-B36B-CEBBA0936994}");
  /// The request's own tree; owned by the request.
  virtual TQvParameters* GetParams() = 0;
  /// Replaces the request's tree by a copy of AParams (nil empties it); AParams stays the caller's.
  virtual void SetParams(const TQvParameters* AParams) = 0;
  virtual bool GetResult() = 0;
  virtual void SetResult(bool AValue) = 0;

 protected:
  ~IQvValidateRequest() = default;
};

struct IQvSite : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{380BE4E1-BC43-11D2-A712-006008A9D450}");
  virtual vcl::TGUID GetBitmap(vcl::Integer AKind) = 0;
  virtual vcl::String GetCaption() = 0;
  virtual vcl::String GetDescription() = 0;
  virtual vcl::String GetHint() = 0;
  virtual void GetConstraints(vcl::Integer& AMinWidth, vcl::Integer& AMinHeight, vcl::Integer& AMaxWidth,
                              vcl::Integer& AMaxHeight) = 0;
  virtual vcl::IPtr<IQvSiteContainer> GetContainer() = 0;
  virtual vcl::TGUID GetSiteID() = 0;
  virtual vcl::TGUID GetSiteCLSID() = 0;
  virtual TQvSiteInfoRec GetSiteFormInfo() = 0;
  virtual vcl::Integer GetHelpContext() = 0;
  virtual vcl::String GetPropertiesKey() = 0;
  virtual void SetCaption(const vcl::String& AValue) = 0;
  virtual void SetHint(const vcl::String& AValue) = 0;
  virtual void SetDescription(const vcl::String& AValue) = 0;
  virtual void EnumComponents(vcl::Integer AType, const TQvEnumComponentsProc& AProc) = 0;
  virtual void SetContainer(const vcl::IPtr<IQvSiteContainer>& AValue) = 0;
  virtual void AfterContainerLink() = 0;
  virtual void BeforeContainerUnlink() = 0;
  virtual void Close() = 0;
  virtual void InitRequest(const vcl::IPtr<IQvSiteRequest>& ARequest) = 0;
  virtual void GetDefaultSize(vcl::Integer& AWidth, vcl::Integer& AHeight) = 0;
  virtual void SetHelpContext(vcl::Integer AValue) = 0;
  virtual vcl::TGUID GetReportProgramPoint() = 0;
  virtual void DestroyForm(bool AOnlyDestroy) = 0;
  virtual void RunAction(TQvAspAction AAction, const vcl::IPtr<vcl::IInterface>& AObject) = 0;
  virtual void ApplySiteCommand(const vcl::String& ASiteCommand) = 0;
  virtual void VerifyFormExists() = 0;
  virtual void OpenDone() = 0;

 protected:
  ~IQvSite() = default;
};

struct IQvSiteContainer : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{28B1CC20-C19E-11D2-A712-006008A9D450}");
  virtual vcl::TMenuItem* MenuItemByName(const vcl::String& AName) = 0;
  virtual vcl::TWinControl* GetActiveControl() = 0;
  virtual void SetActiveControl(vcl::TWinControl* AValue) = 0;
  virtual TQvSiteContainerStatus GetStatus() = 0;
  virtual vcl::IPtr<IQvSiteContainerProvider> CreateProvider() = 0;
  virtual vcl::IPtr<IQvSite> GetSite() = 0;
  virtual void PostCloseSiteMessage() = 0;
  virtual void PostNotify(vcl::Integer ACode) = 0;
  virtual void MakeVisible() = 0;
  virtual void SetSite(const vcl::IPtr<IQvSite>& AValue) = 0;
  virtual void UpdateContainer() = 0;
  virtual bool GetFrozen() = 0;
  virtual void Freeze(const vcl::String& AUserCaption, const std::function<void()>& AUserEvent) = 0;
  virtual void UnFreeze() = 0;

 protected:
  ~IQvSiteContainer() = default;
};

struct IQvSiteContainerProvider : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C1498FA0-E835-11D2-A0FB-006008ABDC8E}");
  virtual void PushSite(const vcl::IPtr<IQvSite>& ASite) = 0;
  virtual void PinSite(const vcl::IPtr<IQvSite>& ASite) = 0;

 protected:
  ~IQvSiteContainerProvider() = default;
};

struct IQvRollSite : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{EA0A0820-D705-11D2-9915-00E0ED0111A9}");
  virtual bool GetDetailed() = 0;
  virtual void SetDetailed(bool AValue) = 0;
  virtual bool GetRolled() = 0;
  virtual void SetRolled(bool AValue) = 0;
  virtual void StartAsyncMode() = 0;
  virtual void DisableCommand(const vcl::String& ACommand) = 0;
  virtual bool GetAsyncMode() = 0;
  virtual void StopDetailed() = 0;
  virtual void GetDefaultSmallSize(vcl::Integer& AWidth, vcl::Integer& AHeight) = 0;
  virtual void DetailedChanged() = 0;
  virtual vcl::TGUID RollCLSID() = 0;

 protected:
  ~IQvRollSite() = default;
};

/// The services a context keeps under keys: the entry under a key (an interface), nil when the context
/// has none. The hosting application fills it; the platform only asks.
struct IQvContextServices : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CFEBCB58-8F27-4E41-B6A6-E5D5789E5C2F}");
  virtual vcl::IPtr<vcl::IInterface> GetService(const vcl::TGUID& AKey) = 0;

 protected:
  ~IQvContextServices() = default;
};

/// The key of the active-site service among a context's services.
inline constexpr vcl::TGUID CQvActiveSiteServiceKey = vcl::GuidOf("{C01BD841-03C4-11D3-A0FC-006008ABDC8E}");
/// The key of the site-container provider among a context's services; a context has an entry here
/// when its sites are docked (modeless), none when they are shown in modal forms.
inline constexpr vcl::TGUID CQvSiteContainerProviderKey = vcl::GuidOf("{C01BD842-03C4-11D3-A0FC-006008ABDC8E}");

/// The active-site service: which site is asking now.
struct IQvActiveSiteService : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C01BD840-03C4-11D3-A0FC-006008ABDC8E}");
  /// The identifier of the active site; the null GUID when none is active.
  virtual vcl::TGUID GetActiveSiteID() = 0;

 protected:
  ~IQvActiveSiteService() = default;
};

/// The context's service under AKey as interface I: nil when the context has no service list, no
/// entry under the key, or an entry that does not answer I.
template <class I>
vcl::IPtr<I> ContextService(const vcl::IPtr<IQvContext>& AContext, const vcl::TGUID& AKey) {
  vcl::IPtr<IQvContextServices> services;
  vcl::IPtr<I> result;
  if (AContext && vcl::Supports(AContext.get(), services))
    if (vcl::IPtr<vcl::IInterface> entry = services->GetService(AKey)) vcl::Supports(entry.get(), result);
  return result;
}

// ---- functions ----

/// The class identifier given to the contexts of modal dialogs.
inline constexpr vcl::TGUID CQvDialogContextClassId = vcl::GuidOf("{C01BD842-03C4-11D3-A0FC-006008ABDC8E}");

/// A company-level clone of AContext working for the dialogs' class identifier (set through the
/// clone's IQvContextInternal). Raises EAssertionFailed for a null AContext or a null clone, and
/// EIntfCastError when the clone lacks IQvContextInternal.
vcl::IPtr<IQvContext> CloneContextWithClass(const vcl::IPtr<IQvContext>& AContext);

/// A new context made by the cache: by its IQvCompanyCache when it has one, else by its
/// IQvCentralCache; null for anything else (null included).
vcl::IPtr<IQvContext> CreateContextFromCache(const vcl::IPtr<vcl::IInterface>& ACache);

}  // namespace core
