/*
 * Keeps the loaded values of entities, alone or in groups that share one reference count, and
 * builds, keys and serializes the action items and results that commands carry. A group makes its
 * values, owns them and takes over their counting, so links between them can be plain pointers.
 * Action items create their parameter and batch buffers on demand. Items and results are both
 * written and read through their static field lists, and writing needs the required buffer to be
 * present.
 */
#include "backend/DbTypes.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "runtime/QRLGuid.h"

namespace backend {

namespace {

template <class T>
vcl::IPtr<qrl::IRc<T>> NewRc() {
  return qrl::TRc<T>::New(new T());
}

}  // namespace

// ---- TEntityValues ----

TEntityValues::TEntityValues(vcl::IPtr<qrl::IRc<TQvRowBuffer>> ABuffer,
                             TProcRef<vcl::IPtr<IEntity>> AAfterLoad, TVec<TEntityValuesField> AFields)
    : FBuffer(std::move(ABuffer)), FAfterLoad(std::move(AAfterLoad)) {
  VCL_ASSERT(FBuffer);
  // The lookup runs later, on first use, and holds this pointer uncounted; FBuffer keeps the row
  // alive for it and is not replaced after construction.
  qrl::IRc<TQvRowBuffer>* buffer = FBuffer.get();
  FObjIdIndex = TThunk<vcl::Integer>::Create([buffer] { return buffer->Get()->Structure().FindField(u"ID"); });
  SetFields(AFields);
}

vcl::HRESULT TEntityValues::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  if (vcl::detail::QueryList<TEntityValues, IEntityValues>(this, AIID, AObj)) {
    AddRef();
    return vcl::S_OK;
  }
  return vcl::TInterfacedObject::QueryInterface(AIID, AObj);
}

int32_t TEntityValues::AddRef() noexcept {
  return FGroup ? FGroup->AddRef() : vcl::TInterfacedObject::AddRef();
}

// For a value of a group this may drop the group's last reference, which frees this object too, so
// nothing here may touch a member after the call.
int32_t TEntityValues::Release() noexcept {
  return FGroup ? FGroup->Release() : vcl::TInterfacedObject::Release();
}

vcl::String TEntityValues::GetObjId() { return FBuffer->Get()->GetStrData(GetObjIdIndex()); }

TVec<TEntityValuesField> TEntityValues::GetFields() {
  std::vector<TEntityValuesField> fields;
  fields.reserve(FLinks.size());
  // A plain link is handed out as a counted reference, so the returned fields keep the whole group
  // alive while they exist.
  for (const TLink& link : FLinks)
    fields.push_back(TEntityValuesField::Create(
        link.Name,
        link.Member ? TMaybe<vcl::IPtr<IEntityValues>>::Create(false, vcl::IPtr<IEntityValues>(link.Member))
                    : link.Counted));
  return TVec<TEntityValuesField>::FromArray(std::move(fields));
}

void TEntityValues::SetFields(const TVec<TEntityValuesField>& AValue) {
  std::vector<TLink> links;
  links.reserve(static_cast<size_t>(AValue.Count()));
  for (const TEntityValuesField& field : AValue) {
    TLink link{field.FName, {}, nullptr};
    auto* member =
        field.FValues.IsJust() ? dynamic_cast<TEntityValues*>(field.FValues.FValue.get()) : nullptr;
    // A value that links to itself would, if counted, hold its own group at one reference for
    // good. Values made alone or in another group are counted, and so is a present but null one,
    // since its cast gives null.
    if (FGroup && member && member->FGroup == FGroup)
      link.Member = member;
    else
      link.Counted = field.FValues;
    links.push_back(std::move(link));
  }
  FLinks = std::move(links);
}

// ---- TEntityValuesGroup ----

vcl::IPtr<TEntityValues> TEntityValuesGroup::NewValues(vcl::IPtr<qrl::IRc<TQvRowBuffer>> ABuffer) {
  auto values = std::make_unique<TEntityValues>(std::move(ABuffer), TProcRef<vcl::IPtr<IEntity>>{},
                                                TVec<TEntityValuesField>{});
  // Must come before the first reference is taken below: otherwise that reference would count on
  // the value itself, and its release would free what FValues owns.
  values->FGroup = this;
  // Growing the vector moves the owning pointers, not the values, so plain links to them stay
  // valid.
  FValues.push_back(std::move(values));
  return vcl::IPtr<TEntityValues>(FValues.back().get());
}

TEntityValuesGroup::~TEntityValuesGroup() = default;

// ---- TActionItem ----

TActionItem TActionItem::Create(const vcl::TGUID& APersistClassId, vcl::Integer ACode, bool ATriggeredByUser) {
  TActionItem a;
  a.PersistClassId = APersistClassId;
  a.Code = ACode;
  a.TriggeredByUser = ATriggeredByUser;
  a.Params = NewRc<TQvInputRowBuffer>();
  return a;
}

void TActionItem::WithParams(const TProcRef<TQvInputRowBuffer&>& AProc) {
  if (!Params) Params = NewRc<TQvInputRowBuffer>();
  AProc(*Params->Get());
}

void TActionItem::WithBatchRows(const TProcRef<TQvBatchRowsBuffer&>& AProc) {
  if (!BatchRows) BatchRows = NewRc<TQvBatchRowsBuffer>();
  AProc(*BatchRows->Get());
}

void TActionItem::AppendBatchRow(const core::TQvParameters* AData) {
  VCL_ASSERT(AData);
  if (!BatchRows) {
    // The batch is stored only once its structure exists, so a failure there leaves BatchRows
    // empty and the next call starts over. A batch that already exists keeps the structure it has.
    auto rows = NewRc<TQvBatchRowsBuffer>();
    rows->Get()->CreateStructure(AData);
    BatchRows = rows;
  }
  BatchRows->Get()->AppendRowFromParameters(AData);
}

bool TActionItem::HasAnyBatchRow() const { return BatchRows && BatchRows->Get()->RowCount() > 0; }

vcl::String TActionItem::Key(bool AUseObjId) const {
  vcl::String key = qrl::QRLGuid::Pack(PersistClassId);
  // With code 12 and object id "42" the packed class id is followed by "-11242", or by "-112"
  // without AUseObjId; with no object id it is "012".
  key += ObjId.IsJust() ? u"-1" : u"0";
  key += vcl::IntToStr(Code);
  if (AUseObjId && ObjId.IsJust() && !ObjId.FValue.empty()) key += ObjId.FValue;
  return key;
}

void TActionItem::Serialize(IQvTCPWriter& AWriter) const {
  VCL_ASSERT_MSG(Params, u"An action item is written with its parameters.");
  WriteWireValue<TActionItem>(AWriter, *this);
}

void TActionItem::Deserialize(IQvTCPReader& AReader) { ReadWireValue<TActionItem>(AReader, *this); }

// ---- TActionResult ----

TActionResult TActionResult::Create(vcl::IPtr<qrl::IRc<TQvParamMultiRowsBuffer>> ARows, vcl::Integer ARowsAffected,
                                    bool AIsSelect, vcl::Integer ADataSizeLimit,
                                    const vcl::String& AHoldSQLCommandID) {
  TActionResult r;
  r.Rows = std::move(ARows);
  r.RowsAffected = ARowsAffected;
  r.IsSelect = AIsSelect;
  r.DataSizeLimit = ADataSizeLimit;
  r.HoldSQLCommandID = AHoldSQLCommandID;
  return r;
}

void TActionResult::Serialize(IQvTCPWriter& AWriter) const {
  // A result with no rows to carry still needs a buffer here, if an empty one.
  VCL_ASSERT_MSG(Rows, u"An action result is written with its rows.");
  WriteWireValue<TActionResult>(AWriter, *this);
}

void TActionResult::Deserialize(IQvTCPReader& AReader) { ReadWireValue<TActionResult>(AReader, *this); }

}  // namespace backend
