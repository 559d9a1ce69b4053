// TComponent: the class library's owned component with free notification, and the owned items of
// a collection (TCollection, TCollectionItem). The user-interface subsystems build their controls
// on TComponent; the platform's object Variants watch components through free notification.
//
//   vcl::TComponent* form = new TMyForm(nullptr);
//   auto* edit = new TMyEdit(form);            // owned: freed with the form
//   watcher->Watch(edit);                      // edit->FreeNotification(watcher)
//   form->Free();                              // watcher->Notification(edit, opRemove), then edit goes
//
// Ownership: a component with an owner is freed by its owner (in reverse order of insertion) when
// the owner is freed. A component is freed with Free(), which tells the watchers while the whole
// object still exists; a plain delete does the same from the base destructor, when overrides of
// the dying object can no longer be reached. Likewise a component that its constructor inserts
// into an owner is still only a TComponent while the owner hears of it. Not thread-safe: a component belongs to one thread.
#pragma once

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

/// What a Notification reports: a component was inserted into an owner, or is going away.
enum TOperation { opInsert, opRemove };

/// The state flags of a component that the platform reads.
enum TComponentStateFlag : Word { csDestroying = 1, csFreeNotification = 2 };

/// Removes the last occurrence of AItem from AList; whether there was one. The search runs from
/// the end: components, controls and windows mostly go in the reverse order of their coming, so
/// taking many of them out of a list stays linear in their number.
template <class T, class U>
bool EraseLast(std::vector<T>& AList, const U& AItem) {
  const auto it = std::find(AList.rbegin(), AList.rend(), AItem);
  if (it == AList.rend()) return false;
  AList.erase(std::next(it).base());
  return true;
}

class TComponent;

namespace detail {

/// The components a component keeps free-notification links with, in the order the links were
/// made. Appending, finding and removing one take constant time on average (a hash index of the
/// positions joins the list once it is long), so a component linked with thousands of others
/// links and unlinks them all in linear time.
class TComponentLinks {
 public:
  bool Empty() const noexcept { return FLive == 0; }
  bool Contains(const TComponent* AComponent) const noexcept;
  /// Appends AComponent, which must not be in the list yet.
  void Append(TComponent* AComponent);
  /// Removes AComponent; nothing when it is not in the list.
  void Remove(const TComponent* AComponent) noexcept;
  /// Removes and returns the most recently appended component; null when the list is empty.
  TComponent* PopBack() noexcept;

 private:
  /// Lists up to this long are searched; longer ones are indexed.
  static constexpr size_t kIndexFrom = 16;
  void TrimBack() noexcept;
  std::vector<TComponent*> FItems;                          // null: a removed entry (indexed lists)
  std::unordered_map<const TComponent*, size_t> FIndex;     // positions in FItems once indexed
  size_t FLive = 0;
};

/// A place in a component's list of watches (see base/ComponentWatch.h): the component clears it
/// when it starts going. Linking and unlinking take a few pointer writes, so a watch costs next to
/// nothing on paths that make one per record.
class TWatchLink {
 protected:
  TWatchLink() = default;
  ~TWatchLink() { Unlink(); }
  TWatchLink(const TWatchLink&) = delete;
  TWatchLink& operator=(const TWatchLink&) = delete;

  /// Joins AComponent's watches (null: none), leaving those of the component watched before.
  void Link(TComponent* AComponent) noexcept;
  void Unlink() noexcept;
  /// The watched component; null once it started going (or when none is watched).
  TComponent* Linked() const noexcept { return FComponent; }

 private:
  friend class vcl::TComponent;
  TComponent* FComponent = nullptr;
  TWatchLink* FPrior = nullptr;
  TWatchLink* FNext = nullptr;
};

}  // namespace detail

class TComponent : public TObject {
  VCL_CLASS(TComponent, TObject)
 public:
  /// A component owned by AOwner (null: none); AOwner->InsertComponent(this).
  explicit TComponent(TComponent* AOwner = nullptr);
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;
  /// Runs the destruction steps of Free when they have not run yet; never raises.
  ~TComponent() override;

  /// Frees the component: marks it (and its owned components) as destroying, tells every component
  /// that asked for a free notification (Notification(this, opRemove)), frees the owned components
  /// last-first, takes itself out of its owner and deletes itself. Null-safe through the static
  /// form. Exceptions of watchers' notifications are not allowed to escape (the freeing goes on).
  void Free() noexcept;
  static void Free(TComponent* AComponent) noexcept {
    if (AComponent) AComponent->Free();
  }

  TComponent* Owner() const noexcept { return FOwner; }
  const String& Name() const noexcept { return FName; }
  void SetName(StringView AName) { FName = String(AName); }
  /// The set of TComponentStateFlag bits.
  Word ComponentState() const noexcept { return FComponentState; }
  bool Destroying() const noexcept { return (FComponentState & csDestroying) != 0; }

  Integer ComponentCount() const noexcept { return static_cast<Integer>(FComponents.size()); }
  /// The owned component at AIndex; raises EListError "List index out of bounds (<i>)" outside.
  TComponent* Components(Integer AIndex) const;
  /// The position of AComponent among the owned components; -1 when not owned here.
  Integer IndexOfComponent(const TComponent* AComponent) const noexcept;

  /// Makes this component the owner of AComponent (taking it from its previous owner first), then
  /// notifies opInsert. A null component is ignored; inserting itself or an ancestor owner raises
  /// EInvalidOperation.
  void InsertComponent(TComponent* AComponent);
  /// Notifies opRemove, then takes AComponent out of the owned components (it is not freed). A
  /// component not owned here is ignored.
  void RemoveComponent(TComponent* AComponent);
  /// Frees every owned component, last-first.
  void DestroyComponents() noexcept;

  /// Asks for AComponent->Notification(this, opRemove) when this component goes; the link is mutual
  /// (this component also hears when AComponent goes). Components of the same owner need no link:
  /// the owner tells its components anyway. Asking twice links once.
  void FreeNotification(TComponent* AComponent);
  /// Drops the link made by FreeNotification, both ways.
  void RemoveFreeNotification(TComponent* AComponent);

  /// The parent that streams this component (a control's parent control); null here.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  /// True when the component can have such a parent; false here.
  virtual bool HasParent() const { return false; }

  /// Hears that AComponent was inserted into an owner or is going away. Here: for opRemove the free
  /// notification link with AComponent is dropped; then every owned component hears the same.
  /// Overrides call the inherited version.
  virtual void Notification(TComponent* AComponent, TOperation Operation);

 protected:
  /// Marks this component and its owned components as destroying; each hears DestroyingStarted.
  void MarkDestroying() noexcept;
  /// The component has just been marked as destroying (while the whole object still lives, when
  /// it is freed with Free). Here: nothing.
  virtual void DestroyingStarted() noexcept {}

 private:
  friend class detail::TWatchLink;
  void RunDestruction() noexcept;
  void RemoveFreeNotifications() noexcept;
  void RemoveNotification(TComponent* AComponent) noexcept;
  /// Tells every watch that this component is going (they answer null from then on).
  void ReleaseWatches() noexcept;

  TComponent* FOwner = nullptr;
  String FName;
  std::vector<TComponent*> FComponents;   // owned
  detail::TComponentLinks FFreeNotifies;  // not owned
  detail::TWatchLink* FWatches = nullptr;  // the most recent watch; earlier ones follow it
  Word FComponentState = 0;
  bool FDestructionDone = false;
};

class TCollection;

/// An item of a TCollection; the collection owns it.
class TCollectionItem : public TObject {
  VCL_CLASS(TCollectionItem, TObject)
 public:
  /// An item of ACollection (null: none), appended to it.
  explicit TCollectionItem(TCollection* ACollection = nullptr);
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;
  /// Takes the item out of its collection.
  ~TCollectionItem() override;

  TCollection* Collection() const noexcept { return FCollection; }
  /// Moves the item to another collection (null: none).
  void SetCollection(TCollection* AValue);
  /// The position in the collection; -1 without one.
  Integer Index() const noexcept;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
};

/// An owning list of collection items.
class TCollection : public TObject {
  VCL_CLASS(TCollection, TObject)
 public:
  TCollection() = default;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  /// Frees every item.
  ~TCollection() override;

  Integer Count() const noexcept { return static_cast<Integer>(FItems.size()); }
  /// The item at AIndex; raises EListError "List index out of bounds (<i>)" outside.
  TCollectionItem* Items(Integer AIndex) const;
  /// Frees every item.
  void Clear() noexcept;

 private:
  friend class TCollectionItem;
  std::vector<TCollectionItem*> FItems;
};

}  // namespace vcl
