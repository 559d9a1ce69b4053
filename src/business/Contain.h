// A small container toolkit: a bucket (TQvBucket) holds one tagged value of any of the platform's
// value kinds and converts it on request; containers and collections keep buckets in order, find
// them by key, sort them by key and tell their owner about every change.
//
//   TQvBasicCollection c;
//   c.Add(new TQvBucket(TQvVarRec::FromUnicodeString(text)));   // the collection owns the bucket
//   TQvBucket* b = c.ItemByKey(u"abc");                          // case-sensitive, locale-aware
//
// Ownership: a bucket belongs to at most one container (its Owner). A basic collection frees the
// buckets it deletes, removes or clears, and all of them when it is destroyed; a bucket freed by
// someone else takes itself out of its collection. Kinds that refer to outside data (pointers,
// zero-terminated texts, objects, classes, interfaces, 64-bit integers) must outlive the bucket;
// floats, short strings, currencies, variants and strings are copied into it.
//
// Not thread-safe: one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/AnsiString.h"
#include "base/Currency.h"
#include "base/Events.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace business {

/// The value kinds of a tagged value, by their stored code.
enum TQvVarKind : vcl::Byte {
  vkInteger = 0,        ///< 32-bit signed integer
  vkBoolean = 1,
  vkChar = 2,           ///< 8-bit character
  vkExtended = 3,       ///< floating-point number
  vkString = 4,         ///< short string: up to 255 8-bit characters
  vkPointer = 5,
  vkPChar = 6,          ///< zero-terminated 8-bit text
  vkObject = 7,
  vkClass = 8,
  vkWideChar = 9,
  vkPWideChar = 10,     ///< zero-terminated UTF-16 text
  vkAnsiString = 11,
  vkCurrency = 12,
  vkVariant = 13,
  vkInterface = 14,
  vkWideString = 15,
  vkInt64 = 16,         ///< a pointer to a 64-bit integer (no conversion accepts it)
  vkUnicodeString = 17,
};

/// A tagged value as a bucket is made from it: the kind and the value, or a reference to the value.
/// Like a format argument it does not copy what it refers to, so it lives no longer than the call
/// it is built for; the bucket makes its own copies.
struct TQvVarRec {
  TQvVarKind VType = vkInteger;
  union {
    vcl::Integer VInteger = 0;
    bool VBoolean;
    char VChar;
    const double* VExtended;
    const std::string* VString;
    const void* VPointer;
    const char* VPChar;
    vcl::TObject* VObject;
    vcl::TClass VClass;
    char16_t VWideChar;
    const char16_t* VPWideChar;
    const vcl::AnsiString* VAnsiString;
    const vcl::Currency* VCurrency;
    const vcl::Variant* VVariant;
    vcl::IInterface* VInterface;
    const vcl::String* VWideString;
    const vcl::Int64* VInt64;
    const vcl::String* VUnicodeString;
  };

  static TQvVarRec FromInteger(vcl::Integer AV) { TQvVarRec r; r.VType = vkInteger; r.VInteger = AV; return r; }
  static TQvVarRec FromBoolean(bool AV) { TQvVarRec r; r.VType = vkBoolean; r.VBoolean = AV; return r; }
  static TQvVarRec FromChar(char AV) { TQvVarRec r; r.VType = vkChar; r.VChar = AV; return r; }
  static TQvVarRec FromExtended(const double& AV) { TQvVarRec r; r.VType = vkExtended; r.VExtended = &AV; return r; }
  /// A short string: only the first 255 bytes are kept.
  static TQvVarRec FromShortString(const std::string& AV) { TQvVarRec r; r.VType = vkString; r.VString = &AV; return r; }
  static TQvVarRec FromPointer(const void* AV) { TQvVarRec r; r.VType = vkPointer; r.VPointer = AV; return r; }
  static TQvVarRec FromPChar(const char* AV) { TQvVarRec r; r.VType = vkPChar; r.VPChar = AV; return r; }
  static TQvVarRec FromObject(vcl::TObject* AV) { TQvVarRec r; r.VType = vkObject; r.VObject = AV; return r; }
  static TQvVarRec FromClass(vcl::TClass AV) { TQvVarRec r; r.VType = vkClass; r.VClass = AV; return r; }
  static TQvVarRec FromWideChar(char16_t AV) { TQvVarRec r; r.VType = vkWideChar; r.VWideChar = AV; return r; }
  static TQvVarRec FromPWideChar(const char16_t* AV) { TQvVarRec r; r.VType = vkPWideChar; r.VPWideChar = AV; return r; }
  static TQvVarRec FromAnsiString(const vcl::AnsiString& AV) { TQvVarRec r; r.VType = vkAnsiString; r.VAnsiString = &AV; return r; }
  static TQvVarRec FromCurrency(const vcl::Currency& AV) { TQvVarRec r; r.VType = vkCurrency; r.VCurrency = &AV; return r; }
  static TQvVarRec FromVariant(const vcl::Variant& AV) { TQvVarRec r; r.VType = vkVariant; r.VVariant = &AV; return r; }
  static TQvVarRec FromInterface(vcl::IInterface* AV) { TQvVarRec r; r.VType = vkInterface; r.VInterface = AV; return r; }
  static TQvVarRec FromWideString(const vcl::String& AV) { TQvVarRec r; r.VType = vkWideString; r.VWideString = &AV; return r; }
  static TQvVarRec FromInt64(const vcl::Int64& AV) { TQvVarRec r; r.VType = vkInt64; r.VInt64 = &AV; return r; }
  static TQvVarRec FromUnicodeString(const vcl::String& AV) { TQvVarRec r; r.VType = vkUnicodeString; r.VUnicodeString = &AV; return r; }
};

enum TQvBucketEventType : vcl::Byte { beInsert, beRemove, beChangeData, beChangeState };

class TQvBucket;
class TQvContainer;
using TQvBucketNotifyEvent = std::function<void(vcl::TObject* Sender, vcl::Integer EventCode)>;
using TQvContainerNotifyEvent = std::function<void(TQvBucket* Bucket, TQvBucketEventType Event)>;

/// One value and its conversions. Every As... accepts the kinds its contract lists and raises
/// QvError 1001 "BucketConvert" (severity fatal) for any other, leaving the bucket unchanged.
class TQvBucket : public vcl::TObject {
  VCL_CLASS(TQvBucket, vcl::TObject)
 public:
  /// Keeps AData: scalar kinds and references as they are, owned kinds copied.
  explicit TQvBucket(const TQvVarRec& AData);
  /// The same; AKey is not used here (descendants keep it).
  TQvBucket(const vcl::String& AKey, const TQvVarRec& AData) : TQvBucket(AData) { (void)AKey; }
  TQvBucket(const TQvBucket&) = delete;
  TQvBucket& operator=(const TQvBucket&) = delete;
  /// Tells the owner it is going (beRemove), then frees what it owns.
  ~TQvBucket() override;

  TQvContainer* Owner() const { return FOwner; }
  /// Moves the bucket to another owner: beRemove to the current one, beInsert to the new one. Only
  /// Add and Insert put a bucket into a collection's list. A handler that frees the bucket ends the
  /// move.
  virtual void SetOwner(TQvContainer* AOwner);
  TQvVarKind DataType() const { return FData.VType; }
  /// The held value, referring to the bucket's own copies.
  const TQvVarRec& Data() const { return FData; }

  /// 0 the value; 2 the character's code; 3 rounded to the nearest integer (halves to even); 13 the
  /// variant converted.
  virtual vcl::Integer AsInteger() const;
  /// 1 the value; 13 the variant converted.
  virtual bool AsBoolean() const;
  /// 2 the value.
  virtual char AsChar() const;
  /// 0 the value; 3 the number itself (with its fraction); 12 the currency's value; 13 the
  /// variant converted.
  virtual double AsExtended() const;
  /// The value as text for every kind except 14 and 16 (see the unit's documentation).
  virtual vcl::String AsString() const;
  /// 5, 6, 8, 10, 11, 14, 15, 17 the held pointer (texts: their characters); 7 the object.
  virtual const void* AsPointer() const;
  /// 5, 6, 11, 17 the held pointer as 8-bit text (17: the UTF-16 buffer's address).
  virtual const char* AsPChar() const;
  /// 5 the pointer as an object; 7 the object.
  virtual vcl::TObject* AsObject() const;
  /// 8 the class.
  virtual vcl::TClass AsClass() const;
  /// 9 the value.
  virtual char16_t AsWideChar() const;
  /// 9, 10, 13, 15 as text.
  virtual vcl::String AsWideString() const;
  /// 0 the integer; 3 the number (to the nearest 1/10 000, halves to even); 12 the value; 13 the
  /// variant converted.
  virtual vcl::Currency AsCurrency() const;
  /// The value as a variant (kind 3 as a float variant).
  virtual vcl::Variant AsVariant() const;
  /// 5, 14 the held pointer as an interface (a counted reference).
  virtual vcl::IPtr<vcl::IInterface> AsInterface() const;

  /// The bucket's key: AsString here.
  virtual vcl::String GetKey() const { return AsString(); }
  /// Nothing here.
  virtual void SetKey(const vcl::String& AKey) { (void)AKey; }

  /// A new bucket of the same class with the same value (owned data copied again), no owner and no
  /// OnNotify.
  TQvBucket* Clone() const { return NewInstance(FData); }
  /// Calls OnNotify when assigned.
  virtual void Notify(vcl::TObject* Sender, vcl::Integer EventCode);
  /// Tells the owner, when there is one.
  void NotifyContainer(TQvBucketEventType Event);

  TQvBucketNotifyEvent OnNotify;

  /// False once the bucket is being destroyed; a step that notifies holds a share of it to learn
  /// whether a handler freed the bucket.
  const std::shared_ptr<bool>& AliveFlag() const { return FAlive; }

 protected:
  /// A new bucket of this object's class made from AData; every descendant overrides it.
  virtual TQvBucket* NewInstance(const TQvVarRec& AData) const { return new TQvBucket(AData); }

 private:
  friend class TQvContainer;
  [[noreturn]] void ConvertError() const;

  TQvVarRec FData;
  TQvContainer* FOwner = nullptr;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  // Copies of the owned kinds.
  double FExtended = 0;
  std::string FShortString;
  vcl::AnsiString FAnsi;
  vcl::Currency FCurrency;
  vcl::Variant FVariant;
  vcl::String FText;
};

/// A new bucket of class B made from the first of AValues (at least one is required).
template <class B>
B* CreateBucket(std::initializer_list<TQvVarRec> AValues);

/// An abstract container of buckets.
class TQvContainer : public vcl::TObject {
  VCL_CLASS(TQvContainer, vcl::TObject)
 public:
  TQvContainer() : BucketOwner(this) {}
  ~TQvContainer() override { *FAlive = false; }
  virtual vcl::Integer Count() const = 0;
  virtual TQvBucket* GetBucket(vcl::Integer Index) const = 0;
  bool IsEmpty() const { return Count() <= 0; }
  /// OnBucketNotify, then for beInsert the bucket's owner becomes BucketOwner, for beRemove none.
  /// When the handler freed the container the bucket (if it is still there) has no owner; when it
  /// freed the bucket nothing more is done.
  virtual void DoBucketNotify(TQvBucket* Bucket, TQvBucketEventType Event);
  virtual void SetOnBucketNotify(TQvContainerNotifyEvent AHandler) { FOnBucketNotify = std::move(AHandler); }
  const TQvContainerNotifyEvent& OnBucketNotify() const { return FOnBucketNotify; }
  /// Calls OnChange.
  virtual void Changed();
  virtual void Clear() = 0;
  virtual void ImportContainer(const TQvContainer* AContainer) = 0;
  /// Raises ENotImplemented here.
  virtual vcl::Integer IndexOf(const TQvBucket* AData) const;

  vcl::TNotifyEvent OnChange;
  vcl::Integer Tag = 0;
  /// The container that buckets added here name as their owner.
  TQvContainer* BucketOwner;

 protected:
  /// Clears the bucket's owner (so its destructor tells nobody) and frees it.
  static void ReleaseBucket(TQvBucket* ABucket);

  /// False once the container is being destroyed; the steps that notify hold a share of it, so
  /// that they learn it after a handler freed the container. A descendant whose destructor notifies
  /// clears it first and goes on with a fresh one.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

 private:
  TQvContainerNotifyEvent FOnBucketNotify;
};

/// An abstract ordered, keyed collection of buckets.
class TQvCollection : public TQvContainer {
  VCL_CLASS(TQvCollection, TQvContainer)
 public:
  virtual TQvCollection* Clone() const = 0;
  virtual vcl::Integer Add(TQvBucket* AData) = 0;
  virtual void Delete(vcl::Integer Index) = 0;
  virtual void Exchange(vcl::Integer Index1, vcl::Integer Index2) = 0;
  virtual TQvBucket* First() const = 0;
  virtual TQvBucket* Last() const = 0;
  virtual void Insert(vcl::Integer Index, TQvBucket* AData) = 0;
  virtual void Move(vcl::Integer CurIndex, vcl::Integer NewIndex) = 0;
  virtual TQvBucket* ItemByKey(const vcl::String& AKey) const = 0;
  virtual void Pack() = 0;
  virtual vcl::Integer Remove(TQvBucket* AData) = 0;
};

/// The collection of buckets in a list; every change calls Changed (OnChange).
class TQvBasicCollection : public TQvCollection {
  VCL_CLASS(TQvBasicCollection, TQvCollection)
 public:
  TQvBasicCollection() = default;
  TQvBasicCollection(const TQvBasicCollection&) = delete;
  TQvBasicCollection& operator=(const TQvBasicCollection&) = delete;
  /// Clears (frees every bucket).
  ~TQvBasicCollection() override;

  vcl::Integer Count() const override { return static_cast<vcl::Integer>(FItems.size()); }
  /// The bucket at Index; EListError for an index out of range.
  TQvBucket* GetBucket(vcl::Integer Index) const override;
  /// The bucket's position; -1 when it is not in the list.
  vcl::Integer IndexOf(const TQvBucket* AData) const override;
  /// The first/last bucket; EListError when empty.
  TQvBucket* First() const override;
  TQvBucket* Last() const override;
  /// Appends AData and makes this collection its owner (taking it out of its former collection; a
  /// bucket of this collection moves to the end). -1 when a handler freed the collection or the
  /// bucket on its way in (no change is notified then).
  vcl::Integer Add(TQvBucket* AData) override;
  /// Inserts AData at Index (0..Count, EListError else), as Add does; a bucket of this collection
  /// moves to Index, counted in the list as it was.
  void Insert(vcl::Integer Index, TQvBucket* AData) override;
  /// Takes the bucket out and frees it.
  void Delete(vcl::Integer Index) override;
  /// Takes AData out and frees it; its former position, -1 (and nothing done) when it is not here.
  vcl::Integer Remove(TQvBucket* AData) override;
  void Exchange(vcl::Integer Index1, vcl::Integer Index2) override;
  void Move(vcl::Integer CurIndex, vcl::Integer NewIndex) override;
  /// Drops null entries.
  void Pack() override;
  /// Deletes the last bucket until none is left (one notification each). A handler that frees the
  /// collection ends the clear.
  void Clear() override;
  /// Adds a clone of every bucket AContainer held when the import began, in order (also when it is
  /// this collection). A handler that frees the collection ends the import.
  void ImportContainer(const TQvContainer* AContainer) override;
  /// A new basic collection with clones of all buckets (of their own classes), in order.
  TQvCollection* Clone() const override;
  /// The first bucket whose key equals AKey (locale-aware, case-sensitive); null when none.
  TQvBucket* ItemByKey(const vcl::String& AKey) const override;
  /// Sorts ascending by key (locale-aware, case-sensitive); equal keys in no fixed order.
  virtual void Sort();
  void DoBucketNotify(TQvBucket* Bucket, TQvBucketEventType Event) override;

 private:
  void CheckIndex(vcl::Integer Index) const;
  /// Makes the collection AData's owner (a null AData: nothing); false when a handler freed the
  /// collection or the bucket meanwhile.
  bool TakeIn(TQvBucket* AData);
  std::vector<TQvBucket*> FItems;
  /// The buckets whose leaving is being told (innermost last): a handler that frees the collection
  /// meanwhile does not free them with it.
  std::vector<TQvBucket*> FLeaving;
};

template <class B>
B* CreateBucket(std::initializer_list<TQvVarRec> AValues) {
  VCL_ASSERT_MSG(AValues.size() > 0, u"CreateBucket needs a value");
  return new B(*AValues.begin());
}

}  // namespace business
