#include "business/Contain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/Contnrs.h"
#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/SysUtils.h"
#include "core/QvError.h"
#include "runtime/QRLSystem.h"

namespace business {

namespace {

constexpr vcl::Integer qeBucketConvert = 1001;

// Rounds to the nearest integer, halves to even; a value outside 32 bits is no integer.
vcl::Integer RoundHalfEven(double AValue, bool& AOk) {
  double r = std::nearbyint(AValue);
  AOk = std::isfinite(r) && r >= std::numeric_limits<vcl::Integer>::min() && r <= std::numeric_limits<vcl::Integer>::max();
  return AOk ? static_cast<vcl::Integer>(r) : 0;
}

vcl::String Text8(std::string_view ABytes) { return vcl::AnsiString{std::string(ABytes), 0}.ToString(); }

vcl::String PointerText(const void* APointer) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  auto v = reinterpret_cast<std::uintptr_t>(APointer);
  vcl::String s(sizeof(v) * 2, u'0');
  for (size_t i = s.size(); i-- > 0; v >>= 4) s[i] = kDigits[v & 15];
  return s;
}

vcl::String FloatText(double AValue) { return vcl::FloatToStrF(AValue, vcl::ffGeneral, 15, 0); }

}  // namespace

// ---- TQvBucket ----

TQvBucket::TQvBucket(const TQvVarRec& AData) : fData(AData) {
  switch (AData.VType) {
    case vkExtended:
      fExtended = AData.VExtended ? *AData.VExtended : 0;
      fData.VExtended = &fExtended;
      break;
    case vkString:
      fShortString = AData.VString ? AData.VString->substr(0, 255) : std::string();
      fData.VString = &fShortString;
      break;
    case vkAnsiString:
      if (AData.VAnsiString) fAnsi = *AData.VAnsiString;
      fData.VAnsiString = &fAnsi;
      break;
    case vkCurrency:
      if (AData.VCurrency) fCurrency = *AData.VCurrency;
      fData.VCurrency = &fCurrency;
      break;
    case vkVariant:
      if (AData.VVariant) fVariant = *AData.VVariant;
      fData.VVariant = &fVariant;
      break;
    case vkWideString:
      if (AData.VWideString) fText = *AData.VWideString;
      fData.VWideString = &fText;
      break;
    case vkUnicodeString:
      if (AData.VUnicodeString) fText = *AData.VUnicodeString;
      fData.VUnicodeString = &fText;
      break;
    default:
      break;
  }
}

TQvBucket::~TQvBucket() { NotifyContainer(beRemove); }

void TQvBucket::ConvertError() const {
  throw core::QvError(qeBucketConvert, u"BucketConvert", core::esFatal);
}

void TQvBucket::SetOwner(TQvContainer* AOwner) {
  if (AOwner == fOwner) return;
  NotifyContainer(beRemove);
  fOwner = AOwner;
  NotifyContainer(beInsert);
}

void TQvBucket::Notify(vcl::TObject* Sender, vcl::Integer EventCode) {
  if (OnNotify) OnNotify(Sender, EventCode);
}

void TQvBucket::NotifyContainer(TQvBucketEventType Event) {
  if (fOwner) fOwner->DoBucketNotify(this, Event);
}

vcl::Integer TQvBucket::AsInteger() const {
  switch (fData.VType) {
    case vkInteger: return fData.VInteger;
    case vkChar: return static_cast<unsigned char>(fData.VChar);
    case vkExtended: {
      bool ok = false;
      vcl::Integer r = RoundHalfEven(fExtended, ok);
      if (!ok) ConvertError();
      return r;
    }
    case vkVariant: return fVariant.AsInteger();
    default: ConvertError();
  }
}

bool TQvBucket::AsBoolean() const {
  switch (fData.VType) {
    case vkBoolean: return fData.VBoolean;
    case vkVariant: return fVariant.AsBoolean();
    default: ConvertError();
  }
}

char TQvBucket::AsChar() const {
  if (fData.VType != vkChar) ConvertError();
  return fData.VChar;
}

double TQvBucket::AsExtended() const {
  switch (fData.VType) {
    case vkInteger: return fData.VInteger;
    case vkExtended: return fExtended;
    case vkCurrency: return fCurrency.ToDouble();
    case vkVariant: return fVariant.AsDouble();
    default: ConvertError();
  }
}

vcl::String TQvBucket::AsString() const {
  switch (fData.VType) {
    case vkInteger: return vcl::IntToStr(fData.VInteger);
    case vkBoolean: return fData.VBoolean ? u"true" : u"false";
    case vkChar: return Text8(std::string_view(&fData.VChar, 1));
    case vkExtended: return FloatText(fExtended);
    case vkString: return Text8(fShortString);
    case vkPointer: return PointerText(fData.VPointer);
    case vkPChar: return fData.VPChar ? Text8(fData.VPChar) : vcl::String();
    case vkObject: return fData.VObject ? fData.VObject->ClassName() : vcl::String();
    case vkClass: return fData.VClass ? fData.VClass->ClassName() : vcl::String();
    case vkWideChar: return vcl::String(1, fData.VWideChar);
    case vkPWideChar: return fData.VPWideChar ? vcl::String(fData.VPWideChar) : vcl::String();
    case vkAnsiString: return fAnsi.ToString();
    case vkCurrency: return FloatText(fCurrency.ToDouble());
    case vkVariant: return fVariant.AsString();
    case vkWideString:
    case vkUnicodeString: return fText;
    default: ConvertError();
  }
}

const void* TQvBucket::AsPointer() const {
  switch (fData.VType) {
    case vkInteger: throw core::QvError(qeBucketConvert, u"BucketConvert not possible to have pointers coded as variant integer", core::esFatal);
    case vkPointer: return fData.VPointer;
    case vkPChar: return fData.VPChar;
    case vkClass: return fData.VClass;
    case vkPWideChar: return fData.VPWideChar;
    case vkAnsiString: return fAnsi.bytes.c_str();
    case vkInterface: return fData.VInterface;
    case vkWideString:
    case vkUnicodeString: return fText.c_str();
    case vkObject: return fData.VObject;
    default: ConvertError();
  }
}

const char* TQvBucket::AsPChar() const {
  switch (fData.VType) {
    case vkPointer: return static_cast<const char*>(fData.VPointer);
    case vkPChar: return fData.VPChar;
    case vkAnsiString: return fAnsi.bytes.c_str();
    case vkUnicodeString: return reinterpret_cast<const char*>(fText.c_str());
    default: ConvertError();
  }
}

vcl::TObject* TQvBucket::AsObject() const {
  switch (fData.VType) {
    case vkPointer: return static_cast<vcl::TObject*>(const_cast<void*>(fData.VPointer));
    case vkObject: return fData.VObject;
    default: ConvertError();
  }
}

vcl::TClass TQvBucket::AsClass() const {
  if (fData.VType != vkClass) ConvertError();
  return fData.VClass;
}

char16_t TQvBucket::AsWideChar() const {
  if (fData.VType != vkWideChar) ConvertError();
  return fData.VWideChar;
}

vcl::String TQvBucket::AsWideString() const {
  switch (fData.VType) {
    case vkWideChar: return vcl::String(1, fData.VWideChar);
    case vkPWideChar: return fData.VPWideChar ? vcl::String(fData.VPWideChar) : vcl::String();
    case vkVariant: return fVariant.AsString();
    case vkWideString: return fText;
    default: ConvertError();
  }
}

vcl::Currency TQvBucket::AsCurrency() const {
  switch (fData.VType) {
    case vkInteger: return vcl::Currency::FromScaled(static_cast<vcl::Int64>(fData.VInteger) * vcl::Currency::Scale);
    case vkExtended: {
      double units = std::nearbyint(fExtended * vcl::Currency::Scale);
      if (!std::isfinite(units) || std::fabs(units) >= 9.2e18) ConvertError();
      return vcl::Currency::FromScaled(static_cast<vcl::Int64>(units));
    }
    case vkCurrency: return fCurrency;
    case vkVariant: return vcl::Currency::FromScaled(fVariant.AsCurrency());
    default: ConvertError();
  }
}

vcl::Variant TQvBucket::AsVariant() const {
  switch (fData.VType) {
    case vkInteger: return vcl::Variant(fData.VInteger);
    case vkBoolean: return vcl::Variant(fData.VBoolean);
    case vkChar: return vcl::Variant(static_cast<vcl::Byte>(fData.VChar));
    case vkExtended: return vcl::Variant(fExtended);
    case vkString: return vcl::Variant(Text8(fShortString));
    case vkWideChar: return vcl::Variant(vcl::String(1, fData.VWideChar));
    case vkAnsiString: return vcl::Variant::FromAnsi(fAnsi.bytes, fAnsi.codePage);
    case vkCurrency: return vcl::Variant::FromCurrency(fCurrency.Scaled());
    case vkVariant: return fVariant;
    case vkInterface: return vcl::Variant(vcl::IPtr<vcl::IInterface>(fData.VInterface));
    case vkWideString: return vcl::Variant::FromOleStr(fText);
    case vkUnicodeString: return vcl::Variant(fText);
    default: ConvertError();
  }
}

vcl::IPtr<vcl::IInterface> TQvBucket::AsInterface() const {
  switch (fData.VType) {
    case vkPointer: return vcl::IPtr<vcl::IInterface>(static_cast<vcl::IInterface*>(const_cast<void*>(fData.VPointer)));
    case vkInterface: return vcl::IPtr<vcl::IInterface>(fData.VInterface);
    default: ConvertError();
  }
}

// ---- TQvContainer ----

void TQvContainer::DoBucketNotify(TQvBucket* Bucket, TQvBucketEventType Event) {
  if (fOnBucketNotify) fOnBucketNotify(Bucket, Event);
  if (Event == beInsert) Bucket->fOwner = BucketOwner;
  else if (Event == beRemove) Bucket->fOwner = nullptr;
}

void TQvContainer::Changed() {
  if (OnChange) OnChange(this);
}

vcl::Integer TQvContainer::IndexOf(const TQvBucket*) const { qrl::QRLSystem::NotImplemented(); }

void TQvContainer::ReleaseBucket(TQvBucket* ABucket) {
  if (!ABucket) return;
  ABucket->fOwner = nullptr;
  delete ABucket;
}

// ---- TQvBasicCollection ----

TQvBasicCollection::~TQvBasicCollection() { Clear(); }

void TQvBasicCollection::CheckIndex(vcl::Integer Index) const {
  if (Index < 0 || Index >= Count()) vcl::detail::ListIndexError(Index);
}

TQvBucket* TQvBasicCollection::GetBucket(vcl::Integer Index) const {
  CheckIndex(Index);
  return fItems[static_cast<size_t>(Index)];
}

vcl::Integer TQvBasicCollection::IndexOf(const TQvBucket* AData) const {
  auto it = std::find(fItems.begin(), fItems.end(), AData);
  return it == fItems.end() ? -1 : static_cast<vcl::Integer>(it - fItems.begin());
}

TQvBucket* TQvBasicCollection::First() const { return GetBucket(0); }
TQvBucket* TQvBasicCollection::Last() const { return GetBucket(Count() - 1); }

vcl::Integer TQvBasicCollection::Add(TQvBucket* AData) {
  fItems.push_back(AData);
  vcl::Integer index = Count() - 1;
  if (AData) AData->SetOwner(BucketOwner);
  Changed();
  return index;
}

void TQvBasicCollection::Insert(vcl::Integer Index, TQvBucket* AData) {
  if (Index < 0 || Index > Count()) vcl::detail::ListIndexError(Index);
  fItems.insert(fItems.begin() + Index, AData);
  if (AData) AData->SetOwner(BucketOwner);
  Changed();
}

void TQvBasicCollection::Delete(vcl::Integer Index) {
  CheckIndex(Index);
  TQvBucket* bucket = fItems[static_cast<size_t>(Index)];
  fItems.erase(fItems.begin() + Index);
  ReleaseBucket(bucket);
  Changed();
}

vcl::Integer TQvBasicCollection::Remove(TQvBucket* AData) {
  vcl::Integer index = IndexOf(AData);
  if (index < 0) return index;
  fItems.erase(fItems.begin() + index);
  ReleaseBucket(AData);
  Changed();
  return index;
}

void TQvBasicCollection::Exchange(vcl::Integer Index1, vcl::Integer Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(fItems[static_cast<size_t>(Index1)], fItems[static_cast<size_t>(Index2)]);
  Changed();
}

void TQvBasicCollection::Move(vcl::Integer CurIndex, vcl::Integer NewIndex) {
  if (CurIndex != NewIndex) {
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    TQvBucket* bucket = fItems[static_cast<size_t>(CurIndex)];
    fItems.erase(fItems.begin() + CurIndex);
    fItems.insert(fItems.begin() + NewIndex, bucket);
  }
  Changed();
}

void TQvBasicCollection::Pack() {
  std::erase(fItems, nullptr);
  Changed();
}

void TQvBasicCollection::Clear() {
  while (!fItems.empty()) Delete(Count() - 1);
}

void TQvBasicCollection::ImportContainer(const TQvContainer* AContainer) {
  if (!AContainer) return;
  for (vcl::Integer i = 0; i < AContainer->Count(); ++i)
    if (const TQvBucket* bucket = AContainer->GetBucket(i)) Add(bucket->Clone());
}

TQvCollection* TQvBasicCollection::Clone() const {
  auto* result = new TQvBasicCollection();
  result->ImportContainer(this);
  return result;
}

TQvBucket* TQvBasicCollection::ItemByKey(const vcl::String& AKey) const {
  for (TQvBucket* bucket : fItems)
    if (bucket && vcl::AnsiCompareStr(bucket->GetKey(), AKey) == 0) return bucket;
  return nullptr;
}

void TQvBasicCollection::Sort() {
  // The keys are read once; a comparer over AnsiCompareStr is a strict weak order.
  std::vector<std::pair<vcl::String, TQvBucket*>> keyed;
  keyed.reserve(fItems.size());
  for (TQvBucket* bucket : fItems) keyed.emplace_back(bucket ? bucket->GetKey() : vcl::String(), bucket);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return vcl::AnsiCompareStr(a.first, b.first) < 0; });
  for (size_t i = 0; i < keyed.size(); ++i) fItems[i] = keyed[i].second;
  Changed();
}

void TQvBasicCollection::DoBucketNotify(TQvBucket* Bucket, TQvBucketEventType Event) {
  TQvCollection::DoBucketNotify(Bucket, Event);
  if (Event == beRemove) {
    auto it = std::find(fItems.begin(), fItems.end(), Bucket);
    if (it != fItems.end()) fItems.erase(it);
  }
}

}  // namespace business
