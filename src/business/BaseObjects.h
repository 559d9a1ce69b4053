// Building blocks of the business layer's object model: the hierarchical component, which owns an
// ordered list of child components of its family and knows its parent (trees of definitions that can
// be reordered, copied and streamed), and the component holder, which holds another component and
// forgets it when that component is freed.
//
//   auto* root = new TMyNode();           // a concrete TQvHierarchicalComponent
//   root->Add(new TMyNode());             // the child's parent becomes root
//   root->GetItem(0)->SetItemIndex(-5);   // clamped into 0..Count-1
//   root->Free();                         // frees the subtree
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Component.h"
#include "base/Types.h"

namespace business {

class TQvHierarchicalComponent;
using TQvHierarchicalComponentClass = vcl::TClass;
using TQvHierarchicalComponentClassArray = std::vector<TQvHierarchicalComponentClass>;

class TQvHierarchicalComponent : public vcl::TComponent {
  VCL_CLASS(TQvHierarchicalComponent, vcl::TComponent)
 public:
  explicit TQvHierarchicalComponent(vcl::TComponent* AOwner = nullptr) : vcl::TComponent(AOwner) {}
  /// Leaves its parent, then frees its children from the last to the first.
  ~TQvHierarchicalComponent() override;

  /// Insert(Count(), AItem).
  void Add(TQvHierarchicalComponent* AItem) { Insert(Count(), AItem); }
  /// Inserts AItem at AIndex and becomes its parent. QvError 1754 when AItem has a parent already or
  /// is this component or one it lies within; EListError for an index outside 0..Count(). When
  /// AItem's ParentChanging refuses, AItem is not inserted.
  void Insert(vcl::Integer AIndex, TQvHierarchicalComponent* AItem);
  /// Takes the child at AIndex out of the list without freeing it (it becomes a root). QvError 1753
  /// for an invalid index. When the child's ParentChanging refuses, it stays in the list.
  void Delete(vcl::Integer AIndex);
  /// Delete at AItem's index; QvError 1755 when AItem is not a child.
  void Remove(TQvHierarchicalComponent* AItem);
  /// The child's index; -1 when it is not a child.
  vcl::Integer IndexOf(const TQvHierarchicalComponent* AItem) const;
  /// The child at AIndex. QvError 1753 when the component never had children; EListError outside the list.
  TQvHierarchicalComponent* GetItem(vcl::Integer AIndex) const;
  vcl::Integer Count() const { return FItems ? static_cast<vcl::Integer>(FItems->size()) : 0; }
  TQvHierarchicalComponent* Parent() const { return FParent; }
  /// Whether AAncestor is this component or one of its ancestors.
  bool IsWithin(const TQvHierarchicalComponent* AAncestor) const noexcept;
  /// The own position in the parent's list; -1 without a parent.
  vcl::Integer ItemIndex() const { return FParent ? FParent->IndexOf(this) : -1; }
  /// Moves the component from its parent to AParent at AIndex (a position among AParent's children
  /// as they are once the component has left its parent). When leaving or joining is refused the
  /// component stays where it was and the refusal is raised; EListError for an index outside the list.
  void MoveInto(TQvHierarchicalComponent* AParent, vcl::Integer AIndex);
  /// Moves the component within its parent to AValue clamped into 0..Count-1; nothing without a parent.
  void SetItemIndex(vcl::Integer AValue);

  /// Called before the parent changes to ANewParent.
  virtual void ParentChanging(TQvHierarchicalComponent* ANewParent) {}
  /// Called after the parent changed.
  virtual void ParentChanged() {}
  /// Frees every child, from the last to the first.
  virtual void Clear();
  virtual vcl::String GetDisplayName() = 0;
  virtual bool CanAcceptParent(TQvHierarchicalComponent* AParent) { return true; }
  virtual vcl::Integer GetImageIndex() { return -1; }
  /// The classes of children this component accepts; none here.
  virtual void AppendChildComponents(TQvHierarchicalComponentClassArray& AClassArray) { AClassArray.clear(); }
  virtual bool CanChangePosition() { return true; }
  virtual bool CanMove() { return true; }
  virtual bool CanDelete() { return true; }
  virtual vcl::Integer GetStateIndex() { return -1; }

  /// Copies ASource's subtree: for each child of ASource a new component of the child's class (made
  /// without owner) is assigned the child; the copies are added, then the former children freed. A
  /// copy that cannot be made or is refused leaves the children as they were. Another kind of source
  /// raises EConvertError "Cannot assign a <class> to a <class>"; a child class without a default
  /// constructor raises EConvertError too.
  virtual void Assign(const vcl::TObject* ASource);

  // Component streaming: the children in order, and the parent as the streaming parent.
  /// Calls AProc once per child, in order.
  void GetChildren(const std::function<void(vcl::TComponent*)>& AProc) const;
  /// Sets AChild's position to AOrder.
  void SetChildOrder(vcl::TComponent* AChild, vcl::Integer AOrder);
  /// Leaves the current parent, then joins AValue when it is a hierarchical component.
  void SetParentComponent(vcl::TComponent* AValue);
  vcl::TComponent* GetParentComponent() const override { return FParent; }
  bool HasParent() const override { return FParent != nullptr; }

 private:
  void SetParent(TQvHierarchicalComponent* AParent);
  /// Inserts this component (which has just left AOldParent at AOldIndex) into AParent at AIndex; when
  /// that is refused, puts it back into AOldParent at AOldIndex and raises the refusal.
  void MoveOrReturn(TQvHierarchicalComponent* AParent, vcl::Integer AIndex, TQvHierarchicalComponent* AOldParent,
                    vcl::Integer AOldIndex);
  /// Frees the last child, or lets it go when it is being freed already; false when no child is left.
  bool FreeLastChild();
  /// Frees the child at AIndex, or lets it go when it is being freed already.
  void FreeChild(size_t AIndex);

  std::unique_ptr<std::vector<TQvHierarchicalComponent*>> FItems;
  TQvHierarchicalComponent* FParent = nullptr;
};

/// Called when the held component is being freed.
using TQvFreeNotifyEvent = std::function<void(vcl::TObject* ASender, vcl::TComponent* AComponent)>;

class TQvComponentHolder : public vcl::TComponent {
  VCL_CLASS(TQvComponentHolder, vcl::TComponent)
 public:
  explicit TQvComponentHolder(vcl::TComponent* AOwner = nullptr) : vcl::TComponent(AOwner) {}
  /// Lets go of the held component first.
  ~TQvComponentHolder() override;

  vcl::TComponent* Component() const { return FComponent; }
  /// Holds AValue (null: nothing) and remembers its name and class; for a control without a name,
  /// the name and class of the nearest parent control with a name (else the topmost parent's class).
  void SetComponent(vcl::TComponent* AValue);
  /// The name remembered when the component was set (kept after the component is freed).
  const vcl::String& ComponentName() const { return FComponentName; }
  /// The class remembered when the component was set (null when none).
  vcl::TClass ComponentClass() const { return FComponentClass; }

  TQvFreeNotifyEvent OnFreeNotify;

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  vcl::TComponent* FComponent = nullptr;
  vcl::String FComponentName;
  vcl::TClass FComponentClass = nullptr;
};

}  // namespace business
