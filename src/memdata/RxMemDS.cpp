#include "memdata/RxMemDS.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QCLServices.h"
#include "memdata/MemDataTexts.h"
#include "runtime/QRLString.h"
#include "runtime/QRLTimers.h"

namespace cmpl {

using namespace vcl;

namespace {

constexpr Integer kNoId = INT32_MIN;

template <class T>
T ReadAt(const Byte* AP) {
  T v;
  std::memcpy(&v, AP, sizeof v);
  return v;
}
template <class T>
void WriteAt(Byte* AP, T AV) {
  std::memcpy(AP, &AV, sizeof AV);
}

template <class F>
vcl::TScopeExit<F> OnExit(F AStep) {
  return vcl::TScopeExit<F>(std::move(AStep));
}

/// The names of a ";"-separated list; empty parts are skipped.
std::vector<String> SplitNames(const String& ANames) {
  std::vector<String> names;
  size_t start = 0;
  while (start <= ANames.size()) {
    size_t end = ANames.find(u';', start);
    if (end == String::npos) end = ANames.size();
    String name = Trim(ANames.substr(start, end - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

/// Every definition, each before its members, as the dataset layer numbers them.
void Flatten(const TFieldDefs& ADefs, std::vector<const TFieldDef*>& AOut) {
  for (Integer i = 0; i < ADefs.Count(); ++i) {
    const TFieldDef& d = ADefs.Items(i);
    AOut.push_back(&d);
    if (const TFieldDefs* children = d.ChildDefsOrNull()) Flatten(*children, AOut);
  }
}

/// Drops the definitions of types the table does not keep, from the last to the first.
void RemoveUnaccepted(TFieldDefs& ADefs) {
  TFieldDefs kept;
  for (Integer i = 0; i < ADefs.Count(); ++i) {
    TFieldDef& d = ADefs.Items(i);
    if (!IsAcceptedMemoryFieldType(d.DataType)) continue;
    if (d.HasChildDefs()) RemoveUnaccepted(d.ChildDefs());
    kept.Add(d.Name, d.DataType, d.Size, d.Required) = d;
  }
  ADefs = kept;
}

String TextOf(const Byte* AData, TFieldType AType) {
  if (AType == ftWideString) {
    const auto* p = reinterpret_cast<const char16_t*>(AData);
    size_t n = 0;
    while (ReadAt<char16_t>(AData + 2 * n) != 0) ++n;
    String s(n, u'\0');
    std::memcpy(s.data(), p, 2 * n);
    return s;
  }
  return Utf8ToString(reinterpret_cast<const char*>(AData));
}

/// The code units of a zero-terminated UTF-16 value, counting at most ALimit of them.
size_t WideLength(const Byte* AData, size_t ALimit) {
  size_t n = 0;
  while (n < ALimit && ReadAt<char16_t>(AData + 2 * n) != 0) ++n;
  return n;
}

template <class T>
Integer Order(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

}  // namespace

// ---- field types

bool IsStoredMemoryFieldType(TFieldType AType) noexcept {
  switch (AType) {
    case ftString: case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat:
    case ftCurrency: case ftBCD: case ftDate: case ftTime: case ftDateTime: case ftBytes:
    case ftVarBytes: case ftAutoInc: case ftFixedChar: case ftWideString: case ftLargeint: case ftADT:
    case ftVariant:
    case ftGuid: return true;
    default:
      return false;
  }
}

bool IsAcceptedMemoryFieldType(TFieldType AType) noexcept {
  if (IsStoredMemoryFieldType(AType)) return true;
  switch (AType) {
    case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob: case ftWideMemo:
      return true;
    default:
      return false;
  }
}

Integer MemoryFieldDataLength(TFieldType AType, Integer ASize) noexcept {
  switch (AType) {
    case ftString: case ftFixedChar: return StringFieldDataSize(ASize > 0 ? ASize : 20);
    case ftWideString: return ((ASize > 0 ? ASize : 20) + 1) * 2;
    case ftSmallint: case ftWord: case ftBoolean: return 2;
    case ftInteger: case ftDate: case ftTime: case ftAutoInc: return 4;
    case ftFloat: case ftCurrency: case ftDateTime: case ftLargeint: return 8;
    case ftBCD: return 8;  // the dataset layer's exact decimal: a count of 1/10 000
    case ftBytes: return ASize > 0 ? ASize : 16;
    case ftVarBytes: return (ASize > 0 ? ASize : 16) + 2;
    case ftADT: return 0;
    case ftVariant: return 0;  // the flag only: the Variant itself is kept beside the record
    case ftGuid: return 39;
    default: return 0;
  }
}

String BuildFloatDisplayFormat(Integer ADisplayWidth, Byte ADecimalPlaces, Byte AMandatory) {
  if (ADecimalPlaces < AMandatory) throw EAssertionFailed(u"Fewer decimal places than mandatory ones");
  String f(static_cast<size_t>(std::max(0, ADisplayWidth - ADecimalPlaces - 1)), u'#');
  f += u"0,";
  if (ADecimalPlaces > 0) {
    f += u'.';
    f.append(AMandatory, u'0');
    f.append(static_cast<size_t>(std::max(ADecimalPlaces - AMandatory, 9)), u'#');
  }
  return f;
}

// ---- shared blob values

struct TMemoryBlob::TData {
  Integer Refs = 1;
  TBytes Bytes;
};

TMemoryBlob::TMemoryBlob(TBytes ABytes) {
  if (!ABytes.empty()) FData = new TData{1, std::move(ABytes)};
}

TMemoryBlob::TMemoryBlob(const TMemoryBlob& AOther) noexcept : FData(AOther.FData) {
  if (FData) ++FData->Refs;
}

TMemoryBlob& TMemoryBlob::operator=(const TMemoryBlob& AOther) noexcept {
  if (AOther.FData) ++AOther.FData->Refs;
  Release(FData);
  FData = AOther.FData;
  return *this;
}

TMemoryBlob::~TMemoryBlob() { Release(FData); }

const TBytes& TMemoryBlob::Bytes() const noexcept {
  static const TBytes empty;
  return FData ? FData->Bytes : empty;
}

TBytes& TMemoryBlob::Mutable() {
  if (!FData) {
    FData = new TData;
  } else if (FData->Refs > 1) {
    auto* copy = new TData{1, FData->Bytes};
    --FData->Refs;
    FData = copy;
  }
  return FData->Bytes;
}

void* TMemoryBlob::Retain() const noexcept {
  if (FData) ++FData->Refs;
  return FData;
}

TMemoryBlob TMemoryBlob::Adopt(void* ARef) noexcept {
  TMemoryBlob b;
  b.FData = static_cast<TData*>(ARef);
  return b;
}

TMemoryBlob TMemoryBlob::Peek(void* ARef) noexcept {
  TMemoryBlob b;
  b.FData = static_cast<TData*>(ARef);
  if (b.FData) ++b.FData->Refs;
  return b;
}

void TMemoryBlob::Release(void* ARef) noexcept {
  auto* d = static_cast<TData*>(ARef);
  if (d && --d->Refs == 0) delete d;
}

// ---- the table

TRxMemoryData::TRxMemoryData(TComponent* AOwner) : TDataSet(AOwner) {}

TRxMemoryData::~TRxMemoryData() {
  // The base destructor can no longer reach the overridables: close while they are there (which
  // lets go of the blob streams a caller still holds).
  try {
    // A handler run by Locate freed the table: the buffer of its search goes with it.
    if (FLocateBuffer) FreeRecordBuffer(FLocateBuffer);
    if (Active()) {
      SetState(dsInactive);
      CloseCursor();
    }
  } catch (...) {  // a destructor never raises; the records go below in any case
  }
  FIndexList.clear();
  ClearRecords();
}

void TRxMemoryData::SetCapacity(Integer AValue) {
  if (AValue > 0) FRecords.reserve(static_cast<size_t>(AValue));
}

Integer TRxMemoryData::FieldDataOffset(Integer AFieldNo) const noexcept {
  if (AFieldNo <= 0 || static_cast<size_t>(AFieldNo) > FOffsets.size()) return -1;
  return FOffsets[static_cast<size_t>(AFieldNo - 1)];
}

Integer TRxMemoryData::IndexOfId(Integer AId) const noexcept {
  // The record asked for is nearly always at or near the cursor (a record of the buffer window):
  // search outwards from it, so that the cost follows the distance, not the table's size.
  const Integer n = GetRecordCount();
  const Integer from = std::clamp<Integer>(FRecordPos, 0, std::max<Integer>(n - 1, 0));
  for (Integer d = 0; from - d >= 0 || from + d < n; ++d) {
    if (from + d < n && Record(from + d).Id == AId) return from + d;
    if (d > 0 && from - d >= 0 && Record(from - d).Id == AId) return from - d;
  }
  return -1;
}

void TRxMemoryData::ExchangeRecords(Integer AIndex1, Integer AIndex2) {
  for (Integer i : {AIndex1, AIndex2})
    if (i < 0 || i >= GetRecordCount()) throw EListError(u"List index out of bounds (" + IntToStr(i) + u")");
  std::swap(FRecords[static_cast<size_t>(AIndex1)], FRecords[static_cast<size_t>(AIndex2)]);
}

Integer TRxMemoryData::ShownNeighbour(Integer AIndex, Integer ADirection) {
  const TComponentWatch<TRxMemoryData> self(this);
  TRecordBuffer spare = Buffers(BufferCount());
  for (Integer i = AIndex + ADirection; i >= 0 && i < GetRecordCount(); i += ADirection) {
    const bool shown = AcceptRecord(i, spare);
    if (!self) return -1;
    if (shown) return i;
  }
  return -1;
}

void TRxMemoryData::ClearRecords() {
  FRecords.clear();
  FRecordPos = -1;
}

TMemoryRecord& TRxMemoryData::NewRecord(Integer AIndex) {
  // An id is never given twice while the table is open: a bookmark kept from a deleted record must
  // not come to name a newer one.
  if (FLastID == INT32_MAX) throw ERxMemDS(SRecordIdsExhausted);
  auto r = std::make_unique<TMemoryRecord>();
  r->Data.reset(new Byte[static_cast<size_t>(std::max(FRecordSize, 1))]);
  r->Blobs.resize(static_cast<size_t>(FBlobCount));
  r->Variants.resize(static_cast<size_t>(FVariantCount));
  TMemoryRecord& result = *r;
  FRecords.insert(FRecords.begin() + AIndex, std::move(r));
  result.Id = ++FLastID;
  return result;
}

// ---- structure and opening

namespace {

/// The bytes a definition counts against the record limit. A text field counts a byte per character
/// and its terminator, as the table has always counted it and as the tables stored from it were
/// sized; the room it keeps for characters of any kind does not count.
Int64 CountedRecordSize(const TFieldDefs& ADefs) {
  std::vector<const TFieldDef*> flat;
  Flatten(ADefs, flat);
  Int64 size = 0;
  for (const TFieldDef* d : flat) {
    if (!IsStoredMemoryFieldType(d->DataType)) continue;
    const bool text = d->DataType == ftString || d->DataType == ftFixedChar;
    size += (text ? Int64(d->Size > 0 ? d->Size : 20) + 1 : MemoryFieldDataLength(d->DataType, d->Size)) + 1;
  }
  return size;
}

/// Raises what the open raises for ADefs: a type the table keeps no value of (its field would take
/// values and read back null), a field size no field takes, a record over the limit.
void CheckRecordFits(const TFieldDefs& ADefs, const TComponent* ADataSet) {
  std::vector<const TFieldDef*> flat;
  Flatten(ADefs, flat);
  for (const TFieldDef* d : flat)
    if (!IsAcceptedMemoryFieldType(d->DataType))
      DatabaseError(u"Field '" + d->Name + u"' is of an unknown type", ADataSet);
  for (const TFieldDef* d : flat)
    if (d->Size > 0) CheckFieldSize(d->Size, d->Name);
  const Int64 size = CountedRecordSize(ADefs);
  if (size > MaxMemoryRecordSize)
    throw ERxMemDSRecordSizeOverflow(
        Format(SRecordSizeOverflow, {MaxMemoryRecordSize, static_cast<Integer>(std::min<Int64>(size, INT32_MAX))}));
}

}  // namespace

void TRxMemoryData::CheckFieldDefs(const TFieldDefs& ADefs) const {
  // Fields of its own make the definitions when it opens: then those handed are not used.
  for (Integer i = 0; i < FieldCount(); ++i)
    if (Fields(i).Owner() != this) return;
  TDataSet::CheckFieldDefs(ADefs);
  CheckRecordFits(ADefs, this);
}

Integer TRxMemoryData::ComputeRecordSize() const {
  std::vector<const TFieldDef*> flat;
  Flatten(FieldDefs(), flat);
  Int64 size = 0;
  for (const TFieldDef* d : flat)
    if (IsStoredMemoryFieldType(d->DataType)) size += MemoryFieldDataLength(d->DataType, d->Size) + 1;
  return static_cast<Integer>(std::min<Int64>(size, INT32_MAX));
}

void TRxMemoryData::PrepareFieldDefs() {
  if (FieldDefs().Count() == 0) {
    for (TField* f : FieldList())
      if (f->FieldKind() == fkData && !IsAcceptedMemoryFieldType(f->DataType()))
        DatabaseError(u"Field '" + f->DisplayName() + u"' is of an unknown type", this);
    // The definitions follow the persistent data fields.
    for (TField* f : FieldList())
      if (f->FieldKind() == fkData || f->FieldKind() == fkInternalCalc) {
        TFieldDef& d = FieldDefs().Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
        d.InternalCalcField = f->FieldKind() == fkInternalCalc;
      }
  }
  // The sizes are read before any field is made from them: one no field can take is refused here.
  CheckRecordFits(FieldDefs(), this);
  std::vector<const TFieldDef*> flat;
  Flatten(FieldDefs(), flat);
  FOffsets.assign(flat.size(), -1);
  FDefLengths.assign(flat.size(), 0);
  FVariantIndexes.assign(flat.size(), -1);
  FVariantCount = 0;
  Integer offset = 0;
  for (size_t i = 0; i < flat.size(); ++i) {
    if (!IsStoredMemoryFieldType(flat[i]->DataType)) continue;
    if (flat[i]->DataType == ftVariant) FVariantIndexes[i] = FVariantCount++;
    FOffsets[i] = offset;
    FDefLengths[i] = MemoryFieldDataLength(flat[i]->DataType, flat[i]->Size);
    offset += FDefLengths[i] + 1;
  }
}

void TRxMemoryData::LayoutRecordBuffer(bool AComputeSize) {
  if (AComputeSize) FRecordSize = ComputeRecordSize();
  FBookmarkOfs = FRecordSize + CalcFieldsSize();
  FBlobOfs = FBookmarkOfs + 5;
  FBlobCount = BlobFieldCount();
  FVariantOfs = FBlobOfs + 8 * FBlobCount;
  FRecBufSize = FVariantOfs + 8 * FVariantCount;
}

void TRxMemoryData::OpenCursor(bool AInfoQuery) {
  if (!AInfoQuery) {
    // Fields that outlive a close are persistent: the definitions follow them. Said before the
    // definitions are checked, so a failed open never frees persistent fields as its own.
    SetDefaultFields(FieldCount() == 0);
    if (FieldCount() > 0) FieldDefs().Clear();
    PrepareFieldDefs();
    FActive = true;
  }
  TDataSet::OpenCursor(AInfoQuery);
}

void TRxMemoryData::InternalInitFieldDefs() {
  InitFloatDisplayFormats();
}

void TRxMemoryData::InitFloatDisplayFormats() {
  if (!OnGetFieldFormatDecimalPlaces) return;
  for (TField* f : FieldList()) {
    auto* ff = dynamic_cast<TFloatField*>(f);
    if (!ff || !ff->DisplayFormat().empty()) continue;
    Byte places = 0;
    Byte mandatory = 0;
    if (OnGetFieldFormatDecimalPlaces(this, f, places, mandatory))
      ff->SetDisplayFormat(BuildFloatDisplayFormat(ff->DisplayWidth(), places, mandatory));
  }
}

void TRxMemoryData::InternalOpen() {
  SetBookmarkSize(4);
  if (DefaultFields()) CreateFields();
  BindFields(true);
  InternalInitFieldDefs();
  // A field whose native value does not fit its slot (a persistent field bigger than its
  // definition) would read and write past it: refuse to open.
  for (TField* f : FieldList()) {
    if (f->FieldNo() <= 0 || f->IsBlob() || f->DataType() == ftVariant) continue;
    const size_t no = static_cast<size_t>(f->FieldNo() - 1);
    if (no < FDefLengths.size() && FOffsets[no] >= 0 && f->DataSize() > FDefLengths[no])
      DatabaseError(u"Field '" + f->DisplayName() + u"' does not fit its definition", this);
  }
  LayoutRecordBuffer(true);
  InternalFirst();
}

void TRxMemoryData::InternalClose() {
  // The ids go on growing: a bookmark kept from before the close never names a record added after.
  ClearRecords();
  FAutoInc = 1;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FIndexList.clear();
  FActive = false;
}

namespace {

/// The definitions a copy of ASource's structure takes: its own, or those of its data fields when it
/// has none; types the table does not keep are left out.
TFieldDefs CopiedStructure(TDataSet& ASource) {
  ASource.InitFieldDefs();
  TFieldDefs defs = ASource.FieldDefs();
  if (defs.Count() == 0) {
    // A source without definitions describes itself through its fields.
    for (TField* f : ASource.FieldList())
      if (f->FieldKind() == fkData) defs.Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  }
  RemoveUnaccepted(defs);
  return defs;
}

}  // namespace

void TRxMemoryData::CopyStructure(TDataSet* ASource) {
  CheckInactive();
  // The table's own structure is the one it has: freeing its fields first would leave nothing to copy.
  if (ASource == this) return;
  for (Integer i = FieldCount() - 1; i >= 0; --i) {
    TField* f = &Fields(i);
    f->SetDataSet(nullptr);
    if (f->Owner() == this || f->Owner() == nullptr) TComponent::Free(f);
  }
  FieldDefs().Clear();
  if (!ASource) return;
  FieldDefs() = CopiedStructure(*ASource);
  CreateFields();
}

void TRxMemoryData::EmptyTable() {
  if (!Active()) return;
  LeaveEdit();
  ClearRecords();
  ClearBuffers();
  DataEvent(deDataSetChange, 0);
}

void TRxMemoryData::LeaveEdit() {
  RunHandlers([this] { CheckBrowseMode(); });
}

// ---- record buffers

TRecordBuffer TRxMemoryData::AllocRecordBuffer() { return new Byte[static_cast<size_t>(FRecBufSize)](); }

void TRxMemoryData::FreeRecordBuffer(TRecordBuffer& ABuffer) {
  if (!ABuffer) return;
  for (Integer i = 0; i < FBlobCount; ++i) TMemoryBlob::Release(ReadAt<void*>(BlobRefAt(ABuffer, i)));
  FreeBufferVariants(ABuffer);
  delete[] ABuffer;
  ABuffer = nullptr;
}

void TRxMemoryData::GetBookmarkData(TRecordBuffer ABuffer, void* AData) {
  std::memcpy(AData, ABuffer + FBookmarkOfs, 4);
}

void TRxMemoryData::SetBookmarkData(TRecordBuffer ABuffer, const void* AData) {
  std::memcpy(ABuffer + FBookmarkOfs, AData, 4);
}

TBookmarkFlag TRxMemoryData::GetBookmarkFlag(TRecordBuffer ABuffer) {
  return static_cast<TBookmarkFlag>(ABuffer[FBookmarkOfs + 4]);
}

void TRxMemoryData::SetBookmarkFlag(TRecordBuffer ABuffer, TBookmarkFlag AValue) {
  ABuffer[FBookmarkOfs + 4] = static_cast<Byte>(AValue);
}

void TRxMemoryData::ClearCalcFields(TRecordBuffer ABuffer) {
  if (CalcFieldsSize() > 0) std::memset(ABuffer + FRecordSize, 0, static_cast<size_t>(CalcFieldsSize()));
}

void TRxMemoryData::InternalInitRecord(TRecordBuffer ABuffer) {
  for (Integer i = 0; i < FBlobCount; ++i) {
    TMemoryBlob::Release(ReadAt<void*>(BlobRefAt(ABuffer, i)));
    WriteAt<void*>(BlobRefAt(ABuffer, i), nullptr);
  }
  FreeBufferVariants(ABuffer);
  std::memset(ABuffer, 0, static_cast<size_t>(FBlobOfs));
}

Integer TRxMemoryData::VariantIndex(const TField* AField) const noexcept {
  const Integer no = AField->FieldNo();
  if (no <= 0 || static_cast<size_t>(no) > FVariantIndexes.size()) return -1;
  return FVariantIndexes[static_cast<size_t>(no - 1)];
}

Variant& TRxMemoryData::BufferVariant(TRecordBuffer ABuffer, Integer AIndex) const {
  Byte* ref = ABuffer + FVariantOfs + 8 * AIndex;
  auto* v = ReadAt<Variant*>(ref);
  if (!v) {
    v = new Variant();
    WriteAt<Variant*>(ref, v);
  }
  return *v;
}

void TRxMemoryData::FreeBufferVariants(TRecordBuffer ABuffer) const {
  for (Integer i = 0; i < FVariantCount; ++i) {
    Byte* ref = ABuffer + FVariantOfs + 8 * i;
    delete ReadAt<Variant*>(ref);
    WriteAt<Variant*>(ref, nullptr);
  }
}

void TRxMemoryData::InitRecord(TRecordBuffer ABuffer) {
  TDataSet::InitRecord(ABuffer);
  WriteAt<Integer>(ABuffer + FBookmarkOfs, kNoId);
  SetBookmarkFlag(ABuffer, bfInserted);
}

void TRxMemoryData::LoadRecordIntoBuffer(const TMemoryRecord& ARecord, TRecordBuffer ABuffer) {
  if (FRecordSize > 0) std::memcpy(ABuffer, ARecord.Data.get(), static_cast<size_t>(FRecordSize));
  WriteAt<Integer>(ABuffer + FBookmarkOfs, ARecord.Id);
  SetBookmarkFlag(ABuffer, bfCurrent);
  for (Integer i = 0; i < FBlobCount; ++i) {
    void* fresh = ARecord.Blobs[static_cast<size_t>(i)].Retain();
    TMemoryBlob::Release(ReadAt<void*>(BlobRefAt(ABuffer, i)));
    WriteAt<void*>(BlobRefAt(ABuffer, i), fresh);
  }
  for (Integer i = 0; i < FVariantCount; ++i)
    BufferVariant(ABuffer, i) = ARecord.Variants[static_cast<size_t>(i)];
  GetCalcFields(ABuffer);
}

void TRxMemoryData::StoreBuffer(TRecordBuffer ABuffer, TMemoryRecord& ARecord) {
  if (State() == dsFilter) DatabaseError(u"Dataset not in edit or insert mode", this);
  if (FRecordSize > 0) std::memcpy(ARecord.Data.get(), ABuffer, static_cast<size_t>(FRecordSize));
  for (Integer i = 0; i < FBlobCount; ++i)
    ARecord.Blobs[static_cast<size_t>(i)] = TMemoryBlob::Peek(ReadAt<void*>(BlobRefAt(ABuffer, i)));
  for (Integer i = 0; i < FVariantCount; ++i)
    ARecord.Variants[static_cast<size_t>(i)] = BufferVariant(ABuffer, i);
}

void TRxMemoryData::AssignAutoIncValues(TRecordBuffer ABuffer) {
  bool assigned = false;
  for (TField* f : FieldList()) {
    if (f->FieldKind() != fkData || f->DataType() != ftAutoInc) continue;
    const Integer ofs = FieldDataOffset(f->FieldNo());
    if (ofs < 0) continue;
    ABuffer[ofs] = 1;
    WriteAt<Integer>(ABuffer + ofs + 1, FAutoInc);
    assigned = true;
  }
  if (assigned) ++FAutoInc;
}

// ---- navigation

bool TRxMemoryData::AcceptRecord(Integer AIndex, TRecordBuffer ABuffer) {
  if (!Filtered() || !OnFilterRecord) return true;
  if (AIndex < 0 || AIndex >= GetRecordCount()) return false;
  LoadRecordIntoBuffer(Record(AIndex), ABuffer);
  // A handler that frees the dataset (its form closed for good) gives up the read: nothing of the
  // dataset may report the failure.
  const TComponentWatch<TRxMemoryData> self(this);
  try {
    return RecordFilterAccepts(ABuffer);
  } catch (const Exception&) {
    if (!self) throw;
    InternalHandleException();
    return true;  // the handler's Accept was preset to true
  }
}

TGetResult TRxMemoryData::GetRecord(TRecordBuffer ABuffer, TGetMode AGetMode, bool ADoCheck) {
  const Integer count = GetRecordCount();
  TGetResult result = grOK;
  switch (AGetMode) {
    case gmCurrent:
      if (FRecordPos < 0 || FRecordPos >= count || !AcceptRecord(FRecordPos, ABuffer)) result = grError;
      break;
    case gmNext:
      if (FRecordPos >= count - 1) {
        result = grEOF;
      } else {
        bool accepted = false;
        while (!accepted && FRecordPos < count - 1) {
          ++FRecordPos;
          accepted = AcceptRecord(FRecordPos, ABuffer);
        }
        if (!accepted) {
          result = grEOF;
          FRecordPos = count - 1;
        }
      }
      break;
    case gmPrior:
      if (FRecordPos <= 0) {
        result = grBOF;
        FRecordPos = -1;
      } else {
        if (FRecordPos > count) FRecordPos = count;
        bool accepted = false;
        while (!accepted && FRecordPos > 0) {
          --FRecordPos;
          accepted = AcceptRecord(FRecordPos, ABuffer);
        }
        if (!accepted) {
          result = grBOF;
          FRecordPos = -1;
        }
      }
      break;
  }
  if (result == grOK) LoadRecordIntoBuffer(Record(FRecordPos), ABuffer);
  else if (result == grError && ADoCheck) DatabaseError(u"No data found", this);
  return result;
}

void TRxMemoryData::InternalGotoBookmark(const void* ABookmark) {
  const Integer i = IndexOfId(ReadAt<Integer>(static_cast<const Byte*>(ABookmark)));
  // A bookmark whose record is gone is refused rather than read.
  if (i < 0) DatabaseError(u"Record not found", this);
  FRecordPos = i;
  if (Filtered() && OnFilterRecord && !AcceptRecord(i, Buffers(BufferCount()))) {
    // A hidden record: the cursor goes back to the current record (not to where a control's window
    // last read).
    CursorPosChanged();
    UpdateCursorPos();
  }
}

void TRxMemoryData::InternalSetToRecord(TRecordBuffer ABuffer) {
  const Integer i = IndexOfId(ReadAt<Integer>(ABuffer + FBookmarkOfs));
  if (i >= 0) FRecordPos = i;
}

Integer TRxMemoryData::GetRecNo() const {
  CheckActive();
  const_cast<TRxMemoryData*>(this)->UpdateCursorPos();
  if (FRecordPos == -1 && GetRecordCount() > 0) return 1;
  return FRecordPos + 1;
}

void TRxMemoryData::SetRecNoValue(Integer AValue) {
  // A move: the pending record is posted or dropped first, and a closed table refuses it.
  LeaveEdit();
  if (AValue < 1 || AValue > GetRecordCount()) return;
  DoBeforeScroll();
  FRecordPos = AValue - 1;
  // A handler of the read (a filter, a calculation, a link) may free the table (its form closed for
  // good): then there is no scroll to tell.
  const TComponentWatch<TRxMemoryData> self(this);
  auto after = OnExit([this, &self] {
    if (self) DoAfterScroll();
  });
  Resync(0);
}

bool TRxMemoryData::BookmarkValid(const TBookmark& ABookmark) {
  if (ABookmark.size() != 4 || !FActive) return false;
  const Integer id = ReadAt<Integer>(ABookmark.data());
  return id != kNoId && id <= FLastID && IndexOfId(id) >= 0;
}

Integer TRxMemoryData::CompareBookmarks(const TBookmark& ABookmark1, const TBookmark& ABookmark2) {
  if (ABookmark1.empty() || ABookmark2.empty()) {
    if (ABookmark1.empty() && ABookmark2.empty()) return 0;
    return ABookmark1.empty() ? -1 : 1;
  }
  return Order(ReadAt<Integer>(ABookmark1.data()), ReadAt<Integer>(ABookmark2.data()));
}

bool TRxMemoryData::GetCurrentRecord(TRecordBuffer ABuffer) {
  if (IsEmpty() || !ActiveBuffer() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  if (FRecordPos < 0 || FRecordPos >= GetRecordCount()) return false;
  if (FRecordSize > 0) std::memcpy(ABuffer, Record(FRecordPos).Data.get(), static_cast<size_t>(FRecordSize));
  return true;
}

void TRxMemoryData::SetFiltered(bool AValue) {
  if (!Active()) {
    TDataSet::SetFiltered(AValue);
    return;
  }
  LeaveEdit();
  if (Filtered() == AValue) return;
  TDataSet::SetFiltered(AValue);  // goes to the first record
}

// ---- editing

// The pending record's buffer says where it belongs, not the cursor: a control's window may have
// read other records since Edit or Insert (a grid resized), which moves the cursor.
Integer TRxMemoryData::InsertPlace(TRecordBuffer ABuffer, bool AAppend) {
  const Integer count = GetRecordCount();
  if (AAppend) return count;
  switch (GetBookmarkFlag(ABuffer)) {
    case bfBOF: return 0;  // no record was shown: the new one comes first
    case bfInserted: {
      const Integer before = IndexOfId(ReadAt<Integer>(ABuffer + FBookmarkOfs));
      return before >= 0 ? before : count;
    }
    default: return count;
  }
}

void TRxMemoryData::InternalPost() {
  TRecordBuffer b = ActiveBuffer();
  if (State() == dsEdit) {
    const Integer i = IndexOfId(ReadAt<Integer>(b + FBookmarkOfs));
    if (i < 0) DatabaseError(u"Record not found", this);
    FRecordPos = i;
    StoreBuffer(b, Record(i));
    return;
  }
  if (State() == dsInsert) AssignAutoIncValues(b);
  const Integer at = InsertPlace(b, GetBookmarkFlag(b) == bfEOF);
  TMemoryRecord& r = NewRecord(at);
  StoreBuffer(b, r);
  FRecordPos = at;
}

void TRxMemoryData::InternalAddRecord(TRecordBuffer ABuffer, bool AAppend) {
  const Integer at = InsertPlace(ABuffer, AAppend || GetBookmarkFlag(ABuffer) == bfEOF);
  TMemoryRecord& r = NewRecord(at);
  FRecordPos = at;
  AssignAutoIncValues(ABuffer);
  StoreBuffer(ABuffer, r);
}

void TRxMemoryData::InternalDelete() {
  if (FRecordPos < 0 || FRecordPos >= GetRecordCount()) DatabaseError(u"Record not found", this);
  FRecords.erase(FRecords.begin() + FRecordPos);
  if (FRecordPos >= GetRecordCount()) --FRecordPos;
  if (Filtered() && OnFilterRecord) {
    TRecordBuffer spare = Buffers(BufferCount());
    while (FRecordPos >= 0 && !AcceptRecord(FRecordPos, spare)) --FRecordPos;
  }
}

// ---- field data

TRecordBuffer TRxMemoryData::GetAccessBuffer() const {
  if (FScanBuffer) return FScanBuffer;
  switch (State()) {
    case dsBrowse:
      if (IsEmpty()) return nullptr;
      return ActiveBuffer();
    case dsEdit: case dsInsert: return ActiveBuffer();
    case dsCalcFields: return CalcBuffer();
    case dsFilter: return FilterBuffer();
    default: return nullptr;
  }
}

const Byte* TRxMemoryData::FieldSlot(const TField* AField, TRecordBuffer ABuffer) const {
  const Integer ofs = FieldDataOffset(AField->FieldNo());
  return ofs < 0 ? nullptr : ABuffer + ofs;
}

bool TRxMemoryData::GetFieldData(const TField* AField, void* ABuffer) {
  TRecordBuffer b = GetAccessBuffer();
  if (!b) return false;
  if (AField->FieldNo() <= 0) {
    switch (State()) {
      case dsBrowse: case dsEdit: case dsInsert: case dsCalcFields: break;
      default:
        if (!FScanBuffer) return false;
    }
    const Byte* p = b + FRecordSize + AField->Offset();
    if (!p[0]) return false;
    if (ABuffer) std::memcpy(ABuffer, p + 1, static_cast<size_t>(AField->DataSize()));
    return true;
  }
  if (AField->IsBlob()) {
    if (AField->Offset() < 0 || AField->Offset() >= FBlobCount) return false;
    return ReadAt<void*>(BlobRefAt(b, AField->Offset())) != nullptr;
  }
  const Byte* p = FieldSlot(AField, b);
  if (!p || !p[0]) return false;
  if (!ABuffer) return true;
  if (const Integer v = VariantIndex(AField); v >= 0)
    *static_cast<Variant*>(ABuffer) = BufferVariant(b, v);
  else
    std::memcpy(ABuffer, p + 1, static_cast<size_t>(AField->DataSize()));
  return true;
}

void TRxMemoryData::SetFieldData(TField* AField, const void* ABuffer) {
  switch (State()) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue:
    case dsInternalCalc:
      break;
    default:
      DatabaseError(u"Dataset not in edit or insert mode", this);
  }
  TRecordBuffer b = GetAccessBuffer();
  if (!b) DatabaseError(u"Dataset not in edit or insert mode", this);
  if (AField->FieldNo() <= 0) {
    Byte* p = b + FRecordSize + AField->Offset();
    p[0] = ABuffer ? 1 : 0;
    if (ABuffer) std::memcpy(p + 1, ABuffer, static_cast<size_t>(AField->DataSize()));
  } else {
    if (State() == dsCalcFields || State() == dsFilter) DatabaseError(u"Dataset not in edit or insert mode", this);
    if (AField->ReadOnly() && State() != dsSetKey)
      DatabaseError(u"Field '" + AField->DisplayName() + u"' cannot be modified", this);
    ValidateFieldValue(AField, ABuffer);
    if (AField->FieldKind() != fkInternalCalc) {
      Byte* p = const_cast<Byte*>(FieldSlot(AField, b));
      if (const Integer v = VariantIndex(AField); p && v >= 0) {
        // A Variant counts as a value unless it is Null or Empty; the buffer keeps its own copy.
        const auto* value = static_cast<const Variant*>(ABuffer);
        const bool present = value && !VarIsNull(*value) && !VarIsEmpty(*value);
        p[0] = present ? 1 : 0;
        BufferVariant(b, v) = present ? *value : Variant();
      } else if (p) {
        const size_t size = static_cast<size_t>(AField->DataSize());
        p[0] = ABuffer ? 1 : 0;
        if (ABuffer) std::memcpy(p + 1, ABuffer, size);
        else std::memset(p + 1, 0, size);
      }
    }
  }
  if (State() != dsCalcFields && State() != dsFilter && State() != dsNewValue)
    DataEvent(deFieldChange, reinterpret_cast<NativeInt>(AField));
}

// ---- blob streams

/// A stream over one blob value of the table. A cached stream works on the active buffer's value
/// (taking its own copy on the first write when the value is shared); an uncached one reads the
/// stored record's value. Closing a written stream marks the field changed.
class TMemBlobStream : public TDataSetBlobStream {
 public:
  TMemBlobStream(TRxMemoryData& ADataSet, TField& AField, TBlobStreamMode AMode)
      : TDataSetBlobStream(ADataSet, AMode), FDataSet(ADataSet), FField(AField) {
    // Writing needs a record being edited or inserted, also where no record is shown at all.
    if (AMode != bmRead) {
      if (AField.ReadOnly()) DatabaseError(u"Field '" + AField.DisplayName() + u"' cannot be modified", &ADataSet);
      if (ADataSet.State() != dsEdit && ADataSet.State() != dsInsert)
        DatabaseError(u"Dataset not in edit or insert mode", &ADataSet);
    }
    TRecordBuffer buffer = ADataSet.GetAccessBuffer();
    if (!buffer) return;
    FCached = AMode != bmRead || buffer == ADataSet.ActiveBuffer();
    Open(buffer);
    if (AMode == bmWrite) Truncate();
  }
  ~TMemBlobStream() override {
    if (!Opened() || !FModified) return;
    try {
      FDataSet.DataEvent(deFieldChange, reinterpret_cast<NativeInt>(&FField));
    } catch (const Exception&) {  // a destructor never raises: the value is stored already
    }
  }
  Integer Read(void* Buffer, Integer Count) override {
    if (!Opened() || Count <= 0) return 0;
    return BlobRead(Value(), FPosition, Buffer, Count);
  }
  Integer Write(const void* Buffer, Integer Count) override {
    if (!Opened() || !FCached || Mode() == bmRead || Count <= 0) return 0;
    TMemoryBlob blob = TMemoryBlob::Adopt(ReadAt<void*>(SlotRef()));
    WriteAt<void*>(SlotRef(), nullptr);
    auto restore = OnExit([&] { WriteAt<void*>(SlotRef(), blob.Retain()); });
    FModified = true;
    return BlobWrite(blob.Mutable(), FPosition, Buffer, Count);
  }
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override {
    return BlobSeek(Opened() ? static_cast<Int64>(Value().size()) : 0, FPosition, Offset, Origin);
  }
  void SetSize(Int64 NewSize) override {
    if (!Opened() || !FCached || Mode() == bmRead) return;
    TMemoryBlob blob = TMemoryBlob::Adopt(ReadAt<void*>(SlotRef()));
    WriteAt<void*>(SlotRef(), nullptr);
    auto restore = OnExit([&] { WriteAt<void*>(SlotRef(), blob.Retain()); });
    blob.Mutable().resize(static_cast<size_t>(std::max<Int64>(0, NewSize)));
    FModified = true;
  }
  /// Empties the value.
  void Truncate() {
    if (!Opened() || !FCached || Mode() == bmRead) return;
    TMemoryBlob::Release(ReadAt<void*>(SlotRef()));
    WriteAt<void*>(SlotRef(), nullptr);
    FModified = true;
  }

 private:
  Byte* SlotRef() const { return FDataSet.BlobRefAt(Buffer(), FField.Offset()); }
  /// The value in the stream's buffer: the one of the record read into it. A search or a filter
  /// reads each record it tests into a buffer of its own while the cursor stays where it is.
  const TBytes& Value() {
    FPeek = TMemoryBlob::Peek(ReadAt<void*>(SlotRef()));
    return FPeek.Bytes();
  }

  TRxMemoryData& FDataSet;
  TField& FField;
  TMemoryBlob FPeek;
  Int64 FPosition = 0;
  bool FCached = false;
  bool FModified = false;
};

std::unique_ptr<TStream> TRxMemoryData::CreateBlobStream(TField* AField, TBlobStreamMode AMode) {
  if (!AField->IsBlob() || AField->DataSet() != this)
    DatabaseError(u"Field '" + AField->DisplayName() + u"' is not a blob field", this);
  if (AField->Offset() < 0 || AField->Offset() >= FBlobCount)
    DatabaseError(u"Field '" + AField->DisplayName() + u"' is not a blob field", this);
  return std::make_unique<TMemBlobStream>(*this, *AField, AMode);
}

void TRxMemoryData::CloseBlob(TField* AField) {
  TRecordBuffer b = ActiveBuffer();
  if (!b || !AField->IsBlob() || AField->Offset() < 0 || AField->Offset() >= FBlobCount) return;
  Byte* ref = BlobRefAt(b, AField->Offset());
  void* fresh = nullptr;
  if (State() == dsEdit && FRecordPos >= 0 && FRecordPos < GetRecordCount())
    fresh = Record(FRecordPos).Blobs[static_cast<size_t>(AField->Offset())].Retain();
  TMemoryBlob::Release(ReadAt<void*>(ref));
  WriteAt<void*>(ref, fresh);
}

// ---- sorting

void TRxMemoryData::Notification(TComponent* AComponent, TOperation AOperation) {
  if (AOperation == opRemove) std::erase(FIndexList, AComponent);
  TDataSet::Notification(AComponent, AOperation);
}

bool TRxMemoryData::IsSortableField(const String& AFieldName) const {
  const TField* f = FindField(AFieldName);
  return f && f->FieldKind() == fkData && IsStoredMemoryFieldType(f->DataType());
}

String TRxMemoryData::GetIndexField(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= IndexFieldCount())
    throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FIndexList[static_cast<size_t>(AIndex)]->FieldName();
}

bool TRxMemoryData::GetIsIndexField(const TField* AField) const {
  return std::find(FIndexList.begin(), FIndexList.end(), AField) != FIndexList.end();
}

Integer TRxMemoryData::CompareFieldValues(const Byte* AData1, const Byte* AData2, TFieldType AFieldType,
                                          bool ACaseInsensitive) {
  switch (AFieldType) {
    case ftWideString: {
      // Short values are compared from copies on the stack (the stored UTF-16 may be unaligned).
      char16_t a[128];
      char16_t b[128];
      const size_t na = WideLength(AData1, std::size(a));
      const size_t nb = WideLength(AData2, std::size(b));
      if (na < std::size(a) && nb < std::size(b)) {
        std::memcpy(a, AData1, na * 2);
        std::memcpy(b, AData2, nb * 2);
        const StringView va(a, na);
        const StringView vb(b, nb);
        return ACaseInsensitive ? qrl::QRLString::CompareTextWithStringSort(va, vb, true)
                                : qrl::QRLString::CompareStrWithStringSort(va, vb, true);
      }
      [[fallthrough]];
    }
    case ftString: case ftFixedChar: {
      const String a = TextOf(AData1, AFieldType);
      const String b = TextOf(AData2, AFieldType);
      return ACaseInsensitive ? qrl::QRLString::CompareTextWithStringSort(a, b, true)
                              : qrl::QRLString::CompareStrWithStringSort(a, b, true);
    }
    case ftGuid:
      return qrl::QRLString::CompareTextWithStringSort(TextOf(AData1, ftString), TextOf(AData2, ftString), true);
    case ftSmallint: return Order(ReadAt<int16_t>(AData1), ReadAt<int16_t>(AData2));
    case ftInteger: case ftDate: case ftTime: case ftAutoInc:
      return Order(ReadAt<int32_t>(AData1), ReadAt<int32_t>(AData2));
    case ftWord: return Order(ReadAt<uint16_t>(AData1), ReadAt<uint16_t>(AData2));
    case ftBoolean: return Order(ReadAt<uint16_t>(AData1) != 0, ReadAt<uint16_t>(AData2) != 0);
    case ftFloat: case ftCurrency: case ftDateTime: return Order(ReadAt<double>(AData1), ReadAt<double>(AData2));
    case ftLargeint: return Order(ReadAt<int64_t>(AData1), ReadAt<int64_t>(AData2));
    // An exact decimal (a NUMERIC column's amounts) is its count of 1/10 000: compared as a number,
    // so that sorting such a column orders it.
    case ftBCD: return Order(ReadAt<int64_t>(AData1), ReadAt<int64_t>(AData2));
    default: return 0;
  }
}

Integer TRxMemoryData::CompareMemoryRecords(const TMemoryRecord& AItem1, const TMemoryRecord& AItem2) const {
  for (const TField* f : FIndexList) {
    const Integer ofs = FieldDataOffset(f->FieldNo());
    if (ofs < 0) continue;
    const Byte* a = AItem1.Data.get() + ofs;
    const Byte* b = AItem2.Data.get() + ofs;
    Integer r;
    if (a[0] && b[0]) r = CompareFieldValues(a + 1, b + 1, f->DataType(), FCaseInsensitiveSort);
    else if (a[0]) r = 1;
    else if (b[0]) r = -1;
    else r = 0;
    if (FDescendingSort) r = -r;
    if (r != 0) return r;
  }
  const Integer r = Order(AItem1.Id, AItem2.Id);
  return FDescendingSort ? -r : r;
}

void TRxMemoryData::SortOnFields(const String& AFieldNames, bool ACaseInsensitive, bool ADescending) {
  String names = AFieldNames;
  // The handler may free the dataset (its form closes): nothing is sorted then.
  if (!vcl::Survives(this, [&] { DoBeforeSort(names, ACaseInsensitive, ADescending); })) return;
  FIndexList.clear();
  // Sorting posts the pending record first, whose AfterPost may free the dataset (EAbort then).
  const TComponentWatch<TRxMemoryData> self(this);
  auto forget = OnExit([this, &self] {
    if (self) FIndexList.clear();
  });
  for (const String& name : SplitNames(names)) {
    TField& f = FieldByName(name);
    if (!IsSortableField(name))
      DatabaseError(u"Field '" + f.DisplayName() + u"' is not sortable due to its FieldKind and DataType", this);
    f.FreeNotification(this);
    FIndexList.push_back(&f);
  }
  FCaseInsensitiveSort = ACaseInsensitive;
  FDescendingSort = ADescending;
  SortRecords();
  forget.Dismiss();
}

void TRxMemoryData::SortRecords() {
  if (!Active() || FRecords.empty()) return;
  LeaveEdit();
  const TBookmark saved = GetBookmark();
  // Quicksort over list positions (the middle record is the pivot); the smaller part is sorted
  // recursively, so the depth stays logarithmic. The order is total (ties by id), so the result is
  // the one order of the keys.
  auto less = [this](const TMemoryRecord& AA, const TMemoryRecord& AB) { return CompareMemoryRecords(AA, AB); };
  std::function<void(Integer, Integer)> sort = [&](Integer L, Integer R) {
    while (L < R) {
      Integer I = L;
      Integer J = R;
      const TMemoryRecord* pivot = FRecords[static_cast<size_t>((L + R) / 2)].get();
      do {
        while (less(*FRecords[static_cast<size_t>(I)], *pivot) < 0) ++I;
        while (less(*FRecords[static_cast<size_t>(J)], *pivot) > 0) --J;
        if (I <= J) {
          std::swap(FRecords[static_cast<size_t>(I)], FRecords[static_cast<size_t>(J)]);
          ++I;
          --J;
        }
      } while (I <= J);
      if (J - L < R - I) {
        if (L < J) sort(L, J);
        L = I;
      } else {
        if (I < R) sort(I, R);
        R = J;
      }
    }
  };
  sort(0, GetRecordCount() - 1);
  // The cursor stays on the record it was on.
  FRecordPos = saved.empty() ? -1 : IndexOfId(ReadAt<Integer>(saved.data()));
  CursorPosChanged();
  Resync(0);
}

// ---- locating

bool TRxMemoryData::RecordMatches(const std::vector<TField*>& AKeys, const Variant& AKeyValues, TLocateOptions AOptions) {
  const bool partial = (AOptions & loPartialKey) != 0;
  const bool noCase = (AOptions & loCaseInsensitive) != 0;
  for (size_t k = 0; k < AKeys.size(); ++k) {
    const TField* f = AKeys[k];
    Variant key = AKeyValues;
    if (AKeys.size() > 1 || VarIsArray(AKeyValues)) {
      if (!VarIsArray(AKeyValues) ||
          VarArrayHighBound(AKeyValues, 1) - VarArrayLowBound(AKeyValues, 1) + 1 != static_cast<Integer>(AKeys.size()))
        DatabaseError(u"Wrong number of key values", this);
      key = VarArrayGet(AKeyValues, {VarArrayLowBound(AKeyValues, 1) + static_cast<Integer>(k)});
    }
    if (f->DataType() == ftString || f->DataType() == ftFixedChar || f->DataType() == ftWideString) {
      const String k1 = VarIsNull(key) || key.VarType() == varEmpty ? String() : key.AsString();
      String text = f->AsString();
      if (partial && text.size() > k1.size()) text.resize(k1.size());
      Integer r;
      if (f->DataType() == ftWideString)
        r = noCase ? qrl::QRLString::CompareTextWithStringSort(text, k1, true)
                   : qrl::QRLString::CompareStrWithStringSort(text, k1, true);
      else
        r = noCase ? AnsiCompareText(text, k1) : AnsiCompareStr(text, k1);
      if (r != 0) return false;
    } else {
      const Variant v = f->AsVariant();
      const bool keyNull = VarIsNull(key) || key.VarType() == varEmpty;
      if (keyNull || VarIsNull(v)) {
        if (keyNull != VarIsNull(v)) return false;
      } else if (!(v == key)) {
        return false;
      }
    }
  }
  return true;
}

bool TRxMemoryData::Locate(const String& AKeyFields, const Variant& AKeyValues, TLocateOptions AOptions) {
  DoBeforeScroll();
  LeaveEdit();
  if (IsEmpty()) return false;
  std::vector<TField*> keys;
  for (const String& name : SplitNames(AKeyFields)) keys.push_back(&FieldByName(name));
  bool found = RecordMatches(keys, AKeyValues, AOptions);
  if (!found) {
    // A filter or a link's handler may free the table (its form closed for good) while it searches:
    // nothing of it is put back then, and its end frees the search's buffer.
    const TComponentWatch<TRxMemoryData> self(this);
    DisableControls();
    auto enable = OnExit([this, &self] {
      if (self) EnableControls();
    });
    FLocateBuffer = AllocRecordBuffer();
    TRecordBuffer scan = FLocateBuffer;
    auto release = OnExit([this, &self] {
      if (!self) return;
      FScanBuffer = nullptr;
      LetGoBlobStreamsOver(FLocateBuffer);
      FreeRecordBuffer(FLocateBuffer);
    });
    FScanBuffer = scan;
    for (Integer i = 0; i < GetRecordCount() && !found; ++i) {
      if (Filtered() && OnFilterRecord && !AcceptRecord(i, scan)) continue;
      LoadRecordIntoBuffer(Record(i), scan);
      if (RecordMatches(keys, AKeyValues, AOptions)) {
        found = true;
        FScanBuffer = nullptr;
        FRecordPos = i;
        CursorPosChanged();
        Resync(rmCenter);
      }
    }
  }
  if (!found) return false;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
  return true;
}

// ---- copying records

Cardinal TRxMemoryData::LoadTickCount() { return qrl::CFxPerformance::GetTickCount(); }

namespace {

/// Copies every field of ASource into the field of the same name of ADest (fields without a
/// namesake are skipped).
void CopyFieldValues(TDataSet& ASource, TDataSet& ADest) {
  for (TField* from : ASource.FieldList()) {
    if (TField* to = ADest.FindField(from->FieldName())) to->SetAsVariant(from->AsVariant());
  }
}

}  // namespace

Integer TRxMemoryData::LoadFromDataSet(TDataSet* ASource, Integer ARecordCount, TLoadMode AMode, bool AShowWaitWin,
                                       bool AShowInteruptDlg) {
  if (!ASource || ASource == this) return 0;
  const bool sourceActive = ASource->Active();
  // The handlers of both tables run on the way (the source's scroll, this table's post...); one may
  // free either (the form that owns them closed for good): the copy is then given up with EAbort,
  // and what is put back at the end is put back only on a table still there.
  const TComponentWatch<TRxMemoryData> self(this);
  const TComponentWatch<TDataSet> source(ASource);
  const auto bothThere = [&self, &source] {
    if (!self || !source) vcl::Abort();
  };
  ASource->DisableControls();
  auto restoreSource = OnExit([&source, ASource, sourceActive] {
    if (!source) return;
    if (!sourceActive) ASource->Close();
    ASource->EnableControls();
  });
  DisableControls();
  auto restore = OnExit([this, &self] {
    if (self) EnableControls();
  });
  SetFiltered(false);
  bothThere();
  ASource->Open();
  bothThere();
  ASource->CheckBrowseMode();
  bothThere();
  ASource->UpdateCursorPos();
  if (AMode == TLoadMode::lmCopy) {
    // A structure the table cannot hold is refused before anything of it goes: its records stay.
    CheckFieldDefs(CopiedStructure(*ASource));
    bothThere();
    Close();
    bothThere();
    CopyStructure(ASource);
  }
  FIndexList.clear();
  if (!Active()) Open();
  bothThere();
  CheckBrowseMode();
  bothThere();
  const bool limited = ARecordCount > 0;
  if (!limited) ASource->First();
  bothThere();
  Integer copied = 0;
  auto toFirst = OnExit([this, &self] {
    if (!self || !Active()) return;
    if (State() == dsInsert || State() == dsEdit) Cancel();  // a record that failed to post
    First();
  });
  DoBeforeLoad();
  bool waitShown = false;
  Cardinal start = 0;
  if (AShowWaitWin) {
    core::WaitWinManager().Start(SLoadingCaption, SLoadingData, -1, 0);
    waitShown = true;
    start = LoadTickCount();
  }
  auto stopWait = OnExit([&waitShown] {
    if (waitShown) core::WaitWinManager().Stop(100);
  });
  bool keepGoing = false;  // the user already chose to continue
  while (!ASource->Eof()) {
    Append();
    bothThere();
    CopyFieldValues(*ASource, *this);
    bothThere();
    Post();
    bothThere();
    ++copied;
    if (AShowWaitWin && copied % 500 == 0) {
      constexpr Integer limitSeconds = 10;
      if (AShowInteruptDlg && !keepGoing && static_cast<Cardinal>(LoadTickCount() - start) > limitSeconds * 1000) {
        const Integer answer = core::QCLMessageBox::Show(
            SConfirmation, Format(SLoadTakesLong, {limitSeconds}),
            core::mdConfirm, core::mdbYesNo, 2, 0, false, nullptr, 0);
        // The window system runs on while the question is up: the form owning either table may
        // have closed for good meanwhile.
        bothThere();
        if (answer != core::mrYes) {
          core::QCLMessageBox::Show(SConfirmation, SLoadInterrupted,
                                    core::mdInformation, core::mdbOk, 1, 0, false, nullptr, 0);
          vcl::Abort();
        }
        keepGoing = true;
      }
      core::WaitWinManager().SetText(Format(SLoadedRecords, {copied / 500 * 500}));
    }
    if (limited && copied >= ARecordCount) break;
    ASource->Next();
    bothThere();
  }
  return copied;
}

Integer TRxMemoryData::SaveToDataSet(TDataSet* ADest, Integer ARecordCount) {
  if (!ADest || ADest == this) return 0;
  LeaveEdit();
  UpdateCursorPos();
  // As in LoadFromDataSet: a handler of either table may free either.
  const TComponentWatch<TRxMemoryData> self(this);
  const TComponentWatch<TDataSet> dest(ADest);
  const auto bothThere = [&self, &dest] {
    if (!self || !dest) vcl::Abort();
  };
  DisableControls();
  auto restore = OnExit([this, &self] {
    if (self) EnableControls();
  });
  ADest->DisableControls();
  auto restoreDest = OnExit([&dest, ADest] {
    if (dest) ADest->EnableControls();
  });
  if (ADest->Active()) ADest->CheckBrowseMode();
  else ADest->Open();
  bothThere();
  const bool limited = ARecordCount > 0;
  if (!limited) First();
  bothThere();
  Integer copied = 0;
  auto toFirst = OnExit([&dest, ADest] {
    if (!dest || !ADest->Active()) return;
    if (ADest->State() == dsInsert || ADest->State() == dsEdit) ADest->Cancel();  // a record that failed to post
    ADest->First();
  });
  while (!Eof()) {
    ADest->Append();
    bothThere();
    CopyFieldValues(*this, *ADest);
    bothThere();
    ADest->Post();
    bothThere();
    ++copied;
    if (limited && copied >= ARecordCount) break;
    Next();
    bothThere();
  }
  return copied;
}

}  // namespace cmpl
