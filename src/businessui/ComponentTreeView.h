// The component tree view: a tree of hierarchical components (business/BaseObjects.h) that the user
// edits with the keyboard and by dragging nodes inside the tree. Every change of the tree is made
// on the components as well, within the rules the components set (which parents a class accepts,
// which components may move or be deleted). Each node's data is its component.
//
//   auto* tree = new businessui::TQvComponentTreeView(form);
//   tree->SetParent(form);
//   tree->Load(root);                                      // the root node, expanded
//   tree->AddComponentToFocusedNode(TMyItem::ClassInfo()); // a new child of the focused component
//   tree->MoveFocusedNode(businessui::mdUp);               // or a warning when the rules refuse it
//
// Main thread only.
#pragma once

#include "business/BaseObjects.h"
#include "components/QALVirtualStringTree.h"

namespace businessui {

enum TQvMoveDirection { mdUp, mdDown, mdLeft, mdRight };

class TQvComponentTreeView;
using TQvAfterAddComponentEvent = vcl::TMethod<void(vcl::TObject* Sender, qvcl::PVirtualNode ANode)>;
using TQvAfterCreateComponentEvent =
    vcl::TMethod<void(vcl::TObject* Sender, business::TQvHierarchicalComponent* AComponent)>;
/// Asks about one component: whether it shows children (OnNodeHasChildren, True at first) or is
/// hidden (OnNodeIsHidden, False at first).
using TQvComponentTreeViewNodeTestEvent =
    vcl::TMethod<void(vcl::TObject* Sender, business::TQvHierarchicalComponent* AComponent, bool& AResult)>;

class TQvComponentTreeView : public qcl::TQALVirtualStringTree {
  VCL_CLASS(TQvComponentTreeView, qcl::TQALVirtualStringTree)
 public:
  /// An empty tree whose nodes may be dragged (within the rules below).
  explicit TQvComponentTreeView(vcl::TComponent* AOwner = nullptr);

  /// Clears the tree and shows ARootComponent as its one root node, initialised anew and expanded.
  /// The tree does not own the components.
  void Load(business::TQvHierarchicalComponent* ARootComponent);
  business::TQvHierarchicalComponent* RootComponent() const noexcept { return FRootComponent; }
  /// The component of ANode; null for null.
  business::TQvHierarchicalComponent* NodeComponent(qvcl::PVirtualNode ANode) const noexcept;

  /// AddComponentToNode under the focused node; null when read-only or no node is focused.
  /// Raises EAssertionFailed for a null class.
  qvcl::PVirtualNode AddComponentToFocusedNode(business::TQvHierarchicalComponentClass AClass);
  /// A new component of AClass (owned by the root component) becomes the last child of ANode's
  /// component and gets a node, focused and selected; the classes the new component lists as its
  /// default children follow under it, recursively. Null when read-only, and when a handler of
  /// AfterCreateComponent or AfterAddComponent took the new component or its node away again. Raises EAssertionFailed
  /// for a null node or class, and QvError 2603 "Třídu %s není možné zařadit do třídy %s!" (the new
  /// class, the parent's class) when the class does not accept the parent; nothing is added then,
  /// nor when the new component refuses the parent as it joins it (its refusal goes on).
  qvcl::PVirtualNode AddComponentToNode(qvcl::PVirtualNode ANode, business::TQvHierarchicalComponentClass AClass);
  /// Deletes the focused node and frees its component when the component allows it; nothing when
  /// read-only, when no node is focused or for the root node.
  void DeleteFocusedNode();
  /// Moves the focused node one step (up before its previous sibling, down after its next one,
  /// left after its parent, right into its previous sibling as the last child) when the rules
  /// allow it; otherwise the warning "Požadovaný přesun není možné provést." is shown. True when
  /// the node moved.
  bool MoveFocusedNode(TQvMoveDirection ADirection);

  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue) noexcept { FReadOnly = AValue; }
  /// The class of the last component added.
  business::TQvHierarchicalComponentClass LastInsertedClass() const noexcept { return FLastInsertedClass; }
  /// Whether the last move was allowed.
  bool NodeMoved() const noexcept { return FNodeMoved; }

  TQvAfterAddComponentEvent AfterAddComponent;
  TQvAfterCreateComponentEvent AfterCreateComponent;
  TQvComponentTreeViewNodeTestEvent OnNodeHasChildren;
  TQvComponentTreeViewNodeTestEvent OnNodeIsHidden;

 protected:
  /// A component freed elsewhere takes its node (and the nodes below) with it; the root empties the tree.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  void DoGetText(qvcl::PVirtualNode ANode, qvcl::TColumnIndex AColumn, vcl::String& AText) override;
  void DoGetImageIndex(qvcl::PVirtualNode ANode, qvcl::TVTImageKind AKind, qvcl::TColumnIndex AColumn,
                       bool& AGhosted, vcl::Integer& AIndex) override;
  void DoInitNode(qvcl::PVirtualNode AParent, qvcl::PVirtualNode ANode,
                  qvcl::TVirtualNodeInitStates& AInitStates) override;
  void DoInitChildren(qvcl::PVirtualNode ANode, vcl::Cardinal& AChildCount) override;
  /// Not while read-only; the moved component must allow a change of position, the move to the new
  /// parent (CanMove), and a new parent must be accepted by its class.
  bool DoNodeMoving(qvcl::PVirtualNode ANode, qvcl::PVirtualNode ATarget, qvcl::TVTNodeAttachMode AMode) override;
  /// Carries the move out on the components. A component that refuses it then (its ParentChanging
  /// raises) stays where it was, its node is moved back, and the refusal goes on.
  void DoNodeMoved(qvcl::PVirtualNode ANode) override;
  /// Any node but the root's while not read-only.
  bool DoDragAllowed(qvcl::PVirtualNode ANode, qvcl::TColumnIndex AColumn) override;
  /// Only drags of this tree onto a node, and not while read-only.
  bool DoDragOver(vcl::TObject* ASource, vcl::TShiftState AShift, qvcl::TDragState AState, vcl::TPoint APt,
                  qvcl::TDropMode AMode, vcl::Integer& AEffect) override;
  /// Above, on or below a node: before, last child, after; on the root: first or last child.
  void DoDragDrop(vcl::TObject* ASource, const std::vector<vcl::Word>& AFormats, vcl::TShiftState AShift,
                  vcl::TPoint APt, vcl::Integer& AEffect, qvcl::TDropMode AMode) override;

 private:
  /// A node for AComponent under AParent; the tree hears when the component is freed.
  qvcl::PVirtualNode AddComponentNode(qvcl::PVirtualNode AParent,
                                      business::TQvHierarchicalComponent* AComponent);
  /// Whether ANode is still one of the tree's nodes (a handler may have deleted it).
  bool HasNode(qvcl::PVirtualNode ANode) const noexcept;
  /// The number of children of AComponent the tree shows.
  vcl::Integer VisibleChildCount(business::TQvHierarchicalComponent* AComponent);
  bool IsHidden(business::TQvHierarchicalComponent* AComponent);
  /// Records AMode and moves the focused node against ATarget; the node is selected and focused.
  bool MoveNode(qvcl::PVirtualNode ANode, qvcl::PVirtualNode ATarget, qvcl::TVTNodeAttachMode AMode);
  /// Puts the node of a move the component refused back where DoNodeMoving found it.
  void MoveNodeBack(qvcl::PVirtualNode ANode);
  /// The component the moved node gets as its parent by AMode against ATarget.
  business::TQvHierarchicalComponent* NewParent(qvcl::PVirtualNode ATarget, qvcl::TVTNodeAttachMode AMode) const;

  business::TQvHierarchicalComponent* FRootComponent = nullptr;
  business::TQvHierarchicalComponentClass FLastInsertedClass = nullptr;
  qvcl::PVirtualNode FMovedNode = nullptr;
  qvcl::PVirtualNode FMovedToNode = nullptr;
  /// Where the moved node stood before the move.
  qvcl::PVirtualNode FMovedFromParent = nullptr;
  vcl::Cardinal FMovedFromIndex = 0;
  bool FMovingBack = false;
  qvcl::TVTNodeAttachMode FMovedMethod = qvcl::amNoWhere;
  bool FNodeMoved = false;
  bool FReadOnly = false;
};

}  // namespace businessui
