#include "backend/Data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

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

constexpr uint8_t kNullFlag = 'A';
constexpr uint8_t kValueFlag = 'N';

const char16_t* const SMinusLength = u"Problem with data - minus length beeing returned.";
const char16_t* const SNotStringLength = u"Cannot return character length for not string data.";
const char16_t* const SBlobAsText = u"Data typu BLOB nelze vrátit jako text";
const char16_t* const SDataVersion = u"Cannot load data because of data version.";
const char16_t* const SStructureDiffers = u"Cannot load data because structure is different.";
const char16_t* const SConvert =
    u"Metoda %s:\r\nData sloupce \"%s\" nelze číst jako typ \"%s\", data načtená z databáze jsou typu \"%s\".";
const char16_t* const SConvertOverflow =
    u"Metoda %s:\r\nData sloupce \"%s\" nelze číst jako typ \"%s\", data načtená z databáze jsou typu \"%s\" a "
    u"obsahují větší hodnotu, než se vejde do typu Integer.";

template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

bool IsFloatType(core::TQvDataType t) {
  return t == core::dtFloat || t == core::dtDate || t == core::dtTime || t == core::dtDateTime;
}

bool IsRowType(int t) {
  switch (t) {
    case core::dtString: case core::dtInteger: case core::dtFloat: case core::dtDate: case core::dtTime:
    case core::dtDateTime: case core::dtVarBytes: case core::dtMemo: case core::dtInt64:
      return true;
    default:
      return false;
  }
}

/// Smallest value area the accessors need for a field of type AType.
vcl::Integer MinValueArea(core::TQvDataType AType, bool ABlob) {
  if (ABlob) return 12;
  switch (AType) {
    case core::dtString: case core::dtInteger: return 4;
    default: return 8;
  }
}

bool IsIdName(vcl::StringView AName) {
  if (AName.size() > 2 && vcl::SameText(AName.substr(AName.size() - 3), u"_ID")) return true;
  return vcl::SameText(AName, u"OBJID");
}

[[noreturn]] void Malformed(const vcl::String& AWhat) {
  throw ETCPError(u"Malformed row buffer data: " + AWhat);
}

/// Refuses a count the reader cannot possibly still hold, before anything is allocated for it.
void CheckAvailable(IQvTCPReader& AReader, int64_t ABytes) {
  if (ABytes < 0) Malformed(u"negative length");
  if (auto* s = dynamic_cast<TQvStreamTCPReader*>(&AReader)) {
    if (static_cast<uint64_t>(ABytes) > s->Remaining()) Malformed(u"length runs past the end of the message");
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TQvRowBufferField

void TQvRowBufferField::Init(vcl::StringView AName, core::TQvDataType ADataType, vcl::Integer ACapacity) {
  fFieldName = vcl::String(AName.substr(0, std::min<size_t>(AName.size(), QvMaxFieldNameLength)));
  fDataType = ADataType;
  int64_t area = 0;
  switch (ADataType) {
    case core::dtString: {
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
  fBufferSize = static_cast<vcl::Integer>(area + 1);
}

vcl::Integer TQvRowBufferField::GetValueSize() const {
  switch (fDataType) {
    case core::dtString: return GetSlotSize() - 4;
    case core::dtInteger: case core::dtFloat: case core::dtInt64: return GetSlotSize();
    case core::dtVarBytes: case core::dtMemo: return 0;
    default: vcl::AssertFailed(vcl::IntToStr(static_cast<vcl::Integer>(fDataType)), __FILE__, __LINE__);
  }
}

vcl::Integer TQvRowBufferField::GetCharLength() const {
  if (fDataType != core::dtString) throw core::QvError(qeRowNotString, SNotStringLength, core::esSerious);
  vcl::Integer n = (GetSlotSize() - 4) / 2;
  if (GetSlotSize() - 4 < 0) throw core::QvError(qeRowMinusLength, SMinusLength, core::esSerious);
  return n;
}

// ---------------------------------------------------------------------------------------------------
// TQvRowBufferStructure

void TQvRowBufferStructure::CheckCanModify() const {
  bool ok = fUpdateHack || !fRowBufferOwner || fRowBufferOwner->GetCanModifyStructure();
  VCL_ASSERT_MSG(ok, u"Cannot change structure!");
}

void TQvRowBufferStructure::BeginUpdate() {
  CheckCanModify();
  if (fUpdateCounter++ == 0 && fRowBufferOwner) fRowBufferOwner->Reset();
}

void TQvRowBufferStructure::EndUpdate() {
  CheckCanModify();
  VCL_ASSERT(fUpdateCounter > 0);
  if (--fUpdateCounter == 0) fStructureChanged = true;
}

void TQvRowBufferStructure::Clear() {
  VCL_ASSERT(fUpdateCounter > 0);
  fRecordSize = 0;
  fFields.clear();
  fStructureCheckSum.clear();
  RecomputeHasBlobs();
}

PQvRowBufferField TQvRowBufferStructure::AddNewField() {
  VCL_ASSERT(fUpdateCounter > 0);
  TQvRowBufferField f;
  if (!fFields.empty()) f.fFieldOffset = fFields.back().fFieldOffset + fFields.back().fBufferSize;
  fFields.push_back(std::move(f));
  return &fFields.back();
}

void TQvRowBufferStructure::CalculateRecordSize() {
  int64_t size = 0;
  for (const auto& f : fFields) size += f.fBufferSize;
  VCL_ASSERT(size >= 0 && size <= std::numeric_limits<vcl::Integer>::max());
  fRecordSize = static_cast<vcl::Integer>(size);
  RecomputeHasBlobs();
}

void TQvRowBufferStructure::GrowRecordSize(vcl::Integer ABy) {
  int64_t size = int64_t(fRecordSize) + ABy;
  VCL_ASSERT(size >= 0 && size <= std::numeric_limits<vcl::Integer>::max());
  fRecordSize = static_cast<vcl::Integer>(size);
}

void TQvRowBufferStructure::RecomputeHasBlobs() {
  fHasBlobs = false;
  if (!fRowBufferOwner) return;
  for (const auto& f : fFields)
    if (fRowBufferOwner->IsBlobType(f.fDataType)) fHasBlobs = true;
}

vcl::Integer TQvRowBufferStructure::FindField(vcl::StringView AFieldName) const {
  for (size_t i = 0; i < fFields.size(); ++i)
    if (vcl::AnsiSameText(fFields[i].fFieldName, AFieldName)) return static_cast<vcl::Integer>(i);
  return -1;
}

PQvRowBufferField TQvRowBufferStructure::GetField(vcl::Integer AIndex) {
  VCL_ASSERT(AIndex >= 0 && AIndex < GetFieldCount());
  return &fFields[static_cast<size_t>(AIndex)];
}

const TQvRowBufferField& TQvRowBufferStructure::GetField(vcl::Integer AIndex) const {
  VCL_ASSERT(AIndex >= 0 && AIndex < GetFieldCount());
  return fFields[static_cast<size_t>(AIndex)];
}

void TQvRowBufferStructure::AssignFrom(const TQvRowBufferStructure* AStructure) {
  VCL_ASSERT(AStructure);
  if (AStructure == this) return;
  auto* src = const_cast<TQvRowBufferStructure*>(AStructure);
  vcl::String id = src->GetStructureCheckSum();
  if (id == GetStructureCheckSum()) return;
  BeginUpdate();
  Clear();
  fFields = src->fFields;
  CalculateRecordSize();
  EndUpdate();
  SetStructureCheckSum(id);
}

void TQvRowBufferStructure::SaveStructure(IQvTCPWriter& AWriter) const {
  AWriter.WriteInteger(GetFieldCount());
  for (const auto& f : fFields) {
    AWriter.WriteString(f.fFieldName);
    AWriter.WriteInteger(static_cast<int32_t>(f.fDataType));
    AWriter.WriteInteger(f.fBufferSize);
    AWriter.WriteInteger(f.fFieldOffset);
    AWriter.WriteInteger(f.MaxStrSize);
  }
  AWriter.WriteInteger(fRecordSize);
}

void TQvRowBufferStructure::LoadStructure(IQvTCPReader& AReader) {
  int32_t count = AReader.ReadInteger();
  CheckAvailable(AReader, count);  // every field takes several bytes
  TQvRowBufferFields fields;
  fields.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TQvRowBufferField f;
    vcl::String name = AReader.ReadString();
    f.fFieldName = name.substr(0, std::min<size_t>(name.size(), QvMaxFieldNameLength));
    int32_t type = AReader.ReadInteger();
    if (!IsRowType(type)) Malformed(u"field type " + vcl::IntToStr(type));
    f.fDataType = static_cast<core::TQvDataType>(type);
    f.fBufferSize = AReader.ReadInteger();
    f.fFieldOffset = AReader.ReadInteger();
    f.MaxStrSize = AReader.ReadInteger();
    fields.push_back(std::move(f));
  }
  int32_t recordSize = AReader.ReadInteger();
  if (recordSize < 0 || recordSize > QvMaxWireRecordSize) Malformed(u"record size " + vcl::IntToStr(recordSize));
  for (const auto& f : fields) {
    bool blob = fRowBufferOwner && fRowBufferOwner->IsBlobType(f.fDataType);
    if (f.fBufferSize < 1 || f.fBufferSize - 1 < MinValueArea(f.fDataType, blob) || f.fFieldOffset < 0 ||
        int64_t(f.fFieldOffset) + f.fBufferSize > recordSize)
      Malformed(u"field " + f.fFieldName + u" does not fit its record");
  }
  // Slots never share bytes: a value written to one field must not change another.
  std::vector<std::pair<int64_t, int64_t>> spans;
  for (const auto& f : fields) spans.emplace_back(f.fFieldOffset, int64_t(f.fFieldOffset) + f.fBufferSize);
  std::sort(spans.begin(), spans.end());
  for (size_t i = 1; i < spans.size(); ++i)
    if (spans[i].first < spans[i - 1].second) Malformed(u"fields overlap");
  fFields = std::move(fields);
  fRecordSize = recordSize;
  RecomputeHasBlobs();
}

const vcl::String& TQvRowBufferStructure::GetStructureCheckSum() {
  if (fStructureChanged) {
    fStructureCheckSum = qrl::QRLGuid::CreateNewPacked();
    fStructureChanged = false;
  }
  return fStructureCheckSum;
}

void TQvRowBufferStructure::SetStructureCheckSum(const vcl::String& AValue) {
  fStructureCheckSum = AValue;
  fStructureChanged = false;
}

vcl::String TQvRowBufferStructure::Hash() const {
  vcl::String text;
  for (const auto& f : fFields) text += f.fFieldName + vcl::IntToStr(static_cast<vcl::Integer>(f.fDataType));
  vcl::Cardinal crc = qrl::QALCRC32::Calc(vcl::StringView(text));
  vcl::String out;
  for (int i = 0; i < 4; ++i) out += vcl::IntToHex(static_cast<vcl::Integer>((crc >> (8 * i)) & 0xFF), 2);
  return out;
}

bool TQvRowBufferStructure::HasReplacements() const {
  for (const auto& f : fFields)
    if (vcl::Trim(f.fFieldName).starts_with(u"@{")) return true;
  return false;
}

vcl::String TQvRowBufferStructure::Text() const {
  vcl::String out;
  for (size_t i = 0; i < fFields.size(); ++i) {
    if (i) out += u";";
    out += fFields[i].fFieldName;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------------
// TQvCustomRowBuffer: memory

TQvCustomRowBuffer::TQvCustomRowBuffer() : fStructure(this) {}

TQvCustomRowBuffer::~TQvCustomRowBuffer() = default;

void TQvCustomRowBuffer::EnsureRow() {
  if (!fAllocated) SetBufferSize(GetRecordSize(), true);
}

void TQvCustomRowBuffer::FreeRowBuffer() {
  if (fAllocated && fStructure.HasBlobs()) ReleaseRowBlobs(fRowBuffer);
  fBlobs.clear();
  fData.clear();
  fData.shrink_to_fit();
  fAllocated = false;
  fRowBuffer = 0;
  fOldDataSize = 0;
}

void TQvCustomRowBuffer::SetBufferSize(vcl::Integer ANewSize, bool AClear) {
  VCL_ASSERT_MSG(fStructure.GetFieldCount() > 0, u"Check structure!");
  VCL_ASSERT(ANewSize >= 0);
  if (AClear && fAllocated && fStructure.HasBlobs()) ReleaseRowBlobs(fRowBuffer);
  size_t old = fAllocated ? fData.size() : 0;
  fData.resize(static_cast<size_t>(ANewSize));
  if (AClear)
    std::fill(fData.begin(), fData.end(), uint8_t(0));
  else if (fData.size() > old)
    std::fill(fData.begin() + static_cast<std::ptrdiff_t>(old), fData.end(), uint8_t(0));
  fAllocated = true;
  fRowBuffer = 0;
  fOldDataSize = ANewSize;
}

uint8_t* TQvCustomRowBuffer::Slot(vcl::Integer AIndex) {
  EnsureRow();
  const auto& f = Fld(AIndex);
  VCL_ASSERT(f.fFieldOffset >= 0 && f.fBufferSize >= 1 &&
             fRowBuffer + size_t(f.fFieldOffset) + size_t(f.fBufferSize) <= fData.size());
  return fData.data() + fRowBuffer + f.fFieldOffset;
}

bool TQvCustomRowBuffer::IsNull(vcl::Integer AIndex) {
  uint8_t* s = Slot(AIndex);
  return s[Fld(AIndex).GetSlotSize()] == kNullFlag;
}

void TQvCustomRowBuffer::SetNull(vcl::Integer AIndex, bool ANull) {
  uint8_t* s = Slot(AIndex);
  s[Fld(AIndex).GetSlotSize()] = ANull ? kNullFlag : kValueFlag;
}

vcl::Integer TQvCustomRowBuffer::BlobCount(const uint8_t* ASlot) const {
  const vcl::TBytes* b = BlobBytes(ASlot);
  return b ? static_cast<vcl::Integer>(b->size()) : 0;
}

const vcl::TBytes* TQvCustomRowBuffer::BlobBytes(const uint8_t* ASlot) const {
  auto it = fBlobs.find(Load<uint64_t>(ASlot + 4));
  return it == fBlobs.end() ? nullptr : &it->second;
}

void TQvCustomRowBuffer::ReleaseBlob(uint8_t* ASlot) {
  uint64_t h = Load<uint64_t>(ASlot + 4);
  if (h) fBlobs.erase(h);
  Store<int32_t>(ASlot, 0);
  Store<uint64_t>(ASlot + 4, 0);
}

void TQvCustomRowBuffer::StoreBlob(uint8_t* ASlot, const void* AData, vcl::Integer ACount) {
  VCL_ASSERT(ACount >= 0 && (ACount == 0 || AData));
  ReleaseBlob(ASlot);
  if (ACount == 0) return;
  uint64_t h = fNextBlob++;
  const auto* p = static_cast<const uint8_t*>(AData);
  fBlobs.emplace(h, vcl::TBytes(p, p + ACount));
  Store<int32_t>(ASlot, ACount);
  Store<uint64_t>(ASlot + 4, h);
}

void TQvCustomRowBuffer::ReleaseRowBlobs(size_t ARowStart) {
  for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.fDataType)) continue;
    size_t at = ARowStart + size_t(f.fFieldOffset);
    if (at + 12 <= fData.size()) ReleaseBlob(fData.data() + at);
  }
}

void TQvCustomRowBuffer::ForgetRowBlobs(size_t ARowStart) {
  for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.fDataType)) continue;
    size_t at = ARowStart + size_t(f.fFieldOffset);
    if (at + 12 <= fData.size()) std::memset(fData.data() + at, 0, 12);
  }
}

void TQvCustomRowBuffer::CopyRowBlobs(TQvCustomRowBuffer& ASource, size_t ASourceStart, size_t ARowStart) {
  if (!fStructure.HasBlobs()) return;
  for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.fDataType)) continue;
    uint8_t* dst = fData.data() + ARowStart + f.fFieldOffset;
    std::memset(dst, 0, 12);  // the copied reference is the source's
    const vcl::TBytes* b = ASource.BlobBytes(ASource.fData.data() + ASourceStart + f.fFieldOffset);
    if (b && !b->empty()) StoreBlob(dst, b->data(), static_cast<vcl::Integer>(b->size()));
  }
}

void TQvCustomRowBuffer::CopyRecordFrom(TQvCustomRowBuffer& ASource) {
  EnsureRow();
  ASource.EnsureRow();
  size_t size = size_t(fStructure.RecordSize());
  VCL_ASSERT(fRowBuffer + size <= fData.size() && ASource.fRowBuffer + size <= ASource.fData.size());
  if (fStructure.HasBlobs()) ReleaseRowBlobs(fRowBuffer);
  if (size > 0) std::memcpy(fData.data() + fRowBuffer, ASource.fData.data() + ASource.fRowBuffer, size);
  CopyRowBlobs(ASource, ASource.fRowBuffer, fRowBuffer);
}

void TQvCustomRowBuffer::AssignFrom(TQvCustomRowBuffer* ARowBuffer) {
  VCL_ASSERT(ARowBuffer);
  if (ARowBuffer == this) return;
  fStructure.AssignFrom(&ARowBuffer->fStructure);
  SetBufferSize(GetRecordSize(), true);
  CopyRecordFrom(*ARowBuffer);
}

// ---------------------------------------------------------------------------------------------------
// Typed access

void TQvCustomRowBuffer::ConvertError(vcl::Integer AIndex, const char16_t* AMethod, const char16_t* AWanted,
                                      bool AOverflow) {
  const auto& f = Fld(AIndex);
  vcl::String name = vcl::Trim(f.fFieldName).empty() ? vcl::String(u"<neznámý název>") : f.fFieldName;
  throw core::QvError::CreateFmt(qeRowDataVersion, AOverflow ? SConvertOverflow : SConvert, core::esFatal,
                                 {vcl::TVarRec(vcl::String(AMethod)), vcl::TVarRec(name), vcl::TVarRec(vcl::String(AWanted)), vcl::TVarRec(core::QvDataTypeName(f.fDataType))});
}

TMaybe<vcl::Integer> TQvCustomRowBuffer::GetIntDataN(vcl::Integer AIndex) {
  const char16_t* m = u"TQvCustomRowBuffer.GetIntData";
  uint8_t* s = Slot(AIndex);
  bool null = IsNull(AIndex);
  auto t = Fld(AIndex).fDataType;
  vcl::Integer v = 0;
  if (t == core::dtInteger) {
    v = Load<int32_t>(s);
  } else if (t == core::dtInt64) {
    int64_t x = Load<int64_t>(s);
    if (!null && (x < INT32_MIN || x > INT32_MAX)) ConvertError(AIndex, m, u"dtInteger", true);
    v = static_cast<vcl::Integer>(x);
  } else if (IsFloatType(t)) {
    double x = std::trunc(Load<double>(s));
    if (!null && !(x >= INT32_MIN && x <= INT32_MAX)) ConvertError(AIndex, m, u"dtInteger", true);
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
  auto t = Fld(AIndex).fDataType;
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

TMaybe<double> TQvCustomRowBuffer::GetFloatDataN(vcl::Integer AIndex) {
  uint8_t* s = Slot(AIndex);
  bool null = IsNull(AIndex);
  auto t = Fld(AIndex).fDataType;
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

void TQvCustomRowBuffer::SetIntData(vcl::Integer AIndex, vcl::Integer AValue) {
  SetIntDataN(AIndex, TMaybe<vcl::Integer>::Create(false, AValue));
}
void TQvCustomRowBuffer::SetIntData(vcl::Integer AIndex, vcl::Int64 AValue) {
  SetIntDataN(AIndex, TMaybe<vcl::Int64>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetIntDataN(vcl::Integer AIndex, const TMaybe<vcl::Integer>& AValue) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(Fld(AIndex).fDataType == core::dtInteger, u"Field is not dtInteger");
  Store<int32_t>(s, AValue.fValue);
  SetNull(AIndex, AValue.IsNothing());
}

void TQvCustomRowBuffer::SetIntDataN(vcl::Integer AIndex, const TMaybe<vcl::Int64>& AValue) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(Fld(AIndex).fDataType == core::dtInt64, u"Field is not dtInt64");
  Store<int64_t>(s, AValue.fValue);
  SetNull(AIndex, AValue.IsNothing());
}

void TQvCustomRowBuffer::SetFloatData(vcl::Integer AIndex, double AValue) {
  SetFloatDataN(AIndex, TMaybe<double>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetFloatDataN(vcl::Integer AIndex, const TMaybe<double>& AValue) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(IsFloatType(Fld(AIndex).fDataType), u"Field is not a float field");
  Store<double>(s, AValue.fValue);
  SetNull(AIndex, AValue.IsNothing());
}

TMaybe<vcl::String> TQvCustomRowBuffer::GetStringSlot(vcl::Integer AIndex) {
  uint8_t* s = Slot(AIndex);
  const auto& f = Fld(AIndex);
  int32_t n = Load<int32_t>(s);
  vcl::String v;
  if (n > 0) {
    VCL_ASSERT_MSG(n <= f.GetSlotSize() - 4, u"String length exceeds its field");
    v.resize(size_t(n) / 2);
    std::memcpy(v.data(), s + 4, v.size() * 2);
  }
  return TMaybe<vcl::String>::Create(IsNull(AIndex), std::move(v));
}

void TQvCustomRowBuffer::SetStringSlot(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) {
  uint8_t* s = Slot(AIndex);
  const auto& f = Fld(AIndex);
  int64_t bytes = int64_t(AValue.fValue.size()) * 2;
  VCL_ASSERT_MSG(bytes <= f.GetSlotSize() - 4, u"String exceeds the capacity of field " + f.fFieldName);
  Store<int32_t>(s, static_cast<int32_t>(bytes));
  std::memcpy(s + 4, AValue.fValue.data(), size_t(bytes));
  SetNull(AIndex, AValue.IsNothing());
}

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
  auto t = Fld(AIndex).fDataType;
  if (t == core::dtMemo) return BlobAsText(AIndex);
  VCL_ASSERT_MSG(t == core::dtString, u"Field is not a string field");
  return GetStringSlot(AIndex);
}

void TQvCustomRowBuffer::SetStrData(vcl::Integer AIndex, const vcl::String& AValue) {
  SetStrDataN(AIndex, TMaybe<vcl::String>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetStrDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) {
  auto t = Fld(AIndex).fDataType;
  if (t == core::dtMemo) return SetMemoDataN(AIndex, AValue);
  VCL_ASSERT_MSG(t == core::dtString, u"Field is not a string field");
  SetStringSlot(AIndex, AValue);
}

TMaybe<bool> TQvCustomRowBuffer::GetBoolDataN(vcl::Integer AIndex) {
  auto s = GetStrDataN(AIndex);
  return TMaybe<bool>::Create(s.IsNothing(), qrl::QRLBool::ToBool(s.fValue));
}

void TQvCustomRowBuffer::SetBoolData(vcl::Integer AIndex, bool AValue) {
  SetBoolDataN(AIndex, TMaybe<bool>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetBoolDataN(vcl::Integer AIndex, const TMaybe<bool>& AValue) {
  SetStrDataN(AIndex, TMaybe<vcl::String>::Create(AValue.IsNothing(), qrl::QRLBool::ToStr(AValue.fValue)));
}

bool TQvCustomRowBuffer::GetBlobDataN(vcl::Integer AIndex, vcl::TStream& AStream) {
  vcl::Integer n = 0;
  const uint8_t* p = GetBlobDataPtr(AIndex, n);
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

const uint8_t* TQvCustomRowBuffer::GetBlobDataPtr(vcl::Integer AIndex, vcl::Integer& ACount) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(IsBlobType(Fld(AIndex).fDataType), u"Field is not a blob field");
  const vcl::TBytes* b = BlobBytes(s);
  ACount = b ? static_cast<vcl::Integer>(b->size()) : 0;
  return ACount > 0 ? b->data() : nullptr;
}

void TQvCustomRowBuffer::SetBlobBytes(vcl::Integer AIndex, bool ANull, const void* AData, vcl::Integer ACount) {
  uint8_t* s = Slot(AIndex);
  VCL_ASSERT_MSG(IsBlobType(Fld(AIndex).fDataType), u"Field is not a blob field");
  StoreBlob(s, AData, ACount);
  SetNull(AIndex, ANull);
}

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
  SetBlobBytes(AIndex, AValue.IsNothing(), AValue.fValue.data(), static_cast<vcl::Integer>(AValue.fValue.size()));
}

TMaybe<vcl::String> TQvCustomRowBuffer::GetMemoDataN(vcl::Integer AIndex) {
  if (Fld(AIndex).fDataType == core::dtString) return GetStrDataN(AIndex);
  VCL_ASSERT_MSG(IsBlobType(Fld(AIndex).fDataType), u"Field is not a blob field");
  return BlobAsText(AIndex);
}

void TQvCustomRowBuffer::SetMemoData(vcl::Integer AIndex, const vcl::String& AValue) {
  SetMemoDataN(AIndex, TMaybe<vcl::String>::Create(false, AValue));
}

void TQvCustomRowBuffer::SetMemoDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) {
  int64_t bytes = int64_t(AValue.fValue.size()) * 2;
  VCL_ASSERT(bytes <= std::numeric_limits<vcl::Integer>::max());
  SetBlobBytes(AIndex, AValue.IsNothing(), AValue.fValue.data(), static_cast<vcl::Integer>(bytes));
}

TMaybe<vcl::String> TQvCustomRowBuffer::GetDataAsStringN(vcl::Integer AIndex) {
  auto t = Fld(AIndex).fDataType;
  switch (t) {
    case core::dtString: return GetStrDataN(AIndex);
    case core::dtInteger: {
      auto v = GetIntDataN(AIndex);
      return TMaybe<vcl::String>::Create(v.IsNothing(), vcl::IntToStr(v.fValue));
    }
    case core::dtInt64: {
      auto v = GetInt64DataN(AIndex);
      return TMaybe<vcl::String>::Create(v.IsNothing(), vcl::IntToStr(v.fValue));
    }
    case core::dtFloat: {
      auto v = GetFloatDataN(AIndex);
      return TMaybe<vcl::String>::Create(v.IsNothing(), vcl::FloatToStr(v.fValue));
    }
    case core::dtMemo: return GetMemoDataN(AIndex);
    case core::dtVarBytes: throw core::QvError(qeRowBlobAsText, SBlobAsText, core::esSerious);
    default: vcl::AssertFailed(vcl::IntToStr(static_cast<vcl::Integer>(t)), __FILE__, __LINE__);
  }
}

vcl::String TQvCustomRowBuffer::Text(bool AWithCRLF) {
  vcl::String out;
  for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    vcl::String value;
    switch (f.fDataType) {
      case core::dtString: value = GetStrData(i); break;
      case core::dtInteger: value = vcl::IntToStr(GetIntData(i)); break;
      case core::dtInt64: value = vcl::IntToStr(GetInt64Data(i)); break;
      case core::dtFloat: value = vcl::FloatToStr(GetFloatData(i)); break;
      case core::dtVarBytes: {
        vcl::Integer n = 0;
        const uint8_t* p = GetBlobDataPtr(i, n);
        for (vcl::Integer k = 0; k < n; ++k) value += vcl::IntToHex(static_cast<vcl::Integer>(p[k]), 2);
        break;
      }
      case core::dtMemo: value = GetMemoData(i); break;
      default: VCL_ASSERT_MSG(false, vcl::IntToStr(static_cast<vcl::Integer>(f.fDataType)));
    }
    if (AWithCRLF && i > 0) out += u"\r\n";
    out += f.fFieldName + u"=" + value + u";";
  }
  return out;
}

vcl::Integer TQvCustomRowBuffer::GetDataSize() {
  int64_t size = fStructure.RecordSize();
  if (fStructure.HasBlobs() && fAllocated)
    for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i)
      if (IsBlobType(Fld(i).fDataType)) size += BlobCount(Slot(i));
  return static_cast<vcl::Integer>(std::min<int64_t>(size, std::numeric_limits<vcl::Integer>::max()));
}

vcl::Integer TQvCustomRowBuffer::GetAllocatedSize(vcl::Integer AIndex) {
  const auto& f = Fld(AIndex);
  vcl::Integer size = f.GetSlotSize();
  if (IsBlobType(f.fDataType)) size += BlobCount(Slot(AIndex));
  return size;
}

// ---------------------------------------------------------------------------------------------------
// Wire format

void TQvCustomRowBuffer::WriteHeader(IQvTCPWriter& AWriter, bool AWithStructure) {
  AWriter.WriteInteger(fLoadSaveVersion);
  AWriter.WriteBoolean(AWithStructure);
  if (AWithStructure) fStructure.SaveStructure(AWriter);
  AWriter.WriteString(fStructure.GetStructureCheckSum());
}

void TQvCustomRowBuffer::ReadHeader(IQvTCPReader& AReader) {
  if (AReader.ReadInteger() != fLoadSaveVersion) throw core::QvError(qeRowDataVersion, SDataVersion, core::esFatal);
  if (AReader.ReadBoolean()) {
    fStructure.LoadStructure(AReader);
    fStructure.SetStructureCheckSum(AReader.ReadString());
  } else if (AReader.ReadString() != fStructure.GetStructureCheckSum()) {
    throw core::QvError(qeRowStructure, SStructureDiffers, core::esFatal);
  }
}

void TQvCustomRowBuffer::WriteRowBlobs(IQvTCPWriter& AWriter, size_t ARowStart) {
  AWriter.WriteBoolean(fStructure.HasBlobs());
  if (!fStructure.HasBlobs()) return;
  for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.fDataType)) continue;
    const uint8_t* s = fData.data() + ARowStart + f.fFieldOffset;
    const vcl::TBytes* b = BlobBytes(s);
    int32_t n = b ? static_cast<int32_t>(b->size()) : 0;
    AWriter.WriteInteger(n);
    if (n > 0) AWriter.WriteBinary(b->data(), n);
  }
}

void TQvCustomRowBuffer::ReadRowBlobs(IQvTCPReader& AReader, size_t ARowStart) {
  // The references that came with the record bytes mean nothing here.
  ForgetRowBlobs(ARowStart);
  bool has = AReader.ReadBoolean();
  VCL_ASSERT_MSG(has == fStructure.HasBlobs(), u"Blob flag does not match the structure");
  if (!has) return;
  for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i) {
    const auto& f = Fld(i);
    if (!IsBlobType(f.fDataType)) continue;
    int32_t n = AReader.ReadInteger();
    CheckAvailable(AReader, n);
    vcl::TBytes b(static_cast<size_t>(n));
    if (n > 0) AReader.ReadBinary(b.data(), n);
    StoreBlob(fData.data() + ARowStart + f.fFieldOffset, b.data(), n);
  }
}

void TQvCustomRowBuffer::NetSave(IQvTCPWriter& AWriter) { NetSaveRow(AWriter, false); }

void TQvCustomRowBuffer::NetSaveS(IQvTCPWriter& AWriter) { NetSaveRow(AWriter, true); }

void TQvCustomRowBuffer::NetSaveRow(IQvTCPWriter& AWriter, bool AWithStructure) {
  WriteHeader(AWriter, AWithStructure);
  if (fStructure.GetFieldCount() == 0) return;
  VCL_ASSERT(fAllocated);
  vcl::Integer size = fStructure.RecordSize();
  VCL_ASSERT(fRowBuffer + size_t(size) <= fData.size());
  AWriter.WriteInteger(size);
  AWriter.WriteBinary(fData.data() + fRowBuffer, size);
  WriteRowBlobs(AWriter, fRowBuffer);
}

void TQvCustomRowBuffer::NetLoad(IQvTCPReader& AReader) {
  if (fAllocated && fStructure.HasBlobs()) ReleaseRowBlobs(fRowBuffer);
  ReadHeader(AReader);
  SetBufferSize(GetRecordSize(), true);
  if (fStructure.GetFieldCount() == 0) return;
  int32_t size = AReader.ReadInteger();
  // A shorter record would leave the slots of the structure reading past the row.
  if (size < fStructure.RecordSize()) Malformed(u"record shorter than its structure");
  CheckAvailable(AReader, size);
  if (size_t(size) > fData.size()) SetBufferSize(size, true);
  AReader.ReadBinary(fData.data() + fRowBuffer, size);
  ReadRowBlobs(AReader, fRowBuffer);
}

// ---------------------------------------------------------------------------------------------------
// TQvMultiRowsBuffer

vcl::Integer TQvMultiRowsBuffer::GetRecordSize() const {
  int64_t size = int64_t(fAvailableRows) * fStructure.RecordSize();
  VCL_ASSERT(size <= std::numeric_limits<vcl::Integer>::max());
  return static_cast<vcl::Integer>(size);
}

void TQvMultiRowsBuffer::FreeRowBuffer() {
  if (fAllocated && fStructure.HasBlobs()) {
    size_t rec = size_t(fStructure.RecordSize());
    for (vcl::Integer r = 0; r < fRowCount; ++r) ReleaseRowBlobs(size_t(r) * rec);
  }
  fBlobs.clear();
  fData.clear();
  fData.shrink_to_fit();
  fAllocated = false;
  fRowBuffer = 0;
  fOldDataSize = 0;
}

void TQvMultiRowsBuffer::ClearRowsData() {
  if (fAllocated && fStructure.HasBlobs()) {
    size_t rec = size_t(fStructure.RecordSize());
    for (vcl::Integer r = 0; r < fRowCount; ++r) ReleaseRowBlobs(size_t(r) * rec);
  }
  fRowBuffer = 0;
  fRowCount = 0;
}

void TQvMultiRowsBuffer::Clear() {
  FreeRowBuffer();
  fRowCount = 0;
  fAvailableRows = 100;
}

void TQvMultiRowsBuffer::SetBufferSize(vcl::Integer ANewSize, bool AClear) {
  VCL_ASSERT(ANewSize >= 0);
  if (AClear && fAllocated) ClearRowsData();
  size_t old = fAllocated ? fData.size() : 0;
  fData.resize(static_cast<size_t>(ANewSize));
  if (AClear)
    std::fill(fData.begin(), fData.end(), uint8_t(0));
  else if (fData.size() > old)
    std::fill(fData.begin() + static_cast<std::ptrdiff_t>(old), fData.end(), uint8_t(0));
  fAllocated = true;
  fRowBuffer = 0;
  fOldDataSize = ANewSize;
}

void TQvMultiRowsBuffer::NewRow() {
  if (!fAllocated) SetBufferSize(GetRecordSize(), true);
  if (fAvailableRows == fRowCount) {
    // After loading no rows the capacity is 0: make room for one row at least.
    vcl::Integer grow = std::max<vcl::Integer>(1, std::min<vcl::Integer>(fAvailableRows, 100000));
    VCL_ASSERT(int64_t(fAvailableRows) + grow <= std::numeric_limits<vcl::Integer>::max());
    fAvailableRows += grow;
    size_t rowStart = fRowBuffer;
    SetBufferSize(GetRecordSize(), false);
    fRowBuffer = rowStart;
  }
  size_t rec = size_t(fStructure.RecordSize());
  fRowBuffer = size_t(fRowCount) * rec;
  if (rec > 0) std::memset(fData.data() + fRowBuffer, 0, rec);
  ++fRowCount;
}

void TQvMultiRowsBuffer::FirstRow() { fRowBuffer = 0; }

void TQvMultiRowsBuffer::NextRow() {
  VCL_ASSERT(fAllocated);
  fRowBuffer += size_t(fStructure.RecordSize());
}

void TQvMultiRowsBuffer::Each(const std::function<void(TQvMultiRowsBuffer&)>& AProc) {
  Each([&](TQvMultiRowsBuffer& b, vcl::Integer) { AProc(b); });
}

void TQvMultiRowsBuffer::Each(const std::function<void(TQvMultiRowsBuffer&, vcl::Integer)>& AProc) {
  FirstRow();
  for (vcl::Integer i = 0; i < fRowCount; ++i) {
    AProc(*this, i);
    NextRow();
  }
}

void TQvMultiRowsBuffer::GuessRowsCount(vcl::Integer ACount) {
  VCL_ASSERT(ACount > 0 && fRowCount == 0);
  if (ACount == fAvailableRows && fAllocated) return;
  ClearRowsData();
  fAvailableRows = ACount;
  SetBufferSize(GetRecordSize(), true);
}

void TQvMultiRowsBuffer::AssignFrom(TQvCustomRowBuffer* ARowBuffer) {
  VCL_ASSERT(ARowBuffer);
  if (ARowBuffer == this) return;
  if (auto* multi = dynamic_cast<TQvMultiRowsBuffer*>(ARowBuffer)) {
    Clear();
    fStructure.AssignFrom(&multi->fStructure);
    size_t rec = size_t(fStructure.RecordSize());
    multi->FirstRow();
    for (vcl::Integer r = 0; r < multi->fRowCount; ++r) {
      NewRow();
      if (rec > 0) std::memcpy(fData.data() + fRowBuffer, multi->fData.data() + multi->fRowBuffer, rec);
      CopyRowBlobs(*multi, multi->fRowBuffer, fRowBuffer);
      multi->NextRow();
    }
  } else if (dynamic_cast<TQvRowBuffer*>(ARowBuffer)) {
    VCL_ASSERT(ARowBuffer->Structure().GetStructureCheckSum() == fStructure.GetStructureCheckSum() &&
               ARowBuffer->Structure().RecordSize() == fStructure.RecordSize());
    CopyRecordFrom(*ARowBuffer);
  } else {
    VCL_ASSERT_MSG(false, u"This assignment is not implemented");
  }
}

void TQvMultiRowsBuffer::SaveRows(IQvTCPWriter& AWriter) {
  AWriter.WriteInteger(fRowCount);
  size_t rec = size_t(fStructure.RecordSize());
  for (vcl::Integer r = 0; r < fRowCount; ++r) {
    size_t at = size_t(r) * rec;
    AWriter.WriteBinary(fData.data() + at, static_cast<int32_t>(rec));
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
  ClearRowsData();
  ReadHeader(AReader);
  int32_t rows = AReader.ReadInteger();
  int64_t rec = fStructure.RecordSize();
  // Every row brings at least its record bytes (and a tag for them even when the record is empty).
  CheckAvailable(AReader, rows < 0 ? -1 : int64_t(rows) * std::max<int64_t>(rec, 1));
  fRowCount = 0;
  fAvailableRows = rows;
  SetBufferSize(GetRecordSize(), true);
  for (int32_t r = 0; r < rows; ++r) {
    NewRow();
    AReader.ReadBinary(fData.data() + fRowBuffer, static_cast<int32_t>(rec));
    ReadRowBlobs(AReader, fRowBuffer);
  }
  VCL_ASSERT(fRowCount == rows);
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
  explicit TModifyGuard(bool& AFlag) : fFlag(AFlag), fOld(AFlag) { fFlag = true; }
  ~TModifyGuard() { fFlag = fOld; }

 private:
  bool& fFlag;
  bool fOld;
};
}  // namespace

void TQvInputRowBuffer::SetBufferSize(vcl::Integer ANewSize, bool /*AClear*/) {
  VCL_ASSERT(ANewSize >= 0);
  if (fDataSize >= ANewSize && fAllocated) return;
  if (fDataSize == 0 || !fAllocated) {
    fDataSize = std::max<vcl::Integer>(ANewSize, 1024);
    fData.assign(size_t(fDataSize), 0);
  } else {
    VCL_ASSERT(int64_t(ANewSize) * 2 <= std::numeric_limits<vcl::Integer>::max());
    fDataSize = 2 * ANewSize;
    fData.resize(size_t(fDataSize), 0);
  }
  fAllocated = true;
  fRowBuffer = 0;
  fOldDataSize = fDataSize;
}

void TQvInputRowBuffer::Clear() {
  TQvParamRowBuffer::Clear();
  TModifyGuard guard(fCanModifyStructure);
  fStructure.BeginUpdate();
  fStructure.Clear();
  fStructure.EndUpdate();
  fDataSize = 0;
}

void TQvInputRowBuffer::AssignFrom(TQvCustomRowBuffer* ARowBuffer) {
  VCL_ASSERT(ARowBuffer);
  if (ARowBuffer == this) return;
  FreeRowBuffer();  // the old row's blobs go with it
  fDataSize = 0;
  TModifyGuard guard(fCanModifyStructure);
  TQvParamRowBuffer::AssignFrom(ARowBuffer);
}

void TQvInputRowBuffer::NetSave(IQvTCPWriter&) { VCL_ASSERT_MSG(false, u"NotSupported"); }

vcl::Integer TQvInputRowBuffer::AppendField(vcl::StringView AName, core::TQvDataType AType, vcl::Integer ACapacity) {
  vcl::Integer index;
  {
    TModifyGuard guard(fCanModifyStructure);
    fStructure.BeginUpdate();
    vcl::TScopeExit endUpdate([&] { fStructure.EndUpdate(); });
    index = fStructure.GetFieldCount();
    PQvRowBufferField f = fStructure.AddNewField();
    f->Init(AName, AType, ACapacity);
    fStructure.GrowRecordSize(f->fBufferSize);
    if (AType == core::dtVarBytes || AType == core::dtMemo) fStructure.SetHasBlobs(true);
  }
  SetBufferSize(GetRecordSize(), false);
  return index;
}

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
  VCL_ASSERT(IsFloatType(ADataType));
  vcl::Integer i = AppendField(AName, ADataType, 0);
  SetFloatDataN(i, AValue);
  return i;
}
vcl::Integer TQvInputRowBuffer::NewStrData(vcl::StringView AName, const vcl::String& AValue) {
  return NewStrDataN(AName, TMaybe<vcl::String>::Create(false, AValue));
}
vcl::Integer TQvInputRowBuffer::NewStrDataN(vcl::StringView AName, const TMaybe<vcl::String>& AValue) {
  VCL_ASSERT(AValue.fValue.size() <= size_t(std::numeric_limits<vcl::Integer>::max() / 2 - 16));
  vcl::Integer i = AppendField(AName, core::dtString, static_cast<vcl::Integer>(AValue.fValue.size()));
  SetStrDataN(i, AValue);
  return i;
}
vcl::Integer TQvInputRowBuffer::NewGuidData(vcl::StringView AName, const vcl::TGUID& AValue) {
  return NewStrData(AName, qrl::QRLGuid::Pack(AValue));
}
vcl::Integer TQvInputRowBuffer::NewGuidDataN(vcl::StringView AName, const TMaybe<vcl::TGUID>& AValue) {
  return NewStrDataN(AName, TMaybe<vcl::String>::Create(AValue.IsNothing(), qrl::QRLGuid::Pack(AValue.fValue)));
}
vcl::Integer TQvInputRowBuffer::NewBoolData(vcl::StringView AName, bool AValue) {
  return NewBoolDataN(AName, TMaybe<bool>::Create(false, AValue));
}
vcl::Integer TQvInputRowBuffer::NewBoolDataN(vcl::StringView AName, const TMaybe<bool>& AValue) {
  return NewStrDataN(AName, TMaybe<vcl::String>::Create(AValue.IsNothing(), qrl::QRLBool::ToStr(AValue.fValue)));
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

void TQvInputRowBuffer::NewFromParams(const core::TQvParameters* AParams) {
  if (!AParams) return;
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) NewFromParam(AParams->GetParam(i));
}

void TQvInputRowBuffer::Assign(TQvInputRowBuffer& ASource) {
  VCL_ASSERT(&ASource != this);
  Clear();
  for (vcl::Integer i = 0; i < ASource.Structure().GetFieldCount(); ++i) {
    const auto& f = std::as_const(ASource.Structure()).GetField(i);
    switch (f.fDataType) {
      case core::dtString: NewStrDataN(f.fFieldName, ASource.GetStrDataN(i)); break;
      case core::dtInteger: NewIntDataN(f.fFieldName, ASource.GetIntDataN(i)); break;
      case core::dtInt64: NewInt64DataN(f.fFieldName, ASource.GetInt64DataN(i)); break;
      case core::dtVarBytes: NewBlobDataN(f.fFieldName, ASource.GetBlobDataN(i)); break;
      case core::dtMemo: NewMemoDataN(f.fFieldName, ASource.GetMemoDataN(i)); break;
      case core::dtFloat: case core::dtDate: case core::dtTime: case core::dtDateTime:
        NewFloatDataN(f.fFieldName, ASource.GetFloatDataN(i), core::dtFloat);
        break;
      default: VCL_ASSERT_MSG(false, vcl::IntToStr(static_cast<vcl::Integer>(f.fDataType)));
    }
  }
}

// ---------------------------------------------------------------------------------------------------
// TQvBatchRowsBuffer

void TQvBatchRowsBuffer::CreateStructure(const core::TQvParameters* AParams) {
  VCL_ASSERT(AParams);
  fStructure.BeginUpdate();
  vcl::TScopeExit endUpdate([&] { fStructure.EndUpdate(); });
  fStructure.Clear();
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
    const core::TQvParameter* p = AParams->GetParam(i);
    PQvRowBufferField f = fStructure.AddNewField();
    switch (p->DataType()) {
      case core::dtString: f->Init(p->Name(), core::dtString, 4); break;
      case core::dtBoolean: f->Init(p->Name(), core::dtString, 12); break;
      case core::dtInteger: case core::dtFloat: case core::dtInt64: case core::dtVarBytes: case core::dtMemo:
        f->Init(p->Name(), p->DataType(), 0);
        break;
      case core::dtDate: case core::dtTime: case core::dtDateTime: f->Init(p->Name(), core::dtFloat, 0); break;
      default: VCL_ASSERT_MSG(false, core::QvDataTypeName(p->DataType()));
    }
  }
  fStructure.CalculateRecordSize();
}

void TQvBatchRowsBuffer::NewRowFromParameters(const core::TQvParameters* AParams) {
  VCL_ASSERT(AParams);
  if (fStructure.GetFieldCount() == 0 && fRowCount == 0) CreateStructure(AParams);
  NewRow();
  FillFromParameters(AParams);
}

void TQvBatchRowsBuffer::FillFromParameters(const core::TQvParameters* AParams) {
  VCL_ASSERT(AParams);
  VCL_ASSERT_MSG(AParams->Count() == fStructure.GetFieldCount(), u"Parameters do not match the batch structure");
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
    const core::TQvParameter* p = AParams->GetParam(i);
    const auto& f = Fld(i);
    VCL_ASSERT_MSG(vcl::AnsiSameText(p->Name(), f.fFieldName), u"Parameter " + p->Name() + u" does not match field " + f.fFieldName);
    core::TQvDataType want = p->DataType();
    if (want == core::dtBoolean) want = core::dtString;
    if (want == core::dtDate || want == core::dtTime || want == core::dtDateTime) want = core::dtFloat;
    VCL_ASSERT_MSG(want == f.fDataType, u"Parameter " + p->Name() + u" does not match the type of its field");
  }
  for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
    const core::TQvParameter* p = AParams->GetParam(i);
    switch (Fld(i).fDataType) {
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

TMaybe<vcl::String> TQvBatchRowsBuffer::GetStrDataN(vcl::Integer AIndex) {
  if (Fld(AIndex).fDataType == core::dtString) return BlobAsText(AIndex);
  return TQvMultiRowsBuffer::GetStrDataN(AIndex);
}

void TQvBatchRowsBuffer::SetStrDataN(vcl::Integer AIndex, const TMaybe<vcl::String>& AValue) {
  if (Fld(AIndex).fDataType == core::dtString) return SetMemoDataN(AIndex, AValue);
  TQvMultiRowsBuffer::SetStrDataN(AIndex, AValue);
}

void TQvBatchRowsBuffer::UpdateMaxStrSize() {
  for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i) fStructure.GetField(i)->MaxStrSize = 0;
  if (!fStructure.HasBlobs()) return;
  FirstRow();
  for (vcl::Integer r = 0; r < fRowCount; ++r) {
    for (vcl::Integer i = 0; i < fStructure.GetFieldCount(); ++i) {
      auto* f = fStructure.GetField(i);
      if (f->fDataType == core::dtString) f->MaxStrSize = std::max(f->MaxStrSize, BlobCount(Slot(i)));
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

void CFxBufferFunc::CreateParametersFromRowBuffer(TQvCustomRowBuffer* ARowBuffer, core::TQvParameters* AParams) {
  VCL_ASSERT(ARowBuffer && AParams);
  AParams->Clear();
  for (vcl::Integer i = 0; i < ARowBuffer->Structure().GetFieldCount(); ++i) {
    const auto& f = std::as_const(ARowBuffer->Structure()).GetField(i);
    GetParam(ARowBuffer, i, AParams->NewFromDataType(f.fDataType, f.fFieldName));
  }
}

}  // namespace backend
