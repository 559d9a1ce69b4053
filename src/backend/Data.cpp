/*
 * Keeps rows of typed fields in one block of bytes, converts the values on reading and sends rows
 * through a writer or takes them from a reader. A structure gives each field a slot, a value area
 * followed by a null flag byte, found at the start of the current row plus the slot's offset. Blob
 * contents lie outside the row in a map; their slot holds a byte count and a handle. The structure
 * must be settled before memory is sized, and blobs released while the layout that finds them
 * still holds. Derived buffers hold many rows, grow by appended fields or collect parameter lists.
 */
#include "backend/Data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "backend/BackendTexts.h"
#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "core/QvError.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLPlatform.h"

namespace backend {

namespace {

// A cleared slot holds 0 here, which is neither flag. IsNull compares with kNullFlag alone, so a
// fresh slot reads as a value: 0 for a number, no characters for a text.
constexpr uint8_t kNullFlag = 'A';
constexpr uint8_t kValueFlag = 'N';

// Slots follow one another without padding: behind a 5-byte integer slot a double starts at offset
// 5. memcpy can read it there, while a cast pointer would need an aligned address.
template <class T>
T Load(const uint8_t* AP) {
  T v;
  std::memcpy(&v, AP, sizeof v);
  return v;
}
template <class T>
void Store(uint8_t* AP, T AV) {
  std::memcpy(AP, &AV, sizeof AV);
}

// Dates and times are held as doubles, so the four types share one slot form and its conversions.
bool IsFloatType(core::TQvDataType AT) {
  return AT == core::dtFloat || AT == core::dtDate || AT == core::dtTime || AT == core::dtDateTime;
}

// The types a slot can be laid out for. A type number from a message is tested with it before the
// cast to the enumeration. Booleans are not among them, as they are stored as strings.
bool IsRowType(int AT) {
  switch (AT) {
    case core::dtString: case core::dtInteger: case core::dtFloat: case core::dtDate: case core::dtTime:
    case core::dtDateTime: case core::dtVarBytes: case core::dtMemo: case core::dtInt64:
      return true;
    default:
      return false;
  }
}

/// Smallest value area the accessors need for a field of type AType.
vcl::Integer MinValueArea(core::TQvDataType AType, bool ABlob) {
  // A blob slot holds a 4-byte count and an 8-byte handle, 12 bytes together. This test comes
  // first because a string can be a blob as well, in a batch buffer, and then needs 12 bytes and
  // not 4.
  if (ABlob) return 12;
  switch (AType) {
    case core::dtString: case core::dtInteger: return 4;
    default: return 8;
  }
}

// Init gives strings with such a name room for at least ten characters, whatever capacity was
// asked for. Letter case does not count.
bool IsIdName(vcl::StringView AName) {
  if (AName.size() > 2 && vcl::SameText(AName.substr(AName.size() - 3), u"_ID")) return true;
  return vcl::SameText(AName, u"OBJID");
}

[[noreturn]] void Malformed(const vcl::String& AWhat) {
  throw ETCPError(u"Malformed row buffer data: " + AWhat);
}

/// Refuses a count the reader cannot possibly still hold, before anything is allocated for it.
void CheckAvailable(IQvTCPReader& AReader, int64_t ABytes) {
  // The negative test must precede the cast to unsigned, which would turn -1 into a huge number.
  // The remaining bytes are known for a stream reader; with another reader the negative test alone
  // is made.
  if (ABytes < 0) Malformed(u"negative length");
  if (auto* s = dynamic_cast<TQvStreamTCPReader*>(&AReader)) {
    if (static_cast<uint64_t>(ABytes) > s->Remaining()) Malformed(u"length runs past the end of the message");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TQvRowBufferField

void TQvRowBufferField::Init(vcl::StringView AName, core::TQvDataType ADataType, vcl::Integer ACapacity) {
  // The stored name is cut to the limit, but the test for an id name below takes the uncut AName.
  FFieldName = vcl::String(AName.substr(0, std::min<size_t>(AName.size(), QvMaxFieldNameLength)));
  FDataType = ADataType;
  int64_t area = 0;
  switch (ADataType) {
    case core::dtString: {
      // Counted in 64 bits, so that a large capacity is refused below and does not wrap. Capacity
      // 5 takes 10 bytes of text, 4 of length and the flag, 15 in all; an id name with capacity 3
      // gets 20 + 4 + 1 = 25.
      int64_t chars = 2 * static_cast<int64_t>(ACapacity);
      if (IsIdName(AName)) chars = std::max<int64_t>(chars, 20);
      area = chars + 4;
      break;
    }
    case core::dtInteger: area = 4; break;
    case core::dtFloat: case core::dtDate: case core::dtTime: case core::dtDateTime: case core::dtInt64:
      area = 8;
      break;
    case core::dtVarBytes: case core::dtMemo: area = 12; break;
    default: VCL_ASSERT_MSG(false, vcl::IntToStr(static_cast<vcl::Integer>(ADataType)));
  }
  VCL_ASSERT(area + 1 > 0 && area + 1 <= std::numeric_limits<vcl::Integer>::max());
  FBufferSize = static_cast<vcl::Integer>(area + 1);
}

// The bytes a value itself may fill: a string without its 4-byte length, and 0 for a blob type,
// whose content is not in the row.
vcl::Integer TQvRowBufferField::GetValueSize() const {
  switch (FDataType) {
    case core::dtString: return GetSlotSize() - 4;
    case core::dtInteger: case core::dtFloat: case core::dtInt64: return GetSlotSize();
    case core::dtVarBytes: case core::dtMemo: return 0;
    default: vcl::AssertFailed(vcl::IntToStr(static_cast<vcl::Integer>(FDataType)), __FILE__, __LINE__);
  }
}

// The capacity in characters, not the length of a stored text: half of the area behind the 4-byte
// length. An id field created with capacity 3 answers 10.
vcl::Integer TQvRowBufferField::GetCharLength() const {
  if (FDataType != core::dtString) throw core::QvError(qeRowNotString, SRowNotStringLength, core::esSerious);
  vcl::Integer n = (GetSlotSize() - 4) / 2;
  if (GetSlotSize() - 4 < 0) throw core::QvError(qeRowMinusLength, SRowMinusLength, core::esSerious);
  return n;
}

// ---------------------------------------------------------------------------------------------------
// TQvRowBufferStructure

void TQvRowBufferStructure::CheckCanModify() const {
  // A structure without an owner may change freely. With one, the owner decides, unless
  // FUpdateHack is set.
  bool ok = FUpdateHack || !FRowBufferOwner || FRowBufferOwner->GetCanModifyStructure();
  VCL_ASSERT_MSG(ok, u"Cannot change structure!");
}

// Updates may nest. The outermost one resets the owner before the layout changes; the inner ones
// just count.
void TQvRowBufferStructure::BeginUpdate() {
  CheckCanModify();
  if (FUpdateCounter++ == 0 && FRowBufferOwner) FRowBufferOwner->Reset();
}

// The right to change is tested again here, so whatever grants it must last until this call. The
// last EndUpdate marks the structure as changed, and the next GetStructureCheckSum then makes a
// new id.
void TQvRowBufferStructure::EndUpdate() {
  CheckCanModify();
  VCL_ASSERT(FUpdateCounter > 0);
  if (--FUpdateCounter == 0) FStructureChanged = true;
}

void TQvRowBufferStructure::Clear() {
  VCL_ASSERT(FUpdateCounter > 0);
  FRecordSize = 0;
  FFields.clear();
  FStructureCheckSum.clear();
  RecomputeHasBlobs();
}

// The offset is the end of the field before, so that field must have got its size from Init
// already. The record size is not touched: CalculateRecordSize or GrowRecordSize has to follow.
// The answer points into the field list and is good until the list grows again.
PQvRowBufferField TQvRowBufferStructure::AddNewField() {
  VCL_ASSERT(FUpdateCounter > 0);
  TQvRowBufferField f;
  if (!FFields.empty()) f.FFieldOffset = FFields.back().FFieldOffset + FFields.back().FBufferSize;
  FFields.push_back(std::move(f));
  return &FFields.back();
}

void TQvRowBufferStructure::CalculateRecordSize() {
  int64_t size = 0;
  for (const auto& f : FFields) size += f.FBufferSize;
  VCL_ASSERT(size >= 0 && size <= std::numeric_limits<vcl::Integer>::max());
  FRecordSize = static_cast<vcl::Integer>(size);
  RecomputeHasBlobs();
}

// Adds one slot without walking the fields, so that appending many of them stays cheap. Unlike
// CalculateRecordSize it does not renew the blob flag; AppendField sees to that itself.
void TQvRowBufferStructure::GrowRecordSize(vcl::Integer ABy) {
  int64_t size = int64_t(FRecordSize) + ABy;
  VCL_ASSERT(size >= 0 && size <= std::numeric_limits<vcl::Integer>::max());
  FRecordSize = static_cast<vcl::Integer>(size);
}

// The owner decides what a blob is, because a batch buffer keeps strings outside the row too.
// Without an owner the flag is false.
void TQvRowBufferStructure::RecomputeHasBlobs() {
  FHasBlobs = false;
  if (!FRowBufferOwner) return;
  for (const auto& f : FFields)
    if (FRowBufferOwner->IsBlobType(f.FDataType)) FHasBlobs = true;
}

// Letter case is ignored, and of several fields with the same name the first is found. -1 means
// there is none.
vcl::Integer TQvRowBufferStructure::FindField(vcl::StringView AFieldName) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (vcl::AnsiSameText(FFields[i].FFieldName, AFieldName)) return static_cast<vcl::Integer>(i);
  return -1;
}

PQvRowBufferField TQvRowBufferStructure::GetField(vcl::Integer AIndex) {
  VCL_ASSERT(AIndex >= 0 && AIndex < GetFieldCount());
  return &FFields[static_cast<size_t>(AIndex)];
}

const TQvRowBufferField& TQvRowBufferStructure::GetField(vcl::Integer AIndex) const {
  VCL_ASSERT(AIndex >= 0 && AIndex < GetFieldCount());
  return FFields[static_cast<size_t>(AIndex)];
}

// Copies the fields together with the id, so that both structures count as the same afterwards.
// Equal ids end the call early, and then neither the right to change nor a Reset of the owner
// comes into play.
void TQvRowBufferStructure::AssignFrom(const TQvRowBufferStructure* AStructure) {
  VCL_ASSERT(AStructure);
  if (AStructure == this) return;
  // The id is made when it is first asked for, so reading it may change the source; hence the
  // cast.
  auto* src = const_cast<TQvRowBufferStructure*>(AStructure);
  vcl::String id = src->GetStructureCheckSum();
  if (id == GetStructureCheckSum()) return;
  BeginUpdate();
  Clear();
  FFields = src->FFields;
  CalculateRecordSize();
  EndUpdate();
  // This must follow EndUpdate, which marks the structure as changed: an id set earlier would be
  // replaced by a new one at the next GetStructureCheckSum.
  SetStructureCheckSum(id);
}

// LoadStructure reads the same order back: the field count, five items per field, then the record
// size. The id is not part of it; WriteHeader sends it afterwards.
void TQvRowBufferStructure::SaveStructure(IQvTCPWriter& AWriter) const {
  AWriter.WriteInteger(GetFieldCount());
  for (const auto& f : FFields) {
    AWriter.WriteString(f.FFieldName);
    AWriter.WriteInteger(static_cast<int32_t>(f.FDataType));
    AWriter.WriteInteger(f.FBufferSize);
    AWriter.WriteInteger(f.FFieldOffset);
    AWriter.WriteInteger(f.MaxStrSize);
  }
  AWriter.WriteInteger(FRecordSize);
}

// Reads and tests everything in a local list and takes it over at the end, so a refused message
// leaves the fields as they were.
void TQvRowBufferStructure::LoadStructure(IQvTCPReader& AReader) {
  int32_t count = AReader.ReadInteger();
  CheckAvailable(AReader, count);  // every field takes several bytes
  TQvRowBufferFields fields;
  fields.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TQvRowBufferField f;
    vcl::String name = AReader.ReadString();
    f.FFieldName = name.substr(0, std::min<size_t>(name.size(), QvMaxFieldNameLength));
    int32_t type = AReader.ReadInteger();
    if (!IsRowType(type)) Malformed(u"field type " + vcl::IntToStr(type));
    f.FDataType = static_cast<core::TQvDataType>(type);
    f.FBufferSize = AReader.ReadInteger();
    f.FFieldOffset = AReader.ReadInteger();
    f.MaxStrSize = AReader.ReadInteger();
    fields.push_back(std::move(f));
  }
  int32_t recordSize = AReader.ReadInteger();
  // The record size is limited here because the row memory is sized from it later.
  if (recordSize < 0 || recordSize > QvMaxWireRecordSize) Malformed(u"record size " + vcl::IntToStr(recordSize));
  // The slots follow one another in field order from the start of the record, as every structure
  // lays them out: a field appended later goes after the last slot, and a copy takes the bytes of
  // the slots' total size. Slots in another order or with gaps between them would be overwritten
  // by such a field, or lost by such a copy.
  int64_t end = 0;
  for (const auto& f : fields) {
    bool blob = FRowBufferOwner && FRowBufferOwner->IsBlobType(f.FDataType);
    // The area must hold what the accessors read: a dtInt64 slot needs 8 bytes and the flag, so a
    // size of 8 is refused. A negative offset can pass this test but not the next one, since the
    // first slot must start at 0 and the others where the one before ends.
    if (f.FBufferSize < 1 || f.FBufferSize - 1 < MinValueArea(f.FDataType, blob) ||
        int64_t(f.FFieldOffset) + f.FBufferSize > recordSize)
      Malformed(u"field " + f.FFieldName + u" does not fit its record");
    if (f.FFieldOffset != end) Malformed(u"field " + f.FFieldName + u" does not follow the field before it");
    end += f.FBufferSize;
  }
  FFields = std::move(fields);
  FRecordSize = recordSize;
  RecomputeHasBlobs();
}

// Puts the saved state back directly, without BeginUpdate, so neither the right to change nor the
// owner's Reset is involved and the former id stays in force.
void TQvRowBufferStructure::Restore(TSaved&& ASaved) {
  FFields = std::move(ASaved.Fields);
  FRecordSize = ASaved.RecordSize;
  FStructureChanged = ASaved.Changed;
  FStructureCheckSum = std::move(ASaved.CheckSum);
  FHasBlobs = ASaved.HasBlobs;
}

// The value is no sum over the fields but a fresh GUID, made at the first question after a change.
// Two structures built alike therefore differ; they match when the id was handed over, as
// AssignFrom and ReadHeader do.
const vcl::String& TQvRowBufferStructure::GetStructureCheckSum() {
  if (FStructureChanged) {
    FStructureCheckSum = qrl::QRLGuid::CreateNewPacked();
    FStructureChanged = false;
  }
  return FStructureCheckSum;
}

void TQvRowBufferStructure::SetStructureCheckSum(const vcl::String& AValue) {
  FStructureCheckSum = AValue;
  FStructureChanged = false;
}

// Unlike the id, this depends on the contents: the same names and types in the same order give the
// same text, whatever the slot sizes. The CRC is written from its lowest byte up, so 0x12345678
// gives "78563412".
vcl::String TQvRowBufferStructure::Hash() const {
  vcl::String text;
  for (const auto& f : FFields) text += f.FFieldName + vcl::IntToStr(static_cast<vcl::Integer>(f.FDataType));
  vcl::Cardinal crc = qrl::QALCRC32::Calc(vcl::StringView(text));
  vcl::String out;
  for (int i = 0; i < 4; ++i) out += vcl::IntToHex(static_cast<vcl::Integer>((crc >> (8 * i)) & 0xFF), 2);
  return out;
}

bool TQvRowBufferStructure::HasReplacements() const {
  for (const auto& f : FFields)
    if (vcl::Trim(f.FFieldName).starts_with(u"@{")) return true;
  return false;
}

vcl::String TQvRowBufferStructure::Text() const {
  vcl::String out;
  for (size_t i = 0; i < FFields.size(); ++i) {
    if (i) out += u";";
    out += FFields[i].FFieldName;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------
// TQvCustomRowBuffer: memory

TQvCustomRowBuffer::TQvCustomRowBuffer() : FStructure(this) {}

TQvCustomRowBuffer::~TQvCustomRowBuffer() = default;

// Memory is made at first use and zeroed, so a value read before one was stored is 0 or empty.
void TQvCustomRowBuffer::EnsureRow() {
  if (!FAllocated) SetBufferSize(GetRecordSize(), true);
}

void TQvCustomRowBuffer::FreeRowBuffer() {
  if (FAllocated && FStructure.HasBlobs()) ReleaseRowBlobs(FRowBuffer);
  FBlobs.clear();
  FData.clear();
  FData.shrink_to_fit();
  FAllocated = false;
  FRowBuffer = 0;
  FOldDataSize = 0;
}

// With AClear the row is zeroed and its blobs are released. Without it the contents stay and just
// the added bytes are zeroed, so that a new slot does not seem to hold a blob handle.
void TQvCustomRowBuffer::SetBufferSize(vcl::Integer ANewSize, bool AClear) {
  VCL_ASSERT_MSG(FStructure.GetFieldCount() > 0, u"Check structure!");
  VCL_ASSERT(ANewSize >= 0);
  // The blobs are found through the handles in the old bytes, so they must go before those are
  // overwritten.
  if (AClear && FAllocated && FStructure.HasBlobs()) ReleaseRowBlobs(FRowBuffer);
  size_t old = FAllocated ? FData.size() : 0;
  FData.resize(static_cast<size_t>(ANewSize));
  if (AClear)
    std::fill(FData.begin(), FData.end(), uint8_t(0));
  else if (FData.size() > old)
    std::fill(FData.begin() + static_cast<std::ptrdiff_t>(old), FData.end(), uint8_t(0));
  FAllocated = true;
  FRowBuffer = 0;
  FOldDataSize = ANewSize;
}

// Finds a field's bytes in the current row. The bounds are tested against the memory held, which
// refuses a row position past the block. The pointer is good until the memory is resized or freed.
uint8_t* TQvCustomRowBuffer::Slot(vcl::Integer AIndex) {
  EnsureRow();
  const auto& f = Fld(AIndex);
  VCL_ASSERT(f.FFieldOffset >= 0 && f.FBufferSize >= 1 &&
             FRowBuffer + size_t(f.FFieldOffset) + size_t(f.FBufferSize) <= FData.size());
  return FData.data() + FRowBuffer + f.FFieldOffset;
}

bool TQvCustomRowBuffer::IsNull(vcl::Integer AIndex) {
  uint8_t* s = Slot(AIndex);
  return s[Fld(AIndex).GetSlotSize()] == kNullFlag;
}

// The flag lies directly behind the value area. The value bytes are left alone, so the setters can
// store value and flag one after the other.
void TQvCustomRowBuffer::SetNull(vcl::Integer AIndex, bool ANull) {
  uint8_t* s = Slot(AIndex);
  s[Fld(AIndex).GetSlotSize()] = ANull ? kNullFlag : kValueFlag;
}

vcl::Integer TQvCustomRowBuffer::BlobCount(const uint8_t* ASlot) const {
  const vcl::TBytes* b = BlobBytes(ASlot);
  return b ? static_cast<vcl::Integer>(b->size()) : 0;
}

// The handle follows the 4-byte count in the slot. One without an entry in the map gives null,
// which the callers treat as empty content.
const vcl::TBytes* TQvCustomRowBuffer::BlobBytes(const uint8_t* ASlot) const {
  auto it = FBlobs.find(Load<uint64_t>(ASlot + 4));
  return it == FBlobs.end() ? nullptr : &it->second;
}

// Leaves zeros for count and handle, so a second release of the same slot changes nothing. Handle
// 0 stands for no blob.
void TQvCustomRowBuffer::ReleaseBlob(uint8_t* ASlot) {
  uint64_t h = Load<uint64_t>(ASlot + 4);
  if (h) FBlobs.erase(h);
  Store<int32_t>(ASlot, 0);
  Store<uint64_t>(ASlot + 4, 0);
}

// The old content goes before the new one is copied, so AData must not point into the slot's
// present blob. Empty content makes no map entry and leaves count and handle at 0, so the null
// flag alone can tell an empty blob from a null one. Handles are counted up and not reused.
void TQvCustomRowBuffer::StoreBlob(uint8_t* ASlot, const void* AData, vcl::Integer ACount) {
  VCL_ASSERT(ACount >= 0 && (ACount == 0 || AData));
  ReleaseBlob(ASlot);
  if (ACount == 0) return;
  uint64_t h = FNextBlob++;
  const auto* p = static_cast<const uint8_t*>(AData);
  FBlobs.emplace(h, vcl::TBytes(p, p + ACount));
  Store<int32_t>(ASlot, ACount);
  Store<uint64_t>(ASlot + 4, h);
}

void TQvCustomRowBuffer::ReleaseRowBlobs(size_t ARowStart) {
  for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.FDataType)) continue;
    size_t at = ARowStart + size_t(f.FFieldOffset);
    // Passes over a reference that would lie beyond the memory held, as when the block is shorter
    // than the structure asks for.
    if (at + 12 <= FData.size()) ReleaseBlob(FData.data() + at);
  }
}

// Zeroes the references without touching the map. Bytes that came from elsewhere hold handles of
// another buffer; one of them could equal a handle in use here, and releasing it would delete the
// content of another row.
void TQvCustomRowBuffer::ForgetRowBlobs(size_t ARowStart) {
  for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.FDataType)) continue;
    size_t at = ARowStart + size_t(f.FFieldOffset);
    if (at + 12 <= FData.size()) std::memset(FData.data() + at, 0, 12);
  }
}

// Runs after the record bytes were copied, and both buffers must have their fields at the same
// offsets. The copied handles are zeroed before StoreBlob, which releases what a slot refers to:
// handle 7 of the source may be some other blob here. The content is then stored again under a
// handle of this buffer.
void TQvCustomRowBuffer::CopyRowBlobs(TQvCustomRowBuffer& ASource, size_t ASourceStart, size_t ARowStart) {
  if (!FStructure.HasBlobs()) return;
  for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.FDataType)) continue;
    uint8_t* dst = FData.data() + ARowStart + f.FFieldOffset;
    std::memset(dst, 0, 12);  // the copied reference is the source's
    const vcl::TBytes* b = ASource.BlobBytes(ASource.FData.data() + ASourceStart + f.FFieldOffset);
    if (b && !b->empty()) StoreBlob(dst, b->data(), static_cast<vcl::Integer>(b->size()));
  }
}

// Copies the source's current row over the current row here. The caller must have made sure that
// the structures are the same; this tests just that both rows lie within their memory.
void TQvCustomRowBuffer::CopyRecordFrom(TQvCustomRowBuffer& ASource) {
  EnsureRow();
  ASource.EnsureRow();
  size_t size = size_t(FStructure.RecordSize());
  VCL_ASSERT(FRowBuffer + size <= FData.size() && ASource.FRowBuffer + size <= ASource.FData.size());
  // Must precede the copy, which overwrites the handles by which the old blobs are found.
  if (FStructure.HasBlobs()) ReleaseRowBlobs(FRowBuffer);
  if (size > 0) std::memcpy(FData.data() + FRowBuffer, ASource.FData.data() + ASource.FRowBuffer, size);
  CopyRowBlobs(ASource, ASource.FRowBuffer, FRowBuffer);
}

// Both buffers must agree on which types lie outside the row. Where one keeps the characters of a
// string in the slot and the other a blob reference, as a batch buffer does, copied bytes would be
// misread.
void TQvCustomRowBuffer::CheckCopyableFrom(const TQvCustomRowBuffer& ASource) const {
  const TQvRowBufferStructure& s = ASource.FStructure;
  for (vcl::Integer i = 0; i < s.GetFieldCount(); ++i) {
    const core::TQvDataType t = s.GetField(i).FDataType;
    VCL_ASSERT_MSG(ASource.IsBlobType(t) == IsBlobType(t), u"This assignment is not implemented");
  }
}

// The test comes before the first change. The structure is taken over next, because the memory is
// sized from it, and the source's current row is copied last.
void TQvCustomRowBuffer::AssignFrom(TQvCustomRowBuffer* ARowBuffer) {
  VCL_ASSERT(ARowBuffer);
  if (ARowBuffer == this) return;
  CheckCopyableFrom(*ARowBuffer);
  FStructure.AssignFrom(&ARowBuffer->FStructure);
  SetBufferSize(GetRecordSize(), true);
  CopyRecordFrom(*ARowBuffer);
}

// ---------------------------------------------------------------------------------------------------
// Typed access

void TQvCustomRowBuffer::ConvertError(vcl::Integer AIndex, const char16_t* AMethod, const char16_t* AWanted,
                                      bool AOverflow) {
  const auto& f = Fld(AIndex);
  // A field with a blank name appears in the message as SUnknownFieldName.
  vcl::String name = vcl::Trim(f.FFieldName).empty() ? vcl::String(SUnknownFieldName) : f.FFieldName;
  throw core::QvError::CreateFmt(
      qeRowDataVersion, AOverflow ? SRowConvertOverflow : SRowConvert, core::esFatal,
      {vcl::TVarRec(vcl::String(AMethod)), vcl::TVarRec(name), vcl::TVarRec(vcl::String(AWanted)),
       vcl::TVarRec(core::QvDataTypeName(f.FDataType))});
}

// Reads integer, 64-bit and float slots. The range is tested for values that are not null:
// 3000000000 in a dtInt64 field raises an error, while a null field is answered as null without
// one.
TMaybe<vcl::Integer> TQvCustomRowBuffer::GetIntDataN(vcl::Integer AIndex) {
  const char16_t* m = u"TQvCustomRowBuffer.GetIntData";
  uint8_t* s = Slot(AIndex);
  bool null = IsNull(AIndex);
  auto t = Fld(AIndex).FDataType;
  vcl::Integer v = 0;
  if (t == core::dtInteger) {
    v = Load<int32_t>(s);
  } else if (t == core::dtInt64) {
    int64_t x = Load<int64_t>(s);
    if (!null && (x < INT32_MIN || x > INT32_MAX)) ConvertError(AIndex, m, u"dtInteger", true);
    v = static_cast<vcl::Integer>(x);
  } else if (IsFloatType(t)) {
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    double x = std::trunc(Load<double>(s));
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!null && !(x >= INT32_MIN && x <= INT32_MAX)) ConvertError(AIndex, m, u"dtInteger", true);
    // A null skipped the range test, so its bytes are not cast: converting a double outside the
    // range is undefined.
    v = null ? 0 : static_cast<vcl::Integer>(x);
  } else {
    ConvertError(AIndex, m, u"dtInteger", false);
  }
  return TMaybe<vcl::Integer>::Create(null, v);
}

TMaybe<vcl::Int64> TQvCustomRowBuffer::GetInt64DataN(vcl::Integer AIndex) {
  const char16_t* m = u"TQvCustomRowBuffer.GetInt64Data";
  uint8_t* s = Slot(AIndex);
  bool null = IsNull(AIndex);
  auto t = Fld(AIndex).FDataType;
  vcl::Int64 v = 0;
  if (t == core::dtInt64) {
    v = Load<int64_t>(s);
  } else if (t == core::dtInteger) {
    v = Load<int32_t>(s);
  } else if (IsFloatType(t)) {
    double x = std::trunc(Load<double>(s));
    // 2^63 itself does not fit; the lower bound -2^63 does.
    if (!null && !(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
      ConvertError(AIndex, m, u"dtInt64", true);
    v = null ? 0 : static_cast<vcl::Int64>(x);
  } else {
    ConvertError(AIndex, m, u"dtInt64", false);
  }
  return TMaybe<vcl::Int64>::Create(null, v);
}

// A double holds whole numbers exactly up to 2^53. A larger dtInt64 value may come out rounded:
// 9007199254740993 gives 9007199254740992.
TMaybe<double> TQvCustomRowBuffer::GetFloatDataN(vcl::Integer AIndex) {
  uint8_t* s = Slot(AIndex);
  bool null = IsNull(AIndex);
  auto t = Fld(AIndex).FDataType;
  double v = 0;
  if (IsFloatType(t))
    v = Load<double>(s);
  else if (t == core::dtInteger)
    v = Load<int32_t>(s);
  else if (t == core::dtInt64)
    v = static_cast<double>(Load<int64_t>(s));
  else
    ConvertError(AIndex, u"TQvCustomRowBuffer.GetFloatData", u"dtFloat", false);
  return TMaybe<double>::Create(null, v);
}

// The setters do not convert between slot types: this overload needs a dtInteger field and the
// 64-bit one a dtInt64 field, so the argument's type must suit the field.
void TQvCustomRowBuffer::SetIntData(vcl::Integer AIndex, vcl::Integer AValue) {
  SetIntDataN(AIndex, TMaybe<vcl::Integer>::Create(false, AValue));
}
void TQvCustomRowBuffer::SetIntData(vcl::Integer AIndex, vcl::Int64 AValue) {
  SetIntDataN(AIndex, TMaybe<vcl::Int64>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetIntDataN(vcl::Integer AIndex, const TMaybe<vcl::Integer>& AValue) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(Fld(AIndex).FDataType == core::dtInteger, u"Field is not dtInteger");
  Store<int32_t>(s, AValue.FValue);
  SetNull(AIndex, AValue.IsNothing());
}

void TQvCustomRowBuffer::SetIntDataN(vcl::Integer AIndex, const TMaybe<vcl::Int64>& AValue) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(Fld(AIndex).FDataType == core::dtInt64, u"Field is not dtInt64");
  Store<int64_t>(s, AValue.FValue);
  SetNull(AIndex, AValue.IsNothing());
}

void TQvCustomRowBuffer::SetFloatData(vcl::Integer AIndex, double AValue) {
  SetFloatDataN(AIndex, TMaybe<double>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetFloatDataN(vcl::Integer AIndex, const TMaybe<double>& AValue) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(IsFloatType(Fld(AIndex).FDataType), u"Field is not a float field");
  Store<double>(s, AValue.FValue);
  SetNull(AIndex, AValue.IsNothing());
}

// The slot starts with the length in bytes, not in characters: "AB" has a length of 4.
TMaybe<vcl::String> TQvCustomRowBuffer::GetStringSlot(vcl::Integer AIndex) {
  uint8_t* s = Slot(AIndex);
  const auto& f = Fld(AIndex);
  int32_t n = Load<int32_t>(s);
  vcl::String v;
  if (n > 0) {
    // The length can come from a loaded record, whose value bytes are not tested on loading.
    // Without this check the copy could read past the slot.
    VCL_ASSERT_MSG(n <= f.GetSlotSize() - 4, u"String length exceeds its field");
    v.resize(size_t(n) / 2);
    std::memcpy(v.data(), s + 4, v.size() * 2);
  }
  return TMaybe<vcl::String>::Create(IsNull(AIndex), std::move(v));
}

// A text that does not fit is refused, not cut: capacity 5 gives 10 bytes, and six characters need
// 12. Bytes behind a shorter new text may stay, since the length alone says where it ends.
void TQvCustomRowBuffer::SetStringSlot(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) {
  uint8_t* s = Slot(AIndex);
  const auto& f = Fld(AIndex);
  int64_t bytes = int64_t(AValue.FValue.size()) * 2;
  VCL_ASSERT_MSG(bytes <= f.GetSlotSize() - 4, u"String exceeds the capacity of field " + f.FFieldName);
  Store<int32_t>(s, static_cast<int32_t>(bytes));
  std::memcpy(s + 4, AValue.FValue.data(), size_t(bytes));
  SetNull(AIndex, AValue.IsNothing());
}

// Takes the content as 16-bit characters. The last byte of an odd count is dropped: 7 bytes give
// three characters.
TMaybe<vcl::String> TQvCustomRowBuffer::BlobAsText(vcl::Integer AIndex) {
  uint8_t* s = Slot(AIndex);
  vcl::String v;
  if (const vcl::TBytes* b = BlobBytes(s)) {
    v.resize(b->size() / 2);
    std::memcpy(v.data(), b->data(), v.size() * 2);
  }
  return TMaybe<vcl::String>::Create(IsNull(AIndex), std::move(v));
}

TMaybe<vcl::String> TQvCustomRowBuffer::GetStrDataN(vcl::Integer AIndex) {
  auto t = Fld(AIndex).FDataType;
  if (t == core::dtMemo) return BlobAsText(AIndex);
  VCL_ASSERT_MSG(t == core::dtString, u"Field is not a string field");
  return GetStringSlot(AIndex);
}

void TQvCustomRowBuffer::SetStrData(vcl::Integer AIndex, const vcl::String& AValue) {
  SetStrDataN(AIndex, TMaybe<vcl::String>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetStrDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) {
  auto t = Fld(AIndex).FDataType;
  if (t == core::dtMemo) return SetMemoDataN(AIndex, AValue);
  VCL_ASSERT_MSG(t == core::dtString, u"Field is not a string field");
  SetStringSlot(AIndex, AValue);
}

// Booleans have no slot type of their own; QRLBool turns them into text and back, so the field
// must be one that GetStrDataN accepts.
TMaybe<bool> TQvCustomRowBuffer::GetBoolDataN(vcl::Integer AIndex) {
  auto s = GetStrDataN(AIndex);
  return TMaybe<bool>::Create(s.IsNothing(), qrl::QRLBool::ToBool(s.FValue));
}

void TQvCustomRowBuffer::SetBoolData(vcl::Integer AIndex, bool AValue) {
  SetBoolDataN(AIndex, TMaybe<bool>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetBoolDataN(vcl::Integer AIndex, const TMaybe<bool>& AValue) {
  SetStrDataN(AIndex, TMaybe<vcl::String>::Create(AValue.IsNothing(), qrl::QRLBool::ToStr(AValue.FValue)));
}

bool TQvCustomRowBuffer::GetBlobDataN(vcl::Integer AIndex, vcl::TStream& AStream) {
  vcl::Integer n = 0;
  const uint8_t* p = GetBlobDataPtr(AIndex, n);
  // The stream gets exactly the size of the content first, so nothing of a longer earlier content
  // remains behind it. The result is false for a null field.
  AStream.SetSize(n);
  AStream.SetPosition(0);
  vcl::Integer written = n > 0 ? AStream.Write(p, n) : 0;
  VCL_ASSERT(written == n && AStream.Size() == n);
  return !IsNull(AIndex);
}

TMaybe<vcl::TBytes> TQvCustomRowBuffer::GetBlobDataN(vcl::Integer AIndex) {
  vcl::Integer n = 0;
  const uint8_t* p = GetBlobDataPtr(AIndex, n);
  vcl::TBytes v;
  if (p) v.assign(p, p + n);
  return TMaybe<vcl::TBytes>::Create(IsNull(AIndex), std::move(v));
}

// The pointer leads into the buffer's own copy of the content and is good until that blob is
// replaced or released. Empty content answers null and a count of 0.
const uint8_t* TQvCustomRowBuffer::GetBlobDataPtr(vcl::Integer AIndex, vcl::Integer& ACount) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(IsBlobType(Fld(AIndex).FDataType), u"Field is not a blob field");
  const vcl::TBytes* b = BlobBytes(s);
  ACount = b ? static_cast<vcl::Integer>(b->size()) : 0;
  return ACount > 0 ? b->data() : nullptr;
}

// The common end of the blob and memo setters. Content and null flag are stored separately, so a
// null value given with content keeps both.
void TQvCustomRowBuffer::SetBlobBytes(vcl::Integer AIndex, bool ANull, const void* AData, vcl::Integer ACount) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(IsBlobType(Fld(AIndex).FDataType), u"Field is not a blob field");
  StoreBlob(s, AData, ACount);
  SetNull(AIndex, ANull);
}

// Takes the whole stream from its start, wherever it stood, and fails when fewer bytes arrive than
// its size announced.
void TQvCustomRowBuffer::SetBlobData(vcl::Integer AIndex, vcl::TStream& AStream) {
  vcl::Int64 size = AStream.Size();
  VCL_ASSERT(size >= 0 && size <= std::numeric_limits<vcl::Integer>::max());
  vcl::TBytes b(static_cast<size_t>(size));
  AStream.SetPosition(0);
  vcl::Integer got = size > 0 ? AStream.Read(b.data(), static_cast<vcl::Integer>(size)) : 0;
  VCL_ASSERT(got == size);
  SetBlobBytes(AIndex, false, b.data(), got);
}

void TQvCustomRowBuffer::SetBlobData(vcl::Integer AIndex, const void* AData, vcl::Integer ACount) {
  SetBlobBytes(AIndex, false, AData, ACount);
}

void TQvCustomRowBuffer::SetBlobDataN(vcl::Integer AIndex, const TMaybe<vcl::TBytes>& AValue) {
  SetBlobBytes(AIndex, AValue.IsNothing(), AValue.FValue.data(), static_cast<vcl::Integer>(AValue.FValue.size()));
}

// Accepts a string field as well, whereas SetMemoDataN writes to fields that are blobs in this
// buffer.
TMaybe<vcl::String> TQvCustomRowBuffer::GetMemoDataN(vcl::Integer AIndex) {
  if (Fld(AIndex).FDataType == core::dtString) return GetStrDataN(AIndex);
  VCL_ASSERT_MSG(IsBlobType(Fld(AIndex).FDataType), u"Field is not a blob field");
  return BlobAsText(AIndex);
}

void TQvCustomRowBuffer::SetMemoData(vcl::Integer AIndex, const vcl::String& AValue) {
  SetMemoDataN(AIndex, TMaybe<vcl::String>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetMemoDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) {
  // Counted in 64 bits, since twice the number of characters may exceed the largest Integer.
  int64_t bytes = int64_t(AValue.FValue.size()) * 2;
  VCL_ASSERT(bytes <= std::numeric_limits<vcl::Integer>::max());
  SetBlobBytes(AIndex, AValue.IsNothing(), AValue.FValue.data(), static_cast<vcl::Integer>(bytes));
}

// Reads the value by the field's own type and hands the null flag on with the text. A dtVarBytes
// field raises an error here, while Text shows its bytes in hexadecimal.
TMaybe<vcl::String> TQvCustomRowBuffer::GetDataAsStringN(vcl::Integer AIndex) {
  auto t = Fld(AIndex).FDataType;
  switch (t) {
    case core::dtString: return GetStrDataN(AIndex);
    case core::dtInteger: {
      auto v = GetIntDataN(AIndex);
      return TMaybe<vcl::String>::Create(v.IsNothing(), vcl::IntToStr(v.FValue));
    }
    case core::dtInt64: {
      auto v = GetInt64DataN(AIndex);
      return TMaybe<vcl::String>::Create(v.IsNothing(), vcl::IntToStr(v.FValue));
    }
    case core::dtFloat: {
      auto v = GetFloatDataN(AIndex);
      return TMaybe<vcl::String>::Create(v.IsNothing(), vcl::FloatToStr(v.FValue));
    }
    case core::dtDate: case core::dtTime: case core::dtDateTime: {
      auto v = GetFloatDataN(AIndex);
      return TMaybe<vcl::String>::Create(v.IsNothing(), core::DateTimeValueText(v.FValue));
    }
    case core::dtMemo: return GetMemoDataN(AIndex);
    case core::dtVarBytes: throw core::QvError(qeRowBlobAsText, SRowBlobAsText, core::esSerious);
    default: vcl::AssertFailed(vcl::IntToStr(static_cast<vcl::Integer>(t)), __FILE__, __LINE__);
  }
}

// Gives "ID=5;NAME=Ann;" for two fields; with AWithCRLF a line break stands before each field but
// the first. The bytes 0A FF of a dtVarBytes field appear as "0AFF".
vcl::String TQvCustomRowBuffer::Text(bool AWithCRLF) {
  vcl::String out;
  for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    vcl::String value;
    switch (f.FDataType) {
      case core::dtString: value = GetStrData(i); break;
      case core::dtInteger: value = vcl::IntToStr(GetIntData(i)); break;
      case core::dtInt64: value = vcl::IntToStr(GetInt64Data(i)); break;
      case core::dtFloat: value = vcl::FloatToStr(GetFloatData(i)); break;
      case core::dtDate: case core::dtTime: case core::dtDateTime:
        value = core::DateTimeValueText(GetFloatData(i));
        break;
      case core::dtVarBytes: {
        vcl::Integer n = 0;
        const uint8_t* p = GetBlobDataPtr(i, n);
        for (vcl::Integer k = 0; k < n; ++k) value += vcl::IntToHex(static_cast<vcl::Integer>(p[k]), 2);
        break;
      }
      case core::dtMemo: value = GetMemoData(i); break;
      default: VCL_ASSERT_MSG(false, vcl::IntToStr(static_cast<vcl::Integer>(f.FDataType)));
    }
    if (AWithCRLF && i > 0) out += u"\r\n";
    out += f.FFieldName + u"=" + value + u";";
  }
  return out;
}

// The size of one record with the contents of the current row's blobs, summed in 64 bits and
// capped at the largest Integer. FAllocated is tested because Slot would otherwise make memory
// just to measure it.
vcl::Integer TQvCustomRowBuffer::GetDataSize() {
  int64_t size = FStructure.RecordSize();
  if (FStructure.HasBlobs() && FAllocated)
    for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i)
      if (IsBlobType(Fld(i).FDataType)) size += BlobCount(Slot(i));
  return static_cast<vcl::Integer>(std::min<int64_t>(size, std::numeric_limits<vcl::Integer>::max()));
}

// The value area without its flag byte, plus the blob content: a blob of 300 bytes in a 12-byte
// area gives 312.
vcl::Integer TQvCustomRowBuffer::GetAllocatedSize(vcl::Integer AIndex) {
  const auto& f = Fld(AIndex);
  vcl::Integer size = f.GetSlotSize();
  if (IsBlobType(f.FDataType)) size += BlobCount(Slot(AIndex));
  return size;
}

// ---------------------------------------------------------------------------------------------------
// Wire format

void TQvCustomRowBuffer::WriteHeader(IQvTCPWriter& AWriter, bool AWithStructure) {
  // ReadHeader depends on this order: version, flag, the structure if it is sent, id. When the
  // structure is left out, the id is what tells the receiver whether its own layout is the same.
  AWriter.WriteInteger(FLoadSaveVersion);
  AWriter.WriteBoolean(AWithStructure);
  if (AWithStructure) FStructure.SaveStructure(AWriter);
  AWriter.WriteString(FStructure.GetStructureCheckSum());
}

// A structure in the message replaces the buffer's own together with its id. Without one the ids
// must be equal, which means that the receiver got this layout earlier; otherwise its offsets
// would not fit the record bytes that follow.
void TQvCustomRowBuffer::ReadHeader(IQvTCPReader& AReader) {
  if (AReader.ReadInteger() != FLoadSaveVersion)
    throw core::QvError(qeRowDataVersion, SRowDataVersion, core::esFatal);
  if (AReader.ReadBoolean()) {
    FStructure.LoadStructure(AReader);
    FStructure.SetStructureCheckSum(AReader.ReadString());
  } else if (AReader.ReadString() != FStructure.GetStructureCheckSum()) {
    throw core::QvError(qeRowStructure, SRowStructureDiffers, core::esFatal);
  }
}

// The flag goes out even when it is false, so that the reader can compare it with its structure.
// Then a count follows for each blob field in field order, and the bytes when there are some.
void TQvCustomRowBuffer::WriteRowBlobs(IQvTCPWriter& AWriter, size_t ARowStart) {
  AWriter.WriteBoolean(FStructure.HasBlobs());
  if (!FStructure.HasBlobs()) return;
  for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.FDataType)) continue;
    const uint8_t* s = FData.data() + ARowStart + f.FFieldOffset;
    const vcl::TBytes* b = BlobBytes(s);
    int32_t n = b ? static_cast<int32_t>(b->size()) : 0;
    AWriter.WriteInteger(n);
    if (n > 0) AWriter.WriteBinary(b->data(), n);
  }
}

// Reads what WriteRowBlobs wrote, in the same field order. The record bytes must be in place
// already: read afterwards, they would overwrite the handles stored here.
void TQvCustomRowBuffer::ReadRowBlobs(IQvTCPReader& AReader, size_t ARowStart) {
  // The references that came with the record bytes mean nothing here.
  ForgetRowBlobs(ARowStart);
  bool has = AReader.ReadBoolean();
  VCL_ASSERT_MSG(has == FStructure.HasBlobs(), u"Blob flag does not match the structure");
  if (!has) return;
  for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.FDataType)) continue;
    int32_t n = AReader.ReadInteger();
    // Tested before the vector is made, so that a false count cannot ask for a huge block.
    CheckAvailable(AReader, n);
    vcl::TBytes b(static_cast<size_t>(n));
    if (n > 0) AReader.ReadBinary(b.data(), n);
    StoreBlob(FData.data() + ARowStart + f.FFieldOffset, b.data(), n);
  }
}

void TQvCustomRowBuffer::NetSave(IQvTCPWriter& AWriter) { NetSaveRow(AWriter, false); }

void TQvCustomRowBuffer::NetSaveS(IQvTCPWriter& AWriter) { NetSaveRow(AWriter, true); }

// A structure without fields ends the message after the header. The record goes out as raw bytes,
// blob handles included; they have no meaning for the receiver, which clears them in ReadRowBlobs.
void TQvCustomRowBuffer::NetSaveRow(IQvTCPWriter& AWriter, bool AWithStructure) {
  WriteHeader(AWriter, AWithStructure);
  if (FStructure.GetFieldCount() == 0) return;
  VCL_ASSERT(FAllocated);
  vcl::Integer size = FStructure.RecordSize();
  VCL_ASSERT(FRowBuffer + size_t(size) <= FData.size());
  AWriter.WriteInteger(size);
  AWriter.WriteBinary(FData.data() + FRowBuffer, size);
  WriteRowBlobs(AWriter, FRowBuffer);
}

void TQvCustomRowBuffer::LoadHeaderAndSize(IQvTCPReader& AReader, const std::function<void()>& ASize) {
  // Until the row memory is sized for the structure that came with the data, a refused load puts
  // the buffer's own structure back: the memory it has is laid out for that one.
  TQvRowBufferStructure::TSaved saved = FStructure.Save();
  // ASize runs inside the guarded part because sizing may be refused too. A failure after this
  // method returns meets the new structure with memory that was sized for it.
  try {
    ReadHeader(AReader);
    ASize();
  } catch (...) {
    FStructure.Restore(std::move(saved));
    throw;
  }
}

void TQvCustomRowBuffer::NetLoad(IQvTCPReader& AReader) {
  // The old blobs are released while the old structure still tells where their handles lie; after
  // ReadHeader the offsets may be others.
  if (FAllocated && FStructure.HasBlobs()) ReleaseRowBlobs(FRowBuffer);
  LoadHeaderAndSize(AReader, [&] { SetBufferSize(GetRecordSize(), true); });
  if (FStructure.GetFieldCount() == 0) return;
  int32_t size = AReader.ReadInteger();
  // A shorter record would leave the slots of the structure reading past the row.
  if (size < FStructure.RecordSize()) Malformed(u"record shorter than its structure");
  CheckAvailable(AReader, size);
  // A record may be longer than its structure. The row then grows to take it whole, which keeps
  // the reader in step with the message.
  if (size_t(size) > FData.size()) SetBufferSize(size, true);
  AReader.ReadBinary(FData.data() + FRowBuffer, size);
  ReadRowBlobs(AReader, FRowBuffer);
}

// ---------------------------------------------------------------------------------------------------
// TQvMultiRowsBuffer

vcl::Integer TQvMultiRowsBuffer::GetRecordSize() const { return BlockSize(FAvailableRows); }

// Rows lie one behind another in a single block sized for the capacity: 100 rows of 50 bytes take
// 5000. A product above the largest Integer fails here, before memory or capacity changes.
vcl::Integer TQvMultiRowsBuffer::BlockSize(vcl::Integer ARows) const {
  int64_t size = int64_t(ARows) * FStructure.RecordSize();
  VCL_ASSERT(size >= 0 && size <= std::numeric_limits<vcl::Integer>::max());
  return static_cast<vcl::Integer>(size);
}

void TQvMultiRowsBuffer::FreeRowBuffer() {
  if (FAllocated && FStructure.HasBlobs()) {
    size_t rec = size_t(FStructure.RecordSize());
    for (vcl::Integer r = 0; r < FRowCount; ++r) ReleaseRowBlobs(size_t(r) * rec);
  }
  FBlobs.clear();
  FData.clear();
  FData.shrink_to_fit();
  FAllocated = false;
  FRowBuffer = 0;
  FOldDataSize = 0;
}

// Forgets the rows but keeps memory and capacity for the next ones. Their old bytes may stay,
// because NewRow zeroes a row before it is used.
void TQvMultiRowsBuffer::ClearRowsData() {
  if (FAllocated && FStructure.HasBlobs()) {
    size_t rec = size_t(FStructure.RecordSize());
    for (vcl::Integer r = 0; r < FRowCount; ++r) ReleaseRowBlobs(size_t(r) * rec);
  }
  FRowBuffer = 0;
  FRowCount = 0;
}

// Sets the capacity to 100 rows without making memory; that follows with the next NewRow.
void TQvMultiRowsBuffer::Clear() {
  FreeRowBuffer();
  FRowCount = 0;
  FAvailableRows = 100;
}

// Clearing drops all rows here, not just the current one. The current row goes back to the first
// in either case, so a caller that merely grows the block must put it back itself.
void TQvMultiRowsBuffer::SetBufferSize(vcl::Integer ANewSize, bool AClear) {
  VCL_ASSERT(ANewSize >= 0);
  if (AClear && FAllocated) ClearRowsData();
  size_t old = FAllocated ? FData.size() : 0;
  FData.resize(static_cast<size_t>(ANewSize));
  if (AClear)
    std::fill(FData.begin(), FData.end(), uint8_t(0));
  else if (FData.size() > old)
    std::fill(FData.begin() + static_cast<std::ptrdiff_t>(old), FData.end(), uint8_t(0));
  FAllocated = true;
  FRowBuffer = 0;
  FOldDataSize = ANewSize;
}

// Appends a zeroed row and makes it the current one. Growing may move the block, so a pointer got
// from Slot must not be used after this call.
void TQvMultiRowsBuffer::NewRow() {
  if (!FAllocated) SetBufferSize(GetRecordSize(), true);
  // The capacity doubles up to a step of 100000 rows and then grows by that step: from 100 over
  // 200 and 400 to 51200, 102400 and 202400.
  if (FAvailableRows == FRowCount) {
    // After loading no rows the capacity is 0: make room for one row at least.
    vcl::Integer grow = std::max<vcl::Integer>(1, std::min<vcl::Integer>(FAvailableRows, 100000));
    VCL_ASSERT(int64_t(FAvailableRows) + grow <= std::numeric_limits<vcl::Integer>::max());
    // Computed before the capacity changes: if the size is refused, FAvailableRows still matches
    // the block.
    const vcl::Integer size = BlockSize(FAvailableRows + grow);
    FAvailableRows += grow;
    size_t rowStart = FRowBuffer;
    SetBufferSize(size, false);
    FRowBuffer = rowStart;
  }
  size_t rec = size_t(FStructure.RecordSize());
  FRowBuffer = size_t(FRowCount) * rec;
  // Zeroing also removes what could pass for a blob handle, which StoreBlob would try to release.
  if (rec > 0) std::memset(FData.data() + FRowBuffer, 0, rec);
  ++FRowCount;
}

void TQvMultiRowsBuffer::FirstRow() { FRowBuffer = 0; }

// Does not stop at the last row, so the caller has to count the rows.
void TQvMultiRowsBuffer::NextRow() {
  VCL_ASSERT(FAllocated);
  FRowBuffer += size_t(FStructure.RecordSize());
}

void TQvMultiRowsBuffer::Each(const std::function<void(TQvMultiRowsBuffer&)>& AProc) {
  Each([&](TQvMultiRowsBuffer& AB, vcl::Integer) { AProc(AB); });
}

// AProc finds its row as the current one and must leave it so, since the next step goes on from
// there. Afterwards the buffer stands behind its last row.
void TQvMultiRowsBuffer::Each(const std::function<void(TQvMultiRowsBuffer&, vcl::Integer)>& AProc) {
  FirstRow();
  for (vcl::Integer i = 0; i < FRowCount; ++i) {
    AProc(*this, i);
    NextRow();
  }
}

// Sets the capacity before the first row and so saves growing step by step. The count need not be
// right: NewRow goes beyond it when more rows come.
void TQvMultiRowsBuffer::GuessRowsCount(vcl::Integer ACount) {
  VCL_ASSERT(ACount > 0 && FRowCount == 0);
  if (ACount == FAvailableRows && FAllocated) return;
  // A count whose block cannot be had is refused before anything changes: a capacity above the
  // block would let the next rows be written past its end.
  const vcl::Integer size = BlockSize(ACount);
  ClearRowsData();
  FAvailableRows = ACount;
  SetBufferSize(size, true);
}

// From another multi-row buffer the structure and all rows are taken over. From a single-row
// buffer the current row alone is overwritten, the row count stays, and both structures must
// already share their id. Other buffers are refused.
void TQvMultiRowsBuffer::AssignFrom(TQvCustomRowBuffer* ARowBuffer) {
  VCL_ASSERT(ARowBuffer);
  if (ARowBuffer == this) return;
  CheckCopyableFrom(*ARowBuffer);
  if (auto* multi = dynamic_cast<TQvMultiRowsBuffer*>(ARowBuffer)) {
    Clear();
    FStructure.AssignFrom(&multi->FStructure);
    size_t rec = size_t(FStructure.RecordSize());
    // Walks the source by its own current row, so the source ends behind its last row, while this
    // buffer stands on the last row copied.
    multi->FirstRow();
    for (vcl::Integer r = 0; r < multi->FRowCount; ++r) {
      NewRow();
      if (rec > 0) std::memcpy(FData.data() + FRowBuffer, multi->FData.data() + multi->FRowBuffer, rec);
      CopyRowBlobs(*multi, multi->FRowBuffer, FRowBuffer);
      multi->NextRow();
    }
  } else if (dynamic_cast<TQvRowBuffer*>(ARowBuffer)) {
    VCL_ASSERT(ARowBuffer->Structure().GetStructureCheckSum() == FStructure.GetStructureCheckSum() &&
               ARowBuffer->Structure().RecordSize() == FStructure.RecordSize());
    CopyRecordFrom(*ARowBuffer);
  } else {
    VCL_ASSERT_MSG(false, u"This assignment is not implemented");
  }
}

// Sends the rows in use and not the spare capacity. Row r is addressed as r times the record size,
// so the current row does not move.
void TQvMultiRowsBuffer::SaveRows(IQvTCPWriter& AWriter) {
  AWriter.WriteInteger(FRowCount);
  size_t rec = size_t(FStructure.RecordSize());
  for (vcl::Integer r = 0; r < FRowCount; ++r) {
    size_t at = size_t(r) * rec;
    AWriter.WriteBinary(FData.data() + at, static_cast<int32_t>(rec));
    WriteRowBlobs(AWriter, at);
  }
}

void TQvMultiRowsBuffer::NetSave(IQvTCPWriter& AWriter) {
  WriteHeader(AWriter, false);
  SaveRows(AWriter);
}

void TQvMultiRowsBuffer::NetSaveS(IQvTCPWriter& AWriter) {
  WriteHeader(AWriter, true);
  SaveRows(AWriter);
}

void TQvMultiRowsBuffer::NetLoad(IQvTCPReader& AReader) {
  // Must precede the header: a new structure would look for the handles of the old blobs at other
  // offsets.
  ClearRowsData();
  int32_t rows = 0;
  LoadHeaderAndSize(AReader, [&] {
    rows = AReader.ReadInteger();
    // Every row brings at least its record bytes (and a tag for them even when the record is empty).
    CheckAvailable(AReader, rows < 0 ? -1 : int64_t(rows) * std::max<int64_t>(FStructure.RecordSize(), 1));
    const vcl::Integer size = BlockSize(rows);
    SetBufferSize(size, true);
    // Set when the memory is there, because NewRow relies on the capacity. As it equals the number
    // of rows, the loop below does not make the block grow.
    FAvailableRows = rows;
  });
  const int64_t rec = FStructure.RecordSize();
  for (int32_t r = 0; r < rows; ++r) {
    NewRow();
    AReader.ReadBinary(FData.data() + FRowBuffer, static_cast<int32_t>(rec));
    ReadRowBlobs(AReader, FRowBuffer);
  }
  VCL_ASSERT(FRowCount == rows);
  FirstRow();  // a loaded result stands on its first row, as a fresh one does
}

// ---------------------------------------------------------------------------------------------------
// TQvParamRowBuffer

void TQvParamRowBuffer::GetParamData(vcl::Integer AIndex, core::TQvParameter* AParam) {
  CFxBufferFunc::GetParam(this, AIndex, AParam);
}

// ---------------------------------------------------------------------------------------------------
// TQvInputRowBuffer

namespace {
/// Allows structure changes of an input buffer while it lives, also when the change fails.
class TModifyGuard {
 public:
  // The former value is kept and put back, so guards may nest: an inner one does not withdraw the
  // right that an outer one still needs.
  explicit TModifyGuard(bool& AFlag) : FFlag(AFlag), FOld(AFlag) { FFlag = true; }
  ~TModifyGuard() { FFlag = FOld; }

 private:
  bool& FFlag;
  bool FOld;
};
}  // namespace

// Unlike the other buffers this one ignores AClear, keeps its contents and does not shrink. The
// first block has at least 1024 bytes; a later one gets twice the size asked for, so 1030 bytes
// give 2060. Appending field by field thus moves the block seldom.
void TQvInputRowBuffer::SetBufferSize(vcl::Integer ANewSize, bool /*AClear*/) {
  VCL_ASSERT(ANewSize >= 0);
  if (FDataSize >= ANewSize && FAllocated) return;
  if (FDataSize == 0 || !FAllocated) {
    FDataSize = std::max<vcl::Integer>(ANewSize, 1024);
    FData.assign(size_t(FDataSize), 0);
  } else {
    VCL_ASSERT(int64_t(ANewSize) * 2 <= std::numeric_limits<vcl::Integer>::max());
    FDataSize = 2 * ANewSize;
    FData.resize(size_t(FDataSize), 0);
  }
  FAllocated = true;
  FRowBuffer = 0;
  FOldDataSize = FDataSize;
}

void TQvInputRowBuffer::Clear() {
  TQvParamRowBuffer::Clear();
  // The flag must stay set until EndUpdate has run, as both ends of an update test the right to
  // change.
  TModifyGuard guard(FCanModifyStructure);
  FStructure.BeginUpdate();
  FStructure.Clear();
  FStructure.EndUpdate();
  FDataSize = 0;
}

void TQvInputRowBuffer::AssignFrom(TQvCustomRowBuffer* ARowBuffer) {
  VCL_ASSERT(ARowBuffer);
  if (ARowBuffer == this) return;
  CheckCopyableFrom(*ARowBuffer);
  FreeRowBuffer();  // the old row's blobs go with it
  // SetBufferSize ignores AClear, so the size is set to 0 to get a fresh zeroed block for the
  // copy.
  FDataSize = 0;
  TModifyGuard guard(FCanModifyStructure);
  TQvParamRowBuffer::AssignFrom(ARowBuffer);
}

void TQvInputRowBuffer::NetSave(IQvTCPWriter&) { VCL_ASSERT_MSG(false, u"NotSupported"); }

// Adds a slot behind the last one, makes room for it and answers the field's index. Earlier slots
// keep their offsets, so values already stored stay valid. A repeated name is not refused;
// FindField then answers the first field.
vcl::Integer TQvInputRowBuffer::AppendField(vcl::StringView AName, core::TQvDataType AType, vcl::Integer ACapacity) {
  vcl::Integer index;
  {
    TModifyGuard guard(FCanModifyStructure);
    FStructure.BeginUpdate();
    // Declared after the guard and so destroyed before it: EndUpdate runs while changes are still
    // allowed, also when Init fails.
    vcl::TScopeExit endUpdate([&] { FStructure.EndUpdate(); });
    index = FStructure.GetFieldCount();
    PQvRowBufferField f = FStructure.AddNewField();
    f->Init(AName, AType, ACapacity);
    FStructure.GrowRecordSize(f->FBufferSize);
    // GrowRecordSize leaves the blob flag alone, so it is raised here. Fields of other types do
    // not lower it.
    if (AType == core::dtVarBytes || AType == core::dtMemo) FStructure.SetHasBlobs(true);
  }
  // Comes after the update, when the record size includes the new slot. The contents must stay,
  // because the earlier fields have their values already.
  SetBufferSize(GetRecordSize(), false);
  return index;
}

// The typed New methods work in two steps: AppendField lays out the slot, then the typed setter
// stores value and null flag. They answer the new field's index.
vcl::Integer TQvInputRowBuffer::NewIntData(vcl::StringView AName, vcl::Integer AValue) {
  return NewIntDataN(AName, TMaybe<vcl::Integer>::Create(false, AValue));
}
vcl::Integer TQvInputRowBuffer::NewInt64Data(vcl::StringView AName, vcl::Int64 AValue) {
  return NewInt64DataN(AName, TMaybe<vcl::Int64>::Create(false, AValue));
}
vcl::Integer TQvInputRowBuffer::NewIntDataN(vcl::StringView AName, const TMaybe<vcl::Integer>& AValue) {
  vcl::Integer i = AppendField(AName, core::dtInteger, 0);
  SetIntDataN(i, AValue);
  return i;
}
vcl::Integer TQvInputRowBuffer::NewInt64DataN(vcl::StringView AName, const TMaybe<vcl::Int64>& AValue) {
  vcl::Integer i = AppendField(AName, core::dtInt64, 0);
  SetIntDataN(i, AValue);
  return i;
}
vcl::Integer TQvInputRowBuffer::NewFloatData(vcl::StringView AName, double AValue, core::TQvDataType ADataType) {
  return NewFloatDataN(AName, TMaybe<double>::Create(false, AValue), ADataType);
}
vcl::Integer TQvInputRowBuffer::NewFloatDataN(vcl::StringView AName, const TMaybe<double>& AValue,
                                              core::TQvDataType ADataType) {
  // Tested before the field is added, so a wrong type leaves the buffer unchanged.
  VCL_ASSERT(IsFloatType(ADataType));
  vcl::Integer i = AppendField(AName, ADataType, 0);
  SetFloatDataN(i, AValue);
  return i;
}
vcl::Integer TQvInputRowBuffer::NewStrData(vcl::StringView AName, const vcl::String& AValue) {
  return NewStrDataN(AName, TMaybe<vcl::String>::Create(false, AValue));
}
vcl::Integer TQvInputRowBuffer::NewStrDataN(vcl::StringView AName, const TMaybe<vcl::String>& AValue) {
  // Keeps twice the length, the 4-byte prefix and the flag within an Integer. The slot is made as
  // wide as this value, so a longer text set later is refused unless an id name has widened the
  // slot.
  VCL_ASSERT(AValue.FValue.size() <= size_t(std::numeric_limits<vcl::Integer>::max() / 2 - 16));
  vcl::Integer i = AppendField(AName, core::dtString, static_cast<vcl::Integer>(AValue.FValue.size()));
  SetStrDataN(i, AValue);
  return i;
}
// A GUID has no slot type of its own and is stored as its packed text.
vcl::Integer TQvInputRowBuffer::NewGuidData(vcl::StringView AName, const vcl::TGUID& AValue) {
  return NewStrData(AName, qrl::QRLGuid::Pack(AValue));
}
vcl::Integer TQvInputRowBuffer::NewGuidDataN(vcl::StringView AName, const TMaybe<vcl::TGUID>& AValue) {
  return NewStrDataN(AName, TMaybe<vcl::String>::Create(AValue.IsNothing(), qrl::QRLGuid::Pack(AValue.FValue)));
}
vcl::Integer TQvInputRowBuffer::NewBoolData(vcl::StringView AName, bool AValue) {
  return NewBoolDataN(AName, TMaybe<bool>::Create(false, AValue));
}
vcl::Integer TQvInputRowBuffer::NewBoolDataN(vcl::StringView AName, const TMaybe<bool>& AValue) {
  return NewStrDataN(AName, TMaybe<vcl::String>::Create(AValue.IsNothing(), qrl::QRLBool::ToStr(AValue.FValue)));
}
vcl::Integer TQvInputRowBuffer::NewBlobData(vcl::StringView AName, vcl::TStream& AStream) {
  vcl::Integer i = AppendField(AName, core::dtVarBytes, 0);
  SetBlobData(i, AStream);
  return i;
}
vcl::Integer TQvInputRowBuffer::NewBlobData(vcl::StringView AName, const vcl::TBytes& AValue) {
  return NewBlobDataN(AName, TMaybe<vcl::TBytes>::Create(false, AValue));
}
vcl::Integer TQvInputRowBuffer::NewBlobDataN(vcl::StringView AName, const TMaybe<vcl::TBytes>& AValue) {
  vcl::Integer i = AppendField(AName, core::dtVarBytes, 0);
  SetBlobDataN(i, AValue);
  return i;
}
vcl::Integer TQvInputRowBuffer::NewMemoData(vcl::StringView AName, vcl::TStream& AStream) {
  vcl::Integer i = AppendField(AName, core::dtMemo, 0);
  SetMemoData(i, AStream);
  return i;
}
vcl::Integer TQvInputRowBuffer::NewMemoData(vcl::StringView AName, const vcl::String& AValue) {
  return NewMemoDataN(AName, TMaybe<vcl::String>::Create(false, AValue));
}
vcl::Integer TQvInputRowBuffer::NewMemoDataN(vcl::StringView AName, const TMaybe<vcl::String>& AValue) {
  vcl::Integer i = AppendField(AName, core::dtMemo, 0);
  SetMemoDataN(i, AValue);
  return i;
}

// Booleans become strings, and dates and times become dtFloat, so the type of the field may differ
// from that of the parameter.
vcl::Integer TQvInputRowBuffer::NewFromParam(const core::TQvParameter* AParam) {
  VCL_ASSERT(AParam);
  const vcl::String& name = AParam->Name();
  switch (AParam->DataType()) {
    case core::dtString: case core::dtBoolean: return NewStrData(name, AParam->AsString());
    case core::dtInteger: return NewIntData(name, AParam->AsInteger());
    case core::dtFloat: case core::dtDate: case core::dtTime: case core::dtDateTime:
      return NewFloatData(name, AParam->AsFloat(), core::dtFloat);
    case core::dtVarBytes: return NewBlobData(name, AParam->AsBytes());
    case core::dtMemo: return NewMemoData(name, AParam->AsString());
    case core::dtInt64: return NewInt64Data(name, AParam->AsInt64());
    default: vcl::AssertFailed(core::QvDataTypeName(AParam->DataType()), __FILE__, __LINE__);
  }
}

// Without a list no field is added. The buffer is not cleared first, so the new fields follow
// those already there.
void TQvInputRowBuffer::NewFromParams(const core::TQvParameters* AParams) {
  if (!AParams) return;
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) NewFromParam(AParams->GetParam(i));
}

// Builds the fields anew from the values, null flags included, where AssignFrom takes over layout,
// bytes and id. String slots are thus made to the length of the present text, and date and time
// fields become dtFloat.
void TQvInputRowBuffer::Assign(TQvInputRowBuffer& ASource) {
  VCL_ASSERT(&ASource != this);
  Clear();
  for (vcl::Integer i = 0; i < ASource.Structure().GetFieldCount(); ++i) {
    const auto& f = std::as_const(ASource.Structure()).GetField(i);
    switch (f.FDataType) {
      case core::dtString: NewStrDataN(f.FFieldName, ASource.GetStrDataN(i)); break;
      case core::dtInteger: NewIntDataN(f.FFieldName, ASource.GetIntDataN(i)); break;
      case core::dtInt64: NewInt64DataN(f.FFieldName, ASource.GetInt64DataN(i)); break;
      case core::dtVarBytes: NewBlobDataN(f.FFieldName, ASource.GetBlobDataN(i)); break;
      case core::dtMemo: NewMemoDataN(f.FFieldName, ASource.GetMemoDataN(i)); break;
      case core::dtFloat: case core::dtDate: case core::dtTime: case core::dtDateTime:
        NewFloatDataN(f.FFieldName, ASource.GetFloatDataN(i), core::dtFloat);
        break;
      default: VCL_ASSERT_MSG(false, vcl::IntToStr(static_cast<vcl::Integer>(f.FDataType)));
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// TQvBatchRowsBuffer

void TQvBatchRowsBuffer::CreateStructure(const core::TQvParameters* AParams) {
  VCL_ASSERT(AParams);
  // Every type is checked before the structure changes: a refused list leaves it as it was.
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
    switch (const core::TQvDataType t = AParams->GetParam(i)->DataType()) {
      case core::dtString: case core::dtBoolean: case core::dtInteger: case core::dtFloat: case core::dtInt64:
      case core::dtVarBytes: case core::dtMemo: case core::dtDate: case core::dtTime: case core::dtDateTime:
        break;
      default: VCL_ASSERT_MSG(false, core::QvDataTypeName(t));
    }
  }
  FStructure.BeginUpdate();
  vcl::TScopeExit endUpdate([&] { FStructure.EndUpdate(); });
  FStructure.Clear();
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
    const core::TQvParameter* p = AParams->GetParam(i);
    PQvRowBufferField f = FStructure.AddNewField();
    switch (p->DataType()) {
      // Capacity 4 gives 2 * 4 + 4 = 12 bytes, just enough for the blob reference that a batch row
      // keeps for a string. The text itself can have another length in each row.
      case core::dtString: f->Init(p->Name(), core::dtString, 4); break;
      case core::dtBoolean: f->Init(p->Name(), core::dtString, 12); break;
      case core::dtDate: case core::dtTime: case core::dtDateTime: f->Init(p->Name(), core::dtFloat, 0); break;
      default: f->Init(p->Name(), p->DataType(), 0); break;
    }
  }
  FStructure.CalculateRecordSize();
}

// The first list lays out the structure, and later ones have to match it. A structure that already
// has fields is kept.
void TQvBatchRowsBuffer::NewRowFromParameters(const core::TQvParameters* AParams) {
  VCL_ASSERT(AParams);
  if (FStructure.GetFieldCount() == 0 && FRowCount == 0) CreateStructure(AParams);
  AppendRowFromParameters(AParams);
}

// The list is checked before NewRow, so a refused one leaves no empty row behind.
void TQvBatchRowsBuffer::AppendRowFromParameters(const core::TQvParameters* AParams) {
  CheckParameters(AParams);
  NewRow();
  StoreParameters(AParams);
}

// Overwrites the current row and adds none.
void TQvBatchRowsBuffer::FillFromParameters(const core::TQvParameters* AParams) {
  CheckParameters(AParams);
  StoreParameters(AParams);
}

// Parameters and fields are matched by position, and the names must agree apart from letter case.
// The type changes here have to mirror those of CreateStructure; otherwise the very list that laid
// out the structure would be refused.
void TQvBatchRowsBuffer::CheckParameters(const core::TQvParameters* AParams) {
  VCL_ASSERT(AParams);
  VCL_ASSERT_MSG(AParams->Count() == FStructure.GetFieldCount(), u"Parameters do not match the batch structure");
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
    const core::TQvParameter* p = AParams->GetParam(i);
    const auto& f = Fld(i);
    VCL_ASSERT_MSG(vcl::AnsiSameText(p->Name(), f.FFieldName), u"Parameter " + p->Name() + u" does not match field " + f.FFieldName);
    core::TQvDataType want = p->DataType();
    if (want == core::dtBoolean) want = core::dtString;
    if (want == core::dtDate || want == core::dtTime || want == core::dtDateTime) want = core::dtFloat;
    VCL_ASSERT_MSG(want == f.FDataType, u"Parameter " + p->Name() + u" does not match the type of its field");
  }
}

// The field's type leads, so a boolean parameter is read as text and a date as a number.
// CheckParameters must have run before, because parameter i is stored in field i without a further
// test.
void TQvBatchRowsBuffer::StoreParameters(const core::TQvParameters* AParams) {
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
    const core::TQvParameter* p = AParams->GetParam(i);
    switch (Fld(i).FDataType) {
      case core::dtString: SetStrData(i, p->AsString()); break;
      case core::dtInteger: SetIntData(i, p->AsInteger()); break;
      case core::dtFloat: SetFloatData(i, p->AsFloat()); break;
      case core::dtVarBytes: SetBlobDataN(i, TMaybe<vcl::TBytes>::Create(false, p->AsBytes())); break;
      case core::dtMemo: SetMemoData(i, p->AsString()); break;
      case core::dtInt64: SetIntData(i, p->AsInt64()); break;
      default: VCL_ASSERT(false);
    }
  }
}

// Strings of a batch lie among the blobs, so the slot must be read as a reference and not as a
// length followed by characters.
TMaybe<vcl::String> TQvBatchRowsBuffer::GetStrDataN(vcl::Integer AIndex) {
  if (Fld(AIndex).FDataType == core::dtString) return BlobAsText(AIndex);
  return TQvMultiRowsBuffer::GetStrDataN(AIndex);
}

void TQvBatchRowsBuffer::SetStrDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) {
  if (Fld(AIndex).FDataType == core::dtString) return SetMemoDataN(AIndex, AValue);
  TQvMultiRowsBuffer::SetStrDataN(AIndex, AValue);
}

// Notes the longest content of each string field in bytes, so "abc" counts 6; other fields get 0.
// SaveStructure sends the number along, so this has to run after the last row is stored. The
// buffer ends on its first row.
void TQvBatchRowsBuffer::UpdateMaxStrSize() {
  for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i) FStructure.GetField(i)->MaxStrSize = 0;
  if (!FStructure.HasBlobs()) return;
  FirstRow();
  for (vcl::Integer r = 0; r < FRowCount; ++r) {
    for (vcl::Integer i = 0; i < FStructure.GetFieldCount(); ++i) {
      auto* f = FStructure.GetField(i);
      if (f->FDataType == core::dtString) f->MaxStrSize = std::max(f->MaxStrSize, BlobCount(Slot(i)));
    }
    NextRow();
  }
  FirstRow();
}

void TQvBatchRowsBuffer::NetSave(IQvTCPWriter&) { VCL_ASSERT_MSG(false, u"NotSupported"); }

void TQvBatchRowsBuffer::AssignFrom(TQvCustomRowBuffer*) { VCL_ASSERT_MSG(false, u"NotSupported"); }

// ---------------------------------------------------------------------------------------------------
// CFxBufferFunc

void CFxBufferFunc::GetParam(TQvCustomRowBuffer* ARowBuffer, vcl::Integer AIndex, core::TQvParameter* AParam) {
  VCL_ASSERT(ARowBuffer && AParam);
  // The parameter's type picks the accessor, not the field's, so the field must be of a type which
  // that accessor can read.
  switch (AParam->DataType()) {
    case core::dtString: AParam->SetAsString(ARowBuffer->GetStrData(AIndex)); break;
    case core::dtInteger: AParam->SetAsInteger(ARowBuffer->GetIntData(AIndex)); break;
    case core::dtFloat: AParam->SetAsFloat(ARowBuffer->GetFloatData(AIndex)); break;
    case core::dtDate: case core::dtTime: case core::dtDateTime:
      AParam->SetAsDateTime(ARowBuffer->GetFloatData(AIndex));
      break;
    case core::dtVarBytes: AParam->SetAsBytes(ARowBuffer->GetBlobData(AIndex)); break;
    case core::dtMemo: AParam->SetAsString(ARowBuffer->GetMemoData(AIndex)); break;
    case core::dtInt64: AParam->SetAsInt64(ARowBuffer->GetInt64Data(AIndex)); break;
    default: VCL_ASSERT_MSG(false, core::QvDataTypeName(AParam->DataType()));
  }
}

// Empties the list, then makes one parameter per field with the field's type and name and the
// value from the current row. In a multi-row buffer the wanted row must be made current before.
void CFxBufferFunc::CreateParametersFromRowBuffer(TQvCustomRowBuffer* ARowBuffer, core::TQvParameters* AParams) {
  VCL_ASSERT(ARowBuffer && AParams);
  AParams->Clear();
  for (vcl::Integer i = 0; i < ARowBuffer->Structure().GetFieldCount(); ++i) {
    const auto& f = std::as_const(ARowBuffer->Structure()).GetField(i);
    GetParam(ARowBuffer, i, AParams->NewFromDataType(f.FDataType, f.FFieldName));
  }
}

}  // namespace backend
