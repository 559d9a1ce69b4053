// The platform's general-purpose list and its owning object list, the implementations behind
// IQvList<T> and IQvObjectList<T>. Callers normally obtain them from the factories
// (GenericsCollectionsFactory.h); derived lists override Notify and GetComparer.
#pragma once

#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/Interface.h"
#include "base/ScopeGuard.h"
#include "runtime/GenericsCollections.h"

namespace qrl {

/// The list. Its comparer is fixed when it is created (New), from the most derived GetComparer.
/// Destroying it drops the remaining items without reporting them (TQvList<T>::Notify does nothing;
/// a derived list whose Notify must hear them go calls ReleaseAll in its own destructor), from a
/// list that is empty and whole: the going of an item may change the list.
template <class T>
class TQvList : public vcl::TInterfacedObject, public virtual IQvList<T> {
  VCL_CLASS(TQvList, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvList<T>)

 public:
  TQvList() = default;
  ~TQvList() override {
    // Until none is left: what the going of an item adds goes too.
    while (!this->FInternalList.empty()) std::vector<T>().swap(this->FInternalList);
  }

  /// Ends construction: fixes the comparer and whether notifications need reporting.
  void AfterConstruction() override {
    this->FComparer = this->GetComparer();
    // A plain TQvList has nothing to notify: its hot paths skip the call.
    this->FNotifying = typeid(*this) != typeid(TQvList<T>);
    vcl::TInterfacedObject::AfterConstruction();
  }

  using IQvList<T>::IndexOf;
  /// The first index whose item AComparer compares as 0 with Value, searching from 0; -1 if none.
  Integer IndexOf(const T& Value, const vcl::IPtr<IComparer<T>>& AComparer) const {
    return AComparer ? this->FindBy(AComparer, Value, true) : IndexOf(Value);
  }

 protected:
  vcl::IPtr<vcl::IInterface> KeepAlive() override { return detail::KeepAlive(this); }
};

/// The list of class instances; with OwnsObjects (the default) it deletes each instance that leaves
/// by removal, including those still held when the list is destroyed. An instance held at several
/// places (added twice, or the list appended to itself) is deleted once, when its last place goes.
///
/// To know whether an instance leaving still has a place, the list counts the places of each
/// instance, from the first removal that needs to know on (taking the count costs one pass over the
/// list), until it holds no instance again: adding to a list that never removed costs no more than
/// adding to a generic list, and each removal after the first costs a look-up in the count, not a
/// search of the list.
template <class T>
class TQvObjectList : public TQvList<T*>, public IQvObjectList<T> {
  VCL_CLASS(TQvObjectList, TQvList<T*>)
  VCL_INTERFACES(TQvList<T*>, IQvObjectList<T>)

 public:
  explicit TQvObjectList(Boolean AOwnsObjects = true) { this->FOwnsObjects = AOwnsObjects; }
  ~TQvObjectList() override { this->ReleaseAll(); }

 protected:
  void Notify(T* const& Value, TCollectionNotification Action) override {
    TQvList<T*>::Notify(Value, Action);
    if (!Value) return;
    if (Action == cnAdded) {
      if (FCounted) ++FPlaces[Value];
      return;
    }
    // Value has left one of its places (removed or extracted).
    const bool frees = this->FOwnsObjects && Action == cnRemoved;
    if (FCounted)
      DropPlace(Value);
    else if (frees)
      CountPlaces();  // the place Value has left is no longer in the list: it is not counted
    else
      return;
    const bool heldStill = FPlaces.count(Value) != 0;
    if (FPlaces.empty()) Uncount();
    if (frees && !heldStill) delete Value;
  }
  /// The instance stored holds its place before the one it replaced is reported: it counts from
  /// then on, so that a count taken while the replaced one goes finds it where it stands.
  void NotifyReplaced(T* const& AOld, T* const& ANew) override {
    const vcl::IPtr<vcl::IInterface> keep = this->KeepAlive();  // the instance freed may hold the list
    if (FCounted && ANew) ++FPlaces[ANew];
    Notify(AOld, cnRemoved);
    TQvList<T*>::Notify(ANew, cnAdded);
  }
  /// Reports a range whose items have all left the list; those not reported yet still count as
  /// places of their instances.
  void NotifyRemovedRange(const std::vector<T*>& AItems, bool ASwallow) override {
    // An instance freed may hold the last reference to the list: it stays until the report is done.
    const vcl::IPtr<vcl::IInterface> keep = this->KeepAlive();
    TRange range{&AItems, 0, FRanges};
    FRanges = &range;
    vcl::TScopeExit restore([&] {
      FRanges = range.Outer;
      if (!FCounted) return;
      // A report that raised leaves the rest unreported: they hold no place any more.
      for (size_t i = range.Next; i < AItems.size(); ++i)
        if (AItems[i]) DropPlace(AItems[i]);
      if (FPlaces.empty()) Uncount();
    });
    while (range.Next < AItems.size()) {
      T* item = AItems[range.Next++];
      this->NotifyRemoved(item, ASwallow);
    }
  }

 private:
  /// The items of a range being reported, and the first of them not reported yet; ranges reported
  /// while another is under way (an instance's going clearing the list) chain to it.
  struct TRange {
    const std::vector<T*>* Items;
    size_t Next;
    TRange* Outer;
  };

  /// Counts the places of every instance: in the list and in the ranges still being reported.
  void CountPlaces() {
    FPlaces.clear();
    FPlaces.reserve(this->FInternalList.size());
    for (T* item : this->FInternalList)
      if (item) ++FPlaces[item];
    for (const TRange* r = FRanges; r; r = r->Outer)
      for (size_t i = r->Next; i < r->Items->size(); ++i)
        if (T* item = (*r->Items)[i]) ++FPlaces[item];
    FCounted = true;
  }
  void DropPlace(T* AValue) {
    const auto it = FPlaces.find(AValue);
    if (it != FPlaces.end() && --it->second == 0) FPlaces.erase(it);
  }
  /// Stops counting: no instance has a place.
  void Uncount() {
    FCounted = false;
    std::unordered_map<T*, size_t>().swap(FPlaces);
  }

  std::unordered_map<T*, size_t> FPlaces;  ///< the places of each instance, while FCounted
  bool FCounted = false;
  TRange* FRanges = nullptr;
};

}  // namespace qrl
