// A keyed cache that forgets entries by age, by count, or both, under a rule object.
//
// Entries sit in a dictionary for lookup and in a chain in insertion order for forgetting. With only a
// count limit a lookup moves the entry to the young end, so the cache forgets the least recently used
// entry; with an age limit entries leave in the order they were added.
//
//   vcl::IPtr<qrl::IQvManagedCache<vcl::String, int>> cache =
//       vcl::New<qrl::TQvManagedCache<vcl::String, int>>(0, 10000);   // no age limit, 10000 entries
//   cache->Add(u"a", 1);
//   int v;
//   if (cache->Find(u"a", v)) ...
//
// A cache belongs to one thread at a time.
#pragma once

#include <memory>
#include <utility>

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "os/Clock.h"
#include "runtime/GenericsCollectionsFactory.h"

namespace qrl {

/// The forgetting rules of a managed cache.
class TQvManagedCacheForgetWhen : public vcl::TObject {
  VCL_CLASS(TQvManagedCacheForgetWhen, vcl::TObject)
 public:
  /// Milliseconds an entry may live; 0 or less: no age limit.
  vcl::Integer AgeGreater = 0;
  /// The most entries kept; negative: no count limit.
  vcl::Integer MaxItems = 0;

  /// Copies both limits from AValue; null changes nothing.
  void Assign(const TQvManagedCacheForgetWhen* AValue) {
    if (!AValue) return;
    AgeGreater = AValue->AgeGreater;
    MaxItems = AValue->MaxItems;
  }
  /// True when no count limit holds (MaxItems negative).
  bool Unlimited() const noexcept { return MaxItems < 0; }
  /// True when an entry AAge milliseconds old is past the age limit (never without one).
  bool IsOutdated(vcl::UInt64 AAge) const noexcept { return AgeGreater > 0 && AAge > static_cast<vcl::UInt64>(AgeGreater); }
  /// True when ACount entries are more than the count limit allows (never when Unlimited).
  bool IsOverloaded(vcl::Integer ACount) const noexcept { return !Unlimited() && ACount > MaxItems; }
};

template <class K, class V>
struct IQvManagedCache : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{5B0E7C36-2D4F-4E7A-9C61-0F3A8B2D91E4}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvManagedCache<K, V>>(FamilyIID);

  /// Empties this cache, then adds every pair ASource held (it must also be an IQvManagedCacheItems),
  /// from its oldest to its youngest, under this cache's rule: the pairs get new ages and ASource's rule
  /// is not copied; the cache itself as ASource keeps its pairs. A null ASource only empties. A source
  /// without the items interface raises EIntfCastError, this cache unchanged.
  virtual void Assign(const vcl::IPtr<IQvManagedCache<K, V>>& ASource) = 0;
  /// Empties the cache, releasing every value.
  virtual void Clear() = 0;
  /// A new key joins at the young end; an existing key only gets the new value (its age and place
  /// stay). Then the forgetting pass runs.
  virtual void Add(const K& AKey, const V& AValue) = 0;
  /// Runs the forgetting pass, then looks the key up. When found, AValue receives the value, and with a
  /// count limit and no age limit the entry becomes the youngest (with a new age). AValue is untouched
  /// when the key is absent.
  virtual bool Find(const K& AKey, V& AValue) = 0;
  /// The cache's own rule object (owned by the cache); changing its fields changes the rule, which
  /// takes effect at the next Add or Find.
  virtual TQvManagedCacheForgetWhen* GetForgetWhen() = 0;
  /// Copies both limits from AValue (null changes nothing); they take effect at the next Add or Find.
  virtual void SetForgetWhen(const TQvManagedCacheForgetWhen* AValue) = 0;
  /// Forgets the key; nothing when it is absent.
  virtual void Remove(const K& AKey) = 0;
  /// The number of entries.
  virtual vcl::Integer GetCount() = 0;
};

template <class K, class V>
struct IQvManagedCacheItems : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{A4C81F27-6B3E-4D95-8E02-7D5C3F19B6A8}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvManagedCacheItems<K, V>>(FamilyIID);

  /// Every pair from the oldest to the youngest entry.
  virtual TArray<TPair<K, V>> GetAllItems() = 0;
};

/// The managed cache.
template <class K, class V>
class TQvManagedCache : public vcl::TInterfacedObject, public IQvManagedCache<K, V>, public IQvManagedCacheItems<K, V> {
  using ICache = IQvManagedCache<K, V>;
  using IItems = IQvManagedCacheItems<K, V>;
  VCL_CLASS(TQvManagedCache, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, ICache, IItems)

 public:
  /// A cache whose rule has AgeGreater = AMaxAge (milliseconds) and MaxItems = AMaxItems; AComparer
  /// decides which keys are the same (null: the default rules for K).
  TQvManagedCache(vcl::Integer AMaxAge, vcl::Integer AMaxItems,
                  const vcl::IPtr<IEqualityComparer<K>>& AComparer = nullptr)
      : FItems(CFxDictionaryFactory<K, TQvChainEye*>::New(AComparer)) {
    FForgetWhen.AgeGreater = AMaxAge;
    FForgetWhen.MaxItems = AMaxItems;
  }
  ~TQvManagedCache() override {
    // Until none is left: what the going of a value adds goes too.
    do Clear();
    while (FHead);
  }

  void Assign(const vcl::IPtr<ICache>& ASource) override {
    if (!ASource) {
      Clear();
      return;
    }
    vcl::IPtr<IItems> items;
    if (!vcl::Supports<IItems>(ASource, items)) throw vcl::EIntfCastError(u"Interface not supported");
    // The pairs are taken before emptying: a cache assigned from itself keeps its entries.
    const TArray<TPair<K, V>> pairs = items->GetAllItems();
    Clear();
    for (const TPair<K, V>& pair : pairs) Add(pair.Key, pair.Value);
  }

  void Clear() override {
    FItems->Clear();
    TQvChainEye* e = FHead;
    FHead = FTail = nullptr;
    while (e) {
      TQvChainEye* next = e->FNext;
      delete e;
      e = next;
    }
  }

  void Add(const K& AKey, const V& AValue) override {
    // An entry forgotten below may hold the last reference to this cache.
    const vcl::IPtr<vcl::IInterface> keep = detail::KeepAlive(this);
    TQvChainEye* e = nullptr;
    [[maybe_unused]] V old{};  // the value replaced goes last: its going may change the cache
    if (FItems->TryGetValue(AKey, e)) {
      V value = AValue;
      old = std::exchange(e->FValue, std::move(value));
    } else {
      Append(AKey, AValue);
    }
    Forget();
  }

  bool Find(const K& AKey, V& AValue) override {
    const vcl::IPtr<vcl::IInterface> keep = detail::KeepAlive(this);  // as in Add
    Forget();
    TQvChainEye* e = nullptr;
    if (!FItems->TryGetValue(AKey, e)) return false;
    const V value = e->FValue;
    if (!FForgetWhen.Unlimited() && FForgetWhen.AgeGreater == 0 && e != FTail) {
      // Becomes the youngest, with a new age.
      const K key = e->FKey;
      Remove(key);
      Append(key, value);
    }
    // Last: the value AValue held may be the last reference to an object that changes the cache.
    AValue = value;
    return true;
  }

  TQvManagedCacheForgetWhen* GetForgetWhen() override { return &FForgetWhen; }
  void SetForgetWhen(const TQvManagedCacheForgetWhen* AValue) override { FForgetWhen.Assign(AValue); }

  void Remove(const K& AKey) override {
    TQvChainEye* e = nullptr;
    if (!FItems->TryGetValue(AKey, e)) return;
    FItems->Remove(AKey);
    Unlink(e);
    delete e;
  }

  vcl::Integer GetCount() override { return FItems->GetCount(); }

  TArray<TPair<K, V>> GetAllItems() override {
    TArray<TPair<K, V>> all;
    all.reserve(static_cast<size_t>(FItems->GetCount()));
    for (TQvChainEye* e = FHead; e; e = e->FNext) all.emplace_back(e->FKey, e->FValue);
    VCL_ASSERT(all.size() == static_cast<size_t>(FItems->GetCount()));
    return all;
  }

 protected:
  /// Milliseconds since system start: the clock of the entries' ages.
  virtual vcl::UInt64 TickCount64() { return os::Clock::GetTickCount64(); }

 private:
  // One entry: its key, value, creation time and neighbours in the chain (older, younger).
  struct TQvChainEye {
    vcl::UInt64 FCreateTime;
    K FKey;
    V FValue;
    TQvChainEye* FPrevious = nullptr;
    TQvChainEye* FNext = nullptr;
  };

  void Append(const K& AKey, const V& AValue) {
    auto e = std::make_unique<TQvChainEye>(TQvChainEye{TickCount64(), AKey, AValue});
    FItems->Add(AKey, e.get());  // may raise; the chain is not touched yet
    TQvChainEye* p = e.release();
    p->FPrevious = FTail;
    if (FTail)
      FTail->FNext = p;
    else
      FHead = p;
    FTail = p;
  }

  void Unlink(TQvChainEye* AE) {
    (AE->FPrevious ? AE->FPrevious->FNext : FHead) = AE->FNext;
    (AE->FNext ? AE->FNext->FPrevious : FTail) = AE->FPrevious;
  }

  // Forgets from the old end while the oldest entry is too old or the cache holds too many; stops at
  // the first oldest entry that is neither, so a younger entry past its age waits until it is oldest.
  void Forget() {
    if (FForgetWhen.AgeGreater <= 0 && FForgetWhen.Unlimited()) return;
    const vcl::UInt64 now = TickCount64();
    while (FHead) {
      if (!FForgetWhen.IsOutdated(now - FHead->FCreateTime) && !FForgetWhen.IsOverloaded(FItems->GetCount())) break;
      Remove(FHead->FKey);
    }
  }

  TQvManagedCacheForgetWhen FForgetWhen;
  vcl::IPtr<IQvDictionary<K, TQvChainEye*>> FItems;  // key -> its entry in the chain
  TQvChainEye* FHead = nullptr;
  TQvChainEye* FTail = nullptr;
};

}  // namespace qrl
