#include "dynsql/QvCustomDataSet.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "base/ComponentWatch.h"
#include "base/DateUtils.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "core/QvError.h"
#include "dynsql/DynSqlTexts.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QRLStream.h"
#include "runtime/QvApplicationContext.h"

namespace dynsql {

using vcl::Byte;
using vcl::Integer;
using vcl::String;
using vcl::TField;
using vcl::TRecordBuffer;

namespace {

template <class T>
T LoadAt(const Byte* AP) {
  T v;
  std::memcpy(&v, AP, sizeof v);
  return v;
}
template <class T>
void StoreAt(Byte* AP, T AV) {
  std::memcpy(AP, &AV, sizeof AV);
}

constexpr Integer kRecInfoSize = 16;
constexpr Integer kBookmarkFlagByte = 8;
constexpr vcl::Int64 kMSecsPerDay = vcl::MSecsPerDay;
// The milliseconds a stored date and time may count: a value beyond them cannot be converted.
constexpr double kMaxStampMSecs = 9.0e15;

// A native date, time or date-time as a day number (day 1 = 0001-01-01) and milliseconds of the day.
struct TStamp {
  vcl::Int64 Date = 0;
  vcl::Int64 Time = 0;
};

TStamp ReadStamp(vcl::TFieldType AType, const Byte* AData) {
  TStamp s;
  switch (AType) {
    case vcl::ftDate: s.Date = LoadAt<int32_t>(AData); break;
    case vcl::ftTime: s.Date = vcl::DateDelta; s.Time = LoadAt<int32_t>(AData); break;
    default: {
      const double ms = LoadAt<double>(AData);
      if (ms != 0 && std::isfinite(ms) && std::fabs(ms) < kMaxStampMSecs) {
        const auto total = static_cast<vcl::Int64>(ms);
        s.Date = total / kMSecsPerDay;
        s.Time = total % kMSecsPerDay;
      }
      break;
    }
  }
  if (s.Time < 0) s.Time = 0;
  if (s.Date < 1) s.Date = 1;
  return s;
}

void WriteStamp(vcl::TFieldType AType, const TStamp& AStamp, Byte* AData) {
  switch (AType) {
    case vcl::ftDate: StoreAt<int32_t>(AData, static_cast<int32_t>(AStamp.Date)); break;
    case vcl::ftTime: StoreAt<int32_t>(AData, static_cast<int32_t>(AStamp.Time)); break;
    default: StoreAt<double>(AData, static_cast<double>(AStamp.Date * kMSecsPerDay + AStamp.Time)); break;
  }
}

bool IsDateType(vcl::TFieldType AType) {
  return AType == vcl::ftDate || AType == vcl::ftTime || AType == vcl::ftDateTime;
}

vcl::TDateTime StampToDateTime(const TStamp& AStamp) {
  const double day = static_cast<double>(AStamp.Date - vcl::DateDelta);
  const double frac = static_cast<double>(AStamp.Time) / kMSecsPerDay;
  return day >= 0 ? day + frac : day - frac;
}

TStamp DateTimeToStamp(vcl::TDateTime AValue) {
  TStamp s;
  // A value that cannot be converted (not a number, or beyond what a stored value may count) gives
  // the empty stamp, as a stored value that cannot be read does.
  if (!std::isfinite(AValue) || std::fabs(AValue) * kMSecsPerDay >= kMaxStampMSecs) return s;
  double day = std::trunc(AValue);
  vcl::Int64 ms = std::llround(std::fabs(AValue - day) * kMSecsPerDay);
  if (ms >= kMSecsPerDay) {
    ms -= kMSecsPerDay;
    day += AValue < 0 ? -1 : 1;
  }
  s.Date = static_cast<vcl::Int64>(day) + vcl::DateDelta;
  s.Time = ms;
  return s;
}

bool IsMasterFieldSeparator(char16_t AC) { return AC == u';' || AC == u',' || AC == u' ' || AC == u'\r' || AC == u'\n'; }

std::vector<String> SplitMasterFields(const String& AText) {
  std::vector<String> names;
  String cur;
  for (char16_t c : AText) {
    if (IsMasterFieldSeparator(c)) {
      if (!cur.empty()) names.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) names.push_back(std::move(cur));
  return names;
}

[[noreturn]] void FieldError(const String& AText, const TField& AField, const vcl::TComponent* AComponent) {
  vcl::DatabaseError(vcl::Format(AText, {AField.DisplayName()}), AComponent);
}

qrl::TQvCustomLog* gDataSetLog = nullptr;

}  // namespace

// ---- conversions

std::unique_ptr<core::TQvParameter> NewParameterForFieldType(vcl::TFieldType AFieldType, vcl::StringView AName) {
  using namespace vcl;
  core::TQvDataType t;
  switch (AFieldType) {
    case ftString: case ftWideString: t = core::dtString; break;
    case ftSmallint: t = core::dtSmallint; break;
    case ftInteger: t = core::dtInteger; break;
    case ftWord: t = core::dtWord; break;
    case ftBoolean: t = core::dtBoolean; break;
    case ftFloat: t = core::dtFloat; break;
    case ftCurrency: t = core::dtCurrency; break;
    case ftBCD: t = core::dtBCD; break;
    case ftDate: t = core::dtDate; break;
    case ftTime: t = core::dtTime; break;
    case ftDateTime: t = core::dtDateTime; break;
    case ftBytes: t = core::dtBytes; break;
    case ftVarBytes: t = core::dtVarBytes; break;
    case ftAutoInc: t = core::dtAutoInc; break;
    case ftBlob: t = core::dtBlob; break;
    case ftMemo: case ftWideMemo: t = core::dtMemo; break;
    case ftGraphic: t = core::dtGraphic; break;
    case ftFmtMemo: t = core::dtFmtMemo; break;
    case ftTypedBinary: t = core::dtTypedBinary; break;
    case ftCursor: t = core::dtCursor; break;
    case ftLargeint: t = core::dtInt64; break;
    default: return nullptr;
  }
  // The parameter layer has no class of its own for BCD and auto-increment values: an 8-byte count
  // of 1/10 000 travels as a currency, an auto-increment number as an integer.
  if (t == core::dtBCD) t = core::dtCurrency;
  if (t == core::dtAutoInc) t = core::dtInteger;
  return std::unique_ptr<core::TQvParameter>(core::TQvParameter::CreateFromDataType(t, AName));
}

void FieldDataToParameter(core::TQvParameter* AParam, TField& AField, const Byte* AData) {
  using namespace vcl;
  if (!AParam) return;
  if (AField.IsBlob()) {
    auto* blob = dynamic_cast<TBlobField*>(&AField);
    auto* raw = dynamic_cast<core::TQvRawParameter*>(AParam);
    auto* memo = dynamic_cast<core::TQvCustomMemoParameter*>(AParam);
    if (!blob || (!raw && !memo)) throw cmpl::EQvDataSetException(SFieldToParamsFailed);
    qrl::TQRLMemoryStream stream;
    blob->SaveToStream(stream);
    stream.SetPosition(0);
    if (raw) raw->LoadDataFromStream(stream);
    else memo->LoadDataFromStream(stream);
    return;
  }
  if (!AData) return;
  switch (AField.DataType()) {
    case ftString: VCL_ASSERT_MSG(false, u"Unsuported data type ftString.");
    case ftInteger: AParam->SetAsInteger(LoadAt<int32_t>(AData)); break;
    // Widened by value: two raw bytes in a four-byte integer would lose the sign of a small integer.
    case ftSmallint: AParam->SetAsInteger(LoadAt<int16_t>(AData)); break;
    case ftWord: AParam->SetAsInteger(LoadAt<uint16_t>(AData)); break;
    // A currency field holds a double (as ParameterToFieldData writes it), not the parameter's
    // scaled integer. A double holds neither the ends of the currency range nor every decimal of a
    // large amount: a currency parameter that reads as the field's double keeps its own amount (the
    // field was left as it was read), and the double of an end of the range is that end.
    case ftCurrency: {
      const double value = LoadAt<double>(AData);
      if (AParam->DataType() == core::dtCurrency) {
        if (AParam->AsFloat() == value) break;
        if (value == MaxCurrency.ToDouble() || value == MinCurrency.ToDouble()) {
          AParam->SetAsCurrency(value > 0 ? MaxCurrency : MinCurrency);
          break;
        }
      }
      AParam->SetAsFloat(value);
      break;
    }
    case ftBoolean: AParam->SetAsBoolean(AData[0] != 0); break;
    case ftFloat: AParam->SetAsFloat(LoadAt<double>(AData)); break;
    case ftDate: case ftTime: case ftDateTime:
      AParam->SetAsDateTime(StampToDateTime(ReadStamp(AField.DataType(), AData)));
      break;
    case ftWideString: {
      const Integer chars = AField.DataSize() / 2;
      Integer n = 0;
      while (n < chars && LoadAt<char16_t>(AData + 2 * n) != 0) ++n;
      AParam->SetData(AData, n * 2);
      break;
    }
    case ftLargeint: AParam->SetAsInt64(LoadAt<int64_t>(AData)); break;
    default: AParam->SetData(AData, AField.DataSize()); break;
  }
}

void ParameterToFieldData(const core::TQvParameter* AParam, const TField& AField, Byte* AData) {
  using namespace vcl;
  if (!AParam || !AData) return;
  switch (AField.DataType()) {
    case ftString: VCL_ASSERT_MSG(false, u"Unsuported data type ftString.");
    case ftSmallint: case ftWord: {
      // Two bytes of a number the field cannot hold would show another number: it is refused.
      const Integer value = AParam->AsInteger();
      Int64 low, high;
      IntegerFieldTypeRange(AField.DataType(), low, high);
      if (value < low || value > high) IntegerFieldRangeError(AField, value, low, high);
      StoreAt<uint16_t>(AData, static_cast<uint16_t>(value));
      break;
    }
    case ftInteger: StoreAt<int32_t>(AData, AParam->AsInteger()); break;
    case ftBoolean: AData[0] = AParam->AsBoolean() ? 1 : 0; break;
    case ftFloat: case ftCurrency: StoreAt<double>(AData, AParam->AsFloat()); break;
    case ftDate: case ftTime: case ftDateTime:
      WriteStamp(AField.DataType(), DateTimeToStamp(AParam->AsDateTime()), AData);
      break;
    case ftWideString: {
      const Integer size = AField.DataSize();
      std::memset(AData, 0, static_cast<size_t>(size));
      // The terminating zero stays: at most size - 2 bytes of text.
      const Integer n = std::min<Integer>(AParam->DataSize(), size - 2) & ~1;
      if (n > 0) AParam->GetData(AData, n);
      // Cut inside a pair, the text ends before the character (never with half of it).
      if (n >= 2 && n < AParam->DataSize()) {
        const char16_t last = LoadAt<char16_t>(AData + n - 2);
        if (last >= 0xD800 && last <= 0xDBFF) StoreAt<char16_t>(AData + n - 2, 0);
      }
      break;
    }
    case ftLargeint: StoreAt<int64_t>(AData, AParam->AsInt64()); break;
    default: {
      std::memset(AData, 0, static_cast<size_t>(AField.DataSize()));
      AParam->GetData(AData, AField.DataSize());
      break;
    }
  }
}

namespace {

// Whether AData is what AParam shows in AField, that is, the field was left as it was read. A field
// can hold less than the value (a text cut to the field's size, a date and time without its time, a
// fraction or a large number in a narrower number): written back, that lesser value would take the
// value's place.
bool ShowsAsRead(const core::TQvParameter& AParam, const TField& AField, const Byte* AData) {
  const Integer size = AField.DataSize();
  if (size <= 0) return false;
  std::vector<Byte> shown(static_cast<size_t>(size), 0);
  try {
    ParameterToFieldData(&AParam, AField, shown.data());
  } catch (const vcl::Exception&) {
    return false;
  }
  return std::memcmp(shown.data(), AData, shown.size()) == 0;
}

}  // namespace

std::unique_ptr<core::TQvParameter> FieldToParameter(TField& AField) {
  auto param = NewParameterForFieldType(AField.DataType(), AField.FieldName());
  if (!param) return nullptr;
  if (AField.IsBlob()) {
    FieldDataToParameter(param.get(), AField, nullptr);
    return param;
  }
  std::vector<Byte> data(static_cast<size_t>(std::max<Integer>(AField.DataSize(), 0)) + 1, 0);
  AField.GetData(data.data());
  FieldDataToParameter(param.get(), AField, data.data());
  return param;
}

// ---- TQvMasterDataLink

TQvMasterDataLink::TQvMasterDataLink(TQvCustomDataSet* ADataSet)
    : FDataSet(ADataSet), FMasterFields(std::make_unique<core::TQvParameters>()) {}

TQvMasterDataLink::~TQvMasterDataLink() = default;

vcl::TDataSet* TQvMasterDataLink::GetDetailDataSet() const { return FDataSet; }

void TQvMasterDataLink::ReadMasterValues(core::TQvParameters& AParams) const {
  AParams.Clear();
  vcl::TDataSource* source = FDataSet->GetDataSource();
  vcl::TDataSet* master = source ? source->DataSet() : nullptr;
  if (!master || !master->Active()) return;
  for (const String& name : SplitMasterFields(FDataSet->MasterFields())) {
    auto param = FieldToParameter(master->FieldByName(name));
    if (param) AParams.Add(param.release());
  }
}

void TQvMasterDataLink::FollowMaster(const core::TQvParameters& ABefore) {
  // A refresh the detail refuses (vetoed, or its pending record refused) leaves it showing the rows
  // of the values it had: the link keeps those, so that the master's next change tries again. A
  // handler of the refresh may free the detail and this link with it (its form closed for good).
  const vcl::TComponentWatch<TQvCustomDataSet> detail(FDataSet);
  vcl::TScopeExit keep([&] {
    if (detail) FMasterFields->Assign(&ABefore);
  });
  FDataSet->Refresh();
  keep.Dismiss();
}

void TQvMasterDataLink::ActiveChanged() {
  core::TQvParameters before;
  before.Assign(FMasterFields.get());
  if (!FDataSet->MasterFields().empty() && FDataSet->Active()) ReadMasterValues(*FMasterFields);
  if (FDataSet->Active() && Active()) FollowMaster(before);
}

void TQvMasterDataLink::CheckBrowseMode() {
  if (FDataSet->Active()) FDataSet->CheckBrowseMode();
}

void TQvMasterDataLink::RecordChanged(TField*) {
  if (FDataSet->MasterFields().empty() || !FDataSet->Active()) return;
  core::TQvParameters now;
  ReadMasterValues(now);
  core::TQvParameters before;
  before.Assign(FMasterFields.get());
  bool moved = false;
  if (FMasterFields->Count() == 0 || !core::SameParameters(FMasterFields.get(), &now)) {
    FMasterFields->Assign(&now);
    moved = true;
  }
  vcl::TDataSet* master = DataSet();
  if (!moved) {
    // An object dataset re-reading its current item asks its details to follow even when the
    // master values stayed.
    if (auto* q = dynamic_cast<TQvCustomDataSet*>(master)) moved = q->RefreshCurrentItemModeActive();
  }
  // A master left without records (its last one deleted, all filtered out) is followed as well: its
  // detail must not go on showing the rows of a record that is gone.
  if (moved && master) FollowMaster(before);
}

// ---- TQvBlobStream

TQvBlobStream::TQvBlobStream(TField* AField, vcl::TBlobStreamMode AMode)
    : vcl::TDataSetBlobStream(*AField->DataSet(), AMode),
      FField(AField),
      FDataSet(dynamic_cast<TQvCustomDataSet*>(AField->DataSet())),
      FFieldNo(AField->FieldNo()) {
  VCL_ASSERT(FDataSet != nullptr);
  if (AMode != vcl::bmRead) {
    // A value is written only into a record being edited, as every other field write: written while
    // browsing it would be lost at the next scroll (or reach an object nobody edits).
    const vcl::TDataSetState st = FDataSet->State();
    if (st != vcl::dsEdit && st != vcl::dsInsert)
      TQvCustomDataSet::RaiseDatabaseError(u"Dataset not in edit or insert mode", nullptr, 0);
    if (FField->ReadOnly()) FieldError(u"Field '%s' cannot be modified", *FField, FDataSet);
  }
  TRecordBuffer b = nullptr;
  if (FDataSet->GetAccessBuffer(b)) {
    if (FDataSet->State() == vcl::dsFilter) FieldError(u"Cannot access field '%s' in a filter", *FField, FDataSet);
    Open(b);
    if (AMode == vcl::bmWrite) Truncate();
  }
}

TQvBlobStream::~TQvBlobStream() {
  if (!Opened() || !FModified) return;
  try {
    FDataSet->BlobModified(FField);
    FDataSet->DataEvent(vcl::deFieldChange, reinterpret_cast<vcl::NativeInt>(FField));
  } catch (...) {
    vcl::Application()->HandleException(FDataSet);
  }
}

vcl::TStream* TQvBlobStream::Cache() const { return &FDataSet->GetBlobCacheStream(FField, Buffer()); }

vcl::Int64 TQvBlobStream::Size() { return Opened() ? Cache()->Size() : 0; }

Integer TQvBlobStream::Read(void* ABuffer, Integer ACount) {
  if (Mode() == vcl::bmWrite) FieldError(u"Field '%s' cannot be read", *FField, FDataSet);
  if (!Opened()) return 0;
  vcl::TStream* s = Cache();
  s->SetPosition(FPosition);
  const Integer n = s->Read(ABuffer, ACount);
  FPosition = s->Position();
  return n;
}

Integer TQvBlobStream::Write(const void* ABuffer, Integer ACount) {
  if (Mode() == vcl::bmRead) FieldError(u"Field '%s' cannot be modified", *FField, FDataSet);
  if (!Opened()) return 0;
  vcl::TStream* s = Cache();
  s->SetPosition(FPosition);
  const Integer n = s->Write(ABuffer, ACount);
  FPosition = s->Position();
  FModified = true;
  FDataSet->FieldDataChanged(FField, FDataSet->ActiveBuffer());
  return n;
}

vcl::Int64 TQvBlobStream::Seek(vcl::Int64 AOffset, vcl::TSeekOrigin AOrigin) {
  switch (AOrigin) {
    case vcl::soBeginning: FPosition = AOffset; break;
    case vcl::soCurrent: FPosition += AOffset; break;
    case vcl::soEnd: FPosition = Size() + AOffset; break;
  }
  if (FPosition < 0) FPosition = 0;
  return FPosition;
}

void TQvBlobStream::Truncate() {
  if (Mode() == vcl::bmRead) FieldError(u"Field '%s' cannot be modified", *FField, FDataSet);
  if (!Opened()) return;
  Cache()->SetSize(FPosition);
  FModified = true;
}

// ---- TQvCustomDataSet

TQvCustomDataSet::TQvCustomDataSet(vcl::TComponent* AOwner)
    : cmpl::TQvCommonDataSet(AOwner),
      FMasterLink(std::make_unique<TQvMasterDataLink>(this)),
      FDataParams(std::make_unique<core::TQvParameters>()) {}

TQvCustomDataSet::~TQvCustomDataSet() {
  // The record overridables are this class's: close while they can still be reached.
  try {
    Close();
  } catch (...) {
  }
  FMasterLink.reset();
  FDataParams.reset();
}

vcl::HRESULT TQvCustomDataSet::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  if (AIID == IQvProfilerProperty::IID) {
    *AObj = static_cast<IQvProfilerProperty*>(this);
    return vcl::S_OK;
  }
  return cmpl::TQvCommonDataSet::QueryInterface(AIID, AObj);
}

qrl::TQvCustomLog* TQvCustomDataSet::DataSetLog() { return gDataSetLog; }

void TQvCustomDataSet::InitializeUnit() {
  if (!gDataSetLog) gDataSetLog = qrl::NewLog<qrl::TQvDatasetLog>(u"DataSet", true);
}

void TQvCustomDataSet::FinalizeUnit() {
  if (gDataSetLog) gDataSetLog->Free();
  gDataSetLog = nullptr;
}

void TQvCustomDataSet::WriteMasterFields(const String& AValue) {
  CheckInactive();
  FMasterFields = AValue;
}

void TQvCustomDataSet::WriteMasterSource(vcl::TDataSource* AValue) {
  if (AValue && IsLinkedTo(AValue)) RaiseDatabaseError(u"Circular datalinks are not allowed", this, 0);
  FMasterLink->SetDataSource(AValue);
}

void TQvCustomDataSet::WriteDataParams(const core::TQvParameters& AValue) { FDataParams->Assign(&AValue); }

void TQvCustomDataSet::RaiseDatabaseError(const String& AMessage, const vcl::TComponent* AComponent,
                                          Integer AErrorCode) {
  if (AComponent && !AComponent->Name().empty()) throw EQvDatabaseError(AComponent->Name() + u": " + AMessage, AErrorCode);
  throw EQvDatabaseError(AMessage, AErrorCode);
}

void TQvCustomDataSet::RaiseRecordTooBig() { throw cmpl::EQvDataSetException(SRowBufferTooLarge); }

// -- layout

void TQvCustomDataSet::InitRecordLayout(bool ABuild) {
  FOffsets.clear();
  FRowParams.clear();
  FRowParamsStamp = {};
  FLayoutBuilt = false;
  if (!ABuild) return;
  FOffsets.assign(static_cast<size_t>(FieldCount()), 0);
  Integer size = 0;
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    FOffsets[static_cast<size_t>(i)] = size;
    if (f.FieldNo() > 0 && !f.IsBlob()) {
      if (size + f.DataSize() > 0xFFFF) RaiseRecordTooBig();
      size += f.DataSize();
    }
  }
  FRecordSize = size;
  FBlobCacheOfs = FRecordSize + CalcFieldsSize();
  FRecInfoOfs = FBlobCacheOfs + 8 * BlobFieldCount();
  CalcRecBufSize();
  // Every offset is 16 bits wide: the whole buffer must fit as well.
  if (FRecBufSize > 0xFFFF) RaiseRecordTooBig();
  FLayoutBuilt = true;
}

void TQvCustomDataSet::CalcRecBufSize() {
  FBookmarkOfs = FRecInfoOfs + kRecInfoSize;
  FRecBufSize = FBookmarkOfs + BookmarkSize();
}

Integer TQvCustomDataSet::FieldOffset(const TField* AField) const {
  const Integer i = AField->Index();
  VCL_ASSERT(i >= 0 && static_cast<size_t>(i) < FOffsets.size());
  return FOffsets[static_cast<size_t>(i)];
}

// -- buffers

TRecordBuffer TQvCustomDataSet::AllocRecordBuffer() { return new Byte[static_cast<size_t>(FRecBufSize)](); }

void TQvCustomDataSet::FreeRecordBuffer(TRecordBuffer& ABuffer) {
  if (!ABuffer) return;
  ClearBlobCache(ABuffer);
  delete[] ABuffer;
  ABuffer = nullptr;
}

void TQvCustomDataSet::InitRecord(TRecordBuffer ABuffer) {
  ClearBlobCache(ABuffer);
  cmpl::TQvCommonDataSet::InitRecord(ABuffer);
}

void TQvCustomDataSet::InternalInitRecord(TRecordBuffer ABuffer) {
  std::memset(ABuffer, 0, static_cast<size_t>(FRecBufSize));
}

void TQvCustomDataSet::ClearCalcFields(TRecordBuffer ABuffer) {
  const Integer n = CalcFieldsSize();
  if (n <= 0) {
    FOldCalcFieldsBuffer.clear();
    return;
  }
  Byte* p = ABuffer + FRecordSize;
  FOldCalcFieldsBuffer.assign(p, p + n);
  std::memset(p, 0, static_cast<size_t>(n));
}

Byte* TQvCustomDataSet::BlobSlot(const TField* AField, TRecordBuffer ABuffer) {
  VCL_ASSERT(AField->Offset() >= 0 && AField->Offset() < BlobFieldCount());
  return ABuffer + FBlobCacheOfs + 8 * AField->Offset();
}

vcl::TStream& TQvCustomDataSet::GetBlobCacheStream(const TField* AField, TRecordBuffer ABuffer) {
  // The slot need not be aligned: the reference is copied in and out.
  Byte* slot = BlobSlot(AField, ABuffer);
  auto* stream = LoadAt<vcl::TStream*>(slot);
  if (!stream) {
    stream = new qrl::TQRLMemoryStream();
    StoreAt<vcl::TStream*>(slot, stream);
  }
  return *stream;
}

void TQvCustomDataSet::ClearBlobCache(TRecordBuffer ABuffer) {
  if (!ABuffer || !FLayoutBuilt) return;
  for (Integer i = 0; i < BlobFieldCount(); ++i) {
    Byte* slot = ABuffer + FBlobCacheOfs + 8 * i;
    delete LoadAt<vcl::TStream*>(slot);
    StoreAt<vcl::TStream*>(slot, nullptr);
  }
}

void TQvCustomDataSet::GetBookmarkData(TRecordBuffer ABuffer, void* AData) {
  std::memcpy(AData, ABuffer + FBookmarkOfs, static_cast<size_t>(BookmarkSize()));
}

void TQvCustomDataSet::SetBookmarkData(TRecordBuffer ABuffer, const void* AData) {
  std::memcpy(ABuffer + FBookmarkOfs, AData, static_cast<size_t>(BookmarkSize()));
}

vcl::TBookmarkFlag TQvCustomDataSet::GetBookmarkFlag(TRecordBuffer ABuffer) {
  return static_cast<vcl::TBookmarkFlag>(ABuffer[FRecInfoOfs + kBookmarkFlagByte]);
}

void TQvCustomDataSet::SetBookmarkFlag(TRecordBuffer ABuffer, vcl::TBookmarkFlag AValue) {
  ABuffer[FRecInfoOfs + kBookmarkFlagByte] = static_cast<Byte>(AValue);
}

void TQvCustomDataSet::InternalSetToRecord(TRecordBuffer ABuffer) {
  std::vector<Byte> bookmark(ABuffer + FBookmarkOfs, ABuffer + FBookmarkOfs + BookmarkSize());
  InternalGotoBookmark(bookmark.data());
}

void TQvCustomDataSet::InternalRefresh() {
  // AfterClose, AfterOpen or AfterScroll may free the dataset (its form closed for good): the
  // refresh is then given up with EAbort, touching nothing more of it.
  if (!vcl::Survives(this, [this] { Close(); }) || !vcl::Survives(this, [this] { Open(); }))
    vcl::Abort();
  // The rows are read again from the first: the cursor goes before it, wherever the window of
  // records that opening read ahead for a control left it.
  InternalFirst();
}

void TQvCustomDataSet::InternalHandleException() { vcl::Application()->HandleException(this); }

// -- field access

bool TQvCustomDataSet::GetAccessBuffer(TRecordBuffer& ABuffer) {
  ABuffer = nullptr;
  switch (State()) {
    case vcl::dsBrowse:
      if (ActiveRecord() < BufferedRecordCount()) ABuffer = ActiveBuffer();
      break;
    case vcl::dsEdit: case vcl::dsInsert: case vcl::dsNewValue: case vcl::dsOldValue:
      ABuffer = ActiveBuffer();
      break;
    case vcl::dsCalcFields: ABuffer = CalcBuffer(); break;
    // This class's own filter run, or else a search of the dataset layer reading its scan buffer.
    case vcl::dsFilter: ABuffer = FFilterBuffer ? FFilterBuffer : FilterBuffer(); break;
    case vcl::dsSetKey:
      // The key buffer of the dataset layer has this class's layout, so key entry works on it.
      ABuffer = GetActiveRecBuf();
      break;
    default: break;
  }
  return ABuffer != nullptr;
}

void TQvCustomDataSet::PrepareFieldData(const TField* AField, Byte* AData) {
  VCL_ASSERT(AField != nullptr);
  VCL_ASSERT(AData != nullptr);
}

bool TQvCustomDataSet::GetFieldData(const TField* AField, void* ABuffer) {
  if (!ABuffer) return true;
  TRecordBuffer b = nullptr;
  if (!GetAccessBuffer(b)) return false;
  if (AField->FieldNo() <= 0) {
    switch (State()) {
      case vcl::dsBrowse: case vcl::dsEdit: case vcl::dsInsert: case vcl::dsCalcFields: case vcl::dsFilter: break;
      default: VCL_ASSERT_MSG(false, SUnknownDataSetState);
    }
    const Byte* p = b + FRecordSize + AField->Offset();
    if (p[0] == 0) return false;
    std::memcpy(ABuffer, p + 1, static_cast<size_t>(AField->DataSize()));
    return true;
  }
  Byte* p = b + FieldOffset(AField);
  PrepareFieldData(AField, p);
  std::memcpy(ABuffer, p, static_cast<size_t>(AField->DataSize()));
  if (IsDateType(AField->DataType())) {
    auto* out = static_cast<Byte*>(ABuffer);
    WriteStamp(AField->DataType(), ReadStamp(AField->DataType(), out), out);
  }
  return true;
}

void TQvCustomDataSet::SetFieldData(TField* AField, const void* ABuffer) {
  const vcl::TDataSetState st = State();
  switch (st) {
    case vcl::dsEdit: case vcl::dsInsert: case vcl::dsSetKey: case vcl::dsCalcFields: case vcl::dsFilter:
    case vcl::dsNewValue: case vcl::dsInternalCalc:
      break;
    default:
      RaiseDatabaseError(u"Dataset not in edit or insert mode", nullptr, 0);
  }
  TRecordBuffer b = nullptr;
  if (!GetAccessBuffer(b)) RaiseDatabaseError(u"Dataset not in edit or insert mode", nullptr, 0);
  const size_t size = static_cast<size_t>(AField->DataSize());
  bool changed = true;
  if (AField->FieldNo() <= 0) {
    Byte* p = b + FRecordSize + AField->Offset();
    p[0] = ABuffer ? 1 : 0;
    if (ABuffer) std::memcpy(p + 1, ABuffer, size);
    const auto n = static_cast<size_t>(CalcFieldsSize());
    if (FOldCalcFieldsBuffer.size() == n) {
      const Byte* old = FOldCalcFieldsBuffer.data() + AField->Offset();
      if (old[0] == 0 && !ABuffer) changed = false;
      else if (old[0] != 0 && ABuffer && std::memcmp(old + 1, ABuffer, size) == 0) changed = false;
    }
  } else {
    if (st == vcl::dsCalcFields) RaiseDatabaseError(u"Dataset not in edit or insert mode", nullptr, 0);
    if (AField->ReadOnly() && st != vcl::dsSetKey && st != vcl::dsFilter)
      FieldError(u"Field '%s' cannot be modified", *AField, this);
    ValidateFieldValue(AField, ABuffer);
    if (AField->FieldKind() != vcl::fkInternalCalc) {
      Byte* p = b + FieldOffset(AField);
      if (ABuffer) std::memcpy(p, ABuffer, size);
      else std::memset(p, 0, size);
    }
    if (st == vcl::dsEdit || st == vcl::dsInsert || st == vcl::dsSetKey) FieldDataChanged(AField, b);
  }
  if (changed && st != vcl::dsCalcFields && st != vcl::dsFilter && st != vcl::dsNewValue)
    DataEvent(vcl::deFieldChange, reinterpret_cast<vcl::NativeInt>(AField));
}

std::unique_ptr<vcl::TStream> TQvCustomDataSet::CreateBlobStream(TField* AField, vcl::TBlobStreamMode AMode) {
  return std::make_unique<TQvBlobStream>(AField, AMode);
}

// -- parameters and buffers

void TQvCustomDataSet::BufferToParameters(core::TQvParameters& AParams, TRecordBuffer ABuffer, bool AWithBlobs) {
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    if (f.FieldNo() <= 0) continue;
    core::TQvParameter* p = AParams.ParamByName(f.FieldName());
    if (!p) continue;
    if (!f.IsBlob()) {
      const Byte* data = ABuffer + FieldOffset(&f);
      if (!ShowsAsRead(*p, f, data)) FieldDataToParameter(p, f, data);
    } else if (AWithBlobs) {
      vcl::TStream& s = GetBlobCacheStream(&f, ABuffer);
      if (auto* raw = dynamic_cast<core::TQvRawParameter*>(p)) raw->LoadDataFromStream(s);
      else if (auto* memo = dynamic_cast<core::TQvCustomMemoParameter*>(p)) memo->LoadDataFromStream(s);
    }
  }
}

void TQvCustomDataSet::ParametersToBuffer(const core::TQvParameters& AParams, TRecordBuffer ABuffer, bool AWithBlobs,
                                          bool ADetectChanges) {
  if (FRecursionCnt == 0) FWithChangeFields = ADetectChanges;
  ++FRecursionCnt;
  // A field's OnChange may free the dataset (its form closed for good): the copy is then given up
  // with EAbort and nothing of the dataset is touched. Watched only once a change is reported.
  std::optional<vcl::TComponentWatch<TQvCustomDataSet>> self;
  vcl::TScopeExit depth([&] {
    if (self && !*self) return;
    if (--FRecursionCnt == 0) FWithChangeFields = false;
  });
  // The row's parameters per field are looked up again only when its members have changed since
  // (the row is made again for another object, a handler takes a member out); a field's OnChange
  // may change them half-way through the copy. Other lists are looked up by name.
  const bool byField = &AParams == &GetRow();
  vcl::IPtr<core::TQvParameters::IQvFastFind> index;
  if (!byField) index = AParams.FastFind();
  for (Integer i = 0; i < FieldCount(); ++i) {
    TField& f = Fields(i);
    if (f.FieldNo() <= 0) continue;
    core::TQvParameter* p = nullptr;
    if (byField) {
      if (!FRowParamsStamp.Matches(AParams) || FRowParams.size() != static_cast<size_t>(FieldCount())) {
        FRowParams.assign(static_cast<size_t>(FieldCount()), nullptr);
        for (Integer j = 0; j < FieldCount(); ++j)
          if (Fields(j).FieldNo() > 0) FRowParams[static_cast<size_t>(j)] = AParams.ParamByName(Fields(j).FieldName());
        FRowParamsStamp = AParams.MembersStamp();
      }
      p = FRowParams[static_cast<size_t>(i)];
    } else {
      index->Find(f.FieldName(), p);
    }
    if (!p) continue;
    if (!f.IsBlob()) {
      Byte* data = ABuffer + FieldOffset(&f);
      // A change is what the field shows changing: a value it cannot show whole (a text longer than
      // the field) copied in again is none.
      const bool differs = FWithChangeFields && !ShowsAsRead(*p, f, data);
      ParameterToFieldData(p, f, data);
      if (differs) {
        if (!self) self.emplace(this);
        f.Change();
        if (!*self) vcl::Abort();
      }
    } else if (AWithBlobs) {
      vcl::TStream& s = GetBlobCacheStream(&f, ABuffer);
      if (auto* raw = dynamic_cast<const core::TQvRawParameter*>(p)) raw->SaveDataToStream(s);
      else if (auto* memo = dynamic_cast<const core::TQvCustomMemoParameter*>(p)) memo->SaveDataToStream(s);
    }
  }
}

// -- filtering

bool TQvCustomDataSet::FilterRecord(TRecordBuffer ABuffer) {
  if (!Filtered() || !OnFilterRecord) return true;
  const bool wasModified = Modified();
  bool accept = true;
  FFilterBuffer = ABuffer;
  const vcl::TDataSetState old = SetTempState(vcl::dsFilter);
  // The handler may free the dataset (its form closed for good): the read is then given up with
  // EAbort, and nothing of the dataset is put back or reported.
  const vcl::TComponentWatch<TQvCustomDataSet> self(this);
  {
    vcl::TScopeExit restore([&] {
      if (!self) return;
      RestoreState(old);
      FFilterBuffer = nullptr;
    });
    try {
      OnFilterRecord(this, accept);
    } catch (...) {
      if (self) vcl::Application()->HandleException(this);
    }
  }
  if (!self) vcl::Abort();
  if (wasModified) SetModifiedFlag(true);
  return accept;
}

bool TQvCustomDataSet::IsRecordAccepted() {
  if (!Filtered() || !OnFilterRecord) return true;
  TRecordBuffer b = ActiveBuffer();
  return b ? FilterRecord(b) : true;
}

// -- profiler, log, parent form

vcl::IPtr<profiler::IQvProfiler> TQvCustomDataSet::GetProfiler() {
  if (!FProfiler) {
    if (auto ctx = qrl::GetGlobalAppContext()) {
      if (auto ace = ctx->TryGetExtension<profiler::IQvProfilerACe>()) FProfiler = ace->GetDataSetProfiler();
    }
  }
  return FProfiler;
}

void TQvCustomDataSet::ProfilerEnter(const String& AMethod) {
  if (auto p = GetProfiler()) p->EnterProc(ClassName(), AMethod, nullptr);
}

void TQvCustomDataSet::ProfilerExit(const String& AMethod) {
  if (auto p = GetProfiler()) p->ExitProc(ClassName(), AMethod, nullptr);
}

TQvCustomDataSet::TProfiledSection::TProfiledSection(TQvCustomDataSet& ADataSet, String AMethod)
    : FProfiler(ADataSet.GetProfiler()), FClassName(ADataSet.ClassName()), FMethod(std::move(AMethod)) {
  if (FProfiler) FProfiler->EnterProc(FClassName, FMethod, nullptr);
}

TQvCustomDataSet::TProfiledSection::~TProfiledSection() {
  if (!FProfiler) return;
  try {
    FProfiler->ExitProc(FClassName, FMethod, nullptr);
  } catch (const vcl::Exception&) {
    // A profiler that fails to record the exit (its event file full) must not turn the dataset's
    // work into a failure, nor end the program from this destructor.
  }
}

void TQvCustomDataSet::LogMethod(qrl::TQvFineLogLevel ALevel, const String& AMethod, const String& AText) {
  qrl::TQvCustomLog* log = gDataSetLog;
  if (!log || !log->Active()) return;
  if (ALevel == qrl::llLeave)
    qrl::CFxLog::Log(log, ALevel, vcl::Format(u"%0:s(%1:s).%2:s", {ClassName(), Name(), AMethod}));
  else
    qrl::CFxLog::Log(log, ALevel, vcl::Format(u"%0:s(%1:s).%2:s %3:s ", {ClassName(), Name(), AMethod, AText}));
}

namespace {

vcl::TCustomForm* ParentFormOf(vcl::TComponent* AComponent) {
  if (!AComponent) return nullptr;
  if (auto* form = dynamic_cast<vcl::TCustomForm*>(AComponent)) {
    if (auto* provider = dynamic_cast<IQvParentFormProvider*>(form)) return provider->ProvideParentForm(true);
    return form;
  }
  if (auto* frame = dynamic_cast<vcl::TFrame*>(AComponent)) {
    if (vcl::TCustomForm* f = ParentFormOf(frame->Owner())) return f;
    return ParentFormOf(frame->Parent());
  }
  return nullptr;
}

}  // namespace

vcl::TCustomForm* TQvCustomDataSet::GetParentForm() {
  if (vcl::TCustomForm* f = ParentFormOf(Owner())) return f;
  if (vcl::TDataSource* master = MasterSource()) return ParentFormOf(master->Owner());
  return nullptr;
}

}  // namespace dynsql
