// The further descriptors of dynamic SQL in the repository: condition templates, program points
// (named places of the application where dynamic SQLs are offered), report groups (program points
// that also name a site), the relations that attach a dynamic SQL to a program point or report group,
// and the field information of a business class (a security mask and a with-null flag per field).
//
//   TQvProgPointDescriptor p(appContext);
//   p.Open(pointId, backend::TQvTypeOpen::toReadOnly);        // \DYNSQL\PROGPOINTS\<packed id>
//   TQvProgPointRelationDescriptor r(appContext);
//   r.Open(pointId, sqlId, backend::TQvTypeOpen::toWriteOnly); // \DYNSQL\PROGPOINTS\<point>\<sql>
//
// All but the field information carry the common dynamic part (System, localizations; version 6).
#pragma once

#include <memory>
#include <vector>

#include "base/Classes.h"
#include "base/Guid.h"
#include "core/Params.h"
#include "dynsql/DynamicSQLDescriptors.h"

namespace dynsql {

inline constexpr vcl::Integer kTemplateDescriptorID = 78;
inline constexpr vcl::Integer kProgPointDescriptorID = 60;
inline constexpr vcl::Integer kRepGroupDescriptorID = 74;
inline constexpr vcl::Integer kProgPointRelationDescriptorID = 70;
inline constexpr vcl::Integer kRepGroupRelationDescriptorID = 71;
inline constexpr vcl::Integer kBOFieldInfoDescriptorID = 89;

inline constexpr const char16_t* kProgPointsKey = u"\\DYNSQL\\PROGPOINTS\\";
inline constexpr const char16_t* kRepGroupsKey = u"\\DYNSQL\\REPORTING_GROUPS\\";

/// A shared definition of a condition that conditions point to by its packed GUID.
class TQvTemplateDescriptor : public TQvCustomDynamicDescriptor {
  VCL_CLASS(TQvTemplateDescriptor, TQvCustomDynamicDescriptor)
 public:
  using TQvCustomDynamicDescriptor::TQvCustomDynamicDescriptor;

  vcl::String Name;
  vcl::Integer DataType = 0;
  vcl::Integer SpecialSubType = 0;
  vcl::String Caption;
  vcl::TStringList Params;
  vcl::TStringList Description;
  core::TQvParameters ConditionKinds;
  vcl::String DefaultAlias;

 protected:
  vcl::String GetDescriptorKey() const override { return u"\\DYNSQL\\DYNSQLTEMPLATES\\"; }
  void ClearData() override;
  /// Name, DataType, SpecialSubType, Caption, Description and Params (texts), DefaultAlias, then
  /// ConditionKinds as an embedded object (a stored object of another class fails to read).
  void ReadFields(core::TQvReader& Reader) override;
  void WriteFields(core::TQvWriter& Writer) const override;
};

/// A program point or report group: a name.
class TQvCustomProgPointDescriptor : public TQvCustomDynamicDescriptor {
  VCL_CLASS(TQvCustomProgPointDescriptor, TQvCustomDynamicDescriptor)
 public:
  using TQvCustomDynamicDescriptor::TQvCustomDynamicDescriptor;
  vcl::String Name;

 protected:
  void ClearData() override;
  void ReadFields(core::TQvReader& Reader) override;
  void WriteFields(core::TQvWriter& Writer) const override;
};

class TQvProgPointDescriptor : public TQvCustomProgPointDescriptor {
  VCL_CLASS(TQvProgPointDescriptor, TQvCustomProgPointDescriptor)
 public:
  using TQvCustomProgPointDescriptor::TQvCustomProgPointDescriptor;

 protected:
  vcl::String GetDescriptorKey() const override { return kProgPointsKey; }
};

/// A program point that also names a site.
class TQvRepGroupDescriptor : public TQvCustomProgPointDescriptor {
  VCL_CLASS(TQvRepGroupDescriptor, TQvCustomProgPointDescriptor)
 public:
  using TQvCustomProgPointDescriptor::TQvCustomProgPointDescriptor;
  vcl::TGUID SiteID{};

 protected:
  vcl::String GetDescriptorKey() const override { return kRepGroupsKey; }
  /// The inherited reset and a null SiteID.
  void ClearData() override;
  /// After the name, SiteID as 16 raw bytes (read only from version 4: older forms keep the value).
  void ReadFields(core::TQvReader& Reader) override;
  void WriteFields(core::TQvWriter& Writer) const override;
};

/// The relation of a dynamic SQL (its ID is the dynamic SQL's GUID) to a program point or report
/// group (its master); stored as a sub-key of the master's key, with the common part only.
class TQvCustomProgPointRelationDescriptor : public TQvCustomDynamicDescriptor {
  VCL_CLASS(TQvCustomProgPointRelationDescriptor, TQvCustomDynamicDescriptor)
 public:
  using TQvCustomDynamicDescriptor::TQvCustomDynamicDescriptor;
  /// Opens the relation AID below the master AMaster.
  bool Open(const vcl::TGUID& AMaster, const vcl::TGUID& AID, backend::TQvTypeOpen ATypeOpen);
  /// Deletes the relation AID below the master AMaster.
  bool Delete(const vcl::TGUID& AMaster, const vcl::TGUID& AID);
  const vcl::TGUID& Master() const { return FMaster; }

  /// The folder of the masters.
  virtual vcl::String GetMasterKey() const = 0;

 protected:
  /// The master folder + the packed master GUID.
  vcl::String GetDescriptorKey() const override;

 private:
  vcl::TGUID FMaster{};
};

class TQvProgPointRelationDescriptor : public TQvCustomProgPointRelationDescriptor {
  VCL_CLASS(TQvProgPointRelationDescriptor, TQvCustomProgPointRelationDescriptor)
 public:
  using TQvCustomProgPointRelationDescriptor::TQvCustomProgPointRelationDescriptor;
  vcl::String GetMasterKey() const override { return kProgPointsKey; }
};

class TQvRepGroupRelationDescriptor : public TQvCustomProgPointRelationDescriptor {
  VCL_CLASS(TQvRepGroupRelationDescriptor, TQvCustomProgPointRelationDescriptor)
 public:
  using TQvCustomProgPointRelationDescriptor::TQvCustomProgPointRelationDescriptor;
  vcl::String GetMasterKey() const override { return kRepGroupsKey; }
};

/// The security mask and with-null flag of one field code.
class TQvBOFieldInfoDesc {
 public:
  TQvBOFieldInfoDesc(vcl::Integer AFieldCode, vcl::Integer ASecurityMask, bool AWithNull)
      : FFieldCode(AFieldCode), FSecurityMask(ASecurityMask), FWithNull(AWithNull) {}
  vcl::Integer FieldCode() const { return FFieldCode; }
  vcl::Integer SecurityMask() const { return FSecurityMask; }
  bool WithNull() const { return FWithNull; }

 private:
  vcl::Integer FFieldCode;
  vcl::Integer FSecurityMask;
  bool FWithNull;
};

/// The field information of one business class (version 1).
class TQvBOFieldInfoDescriptor : public backend::TQvPersistCustomDescriptor {
  VCL_CLASS(TQvBOFieldInfoDescriptor, backend::TQvPersistCustomDescriptor)
 public:
  using backend::TQvPersistCustomDescriptor::TQvPersistCustomDescriptor;

  vcl::Integer BOFieldInfoCount() const { return static_cast<vcl::Integer>(FFieldInfo.size()); }
  /// The entry at an index; EListError outside the list.
  TQvBOFieldInfoDesc* GetFieldInfo(vcl::Integer AIndex) const;
  /// A new entry appended last; an earlier entry of the same field code is dropped.
  TQvBOFieldInfoDesc* NewFieldInfo(vcl::Integer AFieldCode, vcl::Integer ASecurityMask, bool AWithNull);
  /// Removes and frees AFieldInfo.
  void DeleteFieldInfo(TQvBOFieldInfoDesc* AFieldInfo);

 protected:
  vcl::Integer GetVersion() const override { return 1; }
  vcl::String GetDescriptorKey() const override { return u"\\DYNSQL\\BOFIELDS\\"; }
  void ClearData() override;
  /// The entry count, then per entry FieldCode, SecurityMask, WithNull. Reading empties the list first.
  void ReadFields(core::TQvReader& Reader) override;
  void WriteFields(core::TQvWriter& Writer) const override;

 private:
  std::vector<std::unique_ptr<TQvBOFieldInfoDesc>> FFieldInfo;
};

/// Registers the persistent class numbers of these descriptors; the finalization undoes it.
void InitializeDynamicSQLProgPointsUnit();
void FinalizeDynamicSQLProgPointsUnit();

}  // namespace dynsql
