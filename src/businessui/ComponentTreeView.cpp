/*
 * Shows a hierarchy of components as an editable tree whose nodes hold pointers to the components,
 * so captions, images and children are read from the components themselves. Load puts in the root,
 * and the nodes below it are made from the component children as nodes expand. An edit has to
 * change both sides: adding joins the component to its parent and then makes its node, while a
 * move is approved in DoNodeMoving and carried over to the components in DoNodeMoved. The two
 * steps of a move share the FMoved fields, so their order matters. Event handlers and component
 * rules may destroy nodes or the tree itself, which is why watches and HasNode are consulted after
 * such calls.
 */
#include "businessui/ComponentTreeView.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "businessui/BusinessUITexts.h"
#include "core/MixFunc.h"
#include "core/QvError.h"
#include "ui/Forms.h"

namespace businessui {

using business::TQvHierarchicalComponent;
using qvcl::PVirtualNode;

namespace {

/// The code and text of a class that does not fit the parent it is added to.
constexpr vcl::Integer kClassDoesNotFitParent = 2603;
constexpr const vcl::Char* kClassDoesNotFitParentText = SClassDoesNotFitParent;

}  // namespace

TQvComponentTreeView::TQvComponentTreeView(vcl::TComponent* AOwner) : qcl::TQALVirtualStringTree(AOwner) {
  // A node's data is one pointer and carries no ownership: deleting a node leaves its component
  // alive, so DeleteFocusedNode frees the component separately.
  SetNodeDataSize(sizeof(TQvHierarchicalComponent*));
}

TQvHierarchicalComponent* TQvComponentTreeView::NodeComponent(PVirtualNode ANode) const noexcept {
  auto* data = GetNodeData<TQvHierarchicalComponent*>(ANode);
  return data ? *data : nullptr;
}

// Replaces the whole content with one root node and opens it. Initializing the node decides
// whether it can have children, and this has to come before expanding, which makes the first level
// of them.
void TQvComponentTreeView::Load(TQvHierarchicalComponent* ARootComponent) {
  Clear();
  SetNodeDataSize(sizeof(TQvHierarchicalComponent*));
  PVirtualNode node = AddComponentNode(nullptr, ARootComponent);
  FRootComponent = ARootComponent;
  ReinitNode(node, false);
  SetExpanded(node, true);
  Invalidate();
}

PVirtualNode TQvComponentTreeView::AddComponentNode(PVirtualNode AParent,
                                                    TQvHierarchicalComponent* AComponent) {
  // Asks the component to report its destruction to this tree. Without it Notification would not
  // hear of the component's end, and the node would keep a dangling pointer.
  if (AComponent) AComponent->FreeNotification(this);
  return AddChild(AParent, AComponent);
}

// Drops the nodes of a component that is being destroyed. When it is the root, the whole tree is
// emptied; otherwise all nodes are searched, since nothing maps a component to its node.
void TQvComponentTreeView::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  qcl::TQALVirtualStringTree::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove || !AComponent || Destroying()) return;
  if (AComponent == FRootComponent) {
    FRootComponent = nullptr;
    Clear();
    return;
  }
  for (PVirtualNode node = GetFirst(); node;) {
    if (NodeComponent(node) != AComponent) {
      node = GetNext(node);
      continue;
    }
    // The node to continue with is found before the deletion and must lie outside the deleted
    // subtree, because DeleteNode takes the descendants too. With children A (holding A1, A2) and
    // B, removing A continues at B; removing A2, which has no next sibling, climbs to A and also
    // continues at B.
    PVirtualNode next = GetNextSibling(node);
    for (PVirtualNode up = node; !next && (up = NodeParent(up));) next = GetNextSibling(up);
    DeleteNode(node);
    node = next;
  }
}

// A component is shown unless the OnNodeIsHidden handler says otherwise.
bool TQvComponentTreeView::IsHidden(TQvHierarchicalComponent* AComponent) {
  bool hidden = false;
  if (OnNodeIsHidden) OnNodeIsHidden(this, AComponent, hidden);
  return hidden;
}

// Counts the children that would get a node. OnNodeHasChildren can rule out children altogether;
// otherwise hidden ones are subtracted, so five children with two hidden give 3.
vcl::Integer TQvComponentTreeView::VisibleChildCount(TQvHierarchicalComponent* AComponent) {
  if (!AComponent) return 0;
  bool hasChildren = true;
  if (OnNodeHasChildren) OnNodeHasChildren(this, AComponent, hasChildren);
  if (!hasChildren) return 0;
  vcl::Integer count = AComponent->Count();
  for (vcl::Integer i = 0; i < AComponent->Count(); ++i)
    if (IsHidden(AComponent->GetItem(i))) --count;
  return count;
}

void TQvComponentTreeView::DoGetText(PVirtualNode ANode, qvcl::TColumnIndex AColumn, vcl::String& AText) {
  if (AColumn == qvcl::NoColumn || AColumn == Header()->MainColumn()) {
    // A node without a component leaves the text as it was passed in.
    if (TQvHierarchicalComponent* c = NodeComponent(ANode)) AText = c->GetDisplayName();
    return;
  }
  qcl::TQALVirtualStringTree::DoGetText(ANode, AColumn, AText);
}

void TQvComponentTreeView::DoGetImageIndex(PVirtualNode ANode, qvcl::TVTImageKind AKind, qvcl::TColumnIndex AColumn,
                                           bool& AGhosted, vcl::Integer& AIndex) {
  if (AColumn != 0 && AColumn != qvcl::NoColumn) {
    qcl::TQALVirtualStringTree::DoGetImageIndex(ANode, AKind, AColumn, AGhosted, AIndex);
    return;
  }
  TQvHierarchicalComponent* c = NodeComponent(ANode);
  // -1 stands for no image; it remains for a node without a component and for image kinds other
  // than normal, selected and state.
  AIndex = -1;
  if (!c) return;
  if (AKind == qvcl::ikNormal || AKind == qvcl::ikSelected) AIndex = c->GetImageIndex();
  else if (AKind == qvcl::ikState) AIndex = c->GetStateIndex();
}

void TQvComponentTreeView::DoInitNode(PVirtualNode AParent, PVirtualNode ANode,
                                      qvcl::TVirtualNodeInitStates& AInitStates) {
  // The components are the truth: the node's children are made again from them when it expands.
  DeleteChildren(ANode);
  // The flag must agree with what DoInitChildren will create, so hidden children do not count: a
  // node whose children are all hidden gets no expand button.
  if (VisibleChildCount(NodeComponent(ANode)) > 0) AInitStates |= qvcl::ivsHasChildren;
  else AInitStates &= ~static_cast<vcl::Cardinal>(qvcl::ivsHasChildren);
}

// Makes the child nodes itself and reports how many there are. It applies the same two filters as
// VisibleChildCount, and the two must stay in step.
void TQvComponentTreeView::DoInitChildren(PVirtualNode ANode, vcl::Cardinal& AChildCount) {
  TQvHierarchicalComponent* c = NodeComponent(ANode);
  AChildCount = 0;
  if (!c) return;
  bool hasChildren = true;
  if (OnNodeHasChildren) OnNodeHasChildren(this, c, hasChildren);
  if (!hasChildren) return;
  for (vcl::Integer i = 0; i < c->Count(); ++i) {
    TQvHierarchicalComponent* child = c->GetItem(i);
    if (IsHidden(child)) continue;
    PVirtualNode node = AddComponentNode(ANode, child);
    // Marking the node as initialized keeps DoInitNode from running for it, so its has-children
    // flag is set here by hand.
    node->States |= qvcl::vsInitialized;
    if (VisibleChildCount(child) > 0) node->States |= qvcl::vsHasChildren;
    ++AChildCount;
  }
}

PVirtualNode TQvComponentTreeView::AddComponentToFocusedNode(business::TQvHierarchicalComponentClass AClass) {
  VCL_ASSERT(AClass);
  if (FReadOnly || !FocusedNode()) return nullptr;
  return AddComponentToNode(FocusedNode(), AClass);
}

// Creates a component of the class under the node's component, with its default children, and
// returns the new node. Null means that the tree is read-only or that a handler removed something
// the work depends on; a class that does not fit its parent raises an error instead.
PVirtualNode TQvComponentTreeView::AddComponentToNode(PVirtualNode ANode, business::TQvHierarchicalComponentClass AClass) {
  VCL_ASSERT(ANode && AClass);
  if (FReadOnly) return nullptr;
  TQvHierarchicalComponent* parent = NodeComponent(ANode);
  VCL_ASSERT(parent && AClass->Factory);
  // The class is asked through a new instance (its rules are instance operations); an instance the
  // parent does not fit is freed before the error, so nothing is added.
  auto* component = dynamic_cast<TQvHierarchicalComponent*>(AClass->Factory());
  VCL_ASSERT(component);
  if (!component->CanAcceptParent(parent)) {
    component->Free();
    throw core::QvError::CreateFmt(kClassDoesNotFitParent, kClassDoesNotFitParentText, core::esSerious,
                                   {AClass->ClassName(), parent->ClassName()});
  }
  SetExpanded(ANode, true);  // the node's existing children are made before the new one joins
  // The root becomes the owner of the new component, whatever its parent in the hierarchy is, so
  // it is freed with the root at the latest.
  if (FRootComponent) FRootComponent->InsertComponent(component);
  // The handlers may take the new component out again (the user cancels its set-up), its node, or
  // close the form with this tree: what they took is not worked on any further.
  const vcl::TComponentWatch<TQvComponentTreeView> self(this);
  const vcl::TComponentWatch<TQvHierarchicalComponent> made(component);
  if (AfterCreateComponent) AfterCreateComponent(this, component);
  // The tree is tested first, because HasNode may be called only while the tree still exists.
  if (!self || !made || !HasNode(ANode)) return nullptr;
  try {
    parent->Add(component);
  } catch (...) {
    // Refused by the component itself: nothing is added.
    component->Free();
    throw;
  }
  PVirtualNode node = AddComponentNode(ANode, component);
  SetExpanded(ANode, true);
  ClearSelection();
  SetFocusedNode(node);
  SetSelected(node, true);
  FLastInsertedClass = AClass;
  const auto kept = [&] { return self && made && HasNode(node); };
  // The new component's default children, each with its own defaults.
  if (AfterAddComponent) AfterAddComponent(this, node);
  if (!kept()) return nullptr;
  business::TQvHierarchicalComponentClassArray classes;
  component->AppendChildComponents(classes);
  for (business::TQvHierarchicalComponentClass childClass : classes) {
    // Each default child goes through the same procedure, so it can bring default children of its
    // own, and any handler on the way may remove the node; hence the test after every child.
    AddComponentToNode(node, childClass);
    if (!kept()) return nullptr;
  }
  // Adding the children moved the focus and selection to them; both return to the component that
  // was asked for.
  ClearSelection();
  SetFocusedNode(node);
  SetSelected(node, true);
  ScrollIntoView(node);
  return node;
}

// Searches by address and never reads through ANode, so it can be asked about a node that may
// already be freed. The cost grows with the size of the tree.
bool TQvComponentTreeView::HasNode(PVirtualNode ANode) const noexcept {
  for (PVirtualNode n = GetFirst(); n; n = GetNext(n))
    if (n == ANode) return true;
  return false;
}

void TQvComponentTreeView::DeleteFocusedNode() {
  PVirtualNode node = FocusedNode();
  if (FReadOnly || !node) return;
  TQvHierarchicalComponent* c = NodeComponent(node);
  if (!c || c == FRootComponent) return;
  const vcl::TComponentWatch<TQvComponentTreeView> self(this);
  const bool allowed = c->CanDelete();
  if (!allowed || !self || !HasNode(node)) return;  // the rule may ask the user, who may close the form
  // The node goes before the component. In the opposite order Notification would delete the node
  // during Free, and this call would then receive a pointer to a freed node.
  DeleteNode(node);
  c->Free();
}

bool TQvComponentTreeView::MoveNode(PVirtualNode ANode, PVirtualNode ATarget, qvcl::TVTNodeAttachMode AMode) {
  FMovedMethod = AMode;
  // Cleared beforehand so that a move that never reaches DoNodeMoving counts as not made.
  FNodeMoved = false;
  const vcl::TComponentWatch<TQvComponentTreeView> self(this);
  const bool moved = MoveTo(ANode, ATarget, AMode);
  if (!self) return false;
  if (!HasNode(ANode)) return false;
  SetSelected(ANode, true);
  SetFocusedNode(ANode);
  ScrollIntoView(ANode);
  // Both must agree: the tree carried out its move, and DoNodeMoving allowed it. The node is
  // focused and selected even after a refusal.
  return moved && FNodeMoved;
}

// Translates a direction into a target and an attach mode: up and down pass the neighbouring
// sibling, left places the node right after its parent, right makes it the last child of the
// previous sibling. A direction without a suitable target ends in the same warning as a refusal.
bool TQvComponentTreeView::MoveFocusedNode(TQvMoveDirection ADirection) {
  bool result = false;
  PVirtualNode node = FocusedNode();
  TQvHierarchicalComponent* c = NodeComponent(node);
  // The components' rules may ask the user, who may close the form with this tree meanwhile.
  const vcl::TComponentWatch<TQvComponentTreeView> self(this);
  const bool movable = !FReadOnly && node && c && c->CanChangePosition();
  if (!self) return false;
  if (movable && HasNode(node)) {
    switch (ADirection) {
      case mdUp:
        if (PVirtualNode prev = GetPreviousSibling(node)) result = MoveNode(node, prev, qvcl::amInsertBefore);
        break;
      case mdDown:
        if (PVirtualNode next = GetNextSibling(node)) result = MoveNode(node, next, qvcl::amInsertAfter);
        break;
      case mdLeft:
        // The root is at level 0, so its direct children at level 1 cannot go left; they would
        // land beside the root.
        if (GetNodeLevel(node) > 1) result = MoveNode(node, NodeParent(node), qvcl::amInsertAfter);
        break;
      case mdRight:
        if (PVirtualNode prev = GetPreviousSibling(node)) result = MoveNode(node, prev, qvcl::amAddChildLast);
        break;
    }
  }
  if (!self) return false;
  if (!result) {
    vcl::TCustomForm* form = vcl::GetParentForm(this);
    core::ShowMessageEx(dynsql::SWarningCaption, SMoveNotPossible, core::mdWarning, form, false, 0);
  }
  return result;
}

// Attaching before or after the target means joining the target's parent; the other modes mean
// joining the target itself.
TQvHierarchicalComponent* TQvComponentTreeView::NewParent(PVirtualNode ATarget, qvcl::TVTNodeAttachMode AMode) const {
  TQvHierarchicalComponent* target = NodeComponent(ATarget);
  if (!target) return nullptr;
  return AMode == qvcl::amInsertBefore || AMode == qvcl::amInsertAfter ? target->Parent() : target;
}

// Asks the component's rules and remembers where the node came from and where it is going, for use
// by DoNodeMoved and MoveNodeBack. While a node is being returned, the rules are skipped and the
// remembered values stay untouched.
bool TQvComponentTreeView::DoNodeMoving(PVirtualNode ANode, PVirtualNode ATarget, qvcl::TVTNodeAttachMode AMode) {
  if (FMovingBack) return true;
  TQvHierarchicalComponent* c = NodeComponent(ANode);
  TQvHierarchicalComponent* parent = NewParent(ATarget, AMode);
  const vcl::TComponentWatch<TQvComponentTreeView> self(this);
  // Read-only refuses every move, a drop too whose drag began while the tree could be edited.
  bool allowed = !FReadOnly && c && parent && c->CanChangePosition() && c->CanMove();
  // A reorder under the same parent does not ask whether the parent is acceptable.
  if (allowed && parent != c->Parent()) allowed = c->CanAcceptParent(parent);
  // A rule that asked the user may have closed the form with this tree, or taken either node away.
  if (!self) return false;
  if (!HasNode(ANode) || !HasNode(ATarget)) allowed = false;
  FMovedNode = ANode;
  FMovedFromParent = ANode->Parent;
  FMovedFromIndex = ANode->Index;
  FMovedToNode = ATarget;
  FMovedMethod = AMode;
  FNodeMoved = allowed;
  return allowed;
}

void TQvComponentTreeView::DoNodeMoved(PVirtualNode ANode) {
  TQvHierarchicalComponent* c = NodeComponent(FMovedNode);
  TQvHierarchicalComponent* target = NodeComponent(FMovedToNode);
  TQvHierarchicalComponent* parent = NewParent(FMovedToNode, FMovedMethod);
  if (!FMovingBack && c && target && parent && FMovedMethod != qvcl::amNoWhere) {
    // The position among the new parent's children once the component has left its own place.
    vcl::Integer index = FMovedMethod == qvcl::amAddChildFirst ? 0
                         : FMovedMethod == qvcl::amAddChildLast ? parent->Count()
                                                                 : target->ItemIndex() + (FMovedMethod == qvcl::amInsertAfter ? 1 : 0);
    // A component leaving an earlier place under the same parent shifts the later ones down by
    // one. With A, B, C, D, moving A after C gives 2 + 1 = 3, reduced to 2, and the result is B,
    // C, A, D. Moving D before B keeps index 1. Positions are taken from the components, not the
    // nodes, because hidden components have no node.
    if (c->Parent() == parent && (FMovedMethod == qvcl::amAddChildLast || c->ItemIndex() < index)) --index;
    try {
      c->MoveInto(parent, index);
    } catch (...) {
      // The component refused when the move was carried out: it stayed where it was, and so does
      // its node.
      FNodeMoved = false;
      MoveNodeBack(ANode);
      throw;
    }
  }
  qcl::TQALVirtualStringTree::DoNodeMoved(ANode);
}

void TQvComponentTreeView::MoveNodeBack(PVirtualNode ANode) {
  PVirtualNode parent = FMovedFromParent;
  if (!parent || !HasNode(parent)) return;
  const auto& children = parent->Children;
  const vcl::Cardinal at = std::min<vcl::Cardinal>(FMovedFromIndex, static_cast<vcl::Cardinal>(children.size()));
  // MoveTo passes through DoNodeMoving and DoNodeMoved again. The flag makes the first agree at
  // once and keeps the second from moving the component; it is reset even if MoveTo throws.
  FMovingBack = true;
  const vcl::TScopeExit done([this] { FMovingBack = false; });
  if (at > 0)
    MoveTo(ANode, children[at - 1].get(), qvcl::amInsertAfter);
  else if (!children.empty())
    MoveTo(ANode, children.front().get(), qvcl::amInsertBefore);
  else
    MoveTo(ANode, parent, qvcl::amAddChildFirst);
}

bool TQvComponentTreeView::DoDragAllowed(PVirtualNode ANode, qvcl::TColumnIndex AColumn) {
  // The root stays in its place, and a read-only tree starts no drag.
  return !FReadOnly && NodeComponent(ANode) != FRootComponent;
}

bool TQvComponentTreeView::DoDragOver(vcl::TObject* ASource, vcl::TShiftState AShift, qvcl::TDragState AState,
                                      vcl::TPoint APt, qvcl::TDropMode AMode, vcl::Integer& AEffect) {
  AEffect = qvcl::DROPEFFECT_MOVE;
  // Accepts nodes dragged within this same tree, and only while the pointer is over a node.
  return !FReadOnly && ASource == this && DropTargetNode() != nullptr;
}

void TQvComponentTreeView::DoDragDrop(vcl::TObject* ASource, const std::vector<vcl::Word>& AFormats,
                                      vcl::TShiftState AShift, vcl::TPoint APt, vcl::Integer& AEffect,
                                      qvcl::TDropMode AMode) {
  PVirtualNode target = DropTargetNode();
  if (ASource != this || !target || std::find(AFormats.begin(), AFormats.end(), qvcl::CF_VIRTUALTREE) == AFormats.end())
    return;
  AEffect = qvcl::DROPEFFECT_MOVE;
  qvcl::TVTNodeAttachMode mode = AMode == qvcl::dmAbove    ? qvcl::amInsertBefore
                                 : AMode == qvcl::dmOnNode ? qvcl::amAddChildLast
                                 : AMode == qvcl::dmBelow  ? qvcl::amInsertAfter
                                                           : qvcl::amNoWhere;
  // Nothing can stand beside the root, so a drop above it becomes its first child, and a drop on
  // it, below it or elsewhere becomes its last child.
  if (NodeComponent(target) == FRootComponent)
    mode = mode == qvcl::amInsertBefore ? qvcl::amAddChildFirst : qvcl::amAddChildLast;
  FMovedMethod = mode;
  ProcessDrop(target, mode);
}

}  // namespace businessui
