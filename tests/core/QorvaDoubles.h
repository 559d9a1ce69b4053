// Test doubles of the host's platform contracts (core/Qorva.h): every operation answers the empty
// value of its type; the operations a test looks at are recorded or scripted.
#pragma once

#include <vector>

#include "base/Interface.h"
#include "core/Qorva.h"

namespace qorvatest {

using namespace core;
// The platform's own declarations of the interfaces the business layer implements: a test file that
// uses the business namespace as well sees both.
using core::IQvJWTSetting;
using core::IQvObjectSpace;
using core::IQvRunEnvironment;
using core::IQvSCMDataProvider;
using core::IQvZEFAClipboardWraper;
using core::IQvZipFile;

/// A context that knows nothing of IQvContextInternal: every operation answers the empty value of
/// its type; Clone gives a new plain context.
class TPlainContextDouble : public vcl::TInterfacedObject, public IQvContext {
  // The macro lists IQvContext and not IQvContextInternal, so As<IQvContextInternal>() on this
  // object raises EIntfCastError. The refusal test in QorvaTest.cpp depends on that; adding the
  // interface here would break it.
  VCL_INTERFACES(vcl::TInterfacedObject, IQvContext)
 public:
  // The level is dropped and nothing is recorded. A test that needs to know the level has to use
  // TContextDouble.
  vcl::IPtr<IQvContext> Clone(TQvContextLevel) override { return vcl::New<TPlainContextDouble>(); }
  // Both cache getters answer null here. TContextDouble overrides the pair to hand out what a test
  // has put into its fields.
  vcl::IPtr<IQvCentralCache> GetCentralCache() override { return nullptr; }
  vcl::IPtr<IQvCompanyCache> GetCompanyCache() override { return nullptr; }
  // From here on, return {} value-initialises the declared return type: a null pointer, false,
  // zero or an empty string. The tested code therefore sees an absent object rather than a working
  // one.
  vcl::IPtr<IQvRunEnvironment> GetRunEnvironment() override { return {}; }
  vcl::TGUID GetConnection() override { return {}; }
  vcl::String GetConnectionName() override { return {}; }
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return {}; }
  // Stays false even after LogOn or LogOnJWT, because neither of them keeps any state.
  bool IsLogged() override { return {}; }
  vcl::IPtr<IQvContextualObject> CreateContextualObject(const vcl::TGUID& AClassId) override { return {}; }
  // Has no effect, so GetConnection and GetConnectionName stay empty afterwards.
  void ConnectOn(const vcl::TGUID& AConnection, const vcl::String& APassphrase) override {}
  void LogOn(const vcl::String& AUsername, const vcl::String& APassword, TQvInteractiveLogin AInteractive) override {}
  qrl::TQALVerification LogOnJWT(const vcl::String& AJWT) override { return {}; }
  TJWTAccessData NewJWTAccess(const vcl::IPtr<IQvJWTSetting>& AJWTSetting) override { return {}; }
  bool IsCompatibleWith(const vcl::IPtr<IQvContext>& AContext) override { return {}; }
  // The statement is not run or recorded, and the answer is 0 whatever ASQL holds.
  vcl::Integer SQLExecute(const vcl::String& ASQL, const TQvParameters* AInputParams) override { return {}; }
  // Both SQLSelect overloads leave AResult as the caller passed it. A list that already held three
  // lines still holds those three lines afterwards, so an empty result needs an empty list going
  // in.
  void SQLSelect(const vcl::String& ASQL, vcl::TStrings* AResult, const TQvParameters* AInputParams) override {}
  void SQLSelect(const vcl::String& ASQL, vcl::TDataSet* AResult, const TQvParameters* AInputParams) override {}
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return {}; }
};

/// A context: Clone gives a new context of the same kind and records the level; the clone keeps
/// the class identifier set through IQvContextInternal.
class TContextDouble : public TPlainContextDouble, public IQvContextInternal {
  // Adds IQvContextInternal to what the base class lists, so an object of this class can be asked
  // for either interface.
  VCL_INTERFACES(TPlainContextDouble, IQvContextInternal)
 public:
  // One entry per Clone call on this object, in call order. Calls that go on to fail through one
  // of the switches below are recorded too.
  std::vector<TQvContextLevel> FClonedAt;
  // Value-initialised, so a context whose identifier was never set answers the same empty
  // identifier each time instead of leftover memory.
  vcl::TGUID FClassId{};
  // Makes Clone answer null. It is tested first, so it wins when FCloneLacksInternal is set as
  // well.
  bool FCloneGivesNothing = false;
  // Makes Clone answer a TPlainContextDouble: a real context, but one that cannot be cast to
  // IQvContextInternal.
  bool FCloneLacksInternal = false;
  // Null until a test assigns them. Clone does not copy the two caches, so a clone answers null
  // for both even when its source has them.
  vcl::IPtr<IQvCentralCache> FCentral;
  vcl::IPtr<IQvCompanyCache> FCompany;

  vcl::IPtr<IQvContext> Clone(TQvContextLevel ALevel) override;
  vcl::IPtr<IQvCentralCache> GetCentralCache() override { return FCentral; }
  vcl::IPtr<IQvCompanyCache> GetCompanyCache() override { return FCompany; }
  vcl::TGUID GetClassId() override { return FClassId; }
  // Changes this object alone. Clones made earlier hold their own copy of the identifier and keep
  // the old value.
  void SetClassId(const vcl::TGUID& AClassId) override { FClassId = AClassId; }
};

// Defined inline because the header may be included by several test files, which would otherwise
// each bring a definition of the same function. With FClassId X, Clone(clCompany) leaves FClonedAt
// as {clCompany} on the source and returns a context that has X and an empty FClonedAt of its own.
inline vcl::IPtr<IQvContext> TContextDouble::Clone(TQvContextLevel ALevel) {
  // Recorded before the switches are looked at, so a test can see that a clone was asked for even
  // when none was given.
  FClonedAt.push_back(ALevel);
  if (FCloneGivesNothing) return nullptr;
  if (FCloneLacksInternal) return vcl::New<TPlainContextDouble>();
  // auto keeps the concrete class, which gives access to FClassId; the pointer becomes an
  // IQvContext on return.
  auto clone = vcl::New<TContextDouble>();
  // The clone starts with the source's identifier. A test that then finds a different one knows
  // that the tested code replaced it, and did not merely fill in a blank.
  clone->FClassId = FClassId;
  return clone;
}

/// A central cache whose CreateContext counts its calls and gives a new context double.
class TCentralCacheDouble : public vcl::TInterfacedObject, public IQvCentralCache {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvCentralCache)
 public:
  // Lets a test tell which cache was asked and how often: after one CreateContext it is 1, and a
  // cache that was not asked stays at 0.
  int FContextsMade = 0;
  // The new context has no link back to this cache: its GetCentralCache answers null, and its
  // class identifier is empty. Each call makes a separate object.
  vcl::IPtr<IQvContext> CreateContext() override {
    ++FContextsMade;
    return vcl::New<TContextDouble>();
  }
  vcl::IPtr<IQvSecurityDefinitionManager> GetSecurityDefinitionManager() override { return {}; }
  vcl::IPtr<IQvSecurityManager> GetSecurityManager() override { return {}; }
  bool CanSaveProperties() override { return {}; }
  // The four property operations keep no store. What SaveProperties is given is lost, and
  // LoadProperties leaves AParams untouched, so a save followed by a load into a fresh list brings
  // nothing back.
  void SaveProperties(const vcl::String& ASubKey, TQvParameters* AParams) override {}
  void LoadProperties(const vcl::String& ASubKey, TQvParameters* AParams) override {}
  void DeleteProperties(const vcl::String& ASubKey) override {}
  void ClearCachedSites() override {}
  vcl::IPtr<vcl::IInterface> GetMaster() override { return {}; }
  // Stays the empty identifier even after SetConnection, which ignores its value. The passphrase
  // pair below behaves the same way.
  vcl::TGUID GetConnection() override { return {}; }
  void SetConnection(const vcl::TGUID& Value) override {}
  vcl::String GetConnectionPassphrase() override { return {}; }
  void SetConnectionPassphrase(const vcl::String& AValue) override {}
  vcl::IPtr<IQvObjectSpace> GetCentralObjectSpace() override { return {}; }
  vcl::IPtr<IQvObjectSpace> CreateObjectSpace() override { return {}; }
  // Null for any login, so this double does not lead to a TCompanyCacheDouble; a test has to
  // create that one itself.
  vcl::IPtr<IQvCompanyCache> GetCompanyCache(const vcl::String& LoginID) override { return {}; }
  vcl::String GetUserName(const vcl::String& UserID) override { return {}; }
  vcl::String GetUserEMail(const vcl::String& UserID) override { return {}; }
  vcl::String GetUserInfo(const vcl::String& UserID) override { return {}; }
  // This and GetUserInfos return a raw null pointer, not an empty list. Code under test that walks
  // the names without checking the pointer would crash here.
  vcl::TStrings* GetUserNames() override { return {}; }
  vcl::TStrings* GetUserInfos() override { return {}; }
  vcl::String GetDayInfo(vcl::TDateTime ADate) override { return {}; }
  vcl::String GetConnectionName() override { return {}; }
  // Answers false and writes to neither list, so no error text accompanies the false.
  bool GetActiveScriptsList(vcl::TStrings* AScriptsList, vcl::TStrings* AErrorList) override { return {}; }
  void GetActivePackagesList(TQvParametersList* APackagesList) override {}
  void GetNotActivePackagesList(TQvParametersList* APackagesList) override {}
  void AddExportedPackagesToZip(const vcl::IPtr<IQvZipFile>& AZipFile) override {}
  vcl::IPtr<IQvScriptingEngine> GetScriptEngine() override { return {}; }
  void SetIsSupporting() override {}
  // Stays false after SetIsSupporting, whose body is empty.
  bool IsSupporting() override { return {}; }
};

/// A company cache whose CreateContext counts its calls and gives a new context double.
class TCompanyCacheDouble : public vcl::TInterfacedObject, public IQvCompanyCache {
  // IQvCompanyCache is listed and IQvCentralCache is not. The two cache doubles therefore stay
  // distinguishable when they are passed on as a bare IInterface.
  VCL_INTERFACES(vcl::TInterfacedObject, IQvCompanyCache)
 public:
  int FContextsMade = 0;
  // As in the central double, the count goes up by one per call and the context does not point
  // back to this cache.
  vcl::IPtr<IQvContext> CreateContext() override {
    ++FContextsMade;
    return vcl::New<TContextDouble>();
  }
  vcl::IPtr<vcl::IInterface> GetMaster() override { return {}; }
  vcl::IPtr<IQvSecurityDefinitionManager> GetSecurityDefinitionManager() override { return {}; }
  vcl::IPtr<IQvSecurityManager> GetSecurityManager() override { return {}; }
  bool CanSaveProperties() override { return {}; }
  void SaveProperties(const vcl::String& ASubKey, TQvParameters* AParams) override {}
  void LoadProperties(const vcl::String& ASubKey, TQvParameters* AParams) override {}
  void DeleteProperties(const vcl::String& ASubKey) override {}
  void GetPropertiesNames(const vcl::String& ASubKey, vcl::TStrings* ANames) override {}
  void ClearCaches() override {}
  void ClearCachedSites() override {}
  vcl::String GetLoginID() override { return {}; }
  vcl::String GetUserID() override { return {}; }
  vcl::String GetUserName() override { return {}; }
  vcl::String GetUserEMail() override { return {}; }
  // Answers false for any privilege and mask, and AMessage is neither shown nor kept. Code that
  // needs a passing check requires a subclass that overrides this.
  bool ReportPrivilegeCheck(const vcl::TGUID& APrivilege, vcl::Integer AAccessMask, const vcl::String& AMessage) override { return {}; }
  vcl::IPtr<IQvObjectSpace> GetCompanyObjectSpace() override { return {}; }
  vcl::IPtr<IQvObjectSpace> CreateObjectSpace() override { return {}; }
  // The same fixed false as ReportPrivilegeCheck, here for a class identifier.
  bool ReportAccessCheck(const vcl::TGUID& AClassId, vcl::Integer AAccessMask, const vcl::String& AMessage) override { return {}; }
  vcl::IPtr<vcl::IInterface> GetGlobData() override { return {}; }
  vcl::IPtr<vcl::IInterface> GetActualSiteData() override { return {}; }
  bool GetVATPayor() override { return {}; }
  // Zero, like the other Integer settings of this class. A test that needs a real term or rounding
  // has to override the getter.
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
  vcl::String GetCompanyName() override { return {}; }
  vcl::String GetOrgIdentNumber() override { return {}; }
  vcl::String GetVATIdentNumber() override { return {}; }
  vcl::String GetEORIIdentNumber() override { return {}; }
  vcl::String GetLegalForm() override { return {}; }
  // The usage and check switches from here on are all off, so code under test that branches on
  // them takes its path for a disabled setting.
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
  // SetViewedDate discards its value, so the date read back is still the zero value. The wage date
  // pair below works alike.
  vcl::TDateTime GetViewedDate() override { return {}; }
  void SetViewedDate(vcl::TDateTime AValue) override {}
  vcl::TDateTime GetWageCommonViewedDate() override { return {}; }
  void SetWageCommonViewedDate(vcl::TDateTime AValue) override {}
  vcl::IPtr<IQvSCMDataProvider> GetSCMDataProvider() override { return {}; }
  vcl::IPtr<IQvZEFAClipboardWraper> GetZEFAClipboardWraper() override { return {}; }
  bool ExistsLanguageTranslationDefForCLSID(const vcl::TGUID& ACLSID) override { return {}; }
  void ClearLanguageTranslationDefsCache() override {}
  bool ExistsUserParamGroupForCLSID(const vcl::TGUID& ACLSID) override { return {}; }
  void GetUserParamGroupsForCLSID(const vcl::TGUID& ACLSID, vcl::TStrings* AGroups) override {}
  void ClearUserParamGroupsCache() override {}
  // There is no parameter store behind this group. After SetParameterValue(P, 5) this still
  // answers 0, and ExistsSetParameter(P) still answers false.
  vcl::Integer GetParameterValue(const vcl::TGUID& AParameter) override { return {}; }
  void SetParameterValue(const vcl::TGUID& AParameter, vcl::Integer AValue) override {}
  vcl::Integer GetDefaultParameterValue(const vcl::TGUID& AParameter) override { return {}; }
  bool ExistsSetParameter(const vcl::TGUID& AParameter) override { return {}; }
  // AParams comes back unchanged, which matches ExistsSetParameter denying every parameter.
  void GetAllSetParameters(TQvParameters* AParams) override {}
  void ClearParametersCache() override {}
  void LoadPropertiesForCompany(const vcl::String& ASubKey, TQvParameters* AParams) override {}
  void SavePropertiesForCompany(const vcl::String& ASubKey, TQvParameters* AParams) override {}
  void DeletePropertiesForCompany(const vcl::String& ASubKey) override {}
  void GetPropertiesNamesForCompany(const vcl::String& ASubKey, vcl::TStrings* ANames) override {}
  void SaveAdrKeysDefinitions(const vcl::String& AValue) override {}
  void GetCertSystemStores(vcl::TStrings* AStores) override {}
  vcl::String GetTAXIdentNumber() override { return {}; }
  vcl::String GetCompanyVATIdentNumber() override { return {}; }
  // The overload with a date ignores ADate and answers the same empty text as the one without.
  vcl::String GetCompanyVATIdentNumber(vcl::TDateTime ADate) override { return {}; }
  bool GetIsTestConnection() override { return {}; }
  // Adds nothing to AObjects and does not clear it either, so entries from an earlier use stay in
  // the list.
  void GetAccessibleSecurityObjects(const vcl::TGUID& AClassId, vcl::TStrings* AObjects) override {}
  void ClearAccessibleSecurityObjects() override {}
};

}  // namespace qorvatest
