// The platform's generic set over a hash table, guarded against changes while it is enumerated:
// while an enumerator of the set is alive, Add, Remove and Clear fail with an assertion failure and
// change nothing. Each and Remove(AWhen) walk a snapshot and may change the set.
//
//   auto set = qrl::CFxHashSetFactory<vcl::String>::New(0);
//   set->Add(u"a");
#pragma once

#include <functional>

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QvHashTable.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

template <class T>
struct IQvHashSet : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{DB8CE26C-49E1-46CC-8E37-FADD5C79D139}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvHashSet<T>>(FamilyIID);

  /// Adds AValue; nothing when present. Refused while enumerated.
  virtual void Add(const T& AValue) = 0;
  /// Removes AValue; nothing when absent. Refused while enumerated.
  virtual void Remove(const T& AValue) = 0;
  /// Removes, through Remove, every element of a snapshot for which AWhen returns True.
  virtual void Remove(const std::function<Boolean(const T&)>& AWhen) = 0;
  /// Calls AProc for each element of a snapshot, in the snapshot's order.
  virtual void Each(const std::function<void(const T&)>& AProc) = 0;
  virtual Boolean Contains(const T& AValue) = 0;
  /// The number of elements of AValues (enumerated) that are in this set; null counts 0.
  virtual Integer Contains(const vcl::IPtr<IQvHashSet<T>>& AValues) = 0;
  /// Empties the set. Refused while enumerated.
  virtual void Clear() = 0;
  virtual Integer GetCount() = 0;
  /// A new enumerator over the elements; the set refuses changes until it is released.
  virtual vcl::IPtr<IEnumerator<T>> GetEnumerator() = 0;
  /// The elements in enumeration order.
  virtual TArray<T> ToArray() = 0;

 protected:
  ~IQvHashSet() = default;
};

template <class T>
class TQvHashSet : public vcl::TInterfacedObject, public IQvHashSet<T> {
  VCL_CLASS(TQvHashSet, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvHashSet<T>)

 public:
  /// An empty set with room for ACapacity elements; negative raises "Argument out of range".
  explicit TQvHashSet(Integer ACapacity) : FDict(nullptr, ACapacity) {}
  /// The elements go from a set that is empty and whole: the going of one may change the set (what
  /// it adds goes too).
  ~TQvHashSet() override {
    while (FDict.Count() > 0) FDict.ClearAndRelease();
  }

  void Add(const T& AValue) override {
    CheckNotLocked();
    const uint32_t h = FDict.Hash(AValue);
    if (FDict.IndexOf(AValue, h) < 0) FDict.AddNew(h, AValue, 0);
  }
  void Remove(const T& AValue) override {
    CheckNotLocked();
    const Integer i = FDict.IndexOf(AValue);
    if (i >= 0) FDict.RemoveAt(i);
  }
  /// AWhen may let go of the last reference to the set: the set stays until the walk is done.
  void Remove(const std::function<Boolean(const T&)>& AWhen) override {
    const vcl::IPtr<vcl::IInterface> keep = detail::KeepAlive(this);
    for (const T& item : ToArray())
      if (AWhen(item)) Remove(item);
  }
  void Each(const std::function<void(const T&)>& AProc) override {
    for (const T& item : ToArray()) AProc(item);
  }
  Boolean Contains(const T& AValue) override { return FDict.IndexOf(AValue) >= 0; }
  Integer Contains(const vcl::IPtr<IQvHashSet<T>>& AValues) override {
    if (!AValues) return 0;
    Integer result = 0;
    const vcl::IPtr<IEnumerator<T>> e = AValues->GetEnumerator();
    while (e->MoveNext())
      if (Contains(e->GetCurrent())) ++result;
    return result;
  }
  void Clear() override {
    CheckNotLocked();
    FDict.Clear();
  }
  Integer GetCount() override { return FDict.Count(); }
  vcl::IPtr<IEnumerator<T>> GetEnumerator() override { return vcl::New<TEnumerator>(this); }
  TArray<T> ToArray() override {
    TArray<T> result;
    result.reserve(static_cast<size_t>(FDict.Count()));
    for (Integer i = FDict.NextUsed(0); i < FDict.SlotCount(); i = FDict.NextUsed(i + 1))
      result.push_back(FDict.At(i).Key);
    return result;
  }

 private:
  /// Enumerates the set's elements; counts in the set's lock while alive and holds the set.
  class TEnumerator : public vcl::TInterfacedObject, public IEnumerator<T> {
    VCL_INTERFACES(vcl::TInterfacedObject, IEnumerator<T>)
   public:
    explicit TEnumerator(TQvHashSet* ASet) : FSet(ASet) { ++ASet->FLock; }
    ~TEnumerator() override { --FSet->FLock; }
    T GetCurrent() override {
      if (FIndex < 0 || FIndex >= FSet->FDict.SlotCount()) RaiseArgumentOutOfRange();
      return FSet->FDict.At(FIndex).Key;
    }
    Boolean MoveNext() override {
      FIndex = FSet->FDict.NextUsed(FIndex + 1);
      return FIndex < FSet->FDict.SlotCount();
    }
    void Reset() override { RaiseNotImplemented(); }

   private:
    vcl::IPtr<TQvHashSet> FSet;
    Integer FIndex = -1;
  };

  void CheckNotLocked() const { VCL_ASSERT_MSG(FLock <= 0, SQvHashSetChangedWhileIterating); }

  TQvHashTable<T, Integer> FDict;
  Integer FLock = 0;  ///< enumerators alive
};

/// Hash sets of T.
template <class T>
class CFxHashSetFactory {
 public:
  CFxHashSetFactory() = delete;
  /// A new, empty set with room for ACapacity elements.
  static vcl::IPtr<IQvHashSet<T>> New(Integer ACapacity) { return vcl::New<TQvHashSet<T>>(ACapacity); }
};

}  // namespace qrl
