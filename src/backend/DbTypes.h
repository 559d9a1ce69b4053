// The value types the database commands describe their work with: a prepared entity query, the
// values loaded for one entity, an action item (one SQL action of a persistence class with its
// parameters, optional object id and optional batch rows) and an action result. Action items and
// results travel inside commands and messages:
//
//   TActionItem a = TActionItem::Create(classId, 12, true);
//   a.WithParams([](TQvInputRowBuffer& p) { p.NewIntData(u"N", 7); });
//   a.Serialize(writer);                       // reader side: TActionItem b; b.Deserialize(reader);
#pragma once

#include <memory>
#include <vector>

#include "backend/Data.h"
#include "backend/FieldForms.h"
#include "backend/TCPComm.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "runtime/QRLFunctional.h"
#include "runtime/QvRc.h"

namespace backend {

using qrl::CoreTypes::TProcRef;
using qrl::CoreTypes::TThunk;
using qrl::CoreTypes::TVec;

/// The entity that loaded values are applied to.
struct IEntity : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{77D6294B-5A47-40BF-AAC7-BEB766473104}");
  /// Whether loads of this entity's class may follow its links (EntityQuery::Prepare asks it).
  virtual bool SupportsEntityQuery() = 0;
};

struct TEntityQueryField;

/// What to load for one entity: its business class, its persistence class and nested fields.
struct IEntityQuery : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{815A4A3F-8A7C-45D6-A057-D16557E03F8B}");
  virtual vcl::TGUID GetClassId() = 0;
  virtual vcl::TGUID GetPersistClassId() = 0;
  virtual TVec<TEntityQueryField> GetFields() = 0;
};

/// A field of an entity query leading to a nested entity.
struct TEntityQueryField {
  vcl::String FName;
  vcl::IPtr<IEntityQuery> FQuery;
  static TEntityQueryField Create(const vcl::String& AName, vcl::IPtr<IEntityQuery> AQuery) {
    return TEntityQueryField{AName, std::move(AQuery)};
  }
};

class TEntityQuery : public vcl::TInterfacedObject, public IEntityQuery {
  VCL_CLASS(TEntityQuery, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IEntityQuery)
 public:
  TEntityQuery(const vcl::TGUID& AClassId, const vcl::TGUID& APersistClassId, TVec<TEntityQueryField> AFields)
      : FClassId(AClassId), FPersistClassId(APersistClassId), FFields(std::move(AFields)) {}
  vcl::TGUID GetClassId() override { return FClassId; }
  vcl::TGUID GetPersistClassId() override { return FPersistClassId; }
  TVec<TEntityQueryField> GetFields() override { return FFields; }

 private:
  vcl::TGUID FClassId;
  vcl::TGUID FPersistClassId;
  TVec<TEntityQueryField> FFields;
};

struct TEntityValuesField;

/// The values loaded for one entity: its row and the values of its nested entities.
struct IEntityValues : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AB243BFB-8FD5-490F-9EE4-277AE93DC7A1}");
  virtual vcl::IPtr<qrl::IRc<TQvRowBuffer>> GetBuffer() = 0;
  /// The index of the field "ID" in the row's structure (-1 when there is none).
  virtual vcl::Integer GetObjIdIndex() = 0;
  /// The text of the field "ID"; fails in the buffer's field access when there is no such field.
  virtual vcl::String GetObjId() = 0;
  virtual TProcRef<vcl::IPtr<IEntity>> GetAfterLoad() = 0;
  virtual TVec<TEntityValuesField> GetFields() = 0;
};

/// A field of loaded values holding a nested entity's values, possibly none.
struct TEntityValuesField {
  vcl::String FName;
  TMaybe<vcl::IPtr<IEntityValues>> FValues;
  static TEntityValuesField Create(const vcl::String& AName, TMaybe<vcl::IPtr<IEntityValues>> AValues) {
    return TEntityValuesField{AName, std::move(AValues)};
  }
};

class TEntityValuesGroup;

/// Loaded values. Values made alone (New) count their own references. Values made in a group
/// (TEntityValuesGroup::NewValues) count them in the group: see there.
class TEntityValues : public vcl::TInterfacedObject, public IEntityValues {
  VCL_CLASS(TEntityValues, vcl::TInterfacedObject)
 public:
  /// ABuffer must be given; the index of "ID" is looked up on first use and kept.
  TEntityValues(vcl::IPtr<qrl::IRc<TQvRowBuffer>> ABuffer, TProcRef<vcl::IPtr<IEntity>> AAfterLoad,
                TVec<TEntityValuesField> AFields);
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  /// The group's count for values of a group, their own otherwise.
  int32_t AddRef() noexcept override;
  int32_t Release() noexcept override;

  vcl::IPtr<qrl::IRc<TQvRowBuffer>> GetBuffer() override { return FBuffer; }
  vcl::Integer GetObjIdIndex() override { return FObjIdIndex.Value(); }
  vcl::String GetObjId() override;
  TProcRef<vcl::IPtr<IEntity>> GetAfterLoad() override { return FAfterLoad; }
  TVec<TEntityValuesField> GetFields() override;
  void SetAfterLoad(TProcRef<vcl::IPtr<IEntity>> AValue) { FAfterLoad = std::move(AValue); }
  /// A field holding values of the same group holds them without a count of its own.
  void SetFields(const TVec<TEntityValuesField>& AValue);
  /// The group the values were made in; none for values made alone.
  TEntityValuesGroup* Group() const noexcept { return FGroup; }

 private:
  friend class TEntityValuesGroup;
  /// A field's values: counted, or (values of the same group) a plain pointer.
  struct TLink {
    vcl::String Name;
    TMaybe<vcl::IPtr<IEntityValues>> Counted;
    TEntityValues* Member = nullptr;
  };

  vcl::IPtr<qrl::IRc<TQvRowBuffer>> FBuffer;
  TThunk<vcl::Integer> FObjIdIndex;
  TProcRef<vcl::IPtr<IEntity>> FAfterLoad;
  std::vector<TLink> FLinks;
  TEntityValuesGroup* FGroup = nullptr;
};

/// Values loaded together that may hold each other: an object that links itself, two objects that
/// link each other, a link to an object loaded before in the same load. The group owns its values
/// and counts the references to all of them as one count: a reference to any of them keeps every
/// one of them, and a field holding values of the same group adds nothing to it. So links that run
/// in a circle neither keep the values alive once nothing else refers to them, nor leave a field
/// holding values that were freed. The last reference frees the group with all its values.
///
///   vcl::IPtr<TEntityValuesGroup> group = vcl::New<TEntityValuesGroup>();
///   vcl::IPtr<TEntityValues> a = group->NewValues(row);
///   a->SetFields(TVec<TEntityValuesField>::FromArray(
///       {TEntityValuesField::Create(u"Parent", TMaybe<vcl::IPtr<IEntityValues>>::Create(false, a))}));
///   group = nullptr;   // a keeps the group; dropping a frees both
class TEntityValuesGroup : public vcl::TInterfacedObject {
  VCL_CLASS(TEntityValuesGroup, vcl::TInterfacedObject)
 public:
  TEntityValuesGroup() = default;
  /// Frees the values (the last reference to the group or to any of them went).
  ~TEntityValuesGroup() override;

  /// New values of the group, with no fields and no procedure after loading.
  vcl::IPtr<TEntityValues> NewValues(vcl::IPtr<qrl::IRc<TQvRowBuffer>> ABuffer);

 private:
  std::vector<std::unique_ptr<TEntityValues>> FValues;
};

/// One SQL action of a persistence class with its arguments.
struct TActionItem {
  vcl::TGUID PersistClassId{};
  vcl::Integer Code = 0;
  vcl::IPtr<qrl::IRc<TQvInputRowBuffer>> Params;
  TMaybe<vcl::String> ObjId;
  vcl::IPtr<qrl::IRc<TQvBatchRowsBuffer>> BatchRows;
  bool Prepare = false;
  bool CheckOneRowAffected = false;
  vcl::String SQL;
  vcl::Integer DataSizeLimit = 0;
  bool UnstableInputParameters = false;
  bool TriggeredByUser = false;

  /// The wire form; Prepare and TriggeredByUser do not travel.
  static constexpr auto Fields = vcl::FieldList(
      vcl::Field(u"PersistClassId", &TActionItem::PersistClassId), vcl::Field(u"Code", &TActionItem::Code),
      vcl::Field(u"Params", &TActionItem::Params).Required(), vcl::Field(u"ObjId", &TActionItem::ObjId),
      vcl::Field(u"BatchRows", &TActionItem::BatchRows).Optional(),
      vcl::Field(u"CheckOneRowAffected", &TActionItem::CheckOneRowAffected), vcl::Field(u"SQL", &TActionItem::SQL),
      vcl::Field(u"DataSizeLimit", &TActionItem::DataSizeLimit),
      vcl::Field(u"UnstableInputParameters", &TActionItem::UnstableInputParameters));

  /// An action with new, empty parameters, no object id and no batch rows.
  static TActionItem Create(const vcl::TGUID& APersistClassId, vcl::Integer ACode, bool ATriggeredByUser);
  /// Calls AProc with the parameters, creating them first when there are none.
  void WithParams(const TProcRef<TQvInputRowBuffer&>& AProc);
  /// Calls AProc with the batch rows, creating them first when there are none.
  void WithBatchRows(const TProcRef<TQvBatchRowsBuffer&>& AProc);
  /// Appends a batch row filled from AData; the first row also gives the batch its structure.
  void AppendBatchRow(const core::TQvParameters* AData);
  bool HasAnyBatchRow() const;
  /// Packed class id, "-1" or "0" for an object id present or not, the code, and with AUseObjId the
  /// object id's text when it is not empty.
  vcl::String Key(bool AUseObjId) const;
  /// Params must be present (assertion). Prepare and TriggeredByUser do not travel.
  void Serialize(IQvTCPWriter& AWriter) const;
  /// Reads into new buffers; on a failure the record is left as it was.
  void Deserialize(IQvTCPReader& AReader);
};

/// What an action gave back.
struct TActionResult {
  vcl::IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> Rows;
  vcl::Integer RowsAffected = 0;
  bool IsSelect = false;
  /// The id under which the session keeps the statement open for further reading; empty when none.
  vcl::String HoldSQLCommandID;
  vcl::Integer DataSizeLimit = 0;

  static constexpr auto Fields = vcl::FieldList(
      vcl::Field(u"Rows", &TActionResult::Rows).Required(), vcl::Field(u"RowsAffected", &TActionResult::RowsAffected),
      vcl::Field(u"IsSelect", &TActionResult::IsSelect),
      vcl::Field(u"HoldSQLCommandID", &TActionResult::HoldSQLCommandID),
      vcl::Field(u"DataSizeLimit", &TActionResult::DataSizeLimit));

  static TActionResult Create(vcl::IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> ARows, vcl::Integer ARowsAffected,
                              bool AIsSelect, vcl::Integer ADataSizeLimit, const vcl::String& AHoldSQLCommandID);
  /// No rows; such a result is not written.
  static TActionResult Empty() { return TActionResult{}; }
  /// Rows must be present (assertion).
  void Serialize(IQvTCPWriter& AWriter) const;
  /// Reads into a new buffer; on a failure the record is left as it was.
  void Deserialize(IQvTCPReader& AReader);
};

}  // namespace backend
