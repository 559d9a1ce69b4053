// The platform's dictionary, the implementation behind IQvDictionary<K,V>: a reference-counted
// hash table whose key operations are virtual, so that derived dictionaries can change how keys are
// treated while callers keep the one interface. Callers normally obtain it from
// CFxDictionaryFactory<K,V>::New (GenericsCollectionsFactory.h).
#pragma once

#include <memory>

#include "base/Interface.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QvHashTable.h"

namespace qrl {

template <class K, class V>
class TQvDictionary : public vcl::TInterfacedObject, public IQvDictionary<K, V> {
  using IDictionary = IQvDictionary<K, V>;
  VCL_CLASS(TQvDictionary, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IDictionary)

 public:
  using TTable = TQvHashTable<K, V>;
  using typename IDictionary::TPairEnumerator;
  using typename IDictionary::TKeyCollection;
  using typename IDictionary::TValueCollection;

  /// A dictionary with key comparer AComparer (null: the default rules for K) and room for
  /// ACapacity entries. A negative capacity raises "Argument out of range". The table itself is
  /// made by the most derived CreateDictionary when construction ends (New), so a derived
  /// constructor cannot use it yet.
  explicit TQvDictionary(vcl::IPtr<IEqualityComparer<K>> AComparer = nullptr, Integer ACapacity = 0)
      : FComparer(std::move(AComparer)), FCapacity(ACapacity) {
    if (ACapacity < 0) RaiseArgumentOutOfRange();
  }

  /// The entries go from a table that is empty and whole: the going of a value may change the
  /// dictionary (what it adds goes too).
  ~TQvDictionary() override {
    while (FInternalDictionary && FInternalDictionary->Count() > 0) FInternalDictionary->ClearAndRelease();
  }

  void AfterConstruction() override {
    FInternalDictionary = CreateDictionary(FComparer, FCapacity);
    FComparer = nullptr;
    vcl::TInterfacedObject::AfterConstruction();
  }

  void Add(const K& Key, const V& Value) override {
    const uint32_t h = FInternalDictionary->Hash(Key);
    if (FInternalDictionary->IndexOf(Key, h) >= 0) RaiseDuplicateItem();
    FInternalDictionary->AddNew(h, Key, Value);
  }
  void Remove(const K& Key) override {
    const Integer i = FInternalDictionary->IndexOf(Key);
    if (i >= 0) FInternalDictionary->RemoveAt(i);
  }
  TPair<K, V> ExtractPair(const K& Key) override {
    const Integer i = FInternalDictionary->IndexOf(Key);
    if (i < 0) return TPair<K, V>(Key, V{});
    return FInternalDictionary->RemoveAt(i);
  }
  void Clear() override final { FInternalDictionary->Clear(); }
  void TrimExcess() override final { FInternalDictionary->TrimExcess(); }
  Boolean TryGetValue(const K& Key, V& Value) override {
    if (const auto* item = FInternalDictionary->Find(Key)) {
      Value = item->Value;
      return true;
    }
    Value = V{};
    return false;
  }
  void AddOrSetValue(const K& Key, const V& Value) override {
    const uint32_t h = FInternalDictionary->Hash(Key);
    const Integer i = FInternalDictionary->IndexOf(Key, h);
    if (i >= 0)
      ReplaceValue(FInternalDictionary->At(i).Value, Value);
    else
      FInternalDictionary->AddNew(h, Key, Value);
  }
  Boolean ContainsKey(const K& Key) override { return FInternalDictionary->IndexOf(Key) >= 0; }
  Boolean ContainsValue(const V& Value) override final {
    const TTable& t = *FInternalDictionary;
    for (Integer i = t.NextUsed(0); i < t.SlotCount(); i = t.NextUsed(i + 1))
      if (DefaultEquals(t.At(i).Value, Value)) return true;
    return false;
  }
  TPairEnumerator GetEnumerator() override final { return TPairEnumerator(FInternalDictionary.get(), Self()); }
  V GetItem(const K& Key) override {
    const auto* item = FInternalDictionary->Find(Key);
    if (!item) RaiseItemNotFound();
    return item->Value;
  }
  void SetItem(const K& Key, const V& Value) override {
    auto* item = FInternalDictionary->Find(Key);
    if (!item) RaiseItemNotFound();
    ReplaceValue(item->Value, Value);
  }
  Integer GetCount() override final { return FInternalDictionary->Count(); }
  TKeyCollection GetKeys() override final { return TKeyCollection(FInternalDictionary.get(), Self()); }
  TValueCollection GetValues() override final { return TValueCollection(FInternalDictionary.get(), Self()); }

 protected:
  /// Makes the table with that key comparer and initial capacity (never negative here).
  virtual std::unique_ptr<TTable> CreateDictionary(const vcl::IPtr<IEqualityComparer<K>>& AComparer,
                                                   Integer ACapacity) {
    return std::make_unique<TTable>(AComparer, ACapacity);
  }

  std::unique_ptr<TTable> FInternalDictionary;

 private:
  /// Stores AValue in ASlot; the value replaced goes once it is stored, as its going may change
  /// the dictionary (and move ASlot).
  static void ReplaceValue(V& ASlot, const V& AValue) {
    V value = AValue;  // AValue may lie in the table
    [[maybe_unused]] V old = std::exchange(ASlot, std::move(value));
  }

  vcl::IPtr<vcl::IInterface> Self() { return vcl::IPtr<vcl::IInterface>(vcl::Identity(this)); }

  vcl::IPtr<IEqualityComparer<K>> FComparer;  // until the table is made
  Integer FCapacity;
};

}  // namespace qrl
