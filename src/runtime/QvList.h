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
/// Destroying it simply drops the remaining items: TQvList<T>::Notify does nothing, and a derived
/// list whose Notify must hear them go calls ReleaseAll in its own destructor.
template <class T>
class TQvList : public vcl::TInterfacedObject, public virtual IQvList<T> {
  VCL_CLASS(TQvList, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvList<T>)

 public:
  TQvList() = default;
  ~TQvList() override = default;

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
    if (this->FOwnsObjects && Action == cnRemoved && Value && !HeldStill(Value)) delete Value;
  }
  /// Counts, for each instance of the range, its places not reported yet.
  void NotifyRemovedRange(const std::vector<T*>& AItems, bool ASwallow) override {
    TRest rest{{}, FRest};
    if (AItems.size() > 1)
      for (T* item : AItems) ++rest.Places[item];
    FRest = &rest;
    vcl::TScopeExit restore([&] { FRest = rest.Outer; });
    for (T* item : AItems) {
      if (AItems.size() > 1) --rest.Places[item];
      this->NotifyRemoved(item, ASwallow);
    }
  }

 private:
  /// The places of a range being reported that are still to come; ranges reported while another
  /// is under way (an instance's going clearing the list) chain to it.
  struct TRest {
    std::unordered_map<T*, size_t> Places;
    TRest* Outer;
  };

  /// True while the list, or a range being reported, still holds AValue at another place.
  bool HeldStill(T* AValue) const {
    for (const TRest* r = FRest; r; r = r->Outer) {
      const auto it = r->Places.find(AValue);
      if (it != r->Places.end() && it->second > 0) return true;
    }
    return this->Contains(AValue);
  }

  TRest* FRest = nullptr;
};

}  // namespace qrl
