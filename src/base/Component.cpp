#include "base/Component.h"

#include <algorithm>
#include <string>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"

namespace vcl {

namespace {

[[noreturn]] void ListIndexError(Integer AIndex) {
  const std::string n = std::to_string(AIndex);
  throw EListError(u"List index out of bounds (" + String(n.begin(), n.end()) + u")");
}

// A mark of the state word kept to itself (no state of its own to show): a component of the same
// owner asked to hear of this one. Such requests are held by csFreeNotification alone, so that
// mark stays when the list of the other watchers empties.
constexpr Word csWatchedBySibling = 0x8000;
static_assert((csWatchedBySibling & (csDestroying | csFreeNotification)) == 0);

}  // namespace

// ---------------------------------------------------------------------------------------------
// detail::TComponentLinks

namespace detail {

bool TComponentLinks::Contains(const TComponent* AComponent) const noexcept {
  if (!AComponent) return false;
  if (!FIndex.empty()) return FIndex.count(AComponent) != 0;
  return std::find(FItems.rbegin(), FItems.rend(), AComponent) != FItems.rend();
}

void TComponentLinks::Append(TComponent* AComponent) {
  if (FIndex.empty() && FItems.size() >= kIndexFrom) {
    std::unordered_map<const TComponent*, size_t> index;
    index.reserve(FItems.size() * 2);
    for (size_t i = 0; i < FItems.size(); ++i) index.emplace(FItems[i], i);
    FIndex.swap(index);
  }
  FItems.push_back(AComponent);
  TScopeExit undo([this] { FItems.pop_back(); });
  if (!FIndex.empty()) FIndex.emplace(AComponent, FItems.size() - 1);
  undo.Dismiss();
  ++FLive;
}

void TComponentLinks::Remove(const TComponent* AComponent) noexcept {
  if (!AComponent) return;
  if (FIndex.empty()) {
    // Short lists hold no gaps: searched from the end, where links mostly go first.
    const auto it = std::find(FItems.rbegin(), FItems.rend(), AComponent);
    if (it == FItems.rend()) return;
    FItems.erase(std::next(it).base());
    --FLive;
    return;
  }
  const auto found = FIndex.find(AComponent);
  if (found == FIndex.end()) return;
  FItems[found->second] = nullptr;
  FIndex.erase(found);
  --FLive;
  TrimBack();
  if (FItems.size() > 2 * FLive + kIndexFrom) {
    // More gaps than entries: close them up; the positions change in place (no allocation).
    size_t to = 0;
    for (TComponent* c : FItems)
      if (c) {
        FIndex.find(c)->second = to;
        FItems[to++] = c;
      }
    FItems.resize(to);
  }
}

TComponent* TComponentLinks::PopBack() noexcept {
  TrimBack();
  if (FItems.empty()) return nullptr;
  TComponent* last = FItems.back();
  FItems.pop_back();
  if (!FIndex.empty()) FIndex.erase(last);
  --FLive;
  TrimBack();
  return last;
}

void TComponentLinks::TrimBack() noexcept {
  while (!FItems.empty() && !FItems.back()) FItems.pop_back();
  if (FLive == 0) {
    FItems.clear();
    FIndex.clear();
  }
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// TComponent

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

// A watch made while the destructors ran (after the watches were told) is told here at the latest.
TComponent::~TComponent() {
  RunDestruction();
  ReleaseWatches();
}

void TComponent::Free() noexcept {
  RunDestruction();
  delete this;
}

void TComponent::RunDestruction() noexcept {
  if (FDestructionDone) return;
  FDestructionDone = true;
  MarkDestroying();
  ReleaseWatches();
  RemoveFreeNotifications();
  DestroyComponents();
  if (FOwner) {
    try {
      FOwner->RemoveComponent(this);
    } catch (...) {
      // An owner's override that raises must not stop the freeing; the link goes all the same.
      EraseLast(FOwner->FComponents, this);
      FOwner = nullptr;
    }
  }
}

void TComponent::MarkDestroying() noexcept {
  if (Destroying()) return;
  FComponentState |= csDestroying;
  DestroyingStarted();
  for (TComponent* c : FComponents) c->MarkDestroying();
}

void TComponent::RemoveFreeNotifications() noexcept {
  // Each watcher is unlinked before it hears, so an override that forgets the inherited call
  // cannot make this loop run forever.
  while (TComponent* watcher = FFreeNotifies.PopBack()) {
    watcher->RemoveNotification(this);
    try {
      watcher->Notification(this, opRemove);
    } catch (...) {
    }
  }
  FComponentState &= static_cast<Word>(~csFreeNotification);
}

void TComponent::ReleaseWatches() noexcept {
  while (detail::TWatchLink* watch = FWatches) {
    FWatches = watch->FNext;
    watch->FComponent = nullptr;
    watch->FPrior = nullptr;
    watch->FNext = nullptr;
  }
}

void detail::TWatchLink::Link(TComponent* AComponent) noexcept {
  Unlink();
  if (!AComponent) return;
  FComponent = AComponent;
  FNext = AComponent->FWatches;
  if (FNext) FNext->FPrior = this;
  AComponent->FWatches = this;
}

void detail::TWatchLink::Unlink() noexcept {
  if (!FComponent) return;
  if (FPrior) FPrior->FNext = FNext;
  else FComponent->FWatches = FNext;
  if (FNext) FNext->FPrior = FPrior;
  FComponent = nullptr;
  FPrior = nullptr;
  FNext = nullptr;
}

void TComponent::RemoveNotification(TComponent* AComponent) noexcept {
  // Only the last watcher of the list leaving clears the mark, and only when no same-owner sibling
  // asked: the list does not hold their requests. One that never was in it (a sibling that goes,
  // told to its owner's components) changes nothing.
  if (!FFreeNotifies.Contains(AComponent)) return;
  FFreeNotifies.Remove(AComponent);
  if (FFreeNotifies.Empty() && !(FComponentState & csWatchedBySibling))
    FComponentState &= static_cast<Word>(~csFreeNotification);
}

TComponent* TComponent::Components(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ComponentCount()) ListIndexError(AIndex);
  return FComponents[static_cast<size_t>(AIndex)];
}

Integer TComponent::IndexOfComponent(const TComponent* AComponent) const noexcept {
  const auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  return it == FComponents.end() ? -1 : static_cast<Integer>(it - FComponents.begin());
}

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent) return;
  for (const TComponent* c = this; c; c = c->FOwner)
    if (c == AComponent) throw EInvalidOperation(u"A component cannot own itself");
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  vcl::TScopeExit detach([&] {
    EraseLast(FComponents, AComponent);
    AComponent->FOwner = nullptr;
  });
  Notification(AComponent, opRemove);
}

void TComponent::DestroyComponents() noexcept {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    if (!(c->FComponentState & csFreeNotification)) {
      // Taken out without notifications: the owner is going, and nobody asked to hear of this one.
      FComponents.pop_back();
      c->FOwner = nullptr;
      c->Free();
      continue;
    }
    // One that others asked to hear of (its siblings too, whose free notifications the owner
    // carries) is taken out with the notification, so nobody keeps it once it is freed. A hearer
    // may free it itself.
    const TComponentWatch<TComponent> alive(c);
    try {
      RemoveComponent(c);
    } catch (...) {
    }
    if (!alive) continue;
    if (c->FOwner == this) {
      EraseLast(FComponents, c);
      c->FOwner = nullptr;
    }
    alive.Get()->Free();
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (!FOwner || AComponent->FOwner != FOwner) {
    if (!FFreeNotifies.Contains(AComponent)) {
      FFreeNotifies.Append(AComponent);
      AComponent->FreeNotification(this);
    }
  } else {
    FComponentState |= csWatchedBySibling;
  }
  FComponentState |= csFreeNotification;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Owned components may come and go while they hear: walk from the end and re-check the index.
  for (size_t i = FComponents.size(); i-- > 0;) {
    if (i >= FComponents.size()) {
      if (FComponents.empty()) break;
      i = FComponents.size() - 1;
    }
    FComponents[i]->Notification(AComponent, Operation);
  }
}

// ---------------------------------------------------------------------------------------------
// TCollectionItem, TCollection

TCollectionItem::TCollectionItem(TCollection* ACollection) { SetCollection(ACollection); }

TCollectionItem::~TCollectionItem() {
  if (FCollection) EraseLast(FCollection->FItems, this);
}

void TCollectionItem::SetCollection(TCollection* AValue) {
  if (FCollection == AValue) return;
  if (FCollection) EraseLast(FCollection->FItems, this);
  FCollection = AValue;
  if (FCollection) FCollection->FItems.push_back(this);
}

Integer TCollectionItem::Index() const noexcept {
  if (!FCollection) return -1;
  const auto& items = FCollection->FItems;
  const auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<Integer>(it - items.begin());
}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::Items(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) ListIndexError(AIndex);
  return FItems[static_cast<size_t>(AIndex)];
}

void TCollection::Clear() noexcept {
  while (!FItems.empty()) {
    TCollectionItem* item = FItems.back();
    FItems.pop_back();
    item->FCollection = nullptr;
    delete item;
  }
}

}  // namespace vcl
