// The reference host's rolls: a roll over a data collection held in memory (rows of an identifier,
// a code, a name and a detail), the banks of the driver's bank table and a generated roll of any
// size, and a context that hands them out by class identifier through its roll factory. They stand
// where a hosting application puts its code lists, so that the code-list edits, their suggestion
// drop-down and the roll forms run against a real, small implementation.
//
//   auto host = vcl::New<refhost::TRefRollContext>();
//   host->AddRoll(refhost::kBanksRollClassID, refhost::NewBanksRoll());
//   edit->SetClassID(refhost::kBanksRollClassID);
//   edit->OnGetContext = [host](vcl::TObject*) { return host.As<core::IQvContext>(); };
//
// Look-ups go through sorted indexes (codes and the words of names, without diacritics and letter
// case), so a suggestion search costs the rows it returns, not the size of the roll. Not
// thread-safe: a roll belongs to the thread of the edits that use it.
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "business/ObjectSpaces.h"
#include "core/Qorva.h"
#include "dynsql/RollInterfaces.h"

namespace refhost {

/// One record of a reference roll.
struct TRefRollRow {
  vcl::String ID;      ///< ten characters, never "0000000000"
  vcl::String Code;    ///< the field "Code"
  vcl::String Name;    ///< the field "Name"
  vcl::String Detail;  ///< the field "Detail" (a bank's BIC, for instance); the suggestion's second row
};

/// Class identifiers of the reference rolls.
inline constexpr vcl::TGUID kBanksRollClassID = vcl::GuidOf("{6E0F3B10-5A1C-4C8E-9E61-2B7D0C4A1B01}");
inline constexpr vcl::TGUID kCountriesRollClassID = vcl::GuidOf("{6E0F3B10-5A1C-4C8E-9E61-2B7D0C4A1B02}");
inline constexpr vcl::TGUID kGeneratedRollClassID = vcl::GuidOf("{6E0F3B10-5A1C-4C8E-9E61-2B7D0C4A1B03}");

/// A roll over rows held in memory. Fields by name (ASCII case ignored): "ID", "Code", "Name",
/// "Detail"; an unknown field reads as empty. The parameter keys are those of the code-list edits:
/// "_ID", "_Text" and "_TextField" ("Code" when missing).
class TRefRoll : public qrl::TQvInterfacedObject, public dynsql::IQvRoll {
  VCL_CLASS(TRefRoll, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, dynsql::IQvRoll)
 public:
  /// The rows are copied; ADescription names the roll (the suggestion list's header).
  TRefRoll(const vcl::TGUID& AClassID, vcl::String ADescription, std::vector<TRefRollRow> ARows);

  /// At most this many suggestions come back from one search.
  static constexpr vcl::Integer kMaxSuggestions = 50;

  vcl::Integer RowCount() const noexcept { return static_cast<vcl::Integer>(FRows.size()); }
  const TRefRollRow& Row(vcl::Integer AIndex) const { return FRows.at(static_cast<size_t>(AIndex)); }
  /// The row of identifier AID; -1 when none.
  vcl::Integer IndexOfID(vcl::StringView AID) const;
  /// The value of field AFieldName of row ARow (see the class comment).
  vcl::String FieldOf(vcl::Integer ARow, vcl::StringView AFieldName) const;
  /// How many times FindExact, FindPart, LookUp and GetWhispererItems were asked.
  vcl::Integer SearchCount() const noexcept { return FSearchCount; }
  /// The text field and filter the last ConfigWhisperer gave.
  const vcl::String& WhispererTextField() const noexcept { return FWhispererTextField; }

  // ---- what the code-list edits use ----
  vcl::String GetNullID() override { return u"0000000000"; }
  bool IsNullID(const vcl::String& AID) override;
  /// vkFindExact, vkLookUp, vkFindPart and vkPrefill; vkList and vkCorrectSelected answer False (the
  /// list is the roll's window).
  bool DeprecatedValidate(dynsql::TQvValidate AType, TParams* AParams, dynsql::TQvPrefillingMethod APrefilling) override;
  vcl::String GetDescription() override { return FDescription; }
  /// "Code" and "Name" with their Czech captions: the fields a user may show in an edit.
  void EditableFields(vcl::TStrings* ANames, vcl::TStrings* AValues) override;
  vcl::TGUID GetBusinessObjectCLSID() override { return FClassID; }
  /// "_ID" of AParams: "_Text" takes the "_TextField" value of that row. False when unknown.
  bool LookUp(const TParams* AParams) override;
  vcl::String LookUp(const vcl::String& AID, const vcl::String& AFieldName, const TParams* AParams) override;
  bool LookUp(const vcl::String& AID, const vcl::String& AFieldName, vcl::String& AResult,
              const TParams* AParams) override;
  bool LookUp(const vcl::String& AID, const TParams* AParams) override;
  /// "_Text" equal to the "_TextField" value of a row (letter case ignored): "_ID" and "_Text" of that row.
  bool FindExact(const TParams* AParams) override;
  vcl::String FindExact(const vcl::String& AFieldName, const vcl::String& AValue, TParams* AParams) override;
  vcl::String FindExact(const vcl::String& AFieldName, double AValue, const TParams* AParams) override;
  /// The first row (in field order) whose "_TextField" value starts with "_Text": "_ID" and "_Text".
  bool FindPart(const TParams* AParams) override;
  /// FindExact when "_Text" is given, else the only row of a one-row roll with pmOnlyIfOne.
  bool Prefill(const TParams* AParams, dynsql::TQvPrefillingMethod APrefilling) override;
  /// The rows whose code or a word of whose name starts with the first typed word and whose code,
  /// name and detail hold every typed word (diacritics and letter case ignored): codes first, then
  /// names, at most kMaxSuggestions (one with AOnlyFirstItem). The first item carries the roll's
  /// description as its header. An empty text gives no items.
  vcl::IPtr<dynsql::IQvWhispererItems> GetWhispererItems(
      const vcl::String& AValue, bool AOnlyFirstItem, const vcl::IPtr<business::IQvBusinessObject>& ADataObject) override;
  vcl::Integer GetWhispererMinWidth() override { return 320; }
  vcl::Integer GetDefaultWhispererMinWidth() override { return 320; }
  bool HasWhisperer() override { return true; }
  bool HasOnlyAutoCompleteDataSource() override { return false; }
  void ConfigWhisperer(const vcl::String& ATextFieldToWhispererSource, const TParams* AFilterData) override;

  // ---- the rest of the roll: plain answers of a roll without sites, monikers or datasets ----
  core::TQvRollCacheType GetCacheType() override { return {}; }
  void Init(vcl::Integer, const dynsql::TQvGetRollCacheFunc&) override {}
  void InitParams(TParams*) override {}
  vcl::String GetSQLNullID() override { return u"'0000000000'"; }
  void ReLoad() override {}
  bool CanReload() override { return false; }
  vcl::TGUID SiteClassID() override { return FClassID; }
  bool HasSiteCaching() override { return false; }
  vcl::IPtr<core::IQvSite> GetRollSite() override { return FSite; }
  void SetRollSite(const vcl::IPtr<core::IQvSite>& ASite) override { FSite = ASite; }
  void ComboBevelFields(vcl::TStrings*, vcl::TStrings*) override {}
  vcl::String GetDefaultTextKey() override { return u"Code"; }
  vcl::Integer GetMask() override { return 0; }
  void GetFieldsDescriptions(vcl::TStrings* ANames, vcl::TStrings* ADescriptions, vcl::Integer) override {
    EditableFields(ANames, ADescriptions);
  }
  void GetFilterParametersDescriptions(vcl::TObjectList*) override {}
  void SaveProperties() override {}
  vcl::Integer AddMoniker(const vcl::IPtr<business::IQvBusinessMoniker>&) override { return -1; }
  void GetMonikers(TParams*, vcl::TInterfaceList*) override {}
  vcl::IPtr<business::IQvListOfMonikers> GetMonikers(TParams*) override { return nullptr; }
  void GetIDs(const TParams*, vcl::TStrings* AList, bool AApostrophes) override;
  vcl::IPtr<qrl::IQvListString> GetIDs(const TParams*, bool) override { return nullptr; }
  void GetIDs(const vcl::String& AFieldName, const vcl::String& AFieldValue, const TParams*,
              vcl::TStringList* AIDs) override;
  vcl::IPtr<business::IQvObjectSpace> GetObjectSpace() override { return nullptr; }
  vcl::TGUID GetDynSource() override { return {}; }
  vcl::String GetDeafultDescriptionFieldName() override { return u"Name"; }
  bool CorrectSelected(const TParams*) override { return false; }
  bool CorrectSelected(const TParams*, const TParams*) override { return false; }
  void AddMonikerIfNotExists(const vcl::String&) override {}
  vcl::IPtr<dynsql::IQvRollHiddenItems> PopulateHidden() override { return nullptr; }
  void AddMissingToPackage(const vcl::IPtr<core::IQvCompanyCache>&, const vcl::TGUID&, vcl::TStringList*,
                           vcl::TStringList*, vcl::Integer) override {}
  vcl::TDataSet* RequestDataSet(vcl::Integer& Cookie) override {
    Cookie = 0;
    return nullptr;
  }
  void ReleaseDataSet(vcl::Integer, vcl::TDataSet*) override {}
  vcl::TStrings* GetDefaultKeys() override { return nullptr; }
  void SetDefaultKeys(vcl::TStrings*) override {}
  void SetDefaultKeysDefinition() override {}
  vcl::String GetDefaultKey() override { return u"Code"; }
  void SetDefaultKey(const vcl::String&) override {}
  vcl::Integer GetDefaultSecurityMask(const vcl::IPtr<business::IQvObjectSpace>&) override { return 0; }
  vcl::IPtr<dynsql::IQvRollServicePaging> GetPaging() override { return nullptr; }
  void SetNewTimeStamp() override {}
  vcl::TGUID GetTimeStamp() override { return {}; }
  dynsql::TWhispererTypes AutoEnabledWhispererMethodOnUpdate() override { return 0; }

 private:
  /// A sorted index entry: a key without diacritics, upper-cased, and its row.
  using TIndex = std::vector<std::pair<vcl::String, vcl::Integer>>;
  static vcl::String KeyOf(vcl::StringView AText);
  /// Rows whose key in AIndex starts with APrefix, in key order, handed to AVisit until it answers False.
  template <class F>
  static void VisitPrefix(const TIndex& AIndex, const vcl::String& APrefix, F AVisit);
  /// The first row whose field value (key form) equals or starts with AKey; -1 when none.
  vcl::Integer FindRow(vcl::StringView AFieldName, const vcl::String& AKey, bool APrefix) const;
  bool Answer(const TParams* AParams, vcl::Integer ARow) const;

  vcl::TGUID FClassID;
  vcl::String FDescription;
  std::vector<TRefRollRow> FRows;
  std::vector<vcl::String> FSearchText;  ///< per row: code, name and detail in key form
  std::map<vcl::String, vcl::Integer> FByID;
  TIndex FByCode;
  TIndex FByNameWord;
  vcl::IPtr<core::IQvSite> FSite;
  vcl::String FWhispererTextField;
  vcl::Integer FSearchCount = 0;
};

/// The banks of the driver's bank table that have a bank code (not empty, not the placeholder
/// "XXXX"): identifier the bank's ordinal in ten digits ("0000000008"), code, name and BIC. The one
/// list behind both the banks roll and the roll site's bank rows, so that a bank chosen in the roll's
/// window is the record the roll validates and looks up.
std::vector<TRefRollRow> BankRollRows();
/// Row AOrdinal (1 on) of a generated roll: identifier the ordinal in ten digits, code the ordinal
/// in six digits, name "Položka <n>", detail "Řádek <n>".
TRefRollRow GeneratedRollRow(vcl::Integer AOrdinal);

/// The roll of BankRollRows.
vcl::IPtr<TRefRoll> NewBanksRoll();
/// A roll of a few countries: ISO code, Czech name, currency.
vcl::IPtr<TRefRoll> NewCountriesRoll();
/// A roll of ARowCount rows of GeneratedRollRow (1 to ARowCount).
vcl::IPtr<TRefRoll> NewGeneratedRoll(vcl::Integer ARowCount);

/// A context whose roll factory hands out the rolls added to it; everything else of the context
/// answers empty (no connection, no caches, not logged in).
class TRefRollContext : public qrl::TQvInterfacedObject, public core::IQvContext, public dynsql::IQvRollFactory {
  VCL_CLASS(TRefRollContext, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, core::IQvContext, dynsql::IQvRollFactory)
 public:
  TRefRollContext() = default;
  /// Registers ARoll under AClassID (a second call replaces it).
  void AddRoll(const vcl::TGUID& AClassID, const vcl::IPtr<dynsql::IQvRoll>& ARoll) { FRolls[AClassID] = ARoll; }
  /// The roll registered under AClassID; raises for a class without one.
  vcl::IPtr<dynsql::IQvRoll> GetRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) override;
  /// How many rolls the factory handed out.
  vcl::Integer RollRequests() const noexcept { return FRollRequests; }

  vcl::IPtr<core::IQvRunEnvironment> GetRunEnvironment() override { return nullptr; }
  vcl::TGUID GetConnection() override { return {}; }
  vcl::String GetConnectionName() override { return {}; }
  vcl::IPtr<core::IQvCentralCache> GetCentralCache() override { return nullptr; }
  vcl::IPtr<core::IQvCompanyCache> GetCompanyCache() override { return nullptr; }
  vcl::IPtr<core::IQvObjectSpace> GetObjectSpace() override { return nullptr; }
  bool IsLogged() override { return false; }
  vcl::IPtr<core::IQvContext> Clone(core::TQvContextLevel) override { return this; }
  vcl::IPtr<core::IQvContextualObject> CreateContextualObject(const vcl::TGUID&) override { return nullptr; }
  void ConnectOn(const vcl::TGUID&, const vcl::String&) override {}
  void LogOn(const vcl::String&, const vcl::String&, core::TQvInteractiveLogin) override {}
  qrl::TQALVerification LogOnJWT(const vcl::String&) override { return {}; }
  core::TJWTAccessData NewJWTAccess(const vcl::IPtr<core::IQvJWTSetting>&) override { return {}; }
  bool IsCompatibleWith(const vcl::IPtr<core::IQvContext>& AContext) override { return AContext.get() == this; }
  vcl::Integer SQLExecute(const vcl::String&, const core::TQvParameters*) override { return 0; }
  void SQLSelect(const vcl::String&, vcl::TStrings*, const core::TQvParameters*) override {}
  void SQLSelect(const vcl::String&, vcl::TDataSet*, const core::TQvParameters*) override {}
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return nullptr; }

 private:
  std::unordered_map<vcl::TGUID, vcl::IPtr<dynsql::IQvRoll>> FRolls;
  vcl::Integer FRollRequests = 0;
};

}  // namespace refhost
