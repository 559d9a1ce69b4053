// The hierarchical component and the component holder.
#include "business/BaseObjects.h"

#include <algorithm>

#include "base/Contnrs.h"
#include "base/Exceptions.h"
#include "core/QvError.h"

namespace business {

namespace {

constexpr vcl::Integer kBadIndex = 1753;
constexpr vcl::Integer kInsertedTwice = 1754;
constexpr vcl::Integer kNotFound = 1755;

[[noreturn]] void RaiseBadIndex() { throw core::QvError(kBadIndex, u"Chybný index pro určení položky", core::esFatal); }

/// True for the class library's controls (and their descendants).
bool IsControl(const vcl::TComponent* AComponent) {
  for (vcl::TClass c = AComponent->ClassType(); c; c = c->Parent)
    if (c->ClassName() == u"TControl") return true;
  return false;
}

}  // namespace

TQvHierarchicalComponent::~TQvHierarchicalComponent() {
  if (fParent) {
    auto& siblings = *fParent->fItems;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    fParent = nullptr;
  }
  // Each child, as it goes, takes itself out of the list.
  while (fItems && !fItems->empty()) fItems->back()->Free();
}

void TQvHierarchicalComponent::SetParent(TQvHierarchicalComponent* AParent) {
  if (AParent == fParent) return;
  ParentChanging(AParent);
  fParent = AParent;
  ParentChanged();
}

void TQvHierarchicalComponent::Insert(vcl::Integer AIndex, TQvHierarchicalComponent* AItem) {
  VCL_ASSERT(AItem != nullptr);
  if (AItem->fParent) throw core::QvError(kInsertedTwice, u"Položku není možné opakovaně vložit", core::esFatal);
  if (!fItems) fItems = std::make_unique<std::vector<TQvHierarchicalComponent*>>();
  if (AIndex < 0 || AIndex > Count()) vcl::detail::ListIndexError(AIndex);
  fItems->insert(fItems->begin() + AIndex, AItem);
  AItem->SetParent(this);
}

void TQvHierarchicalComponent::Delete(vcl::Integer AIndex) {
  if (AIndex < 0 || !fItems || AIndex >= Count()) RaiseBadIndex();
  TQvHierarchicalComponent* item = (*fItems)[static_cast<size_t>(AIndex)];
  fItems->erase(fItems->begin() + AIndex);
  item->SetParent(nullptr);
}

void TQvHierarchicalComponent::Remove(TQvHierarchicalComponent* AItem) {
  const vcl::Integer index = IndexOf(AItem);
  if (index < 0) throw core::QvError(kNotFound, u"Položka nebyla nalezena", core::esFatal);
  Delete(index);
}

vcl::Integer TQvHierarchicalComponent::IndexOf(const TQvHierarchicalComponent* AItem) const {
  if (!fItems) return -1;
  const auto it = std::find(fItems->begin(), fItems->end(), AItem);
  return it == fItems->end() ? -1 : static_cast<vcl::Integer>(it - fItems->begin());
}

TQvHierarchicalComponent* TQvHierarchicalComponent::GetItem(vcl::Integer AIndex) const {
  if (!fItems) RaiseBadIndex();
  if (AIndex < 0 || AIndex >= Count()) vcl::detail::ListIndexError(AIndex);
  return (*fItems)[static_cast<size_t>(AIndex)];
}

void TQvHierarchicalComponent::SetItemIndex(vcl::Integer AValue) {
  if (!fParent) return;
  const vcl::Integer value = std::clamp(AValue, 0, fParent->Count() - 1);
  const vcl::Integer current = ItemIndex();
  if (value == current) return;
  TQvHierarchicalComponent* parent = fParent;
  parent->Delete(current);
  parent->Insert(value, this);
}

void TQvHierarchicalComponent::Clear() {
  while (fItems && !fItems->empty()) fItems->back()->Free();
}

void TQvHierarchicalComponent::Assign(const vcl::TObject* ASource) {
  const auto* source = dynamic_cast<const TQvHierarchicalComponent*>(ASource);
  if (!source) {
    throw vcl::EConvertError(u"Cannot assign a " + (ASource ? ASource->ClassName() : vcl::String(u"nil")) + u" to a " +
                             ClassName());
  }
  if (source == this) return;
  Clear();
  for (vcl::Integer i = 0; i < source->Count(); ++i) {
    const TQvHierarchicalComponent* child = source->GetItem(i);
    vcl::TObjectFactory make = child->ClassType()->Factory;
    if (!make) throw vcl::EConvertError(u"Cannot assign a " + child->ClassName() + u" to a " + ClassName());
    auto* copy = static_cast<TQvHierarchicalComponent*>(make());
    Add(copy);
    copy->Assign(child);
  }
}

void TQvHierarchicalComponent::GetChildren(const std::function<void(vcl::TComponent*)>& AProc) const {
  for (vcl::Integer i = 0; i < Count(); ++i) AProc((*fItems)[static_cast<size_t>(i)]);
}

void TQvHierarchicalComponent::SetChildOrder(vcl::TComponent* AChild, vcl::Integer AOrder) {
  if (auto* child = dynamic_cast<TQvHierarchicalComponent*>(AChild)) child->SetItemIndex(AOrder);
}

void TQvHierarchicalComponent::SetParentComponent(vcl::TComponent* AValue) {
  if (fParent) fParent->Remove(this);
  if (auto* parent = dynamic_cast<TQvHierarchicalComponent*>(AValue)) parent->Add(this);
}

TQvComponentHolder::~TQvComponentHolder() { SetComponent(nullptr); }

void TQvComponentHolder::SetComponent(vcl::TComponent* AValue) {
  if (AValue == fComponent) return;
  if (fComponent) fComponent->RemoveFreeNotification(this);
  fComponentName.clear();
  fComponentClass = nullptr;
  fComponent = AValue;
  if (!AValue) return;
  AValue->FreeNotification(this);
  fComponentName = AValue->Name();
  fComponentClass = AValue->ClassType();
  if (IsControl(AValue) && fComponentName.empty()) {
    for (vcl::TComponent* p = AValue->GetParentComponent(); p && fComponentName.empty(); p = p->GetParentComponent()) {
      fComponentName = p->Name();
      fComponentClass = p->ClassType();
    }
  }
}

void TQvComponentHolder::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  if (Operation == vcl::opRemove && AComponent == fComponent && fComponent) {
    if (OnFreeNotify) OnFreeNotify(this, AComponent);
    fComponent = nullptr;
  }
  vcl::TComponent::Notification(AComponent, Operation);
}

}  // namespace business
