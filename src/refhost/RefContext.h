// The reference host: a small, real implementation of what the platform leaves to the hosting
// application, so that sites, rolls and layouts run end to end in this project - a context with
// services under keys (the active-site service, the site-container provider), a roll factory and
// site classes of its own, and a company cache that keeps layouts in a file, so that they come back
// at the next start.
//
//   auto cache = vcl::New<refhost::TRefCompanyCache>(u"/home/u/.config/mirvane/company.dat");
//   auto context = vcl::New<refhost::TRefContext>(cache);
//   context->Services().Register(core::CQvActiveSiteServiceKey, activeSite);
//   context->RegisterRoll(banksCLSID, [](vcl::Integer AMask) { return MakeBanksRoll(AMask); });
//   businessui::ShowRollByCLSID(context, form, banksCLSID, &params, 6, u"");
//
// Everything a real host knows beyond that (users, company data, security) answers the empty value
// of its type here. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "base/Guid.h"
#include "base/Interface.h"
#include "core/Params.h"
#include "core/Qorva.h"
#include "dynsql/RollInterfaces.h"

namespace refhost {

/// The services of a context under their keys. A key names one service: registering another
/// service under a key already taken raises, so that one identity never stands for two services.
class TRefServices {
 public:
  /// Enters AService under AKey. The same service again changes nothing; another one under a taken
  /// key raises vcl::EInvalidOperation "Služba {key} už je zaregistrována" and keeps the first.
  /// A null service or the null key raises vcl::EInvalidOperation as well.
  void Register(const vcl::TGUID& AKey, const vcl::IPtr<vcl::IInterface>& AService);
  /// Takes the service out; an unknown key is ignored.
  void Unregister(const vcl::TGUID& AKey);
  /// The service under AKey; nil when none.
  vcl::IPtr<vcl::IInterface> Get(const vcl::TGUID& AKey) const;

 private:
  std::map<vcl::String, vcl::IPtr<vcl::IInterface>> FServices;  // by the key's text
};

/// The active-site service: the identifier of the site that asks now (the null GUID when none).
class TRefActiveSiteService : public vcl::TInterfacedObject, public core::IQvActiveSiteService {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvActiveSiteService)
 public:
  vcl::TGUID GetActiveSiteID() override { return FActiveSiteID; }
  void SetActiveSiteID(const vcl::TGUID& AValue) { FActiveSiteID = AValue; }

 private:
  vcl::TGUID FActiveSiteID{};
};

/// A company cache whose properties live in one file: a tree of property lists by key, written as
/// a whole (to a temporary file renamed into place) after every change, read when the cache is made.
class TRefCompanyCache : public vcl::TInterfacedObject, public core::IQvCompanyCache {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvCompanyCache)
 public:
  /// The cache of AFileName; a missing file is an empty cache, a damaged one raises what reading
  /// the object stream raises.
  explicit TRefCompanyCache(const vcl::String& AFileName, const vcl::String& ACompanyName = u"Reference company");

  bool CanSaveProperties() override { return true; }
  /// Replaces the properties under ASubKey (letter case ignored) by a copy of AParams and writes the
  /// file.
  void SaveProperties(const vcl::String& ASubKey, core::TQvParameters* AParams) override;
  /// Copies the properties under ASubKey into AParams (its members replaced); nothing for an
  /// unknown key.
  void LoadProperties(const vcl::String& ASubKey, core::TQvParameters* AParams) override;
  void DeleteProperties(const vcl::String& ASubKey) override;
  /// The keys stored below ASubKey + "\" (their rest up to the next backslash, once each).
  void GetPropertiesNames(const vcl::String& ASubKey, vcl::TStrings* ANames) override;
  void LoadPropertiesForCompany(const vcl::String& ASubKey, core::TQvParameters* AParams) override {
    LoadProperties(ASubKey, AParams);
  }
  void SavePropertiesForCompany(const vcl::String& ASubKey, core::TQvParameters* AParams) override {
    SaveProperties(ASubKey, AParams);
  }
  void DeletePropertiesForCompany(const vcl::String& ASubKey) override { DeleteProperties(ASubKey); }
  void GetPropertiesNamesForCompany(const vcl::String& ASubKey, vcl::TStrings* ANames) override {
    GetPropertiesNames(ASubKey, ANames);
  }
  vcl::IPtr<core::IQvContext> CreateContext() override;
  vcl::String GetCompanyName() override { return FCompanyName; }
  vcl::String GetLoginID() override { return u"reference"; }

  const vcl::String& FileName() const noexcept { return FFileName; }

  // what a reference company does not keep
  vcl::IPtr<vcl::IInterface> GetMaster() override { return {}; }
  vcl::IPtr<core::IQvSecurityDefinitionManager> GetSecurityDefinitionManager() override { return {}; }
  vcl::IPtr<core::IQvSecurityManager> GetSecurityManager() override { return {}; }
  void ClearCaches() override {}
  void ClearCachedSites() override {}
  vcl::String GetUserID() override { return {}; }
  vcl::String GetUserName() override { return {}; }
  vcl::String GetUserEMail() override { return {}; }
  bool ReportPrivilegeCheck(const vcl::TGUID& APrivilege, vcl::Integer AAccessMask, const vcl::String& AMessage) override { return {}; }
  vcl::IPtr<core::IQvObjectSpace> GetCompanyObjectSpace() override { return {}; }
  vcl::IPtr<core::IQvObjectSpace> CreateObjectSpace() override { return {}; }
  bool ReportAccessCheck(const vcl::TGUID& AClassId, vcl::Integer AAccessMask, const vcl::String& AMessage) override { return {}; }
  vcl::IPtr<vcl::IInterface> GetGlobData() override { return {}; }
  vcl::IPtr<vcl::IInterface> GetActualSiteData() override { return {}; }
  bool GetVATPayor() override { return {}; }
  vcl::Integer GetDueTerm() override { return {}; }
  vcl::String GetAddressID() override { return {}; }
  vcl::String GetAddress() override { return {}; }
  vcl::String GetCountryID() override { return {}; }
  vcl::String GetCurrencyID() override { return {}; }
  vcl::String GetCountryCode() override { return {}; }
  vcl::String GetCurrencyCode() override { return {}; }
  vcl::Integer GetVATRounding() override { return {}; }
  vcl::Integer GetTotalRounding() override { return {}; }
  vcl::Integer GetTotalCashRounding() override { return {}; }
  vcl::String GetOrgIdentNumber() override { return {}; }
  vcl::String GetVATIdentNumber() override { return {}; }
  vcl::String GetEORIIdentNumber() override { return {}; }
  vcl::String GetLegalForm() override { return {}; }
  bool GetBusOrdersUsage() override { return {}; }
  bool GetBusTransactionsUsage() override { return {}; }
  bool GetBusProjectsUsage() override { return {}; }
  bool GetIncomeTypeUsage() override { return {}; }
  bool GetExpenseTypeUsage() override { return {}; }
  vcl::String GetAdrKeysDefinitions() override { return {}; }
  bool GetIsRegistered() override { return {}; }
  vcl::String GetRegisterFileRef() override { return {}; }
  vcl::String GetRegisterKeptAt() override { return {}; }
  vcl::TDateTime GetRegisterDate() override { return {}; }
  vcl::Integer GetReservationTerm() override { return {}; }
  vcl::String GetWWWAddress() override { return {}; }
  bool GetVATAllowance() override { return {}; }
  bool GetCheckDivisionOnBusOrder() override { return {}; }
  bool GetCheckDivisionOnBusTransaction() override { return {}; }
  bool GetCheckDivisionOnBusProject() override { return {}; }
  bool GetCheckFirmOnBusOrder() override { return {}; }
  bool GetCheckFirmOnBusTransaction() override { return {}; }
  bool GetCheckFirmOnBusProject() override { return {}; }
  bool GetProcessManagementOnStoreDocuments() override { return {}; }
  bool GetProcessManagementOnReceivedOrders() override { return {}; }
  bool GetProcessManagementOnIssuedOrders() override { return {}; }
  bool GetProcessManagementOnGeneralReceivedOrders() override { return {}; }
  bool GetProcessManagementOnGeneralIssuedOrders() override { return {}; }
  bool GetProcessManagementOnOrdersGeneration() override { return {}; }
  bool GetCheckNegativeQuantityOnStoreAfterEditingOrDeletingStoreDocuments() override { return {}; }
  bool GetCheckFirmInsolvency() override { return {}; }
  bool GetCheckPersonInsolvency() override { return {}; }
  bool GetCheckVATIdentNumberStatus() override { return {}; }
  vcl::TDateTime GetViewedDate() override { return {}; }
  void SetViewedDate(vcl::TDateTime AValue) override {}
  vcl::TDateTime GetWageCommonViewedDate() override { return {}; }
  void SetWageCommonViewedDate(vcl::TDateTime AValue) override {}
  vcl::IPtr<core::IQvSCMDataProvider> GetSCMDataProvider() override { return {}; }
  vcl::IPtr<core::IQvZEFAClipboardWraper> GetZEFAClipboardWraper() override { return {}; }
  bool ExistsLanguageTranslationDefForCLSID(const vcl::TGUID& ACLSID) override { return {}; }
  void ClearLanguageTranslationDefsCache() override {}
  bool ExistsUserParamGroupForCLSID(const vcl::TGUID& ACLSID) override { return {}; }
  void GetUserParamGroupsForCLSID(const vcl::TGUID& ACLSID, vcl::TStrings* AGroups) override {}
  void ClearUserParamGroupsCache() override {}
  vcl::Integer GetParameterValue(const vcl::TGUID& AParameter) override { return {}; }
  void SetParameterValue(const vcl::TGUID& AParameter, vcl::Integer AValue) override {}
  vcl::Integer GetDefaultParameterValue(const vcl::TGUID& AParameter) override { return {}; }
  bool ExistsSetParameter(const vcl::TGUID& AParameter) override { return {}; }
  void GetAllSetParameters(core::TQvParameters* AParams) override {}
  void ClearParametersCache() override {}
  void SaveAdrKeysDefinitions(const vcl::String& AValue) override {}
  void GetCertSystemStores(vcl::TStrings* AStores) override {}
  vcl::String GetTAXIdentNumber() override { return {}; }
  vcl::String GetCompanyVATIdentNumber() override { return {}; }
  vcl::String GetCompanyVATIdentNumber(vcl::TDateTime ADate) override { return {}; }
  bool GetIsTestConnection() override { return {}; }
  void GetAccessibleSecurityObjects(const vcl::TGUID& AClassId, vcl::TStrings* AObjects) override {}
  void ClearAccessibleSecurityObjects() override {}

 private:
  void Write() const;

  vcl::String FFileName;
  vcl::String FCompanyName;
  core::TQvParameters FStore;  // one list per key
};

/// Makes the roll of a class for a security mask.
using TRefRollMaker = std::function<vcl::IPtr<dynsql::IQvRoll>(vcl::Integer AMask)>;
/// Makes an object of a class in a context (a site, say).
using TRefObjectMaker = std::function<vcl::IPtr<core::IQvContextualObject>(const vcl::IPtr<core::IQvContext>&)>;

/// The context of the reference host: its company cache, its services, its rolls and the classes of
/// the objects it makes.
class TRefContext : public vcl::TInterfacedObject,
                    public core::IQvContext,
                    public core::IQvContextServices,
                    public dynsql::IQvRollFactory {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvContext, core::IQvContextServices, dynsql::IQvRollFactory)
 public:
  explicit TRefContext(const vcl::IPtr<core::IQvCompanyCache>& ACompanyCache);

  TRefServices& Services() noexcept { return FServices; }
  /// Rolls of AClassID come from AMaker (replacing an earlier maker of that class).
  void RegisterRoll(const vcl::TGUID& AClassID, const TRefRollMaker& AMaker);
  /// Objects of AClassID come from AMaker (replacing an earlier maker of that class).
  void RegisterClass(const vcl::TGUID& AClassID, const TRefObjectMaker& AMaker);

  // IQvContextServices
  vcl::IPtr<vcl::IInterface> GetService(const vcl::TGUID& AKey) override { return FServices.Get(AKey); }
  // IQvRollFactory
  /// The roll of the registered maker; raises vcl::EInvalidOperation "Roletka {id} není
  /// zaregistrována" for a class without one.
  vcl::IPtr<dynsql::IQvRoll> GetRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) override;
  // IQvContext
  vcl::IPtr<core::IQvCompanyCache> GetCompanyCache() override { return FCompanyCache; }
  /// An object of the registered maker; raises vcl::EInvalidOperation for an unknown class.
  vcl::IPtr<core::IQvContextualObject> CreateContextualObject(const vcl::TGUID& AClassId) override;
  /// This context (one company, one connection).
  vcl::IPtr<core::IQvContext> Clone(core::TQvContextLevel ALevel) override;
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override;
  bool IsLogged() override { return true; }
  vcl::String GetConnectionName() override { return u"Reference"; }
  vcl::IPtr<core::IQvRunEnvironment> GetRunEnvironment() override { return {}; }
  vcl::TGUID GetConnection() override { return {}; }
  vcl::IPtr<core::IQvCentralCache> GetCentralCache() override { return {}; }
  vcl::IPtr<core::IQvObjectSpace> GetObjectSpace() override { return {}; }
  void ConnectOn(const vcl::TGUID& AConnection, const vcl::String& APassphrase) override {}
  void LogOn(const vcl::String& AUsername, const vcl::String& APassword, core::TQvInteractiveLogin AInteractive) override {}
  qrl::TQALVerification LogOnJWT(const vcl::String& AJWT) override { return {}; }
  core::TJWTAccessData NewJWTAccess(const vcl::IPtr<core::IQvJWTSetting>& AJWTSetting) override { return {}; }
  bool IsCompatibleWith(const vcl::IPtr<core::IQvContext>& AContext) override { return {}; }
  vcl::Integer SQLExecute(const vcl::String& ASQL, const core::TQvParameters* AInputParams) override { return {}; }
  void SQLSelect(const vcl::String& ASQL, vcl::TStrings* AResult, const core::TQvParameters* AInputParams) override {}
  void SQLSelect(const vcl::String& ASQL, vcl::TDataSet* AResult, const core::TQvParameters* AInputParams) override {}

 private:
  vcl::IPtr<core::IQvCompanyCache> FCompanyCache;
  TRefServices FServices;
  std::map<vcl::String, TRefRollMaker> FRolls;
  std::map<vcl::String, TRefObjectMaker> FClasses;
};

}  // namespace refhost
