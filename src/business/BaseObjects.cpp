// The hierarchical component and the component holder.
#include "business/BaseObjects.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Contnrs.h"
#include "base/Exceptions.h"
#include "business/BusinessTexts.h"
#include "core/QvError.h"

namespace business {

namespace {

constexpr vcl::Integer kBadIndex = 1753;
constexpr vcl::Integer kInsertedTwice = 1754;
constexpr vcl::Integer kNotFound = 1755;

[[noreturn]] void RaiseBadIndex() { throw core::QvError(kBadIndex, SBadItemIndex, core::esFatal); }

/// True for the class library's controls (and their descendants).
bool IsControl(const vcl::TComponent* AComponent) {
  for (vcl::TClass c = AComponent->ClassType(); c; c = c->Parent)
    if (c->ClassName() == u"TControl") return true;
  return false;
}

}  // namespace

TQvHierarchicalComponent::~TQvHierarchicalComponent() {
  if (FParent) {
    auto& siblings = *FParent->FItems;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    FParent = nullptr;
  }
  while (FreeLastChild()) {
  }
}

bool TQvHierarchicalComponent::FreeLastChild() {
  if (!FItems || FItems->empty()) return false;
  FreeChild(FItems->size() - 1);
  return true;
}

void TQvHierarchicalComponent::FreeChild(size_t AIndex) {
  TQvHierarchicalComponent* child = (*FItems)[AIndex];
  if (child->Destroying()) {
    // Its freeing has begun and its free notifications run before it leaves the list: a handler of
    // them freed this component (or cleared it). The freeing under way ends the child.
    FItems->erase(FItems->begin() + static_cast<std::ptrdiff_t>(AIndex));
    child->FParent = nullptr;
  } else {
    child->Free();  // takes itself out of the list as it goes
  }
}

void TQvHierarchicalComponent::SetParent(TQvHierarchicalComponent* AParent) {
  if (AParent == FParent) return;
  ParentChanging(AParent);
  FParent = AParent;
  ParentChanged();
}

bool TQvHierarchicalComponent::IsWithin(const TQvHierarchicalComponent* AAncestor) const noexcept {
  for (const TQvHierarchicalComponent* c = this; c; c = c->FParent)
    if (c == AAncestor) return true;
  return false;
}

void TQvHierarchicalComponent::Insert(vcl::Integer AIndex, TQvHierarchicalComponent* AItem) {
  VCL_ASSERT(AItem != nullptr);
  // A component placed already, and one that would become its own ancestor (itself, or a component
  // this one lies within), cannot be inserted: the tree would own it twice or hold a cycle.
  if (AItem->FParent || IsWithin(AItem)) throw core::QvError(kInsertedTwice, SItemInsertedTwice, core::esFatal);
  if (!FItems) FItems = std::make_unique<std::vector<TQvHierarchicalComponent*>>();
  if (AIndex < 0 || AIndex > Count()) vcl::detail::ListIndexError(AIndex);
  FItems->insert(FItems->begin() + AIndex, AItem);
  try {
    AItem->SetParent(this);
  } catch (...) {
    // A child that refuses the parent is not this one's: freeing this one must not free it. One
    // that refused only after its parent changed (ParentChanged) is given none again.
    FItems->erase(FItems->begin() + AIndex);
    if (AItem->FParent == this) AItem->FParent = nullptr;
    throw;
  }
}

void TQvHierarchicalComponent::Delete(vcl::Integer AIndex) {
  if (AIndex < 0 || !FItems || AIndex >= Count()) RaiseBadIndex();
  TQvHierarchicalComponent* item = (*FItems)[static_cast<size_t>(AIndex)];
  FItems->erase(FItems->begin() + AIndex);
  try {
    item->SetParent(nullptr);
  } catch (...) {
    // A child that refuses to leave stays where it was, this one's (also one that refused only
    // after it had left, in ParentChanged), so freeing this one frees it once.
    FItems->insert(FItems->begin() + AIndex, item);
    item->FParent = this;
    throw;
  }
}

void TQvHierarchicalComponent::Remove(TQvHierarchicalComponent* AItem) {
  const vcl::Integer index = IndexOf(AItem);
  if (index < 0) throw core::QvError(kNotFound, SItemNotFound, core::esFatal);
  Delete(index);
}

vcl::Integer TQvHierarchicalComponent::IndexOf(const TQvHierarchicalComponent* AItem) const {
  if (!FItems) return -1;
  const auto it = std::find(FItems->begin(), FItems->end(), AItem);
  return it == FItems->end() ? -1 : static_cast<vcl::Integer>(it - FItems->begin());
}

TQvHierarchicalComponent* TQvHierarchicalComponent::GetItem(vcl::Integer AIndex) const {
  if (!FItems) RaiseBadIndex();
  if (AIndex < 0 || AIndex >= Count()) vcl::detail::ListIndexError(AIndex);
  return (*FItems)[static_cast<size_t>(AIndex)];
}

void TQvHierarchicalComponent::SetItemIndex(vcl::Integer AValue) {
  if (!FParent) return;
  const vcl::Integer value = std::clamp(AValue, 0, FParent->Count() - 1);
  const vcl::Integer current = ItemIndex();
  if (value == current) return;
  MoveInto(FParent, value);
}

void TQvHierarchicalComponent::MoveInto(TQvHierarchicalComponent* AParent, vcl::Integer AIndex) {
  VCL_ASSERT(AParent != nullptr);
  TQvHierarchicalComponent* old = FParent;
  if (!old) {
    AParent->Insert(AIndex, this);
    return;
  }
  const vcl::Integer at = ItemIndex();
  old->Delete(at);
  MoveOrReturn(AParent, AIndex, old, at);
}

void TQvHierarchicalComponent::MoveOrReturn(TQvHierarchicalComponent* AParent, vcl::Integer AIndex,
                                            TQvHierarchicalComponent* AOldParent, vcl::Integer AOldIndex) {
  try {
    AParent->Insert(AIndex, this);
  } catch (...) {
    // A child that cannot come in after it left its parent is put back where it was, unasked: it
    // stays in the tree, owned, rather than outside it with no owner.
    AOldParent->FItems->insert(AOldParent->FItems->begin() + AOldIndex, this);
    FParent = AOldParent;
    throw;
  }
}

void TQvHierarchicalComponent::Clear() {
  // A handler that hears of a child's going may free this component: the clearing ends there.
  bool more = true;
  while (more)
    if (!vcl::Survives(this, [&] { more = FreeLastChild(); })) return;
}

void TQvHierarchicalComponent::Assign(const vcl::TObject* ASource) {
  const auto* source = dynamic_cast<const TQvHierarchicalComponent*>(ASource);
  if (!source) {
    throw vcl::EConvertError(u"Cannot assign a " + (ASource ? ASource->ClassName() : vcl::String(u"nil")) + u" to a " +
                             ClassName());
  }
  if (source == this) return;
  if (source->IsWithin(this)) {
    // A source inside this tree would go with the children that Clear frees: its copy serves.
    vcl::TObjectFactory make = source->ClassType()->Factory;
    if (!make) throw vcl::EConvertError(u"Cannot assign a " + source->ClassName() + u" to a " + ClassName());
    std::unique_ptr<TQvHierarchicalComponent, void (*)(TQvHierarchicalComponent*)> copy(
        static_cast<TQvHierarchicalComponent*>(make()), [](TQvHierarchicalComponent* AC) { AC->Free(); });
    copy->Assign(source);
    Assign(copy.get());
    return;
  }
  // The copies are made whole and taken in after the present children, which go only then: a copy
  // refused on the way (a class that cannot be made, a child refusing its parent) leaves the
  // children as they were, and the copies made go.
  std::vector<TQvHierarchicalComponent*> copies;
  const vcl::Integer kept = Count();
  try {
    for (vcl::Integer i = 0; i < source->Count(); ++i) {
      const TQvHierarchicalComponent* child = source->GetItem(i);
      vcl::TObjectFactory make = child->ClassType()->Factory;
      if (!make) throw vcl::EConvertError(u"Cannot assign a " + child->ClassName() + u" to a " + ClassName());
      copies.push_back(static_cast<TQvHierarchicalComponent*>(make()));
      copies.back()->Assign(child);
    }
    for (TQvHierarchicalComponent* copy : copies) Add(copy);
  } catch (...) {
    for (TQvHierarchicalComponent* copy : copies) copy->Free();  // an added one leaves as it goes
    throw;
  }
  // A handler that hears of a child's going may free this component: the step ends there.
  for (vcl::Integer i = kept; i > 0; --i)
    if (!vcl::Survives(this, [&] { FreeChild(static_cast<size_t>(i - 1)); })) return;
}

void TQvHierarchicalComponent::GetChildren(const std::function<void(vcl::TComponent*)>& AProc) const {
  for (vcl::Integer i = 0; i < Count(); ++i) AProc((*FItems)[static_cast<size_t>(i)]);
}

void TQvHierarchicalComponent::SetChildOrder(vcl::TComponent* AChild, vcl::Integer AOrder) {
  if (auto* child = dynamic_cast<TQvHierarchicalComponent*>(AChild)) child->SetItemIndex(AOrder);
}

void TQvHierarchicalComponent::SetParentComponent(vcl::TComponent* AValue) {
  auto* parent = dynamic_cast<TQvHierarchicalComponent*>(AValue);
  TQvHierarchicalComponent* old = FParent;
  if (!old) {
    if (parent) parent->Add(this);
    return;
  }
  const vcl::Integer at = ItemIndex();
  old->Remove(this);
  if (parent) MoveOrReturn(parent, parent->Count(), old, at);
}

TQvComponentHolder::~TQvComponentHolder() { SetComponent(nullptr); }

void TQvComponentHolder::SetComponent(vcl::TComponent* AValue) {
  if (AValue == FComponent) return;
  if (FComponent) FComponent->RemoveFreeNotification(this);
  FComponentName.clear();
  FComponentClass = nullptr;
  FComponent = AValue;
  if (!AValue) return;
  AValue->FreeNotification(this);
  FComponentName = AValue->Name();
  FComponentClass = AValue->ClassType();
  if (IsControl(AValue) && FComponentName.empty()) {
    for (vcl::TComponent* p = AValue->GetParentComponent(); p && FComponentName.empty(); p = p->GetParentComponent()) {
      FComponentName = p->Name();
      FComponentClass = p->ClassType();
    }
  }
}

void TQvComponentHolder::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  if (Operation == vcl::opRemove && AComponent == FComponent && FComponent) {
    if (OnFreeNotify) {
      // The handler may free this holder, or hold another component: neither is undone here.
      const TQvFreeNotifyEvent handler = OnFreeNotify;
      if (!vcl::Survives(this, [&] { handler(this, AComponent); })) return;
    }
    if (FComponent == AComponent) FComponent = nullptr;
  }
  vcl::TComponent::Notification(AComponent, Operation);
}

}  // namespace business
