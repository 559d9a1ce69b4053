// A keyed cache that forgets entries by age, by count, or both, under a rule object.
//
// Entries sit in a hash map for lookup and in a chain in insertion order for forgetting. With only a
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

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "os/Clock.h"
#include "qrl/QRLFunctional.h"
#include "vcl/Exceptions.h"
#include "vcl/Interface.h"
#include "vcl/Object.h"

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
};

namespace detail {

/// The identifier of one instance of a generic cache interface: the family's identifier with its last
/// eight bytes mixed with the compiler's spelling of the instance, so that instances never share one.
template <class Intf>
constexpr std::string_view CacheSignature() noexcept {
  return __PRETTY_FUNCTION__;
}

template <class Intf>
constexpr vcl::TGUID CacheInstanceIID(vcl::TGUID family) noexcept {
  uint64_t h = 0xCBF29CE484222325ULL;
  for (char c : CacheSignature<Intf>()) {
    h ^= static_cast<uint8_t>(c);
    h *= 0x100000001B3ULL;
  }
  for (int i = 0; i < 8; ++i) family.D4[i] = static_cast<uint8_t>(family.D4[i] ^ (h >> (8 * i)));
  return family;
}

}  // namespace detail

template <class K, class V>
struct IQvManagedCache : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID =
      detail::CacheInstanceIID<IQvManagedCache<K, V>>(vcl::GuidOf("{5B0E7C36-2D4F-4E7A-9C61-0F3A8B2D91E4}"));

  /// Empties this cache, then adds every pair of ASource (it must also be an IQvManagedCacheItems), from
  /// its oldest to its youngest, under this cache's rule: the pairs get new ages and ASource's rule is
  /// not copied. A null ASource only empties. A source without the items interface raises
  /// EIntfCastError.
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
struct IQvManagedCacheItems : virtual vcl::IInterface {
  static constexpr vcl::TGUID IID = detail::CacheInstanceIID<IQvManagedCacheItems<K, V>>(
      vcl::GuidOf("{A4C81F27-6B3E-4D95-8E02-7D5C3F19B6A8}"));

  /// Every pair from the oldest to the youngest entry.
  virtual TVec<std::pair<K, V>> GetAllItems() = 0;
};

/// The managed cache. Hash and KeyEqual decide which keys are the same (by default std::hash and ==).
template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class TQvManagedCache : public vcl::TInterfacedObject, public IQvManagedCache<K, V>, public IQvManagedCacheItems<K, V> {
  using ICache = IQvManagedCache<K, V>;
  using IItems = IQvManagedCacheItems<K, V>;
  VCL_CLASS(TQvManagedCache, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, ICache, IItems)

 public:
  /// A cache whose rule has AgeGreater = AMaxAge (milliseconds) and MaxItems = AMaxItems.
  explicit TQvManagedCache(vcl::Integer AMaxAge, vcl::Integer AMaxItems, Hash AHash = Hash(),
                           KeyEqual AKeyEqual = KeyEqual())
      : fItems(0, std::move(AHash), std::move(AKeyEqual)) {
    fForgetWhen.AgeGreater = AMaxAge;
    fForgetWhen.MaxItems = AMaxItems;
  }
  ~TQvManagedCache() override { Clear(); }

  void Assign(const vcl::IPtr<ICache>& ASource) override {
    Clear();
    if (!ASource) return;
    vcl::IPtr<IItems> items;
    if (!vcl::Supports<IItems>(ASource, items)) throw vcl::EIntfCastError(u"Interface not supported");
    const TVec<std::pair<K, V>> all = items->GetAllItems();
    for (const auto& pair : all) Add(pair.first, pair.second);
  }

  void Clear() override {
    fItems.clear();
    TQvChainEye* e = fHead;
    fHead = fTail = nullptr;
    while (e) {
      TQvChainEye* next = e->fNext;
      delete e;
      e = next;
    }
  }

  void Add(const K& AKey, const V& AValue) override {
    auto it = fItems.find(AKey);
    if (it != fItems.end()) {
      it->second->fValue = AValue;
    } else {
      Append(AKey, AValue);
    }
    Forget();
  }

  bool Find(const K& AKey, V& AValue) override {
    Forget();
    auto it = fItems.find(AKey);
    if (it == fItems.end()) return false;
    TQvChainEye* e = it->second;
    AValue = e->fValue;
    if (fForgetWhen.MaxItems >= 0 && fForgetWhen.AgeGreater == 0 && e != fTail) {
      // Becomes the youngest, with a new age.
      const V value = e->fValue;
      const K key = e->fKey;
      Remove(key);
      Append(key, value);
    }
    return true;
  }

  TQvManagedCacheForgetWhen* GetForgetWhen() override { return &fForgetWhen; }
  void SetForgetWhen(const TQvManagedCacheForgetWhen* AValue) override { fForgetWhen.Assign(AValue); }

  void Remove(const K& AKey) override {
    auto it = fItems.find(AKey);
    if (it == fItems.end()) return;
    TQvChainEye* e = it->second;
    fItems.erase(it);
    Unlink(e);
    delete e;
  }

  vcl::Integer GetCount() override { return static_cast<vcl::Integer>(fItems.size()); }

  TVec<std::pair<K, V>> GetAllItems() override {
    std::vector<std::pair<K, V>> all;
    all.reserve(fItems.size());
    for (TQvChainEye* e = fHead; e; e = e->fNext) all.emplace_back(e->fKey, e->fValue);
    VCL_ASSERT(all.size() == fItems.size());
    return TVec<std::pair<K, V>>::FromArray(std::move(all));
  }

 protected:
  /// Milliseconds since system start: the clock of the entries' ages.
  virtual vcl::UInt64 TickCount64() { return os::Clock::GetTickCount64(); }

 private:
  // One entry: its key, value, creation time and neighbours in the chain (older, younger).
  struct TQvChainEye {
    vcl::UInt64 fCreateTime;
    K fKey;
    V fValue;
    TQvChainEye* fPrevious = nullptr;
    TQvChainEye* fNext = nullptr;
  };

  void Append(const K& AKey, const V& AValue) {
    auto e = std::make_unique<TQvChainEye>(TQvChainEye{TickCount64(), AKey, AValue});
    fItems.emplace(AKey, e.get());  // may raise; the chain is not touched yet
    TQvChainEye* p = e.release();
    p->fPrevious = fTail;
    if (fTail)
      fTail->fNext = p;
    else
      fHead = p;
    fTail = p;
  }

  void Unlink(TQvChainEye* e) {
    (e->fPrevious ? e->fPrevious->fNext : fHead) = e->fNext;
    (e->fNext ? e->fNext->fPrevious : fTail) = e->fPrevious;
  }

  // Forgets from the old end while the oldest entry is too old or the cache holds too many; stops at
  // the first oldest entry that is neither, so a younger entry past its age waits until it is oldest.
  void Forget() {
    const vcl::Integer age = fForgetWhen.AgeGreater, max = fForgetWhen.MaxItems;
    if (age == 0 && max < 0) return;
    const vcl::UInt64 now = TickCount64();
    while (fHead) {
      const bool tooOld = age > 0 && now - fHead->fCreateTime > static_cast<vcl::UInt64>(age);
      const bool tooMany = max >= 0 && fItems.size() > static_cast<size_t>(max);
      if (!tooOld && !tooMany) break;
      Remove(fHead->fKey);
    }
  }

  TQvManagedCacheForgetWhen fForgetWhen;
  std::unordered_map<K, TQvChainEye*, Hash, KeyEqual> fItems;
  TQvChainEye* fHead = nullptr;
  TQvChainEye* fTail = nullptr;
};

}  // namespace qrl
