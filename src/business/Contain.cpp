/*
 * Holds single tagged values in buckets, converts them on request and keeps buckets in an ordered
 * list. A bucket is built from a TQvVarRec, and each conversion picks its path by the stored kind.
 * Add and Insert put the bucket in the list first; SetOwner then tells the old and the new owner
 * through DoBucketNotify, where handlers run. A handler may free the bucket or the container, so
 * these steps copy the shared alive flags beforehand and test the copies afterwards. ReleaseBucket
 * cuts the owner link before freeing, while a bucket freed elsewhere reports beRemove from its
 * destructor and is then erased from the list.
 */
#include "business/Contain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/Contnrs.h"
#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "core/QvError.h"
#include "runtime/QRLSystem.h"

namespace business {

namespace {

constexpr vcl::Integer qeBucketConvert = 1001;

// Rounds to the nearest integer, halves to even; a value outside 32 bits is no integer.
vcl::Integer RoundHalfEven(double AValue, bool& AOk) {
  // The range test comes after rounding: 2147483647.4 becomes 2147483647 and fits, while
  // 2147483647.5 becomes 2147483648 and fails. NaN and infinities fail isfinite. With the default
  // rounding mode 2.5 gives 2 and 3.5 gives 4.
  double r = std::nearbyint(AValue);
  AOk = std::isfinite(r) && r >= std::numeric_limits<vcl::Integer>::min() && r <= std::numeric_limits<vcl::Integer>::max();
  return AOk ? static_cast<vcl::Integer>(r) : 0;
}

vcl::String Text8(std::string_view ABytes) { return vcl::AnsiString{std::string(ABytes), 0}.ToString(); }

// Writes two hexadecimal digits per byte of the address, filled from the right four bits at a
// time, so the width is fixed and leading zeros stay. With 8-byte pointers 0x1F gives fourteen
// zeros and then 1F.
vcl::String PointerText(const void* APointer) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  auto v = reinterpret_cast<std::uintptr_t>(APointer);
  vcl::String s(sizeof(v) * 2, u'0');
  for (size_t i = s.size(); i-- > 0; v >>= 4) s[i] = kDigits[v & 15];
  return s;
}

// Fifteen digits hide binary rounding noise: the sum 0.1 + 0.2, stored as 0.30000000000000004,
// reads as 0.3.
vcl::String FloatText(double AValue) { return vcl::FloatToStrF(AValue, vcl::ffGeneral, 15, 0); }

}  // namespace

// ---- TQvBucket ----

TQvBucket::TQvBucket(const TQvVarRec& AData) : FData(AData) {
  // FData starts as a plain copy that still points at the caller's data. Each owned kind is copied
  // into its member and the pointer redirected there, so nothing refers to the caller's value
  // after construction. A null reference leaves the member at its default. Clone relies on this
  // too: it passes FData, whose pointers lead to this bucket's members, and the new bucket copies
  // from them.
  switch (AData.VType) {
    case vkExtended:
      FExtended = AData.VExtended ? *AData.VExtended : 0;
      FData.VExtended = &FExtended;
      break;
    case vkString:
      FShortString = AData.VString ? AData.VString->substr(0, 255) : std::string();
      FData.VString = &FShortString;
      break;
    case vkAnsiString:
      if (AData.VAnsiString) FAnsi = *AData.VAnsiString;
      FData.VAnsiString = &FAnsi;
      break;
    case vkCurrency:
      if (AData.VCurrency) FCurrency = *AData.VCurrency;
      FData.VCurrency = &FCurrency;
      break;
    case vkVariant:
      if (AData.VVariant) FVariant = *AData.VVariant;
      FData.VVariant = &FVariant;
      break;
    case vkWideString:
      if (AData.VWideString) FText = *AData.VWideString;
      FData.VWideString = &FText;
      break;
    case vkUnicodeString:
      if (AData.VUnicodeString) FText = *AData.VUnicodeString;
      FData.VUnicodeString = &FText;
      break;
    default:
      break;
  }
}

// It never returns, which is why the default branches of the conversions need no return value
// after calling it.
void TQvBucket::ConvertError() const {
  throw core::QvError(qeBucketConvert, u"BucketConvert", core::esFatal);
}

TQvBucket::~TQvBucket() {
  *FAlive = false;
  // The alive flag is already false here, so DoBucketNotify leaves the bucket alone once its
  // handler returns. A basic collection then erases the entry by address, without reading the
  // dying object.
  NotifyContainer(beRemove);
}

// Setting the present owner again tells nobody, which lets Add and Insert reposition a bucket
// within its own collection without remove and insert events.
void TQvBucket::SetOwner(TQvContainer* AOwner) {
  if (AOwner == FOwner) return;
  const std::shared_ptr<bool> alive = FAlive;
  NotifyContainer(beRemove);
  // The beRemove handler may have deleted this bucket. Only the local copy of the flag can be read
  // then, so the test must come before any member is touched.
  if (!*alive) return;
  FOwner = AOwner;
  NotifyContainer(beInsert);
}

void TQvBucket::Notify(vcl::TObject* Sender, vcl::Integer EventCode) {
  if (OnNotify) OnNotify(Sender, EventCode);
}

void TQvBucket::NotifyContainer(TQvBucketEventType Event) {
  if (FOwner) FOwner->DoBucketNotify(this, Event);
}

vcl::Integer TQvBucket::AsInteger() const {
  switch (FData.VType) {
    case vkInteger: return FData.VInteger;
    // Going through unsigned char keeps codes above 127 positive: the byte 0xE9 gives 233 even
    // where char is signed.
    case vkChar: return static_cast<unsigned char>(FData.VChar);
    case vkExtended: {
      bool ok = false;
      vcl::Integer r = RoundHalfEven(FExtended, ok);
      if (!ok) ConvertError();
      return r;
    }
    case vkVariant: return FVariant.AsInteger();
    default: ConvertError();
  }
}

bool TQvBucket::AsBoolean() const {
  switch (FData.VType) {
    case vkBoolean: return FData.VBoolean;
    case vkVariant: return FVariant.AsBoolean();
    default: ConvertError();
  }
}

char TQvBucket::AsChar() const {
  if (FData.VType != vkChar) ConvertError();
  return FData.VChar;
}

double TQvBucket::AsExtended() const {
  switch (FData.VType) {
    case vkInteger: return FData.VInteger;
    case vkExtended: return FExtended;
    case vkCurrency: return FCurrency.ToDouble();
    case vkVariant: return FVariant.AsDouble();
    default: ConvertError();
  }
}

// Null texts, objects and classes give an empty string, but a null vkPointer gives a row of zeros.
// Objects and classes are represented by their class name, not by their content.
vcl::String TQvBucket::AsString() const {
  switch (FData.VType) {
    case vkInteger: return vcl::IntToStr(FData.VInteger);
    case vkBoolean: return FData.VBoolean ? u"true" : u"false";
    case vkChar: return Text8(std::string_view(&FData.VChar, 1));
    case vkExtended: return FloatText(FExtended);
    case vkString: return Text8(FShortString);
    case vkPointer: return PointerText(FData.VPointer);
    case vkPChar: return FData.VPChar ? Text8(FData.VPChar) : vcl::String();
    case vkObject: return FData.VObject ? FData.VObject->ClassName() : vcl::String();
    case vkClass: return FData.VClass ? FData.VClass->ClassName() : vcl::String();
    case vkWideChar: return vcl::String(1, FData.VWideChar);
    case vkPWideChar: return FData.VPWideChar ? vcl::String(FData.VPWideChar) : vcl::String();
    case vkAnsiString: return FAnsi.ToString();
    case vkCurrency: return FloatText(FCurrency.ToDouble());
    case vkVariant: return FVariant.AsString();
    case vkWideString:
    case vkUnicodeString: return FText;
    default: ConvertError();
  }
}

// Addresses of strings lead into the bucket's own copies, so they are valid only while the bucket
// lives.
const void* TQvBucket::AsPointer() const {
  switch (FData.VType) {
    case vkInteger: throw core::QvError(qeBucketConvert, u"BucketConvert not possible to have pointers coded as variant integer", core::esFatal);
    case vkPointer: return FData.VPointer;
    case vkPChar: return FData.VPChar;
    case vkClass: return FData.VClass;
    case vkPWideChar: return FData.VPWideChar;
    case vkAnsiString: return FAnsi.bytes.c_str();
    case vkInterface: return FData.VInterface;
    case vkWideString:
    case vkUnicodeString: return FText.c_str();
    case vkObject: return FData.VObject;
    default: ConvertError();
  }
}

const char* TQvBucket::AsPChar() const {
  switch (FData.VType) {
    case vkPointer: return static_cast<const char*>(FData.VPointer);
    case vkPChar: return FData.VPChar;
    case vkAnsiString: return FAnsi.bytes.c_str();
    case vkUnicodeString: return reinterpret_cast<const char*>(FText.c_str());
    default: ConvertError();
  }
}

vcl::TObject* TQvBucket::AsObject() const {
  switch (FData.VType) {
    // The stored address must have been taken from a TObject pointer itself: a cast from void*
    // neither checks the type nor adjusts the address for a derived class.
    case vkPointer: return static_cast<vcl::TObject*>(const_cast<void*>(FData.VPointer));
    case vkObject: return FData.VObject;
    default: ConvertError();
  }
}

vcl::TClass TQvBucket::AsClass() const {
  if (FData.VType != vkClass) ConvertError();
  return FData.VClass;
}

char16_t TQvBucket::AsWideChar() const {
  if (FData.VType != vkWideChar) ConvertError();
  return FData.VWideChar;
}

vcl::String TQvBucket::AsWideString() const {
  switch (FData.VType) {
    case vkWideChar: return vcl::String(1, FData.VWideChar);
    case vkPWideChar: return FData.VPWideChar ? vcl::String(FData.VPWideChar) : vcl::String();
    case vkVariant: return FVariant.AsString();
    case vkWideString: return FText;
    default: ConvertError();
  }
}

vcl::Currency TQvBucket::AsCurrency() const {
  switch (FData.VType) {
    // Widened to 64 bits before multiplying, since 300000 in units of 1/10 000 is already
    // 3000000000, beyond 32 bits.
    case vkInteger: return vcl::Currency::FromScaled(static_cast<vcl::Int64>(FData.VInteger) * vcl::Currency::Scale);
    case vkExtended: {
      double units = std::nearbyint(FExtended * vcl::Currency::Scale);
      // The whole range of Currency's 64-bit units, -2^63 to 2^63 - 1.
      constexpr double kLimit = 9223372036854775808.0;
      // The upper bound is exclusive because 2^63 - 1 has no exact double and would round up to
      // 2^63. The lower bound, -2^63, is exact and allowed. Without this test the cast below would
      // be undefined for values out of range.
      if (!std::isfinite(units) || units >= kLimit || units < -kLimit) ConvertError();
      return vcl::Currency::FromScaled(static_cast<vcl::Int64>(units));
    }
    case vkCurrency: return FCurrency;
    case vkVariant: return vcl::Currency::FromScaled(FVariant.AsCurrency());
    default: ConvertError();
  }
}

vcl::Variant TQvBucket::AsVariant() const {
  switch (FData.VType) {
    case vkInteger: return vcl::Variant(FData.VInteger);
    case vkBoolean: return vcl::Variant(FData.VBoolean);
    // A character becomes a number here, not text: 'A' gives the byte 65, while AsString gives the
    // letter.
    case vkChar: return vcl::Variant(static_cast<vcl::Byte>(FData.VChar));
    case vkExtended: return vcl::Variant(FExtended);
    case vkString: return vcl::Variant(Text8(FShortString));
    case vkWideChar: return vcl::Variant(vcl::String(1, FData.VWideChar));
    case vkAnsiString: return vcl::Variant::FromAnsi(FAnsi.bytes, FAnsi.codePage);
    case vkCurrency: return vcl::Variant::FromCurrency(FCurrency.Scaled());
    case vkVariant: return FVariant;
    case vkInterface: return vcl::Variant(vcl::IPtr<vcl::IInterface>(FData.VInterface));
    case vkWideString: return vcl::Variant::FromOleStr(FText);
    case vkUnicodeString: return vcl::Variant(FText);
    default: ConvertError();
  }
}

vcl::IPtr<vcl::IInterface> TQvBucket::AsInterface() const {
  switch (FData.VType) {
    case vkPointer: return vcl::IPtr<vcl::IInterface>(static_cast<vcl::IInterface*>(const_cast<void*>(FData.VPointer)));
    case vkInterface: return vcl::IPtr<vcl::IInterface>(FData.VInterface);
    default: ConvertError();
  }
}

// ---- TQvContainer ----

void TQvContainer::DoBucketNotify(TQvBucket* Bucket, TQvBucketEventType Event) {
  if (FOnBucketNotify) {
    // Both flags are copied to the stack before the call, because afterwards neither this
    // container nor the bucket may still exist to be asked.
    const std::shared_ptr<bool> alive = FAlive, bucketAlive = Bucket->AliveFlag();
    FOnBucketNotify(Bucket, Event);
    if (!*bucketAlive) return;
    if (!*alive) {
      Bucket->FOwner = nullptr;  // it must not tell the freed container of its own end
      return;
    }
  }
  // The owner is settled only after the handler has run, so during beRemove the handler still sees
  // the old owner. On beInsert the final owner is BucketOwner, which may be another container than
  // this one.
  if (Event == beInsert) Bucket->FOwner = BucketOwner;
  else if (Event == beRemove) Bucket->FOwner = nullptr;
}

void TQvContainer::Changed() {
  if (OnChange) OnChange(this);
}

vcl::Integer TQvContainer::IndexOf(const TQvBucket*) const { qrl::QRLSystem::NotImplemented(); }

// With the owner cleared, the destructor sends no beRemove. Callers take the bucket out of the
// list first, and a null entry needs no release.
void TQvContainer::ReleaseBucket(TQvBucket* ABucket) {
  if (!ABucket) return;
  ABucket->FOwner = nullptr;
  delete ABucket;
}

// ---- TQvBasicCollection ----

TQvBasicCollection::~TQvBasicCollection() {
  *FAlive = false;
  FAlive = std::make_shared<bool>(true);  // the destructor's own clear runs to its end
  // A bucket leaving while a handler frees the collection is freed by whoever made it leave.
  for (TQvBucket* bucket : FLeaving) std::erase(FItems, bucket);
  // Each deletion still calls Changed, so an assigned OnChange also runs during destruction.
  Clear();
}

void TQvBasicCollection::CheckIndex(vcl::Integer Index) const {
  if (Index < 0 || Index >= Count()) vcl::detail::ListIndexError(Index);
}

TQvBucket* TQvBasicCollection::GetBucket(vcl::Integer Index) const {
  CheckIndex(Index);
  return FItems[static_cast<size_t>(Index)];
}

vcl::Integer TQvBasicCollection::IndexOf(const TQvBucket* AData) const {
  auto it = std::find(FItems.begin(), FItems.end(), AData);
  return it == FItems.end() ? -1 : static_cast<vcl::Integer>(it - FItems.begin());
}

// An empty list needs no special case: index 0 is out of range there, and Last asks for -1, so
// both raise the index error.
TQvBucket* TQvBasicCollection::First() const { return GetBucket(0); }
TQvBucket* TQvBasicCollection::Last() const { return GetBucket(Count() - 1); }

vcl::Integer TQvBasicCollection::Add(TQvBucket* AData) {
  // A bucket of this list moves to the end: held twice, it would be freed twice.
  if (AData) std::erase(FItems, AData);
  // The bucket is in the list before its owner is told, so insert handlers already find it there.
  // A null is appended too and can be dropped later with Pack.
  FItems.push_back(AData);
  vcl::Integer index = Count() - 1;
  if (!TakeIn(AData)) return -1;
  Changed();
  return index;
}

void TQvBasicCollection::Insert(vcl::Integer Index, TQvBucket* AData) {
  if (Index < 0 || Index > Count()) vcl::detail::ListIndexError(Index);
  // A bucket of this list moves to Index (counted in the list as it was): it stands once.
  const auto before = std::find(FItems.begin(), FItems.end(), AData);
  const bool held = AData && before != FItems.end();
  const auto place = before - FItems.begin();
  FItems.insert(FItems.begin() + Index, AData);
  // The new entry shifts the old one by one place unless the old one stood before Index. In A B C
  // D, inserting A at 3 erases place 0 and gives B C A D; inserting D at 1 erases place 4 and
  // gives A D B C.
  if (held) FItems.erase(FItems.begin() + (place < Index ? place : place + 1));
  if (TakeIn(AData)) Changed();
}

// Add and Insert share this step and call Changed only when it returns true, since after false the
// collection itself may be gone.
bool TQvBasicCollection::TakeIn(TQvBucket* AData) {
  if (!AData) return true;
  const std::shared_ptr<bool> alive = FAlive, bucketAlive = AData->AliveFlag();
  AData->SetOwner(BucketOwner);
  if (!*alive) return false;
  // A bucket freed by a handler on its way in has left the list as it went.
  return *bucketAlive;
}

// The entry leaves the list before the bucket is freed, so the list never shows a freed bucket.
// Listeners get OnChange only, not a beRemove event.
void TQvBasicCollection::Delete(vcl::Integer Index) {
  CheckIndex(Index);
  TQvBucket* bucket = FItems[static_cast<size_t>(Index)];
  FItems.erase(FItems.begin() + Index);
  ReleaseBucket(bucket);
  Changed();
}

// A null argument matches the first null entry, which is then dropped and its position returned.
vcl::Integer TQvBasicCollection::Remove(TQvBucket* AData) {
  vcl::Integer index = IndexOf(AData);
  if (index < 0) return index;
  FItems.erase(FItems.begin() + index);
  ReleaseBucket(AData);
  Changed();
  return index;
}

void TQvBasicCollection::Exchange(vcl::Integer Index1, vcl::Integer Index2) {
  CheckIndex(Index1);
  // Both indexes are checked before the swap, so a bad second one leaves the order untouched.
  CheckIndex(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
  Changed();
}

// NewIndex is the final position, counted after the bucket is taken out: in A B C D, moving 0 to 2
// gives B C A D. Equal indexes skip the range check but still notify.
void TQvBasicCollection::Move(vcl::Integer CurIndex, vcl::Integer NewIndex) {
  if (CurIndex != NewIndex) {
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    TQvBucket* bucket = FItems[static_cast<size_t>(CurIndex)];
    FItems.erase(FItems.begin() + CurIndex);
    FItems.insert(FItems.begin() + NewIndex, bucket);
  }
  Changed();
}

void TQvBasicCollection::Pack() {
  std::erase(FItems, nullptr);
  Changed();
}

void TQvBasicCollection::Clear() {
  // Delete ends in OnChange, whose handler may free the collection; the loop then stops on this
  // copy without touching the members.
  const std::shared_ptr<bool> alive = FAlive;
  while (*alive && !FItems.empty()) Delete(Count() - 1);
}

void TQvBasicCollection::ImportContainer(const TQvContainer* AContainer) {
  if (!AContainer) return;
  // The buckets held when the import began: a collection importing itself grows as it goes.
  const vcl::Integer n = AContainer->Count();
  const std::shared_ptr<bool> alive = FAlive;
  for (vcl::Integer i = 0; i < n && *alive; ++i)
    if (const TQvBucket* bucket = AContainer->GetBucket(i)) Add(bucket->Clone());
}

// Null entries are not carried over, so positions can differ: A, null, B becomes two buckets.
// Handlers are not copied either, and the caller owns the result.
TQvCollection* TQvBasicCollection::Clone() const {
  auto* result = new TQvBasicCollection();
  result->ImportContainer(this);
  return result;
}

TQvBucket* TQvBasicCollection::ItemByKey(const vcl::String& AKey) const {
  for (TQvBucket* bucket : FItems)
    if (bucket && vcl::AnsiCompareStr(bucket->GetKey(), AKey) == 0) return bucket;
  return nullptr;
}

// The sort is stable, so buckets with equal keys keep their relative order. A null entry counts as
// having an empty key and therefore comes before buckets with non-empty keys.
void TQvBasicCollection::Sort() {
  // The keys are read once; a comparer over AnsiCompareStr is a strict weak order.
  std::vector<std::pair<vcl::String, TQvBucket*>> keyed;
  keyed.reserve(FItems.size());
  for (TQvBucket* bucket : FItems) keyed.emplace_back(bucket ? bucket->GetKey() : vcl::String(), bucket);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& AA, const auto& AB) { return vcl::AnsiCompareStr(AA.first, AB.first) < 0; });
  for (size_t i = 0; i < keyed.size(); ++i) FItems[i] = keyed[i].second;
  Changed();
}

void TQvBasicCollection::DoBucketNotify(TQvBucket* Bucket, TQvBucketEventType Event) {
  if (Event != beRemove) {
    TQvCollection::DoBucketNotify(Bucket, Event);
    return;
  }
  const std::shared_ptr<bool> alive = FAlive;
  // The destructor, if a handler runs it, skips the buckets listed here. Otherwise a bucket that
  // is just being destroyed or moved would be deleted by the collection as well.
  FLeaving.push_back(Bucket);
  {
    // The entry is popped even when the handler throws, but not when the collection is gone, as
    // the vector went with it.
    vcl::TScopeExit left([&] {
      if (*alive) FLeaving.pop_back();
    });
    TQvCollection::DoBucketNotify(Bucket, Event);
  }
  if (!*alive) return;
  // The handler may already have taken the bucket out, so a missing entry is normal. The bucket is
  // only unlisted here, not freed: it is either in its destructor or on its way to another owner.
  auto it = std::find(FItems.begin(), FItems.end(), Bucket);
  if (it != FItems.end()) FItems.erase(it);
}

}  // namespace business
