// The stored definition of a dynamic SQL: one or more datasets, each with an SQL template full of
// marks ("{FIELDS}", "{JOIN}", "{WHERE}", "{ORDERBY}"), the table aliases that may be joined in, the
// fields shown, the conditions a user can set (with SQL per kind of condition) and the keys it can
// be sorted by. It lives in the repository as a version-streamed descriptor, one key per dynamic SQL
// named by its packed GUID under "\DYNSQL\DYNSQLS\".
//
//   TQvDynamicSQLDescriptor d(appContext);
//   if (d.Open(sqlId, backend::TQvTypeOpen::toReadOnly))
//     for (vcl::Integer i = 0; i < d.DataSetCount(); ++i) use(d.DataSets(i)->SQL);
//
// Writing always gives version 6; reading takes versions 1 to 6 (a later one is read as 6). The
// unit also holds the text form of the national localizations a definition applies to, the search
// for the parent side of a JOIN fragment, the check of a dataset's "{JOIN}" and "{WHERE}" marks and
// the list of its master fields.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "backend/PersistDescriptor.h"
#include "base/Classes.h"
#include "base/Guid.h"
#include "base/Object.h"
#include "base/Types.h"
#include "core/Params.h"
#include "dynsql/DynamicSQLIntf.h"
#include "runtime/QRLEncoding.h"

namespace dynsql {

using TLegislatives = qrl::CFxLocalization::TKindSet;

/// The set of localizations a text of codes names: "" is every localization; otherwise the
/// comma-separated codes "CZ", "SK", "CH" (letter case ignored) up to the first empty field. Raises
/// EAssertionFailed for any other code.
TLegislatives LegislativesFromText(const vcl::String& AText);
/// The codes of ASet in table order joined by ", "; "" for the full and for the empty set.
vcl::String LegislativesToText(const TLegislatives& ASet);

/// The parent side of a join condition: its alias and field (both empty when none was found).
struct TQvSQLJoinBindingResult {
  vcl::String Alias;
  vcl::String FieldName;
  bool operator==(const TQvSQLJoinBindingResult&) const = default;
};

/// Finds the parent side of a JOIN fragment.
class TQvSQLJoin {
 public:
  /// Reads the comparisons after ON in AFragment (such as "LEFT JOIN Firms F ON F.ID = A.Firm_ID")
  /// and answers the side that is not the joined table's alias ("A", "Firm_ID"). The first
  /// comparison that names the joined alias decides; a comparison with a parameter takes two places.
  /// A fragment without ON gives an empty binding and True. Never raises: a fragment the tokenizer
  /// refuses is logged ("Parse SQL JOIN Error.") and answers False with an empty binding.
  static bool FindParentBinding(const vcl::String& AFragment, TQvSQLJoinBindingResult& ABindingResult);
};

/// One output field of a dataset.
class TQvDynamicSQLFieldDesc {
 public:
  vcl::String Expression;
  vcl::String FieldName;
  vcl::String DisplayLabel;
  vcl::String PackedCLSID;
  vcl::Integer FieldSize = 0;
  core::TQvDataType DataType = core::dtUnknown;
  vcl::String NationalLocalization;
  // Kept while the engine runs; not stored.
  bool PrefixedField = false;
  vcl::String MasterMonikerPCLSID;
  TQvSQLJoinBindingResult SQLJoinBinding;
  vcl::String OriginalFieldName;

  /// NationalLocalization as a set, and back (LegislativesFromText, LegislativesToText).
  TLegislatives Legislatives() const { return LegislativesFromText(NationalLocalization); }
  void SetLegislatives(const TLegislatives& AValue) { NationalLocalization = LegislativesToText(AValue); }
};

/// One table alias of a dataset and the JOIN fragment that brings it into the query.
class TQvDynamicSQLAliasDesc {
 public:
  vcl::String Alias;
  vcl::String CLSID;
  vcl::String Prefix;
  vcl::String Description;
  /// The JOIN fragment that brings the alias into the query.
  const vcl::String& JoinSQL() const { return FJoinSQL; }
  /// A new fragment is bound again on the next read of SQLJoinBinding.
  void SetJoinSQL(const vcl::String& AValue);
  /// The parent side of the JOIN fragment, found on the first read (empty without a fragment); a
  /// fragment that could not be read is tried again on the next read.
  TQvSQLJoinBindingResult SQLJoinBinding();
  bool Clearable = false;  // not stored

 private:
  vcl::String FJoinSQL;
  bool FTryMakeMater = false;
  TQvSQLJoinBindingResult FSQLJoinBinding;
};

/// One dataset of a dynamic SQL. A dataset of the engine carries its description as its data pointer.
class TQvDynamicSQLDatasetDesc : public vcl::TObject {
  VCL_CLASS(TQvDynamicSQLDatasetDesc, vcl::TObject)
 public:
  vcl::String Name;
  vcl::String SQL;
  vcl::String Master;
  vcl::String DisplayLabel;
  vcl::String NationalLocalization;
  vcl::Integer Limit = 0;  // not stored

  vcl::Integer FieldCount() const { return static_cast<vcl::Integer>(FFields.size()); }
  /// EListError for an index outside 0..FieldCount-1 (so for Aliases).
  TQvDynamicSQLFieldDesc* Fields(vcl::Integer AIndex) const;
  vcl::Integer AliasCount() const { return static_cast<vcl::Integer>(FAliases.size()); }
  TQvDynamicSQLAliasDesc* Aliases(vcl::Integer AIndex) const;
  /// A new field with a random 8-character Expression, appended.
  TQvDynamicSQLFieldDesc* NewField();
  /// Removes and frees AField (which must be one of the dataset's).
  void DeleteField(TQvDynamicSQLFieldDesc* AField);
  TQvDynamicSQLAliasDesc* NewAlias();
  /// Removes and frees AAlias (which must be one of the dataset's).
  void DeleteAlias(TQvDynamicSQLAliasDesc* AAlias);
  /// The first field of that FieldName, letter case ignored; nullptr when none.
  TQvDynamicSQLFieldDesc* FieldByName(const vcl::String& AName) const;
  /// Whether every top-level FROM of SQL is followed (outside parentheses) by both a "{JOIN}" and a
  /// "{WHERE}" or "{ANDWHERE}" mark; True without a top-level FROM. Raises what the SQL tokenizer
  /// raises for a text it cannot read.
  bool MatchingJoinWhereMarks() const;
  /// The distinct names of SQL's ":NAME" parameters in order of appearance, joined by ",".
  vcl::String MasterFields() const;

  /// NationalLocalization as a set, and back (LegislativesFromText, LegislativesToText).
  TLegislatives Legislatives() const { return LegislativesFromText(NationalLocalization); }
  void SetLegislatives(const TLegislatives& AValue) { NationalLocalization = LegislativesToText(AValue); }

 private:
  friend class TQvDynamicSQLDescriptor;
  std::vector<std::unique_ptr<TQvDynamicSQLFieldDesc>> FFields;
  std::vector<std::unique_ptr<TQvDynamicSQLAliasDesc>> FAliases;
};

/// The SQL of one kind of a condition: a WHERE fragment with the engine's placeholders.
class TQvDynamicSQLConditionKindParamDesc {
 public:
  explicit TQvDynamicSQLConditionKindParamDesc(TQvDynSQLConditionKind AKind) : FKind(AKind) {}
  TQvDynSQLConditionKind Kind() const { return FKind; }
  vcl::TStringList& SQL() { return FSQL; }
  const vcl::TStringList& SQL() const { return FSQL; }
  void SetSQL(const vcl::TStrings& AValue) { FSQL.Assign(AValue); }

 private:
  vcl::TStringList FSQL;
  TQvDynSQLConditionKind FKind;
};

/// One condition a user can set.
class TQvDynamicSQLConditionDesc {
 public:
  vcl::String ID;
  vcl::Integer DataSet = 0;
  vcl::String ParentID;
  TQvDynamicConditionDataType DataType = ctString;
  vcl::Integer SpecialSubtype = 0;
  vcl::String Caption;
  vcl::TStringList Params;       // Name=Value lines ("Hidden=True")
  vcl::TStringList Description;  // not stored
  vcl::String Template;
  vcl::String Alias;
  vcl::String NationalLocalization;

  /// The entry of AKind; nullptr when the condition has none.
  TQvDynamicSQLConditionKindParamDesc* GetKindParams(TQvDynSQLConditionKind AKind) const;
  /// The entry of AKind, made with an empty SQL and appended when missing.
  TQvDynamicSQLConditionKindParamDesc* NewKindParams(TQvDynSQLConditionKind AKind);

  /// NationalLocalization as a set, and back (LegislativesFromText, LegislativesToText).
  TLegislatives Legislatives() const { return LegislativesFromText(NationalLocalization); }
  void SetLegislatives(const TLegislatives& AValue) { NationalLocalization = LegislativesToText(AValue); }

 private:
  friend class TQvDynamicSQLDescriptor;
  std::vector<std::unique_ptr<TQvDynamicSQLConditionKindParamDesc>> FKindParams;
};

/// One sort key.
class TQvDynamicSQLKeyDesc {
 public:
  vcl::String ID;
  vcl::String SQL;
  vcl::Integer DataSet = 0;
  vcl::String DisplayLabel;
  vcl::String NationalLocalization;
  bool Hidden = false;

  /// NationalLocalization as a set, and back (LegislativesFromText, LegislativesToText).
  TLegislatives Legislatives() const { return LegislativesFromText(NationalLocalization); }
  void SetLegislatives(const TLegislatives& AValue) { NationalLocalization = LegislativesToText(AValue); }
};

/// The common part of the dynamic-SQL descriptors: the System flag and the localizations, stored
/// after the version; version 6.
class TQvCustomDynamicDescriptor : public backend::TQvPersistCustomDescriptor {
  VCL_CLASS(TQvCustomDynamicDescriptor, backend::TQvPersistCustomDescriptor)
 public:
  using backend::TQvPersistCustomDescriptor::TQvPersistCustomDescriptor;

  bool System() const { return FSystem; }
  void SetSystem(bool AValue) { FSystem = AValue; }
  const vcl::String& NationalLocalization() const { return FNationalLocalization; }
  void SetNationalLocalization(const vcl::String& AValue) { FNationalLocalization = AValue; }
  /// NationalLocalization as a set, and back.
  TLegislatives Legislatives() const { return LegislativesFromText(FNationalLocalization); }
  void SetLegislatives(const TLegislatives& AValue) { FNationalLocalization = LegislativesToText(AValue); }

 protected:
  vcl::Integer GetVersion() const override { return 6; }
  /// System := False, NationalLocalization := "".
  void ClearData() override;
  /// System (Boolean), then NationalLocalization (string; read only from version 2).
  void ReadFields(core::TQvReader& Reader) override;
  void WriteFields(core::TQvWriter& Writer) const override;

 private:
  bool FSystem = false;
  vcl::String FNationalLocalization;
};

/// The persistent class number of the dynamic-SQL descriptor.
inline constexpr vcl::Integer kDynamicSQLDescriptorID = 72;

class TQvDynamicSQLDescriptor : public TQvCustomDynamicDescriptor {
  VCL_CLASS(TQvDynamicSQLDescriptor, TQvCustomDynamicDescriptor)
 public:
  explicit TQvDynamicSQLDescriptor(TAppContext AAppContext);
  ~TQvDynamicSQLDescriptor() override;

  vcl::TGUID SQLID() const { return GuidID(); }
  const vcl::String& Name() const { return FName; }
  void SetName(const vcl::String& AValue) { FName = AValue; }
  const vcl::TGUID& ControllerCLSID() const { return FControllerCLSID; }
  void SetControllerCLSID(const vcl::TGUID& AValue) { FControllerCLSID = AValue; }
  bool SingleKeys() const { return FSingleKeys; }
  void SetSingleKeys(bool AValue) { FSingleKeys = AValue; }

  vcl::Integer ConditionCount() const { return static_cast<vcl::Integer>(FConditions.size()); }
  vcl::Integer DataSetCount() const { return static_cast<vcl::Integer>(FDataSets.size()); }
  vcl::Integer KeyCount() const { return static_cast<vcl::Integer>(FKeys.size()); }
  /// The item at an index; EListError outside the list.
  TQvDynamicSQLConditionDesc* Conditions(vcl::Integer AIndex) const;
  TQvDynamicSQLDatasetDesc* DataSets(vcl::Integer AIndex) const;
  TQvDynamicSQLKeyDesc* Keys(vcl::Integer AIndex) const;

  /// A new dataset named by 8 random characters (0-9, A-Z), appended.
  TQvDynamicSQLDatasetDesc* NewDataSet();
  /// A new condition with a random 8-character ID, appended.
  TQvDynamicSQLConditionDesc* NewCondition();
  /// A new key with a random 8-character ID, appended.
  TQvDynamicSQLKeyDesc* NewKey();
  /// Removes and frees ADataSet; conditions and keys on it move to dataset 0, those on later datasets
  /// move one down. EListError when it is not one of the descriptor's.
  void DeleteDataSet(TQvDynamicSQLDatasetDesc* ADataSet);
  void DeleteCondition(TQvDynamicSQLConditionDesc* ACondition);
  void DeleteKey(TQvDynamicSQLKeyDesc* AKey);
  /// The first condition whose ID is AName, letter case ignored; nullptr when none.
  TQvDynamicSQLConditionDesc* GetCondition(const vcl::String& AName) const;
  /// The first key whose ID is AName exactly and whose DataSet is ADataSet; nullptr when none.
  TQvDynamicSQLKeyDesc* GetKey(const vcl::String& AName, vcl::Integer ADataSet) const;
  /// The first dataset of that Name, letter case ignored; nullptr when none.
  TQvDynamicSQLDatasetDesc* DataSetByName(const vcl::String& AName) const;

 protected:
  vcl::String GetDescriptorKey() const override { return u"\\DYNSQL\\DYNSQLS\\"; }
  /// The common reset, and every condition, dataset and key freed; Name, ControllerCLSID and
  /// SingleKeys keep their values.
  void ClearData() override;
  /// The stored form after the common part. Reading empties the lists first, so a descriptor read
  /// twice holds every item once. A stored form that does not match raises the object stream's
  /// reading error; what was read before the error stays.
  void ReadFields(core::TQvReader& Reader) override;
  void WriteFields(core::TQvWriter& Writer) const override;

 private:
  void ClearLists();

  vcl::String FName;
  std::vector<std::unique_ptr<TQvDynamicSQLDatasetDesc>> FDataSets;
  std::vector<std::unique_ptr<TQvDynamicSQLConditionDesc>> FConditions;
  std::vector<std::unique_ptr<TQvDynamicSQLKeyDesc>> FKeys;
  vcl::TGUID FControllerCLSID{};
  bool FSingleKeys = false;
};

/// Registers the persistent class number of the dynamic-SQL descriptor; the unregistration undoes it.
void InitializeDynamicSQLDescriptorsUnit();
void FinalizeDynamicSQLDescriptorsUnit();

}  // namespace dynsql
