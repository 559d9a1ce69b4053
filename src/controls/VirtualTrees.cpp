/*
 * Shows a tree of nodes as rows, initialising nodes when they are first needed and painting the
 * rows on screen. Each node keeps the number of rows below it, so a row number and a node can be
 * turned into each other without walking the whole tree. Changes to nodes adjust these counts and
 * then call StructureChanged, which clamps the top row, renews the scroll bars and repaints.
 * Keyboard and mouse end in the same calls for selecting and expanding. Event handlers may delete
 * nodes or the tree itself, which is what FNodesGone and vcl::Survives are there to notice.
 */
#include "controls/VirtualTrees.h"

#include <algorithm>
#include <cstdlib>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "ui/ImgList.h"
#include "ui/ListView.h"
#include "ui/WindowHandles.h"

namespace qvcl {

using vcl::TCanvas;
using vcl::TRect;

namespace {

constexpr vcl::Word kVkAdd = 0x6B, kVkSubtract = 0x6D;

}  // namespace

// ---- TVTColors

vcl::TColor TVTColors::GetColor(Integer AIndex) {
  switch (AIndex) {
    case DisabledColor: return vcl::clBtnShadow;
    case DropMarkColor: return vcl::TColor(0xE0A0A0);
    case DropTargetColor:
    case FocusedSelectionColor:
    case FocusedSelectionBorderColor:
    case SelectionRectangleBlendColor:
    case SelectionRectangleBorderColor: return vcl::clHighlight;
    case GridLineColor:
    case BorderColor:
    case DropTargetBorderColor:
    case UnfocusedSelectionColor:
    case UnfocusedSelectionBorderColor: return vcl::clBtnFace;
    case TreeLineColor: return vcl::clBtnShadow;
    case HotColor:
    case UnfocusedColor: return vcl::clWindowText;
    case HeaderHotColor: return vcl::clBtnText;
    case SelectionTextColor: return vcl::clHighlightText;
    default: return vcl::clWindowText;
  }
}

// ---- TVTHeader

TVirtualTreeColumn* TVTHeader::AddColumn(vcl::StringView AText, Integer AWidth) {
  // The new column's index is the count before it is added, and a negative width becomes 0. The
  // header owns the column; the pointer returned stays good while more columns are added, as each
  // is a separate object.
  FColumns.push_back(std::make_unique<TVirtualTreeColumn>(ColumnCount(), String(AText), std::max(AWidth, 0)));
  Invalidate();
  return FColumns.back().get();
}

TVirtualTreeColumn* TVTHeader::Column(TColumnIndex AIndex) const {
  if (AIndex < 0 || AIndex >= ColumnCount())
    throw vcl::EListError(u"List index out of bounds (" + vcl::IntToStr(AIndex) + u")");
  return FColumns[static_cast<size_t>(AIndex)].get();
}

void TVTHeader::SetVisible(bool AValue) {
  FVisible = AValue;
  Invalidate();
}

void TVTHeader::Invalidate() {
  if (FOwner) FOwner->Invalidate();
}

// ---- TBaseVirtualTree: nodes

TBaseVirtualTree::TBaseVirtualTree(vcl::TComponent* AOwner)
    : vcl::TCustomControl(AOwner), FRoot(std::make_unique<TVirtualNode>()), FHeader(std::make_unique<TVTHeader>(this)) {
  // The root is never shown. Being initialised, it gets no OnInitNode, and being expanded, it
  // makes the top-level nodes count as rows at all times.
  FRoot->States = vsInitialized | vsExpanded | vsHasChildren;
  SetControlStyle(vcl::csCaptureMouse | vcl::csSetCaption | vcl::csDoubleClicks | vcl::csOpaque);
  SetBounds(0, 0, 200, 100);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(vcl::clWindow);
}

// Gives OnFreeNode its last call for each initialised node. In a destructor this class's own
// DoFreeNode runs, whatever a descendant may have put in its place.
TBaseVirtualTree::~TBaseVirtualTree() {
  for (auto& child : FRoot->Children) FreeSubtree(child.get());
}

// The rows a node takes in its parent: its own, and those below it when it is expanded. With three
// collapsed children that is 4 when expanded and 1 when collapsed.
Integer TBaseVirtualTree::NodeRows(PVirtualNode ANode) noexcept {
  return 1 + ((ANode->States & vsExpanded) ? ANode->FSubtreeRows : 0);
}

// Carries a change in ANode's rows up to its ancestors; ANode's own count is left to the caller.
// FSubtreeRows of a collapsed node holds what it would show if expanded, so the walk updates the
// first collapsed ancestor and stops there: that one takes a single row in its parent whatever is
// below it.
void TBaseVirtualTree::RowsChanged(PVirtualNode ANode, Integer ADelta) noexcept {
  for (PVirtualNode p = ANode->Parent; p; p = p->Parent) {
    p->FSubtreeRows += ADelta;
    if (p == FRoot.get() || !(p->States & vsExpanded)) break;
  }
}

void TBaseVirtualTree::SetNodeDataSize(Integer AValue) {
  if (AValue < 0 || AValue > 8)
    throw vcl::EInvalidOperation(u"A node's data area holds at most 8 bytes (" + vcl::IntToStr(AValue) + u" asked)");
  FNodeDataSize = AValue;
}

// Null stands for the root. Growing adds bare nodes at the end, without any event: from 3 to 5
// makes nodes 3 and 4, and each is initialised when it is first needed. Shrinking deletes from the
// end, so the indexes of the remaining nodes hold.
void TBaseVirtualTree::SetChildCount(PVirtualNode ANode, Cardinal AValue) {
  if (!ANode) ANode = FRoot.get();
  auto& children = ANode->Children;
  if (AValue > children.size()) {
    const Cardinal old = ANode->ChildCount();
    children.reserve(AValue);
    for (Cardinal i = old; i < AValue; ++i) {
      auto node = std::make_unique<TVirtualNode>();
      node->Index = i;
      node->Parent = ANode;
      children.push_back(std::move(node));
    }
    ANode->States |= vsHasChildren;
    // The new nodes are one row each; the parent's rows follow when it is expanded.
    ANode->FSubtreeRows += static_cast<Integer>(AValue - old);
    // The node's own count was raised just above, because RowsChanged begins at the parent. The
    // root has no parent to tell.
    if (ANode != FRoot.get() && (ANode->States & vsExpanded)) RowsChanged(ANode, static_cast<Integer>(AValue - old));
  } else {
    // Fewer rows may take the scroll bar away, and the OnResize that runs may close the form.
    while (children.size() > AValue)
      if (!vcl::Survives(this, [&] { DeleteNode(children.back().get()); })) return;
  }
  (void)StructureChanged();
}

// Asking is not free of effects: it may run OnInitNode and OnInitChildren and make the children.
// ANode->ChildCount() counts only those already made.
Cardinal TBaseVirtualTree::ChildCount(PVirtualNode ANode) {
  if (!ANode) ANode = FRoot.get();
  if (ANode != FRoot.get()) {
    InitNode(ANode);
    if ((ANode->States & vsHasChildren) && ANode->Children.empty()) InitChildren(ANode);
  }
  return ANode->ChildCount();
}

void TBaseVirtualTree::InitNode(PVirtualNode ANode) {
  if (!ANode || (ANode->States & vsInitialized)) return;
  // Set before the handler runs, so that a handler asking for this node's text or child count does
  // not initialise it a second time.
  ANode->States |= vsInitialized;
  // The handler finds the flag already raised when the node is known to have children, and may
  // lower it; that counts only while no child exists.
  TVirtualNodeInitStates states = (ANode->States & vsHasChildren) ? Cardinal(ivsHasChildren) : 0u;
  DoInitNode(ANode->Parent == FRoot.get() ? nullptr : ANode->Parent, ANode, states);
  if (states & ivsHasChildren) ANode->States |= vsHasChildren;
  else if (ANode->Children.empty()) ANode->States &= ~static_cast<Cardinal>(vsHasChildren);
  // These come after the has-children flag is settled, as SetExpanded leaves a node without it
  // collapsed.
  if (states & ivsSelected) SetSelected(ANode, true);
  if (states & ivsExpanded) SetExpanded(ANode, true);
}

// Only takes the mark away: OnInitNode runs again when the node is next painted, expanded or asked
// for its text. Children and data stay, and the root keeps its mark.
void TBaseVirtualTree::ReinitNode(PVirtualNode ANode, bool ARecursive) {
  if (!ANode) ANode = FRoot.get();
  if (ANode != FRoot.get()) ANode->States &= ~static_cast<Cardinal>(vsInitialized);
  if (ARecursive)
    for (auto& child : ANode->Children) ReinitNode(child.get(), true);
  Invalidate();
}

// The count asked for can only add nodes. A handler may have added children itself, and a smaller
// answer does not remove them. When none came either way, the flag goes and with it the node's
// button.
void TBaseVirtualTree::InitChildren(PVirtualNode ANode) {
  Cardinal count = 0;
  DoInitChildren(ANode, count);
  if (count > ANode->ChildCount()) SetChildCount(ANode, count);
  if (ANode->Children.empty()) ANode->States &= ~static_cast<Cardinal>(vsHasChildren);
}

// A true value makes no nodes; they are asked for when the node is first expanded or its child
// count is read.
void TBaseVirtualTree::SetHasChildren(PVirtualNode ANode, bool AValue) {
  if (!ANode || ANode == FRoot.get()) return;
  if (AValue) {
    ANode->States |= vsHasChildren;
  } else {
    // The rows that go may take the scroll bar away, and the OnResize that runs may close the form.
    if (!vcl::Survives(this, [&] { DeleteChildren(ANode); })) return;
    SetExpanded(ANode, false);
    ANode->States &= ~static_cast<Cardinal>(vsHasChildren);
  }
  Invalidate();
}

// Expanding makes the missing children first and gives up quietly when there are none. Rows are
// counted and the scroll bars renewed before OnExpanded or OnCollapsed runs, so the handler sees a
// finished tree.
void TBaseVirtualTree::SetExpanded(PVirtualNode ANode, bool AValue) {
  if (!ANode || ANode == FRoot.get() || Expanded(ANode) == AValue) return;
  if (AValue) {
    InitNode(ANode);
    if (!(ANode->States & vsHasChildren)) return;
    if (ANode->Children.empty()) InitChildren(ANode);
    // The handlers that initialise the node or its children may have expanded it already; going on
    // would count its rows twice.
    if (ANode->Children.empty() || Expanded(ANode)) return;
    ANode->States |= vsExpanded;
    RowsChanged(ANode, ANode->FSubtreeRows);
  } else {
    // The focus of a node that disappears goes to the collapsed node; OnFocusChanged may close the
    // form, with this tree.
    if (FFocusedNode && FFocusedNode != ANode && HasAsParent(FFocusedNode, ANode) &&
        !vcl::Survives(this, [&] { SetFocusedNode(ANode); }))
      return;
    // The ancestors lose the rows while the node keeps its own count, ready for the next
    // expansion: with 3 rows below, collapsing passes -3 up and expanding passes 3 again.
    RowsChanged(ANode, -ANode->FSubtreeRows);
    ANode->States &= ~static_cast<Cardinal>(vsExpanded);
  }
  if (!StructureChanged()) return;
  // Last, with the rows in place: the handler may close the form.
  const TVTChangeEvent& handler = AValue ? OnExpanded : OnCollapsed;
  if (handler) handler(this, ANode);
}

// Each node is expanded before GetNext looks below it, so children made by that very expansion are
// visited too. With a null node the whole tree is made and opened this way.
void TBaseVirtualTree::FullExpand(PVirtualNode ANode) {
  PVirtualNode stop = ANode ? GetNextSibling(ANode) : nullptr;
  for (PVirtualNode n = ANode ? ANode : GetFirst(); n && n != stop; n = GetNext(n)) {
    SetExpanded(n, true);
    if (ANode && n != ANode && !HasAsParent(n, ANode)) break;
  }
}

// Asks only whether every ancestor is expanded; the node may still be scrolled out of view. The
// walk ends at this tree's root, so the node must belong to this tree.
bool TBaseVirtualTree::FullyVisible(PVirtualNode ANode) const noexcept {
  if (!ANode || ANode == FRoot.get()) return false;
  for (PVirtualNode p = ANode->Parent; p != FRoot.get(); p = p->Parent)
    if (!(p->States & vsExpanded)) return false;
  return true;
}

// Top-level nodes are at level 0, as the root is not counted.
Cardinal TBaseVirtualTree::GetNodeLevel(PVirtualNode ANode) const noexcept {
  Cardinal level = 0;
  if (!ANode) return 0;
  for (PVirtualNode p = ANode->Parent; p && p != FRoot.get(); p = p->Parent) ++level;
  return level;
}

// A node counts as its own ancestor here. ForgetSubtree and MoveTo rely on that; SetExpanded rules
// the node itself out first.
bool TBaseVirtualTree::HasAsParent(PVirtualNode ANode, PVirtualNode AAncestor) noexcept {
  for (PVirtualNode p = ANode; p; p = p->Parent)
    if (p == AAncestor) return true;
  return false;
}

// Looks only at children already made; ChildCount is the call that makes them.
PVirtualNode TBaseVirtualTree::GetFirstChild(PVirtualNode ANode) const noexcept {
  if (!ANode) ANode = FRoot.get();
  return ANode->Children.empty() ? nullptr : ANode->Children.front().get();
}

PVirtualNode TBaseVirtualTree::GetLastChild(PVirtualNode ANode) const noexcept {
  if (!ANode) ANode = FRoot.get();
  return ANode->Children.empty() ? nullptr : ANode->Children.back().get();
}

// Takes the place from Index, which must equal the node's position in its parent's Children.
// Attach and Detach renumber the siblings to keep that true.
PVirtualNode TBaseVirtualTree::GetNextSibling(PVirtualNode ANode) const noexcept {
  if (!ANode || !ANode->Parent) return nullptr;
  const auto& siblings = ANode->Parent->Children;
  return ANode->Index + 1 < siblings.size() ? siblings[ANode->Index + 1].get() : nullptr;
}

PVirtualNode TBaseVirtualTree::GetPreviousSibling(PVirtualNode ANode) const noexcept {
  if (!ANode || !ANode->Parent || ANode->Index == 0) return nullptr;
  return ANode->Parent->Children[ANode->Index - 1].get();
}

// Goes through the nodes in tree order, collapsed branches included: first child, else next
// sibling, else the next sibling of the nearest ancestor that has one.
PVirtualNode TBaseVirtualTree::GetNext(PVirtualNode ANode) const noexcept {
  if (!ANode) return nullptr;
  if (!ANode->Children.empty()) return ANode->Children.front().get();
  for (PVirtualNode n = ANode; n && n != FRoot.get(); n = n->Parent)
    if (PVirtualNode next = GetNextSibling(n)) return next;
  return nullptr;
}

// The same order as GetNext, but it enters expanded nodes only. It starts from a node that is
// itself shown.
PVirtualNode TBaseVirtualTree::GetNextVisible(PVirtualNode ANode) const noexcept {
  if (!ANode) return nullptr;
  if ((ANode->States & vsExpanded) && !ANode->Children.empty()) return ANode->Children.front().get();
  for (PVirtualNode n = ANode; n && n != FRoot.get(); n = n->Parent)
    if (PVirtualNode next = GetNextSibling(n)) return next;
  return nullptr;
}

// The row above is the last one shown inside the previous sibling, or else the parent. With A
// expanded over A1 and A2, followed by B, the row above B is A2 and the one above A1 is A.
PVirtualNode TBaseVirtualTree::GetPreviousVisible(PVirtualNode ANode) const noexcept {
  if (!ANode || ANode == FRoot.get()) return nullptr;
  PVirtualNode prev = GetPreviousSibling(ANode);
  if (!prev) return ANode->Parent == FRoot.get() ? nullptr : ANode->Parent;
  while ((prev->States & vsExpanded) && !prev->Children.empty()) prev = prev->Children.back().get();
  return prev;
}

// Climbs to the root, adding at each level the rows of the earlier siblings and one for the
// parent. With A expanded over A1 and A2, followed by B, B is at 3: A takes three rows. A node
// under a collapsed one gives -1.
Integer TBaseVirtualTree::RowOfNode(PVirtualNode ANode) const noexcept {
  if (!FullyVisible(ANode)) return -1;
  Integer row = 0;
  for (PVirtualNode n = ANode;;) {
    PVirtualNode parent = n->Parent;
    // Siblings of one row each (nothing of theirs expanded): the index is the count.
    if (parent->FSubtreeRows == static_cast<Integer>(parent->Children.size())) {
      row += static_cast<Integer>(n->Index);
    } else {
      for (Cardinal i = 0; i < n->Index; ++i) row += NodeRows(parent->Children[i].get());
    }
    if (parent == FRoot.get()) break;
    row += 1;  // the parent's own row
    n = parent;
  }
  return row;
}

// The reverse of RowOfNode. ARow is counted within the present parent: with A over A1 and A2, row
// 2 falls within A's three rows, becomes 1 once A's own row is taken off, and finds A2.
PVirtualNode TBaseVirtualTree::NodeAtRow(Integer ARow) const noexcept {
  if (ARow < 0 || ARow >= FRoot->FSubtreeRows) return nullptr;
  PVirtualNode parent = FRoot.get();
  for (;;) {
    const auto& children = parent->Children;
    // When every child takes a single row, the row is the index and no loop is needed; a flat list
    // of any length is answered at once.
    if (parent->FSubtreeRows == static_cast<Integer>(children.size()))
      return ARow < static_cast<Integer>(children.size()) ? children[static_cast<size_t>(ARow)].get() : nullptr;
    PVirtualNode next = nullptr;
    for (const auto& child : children) {
      const Integer rows = NodeRows(child.get());
      if (ARow < rows) {
        next = child.get();
        break;
      }
      ARow -= rows;
    }
    if (!next) return nullptr;
    if (ARow == 0) return next;
    ARow -= 1;
    parent = next;
  }
}

PVirtualNode TBaseVirtualTree::AddChild(PVirtualNode AParent, void* AUserData) {
  return InsertNode(AParent ? AParent : FRoot.get(), amAddChildLast, AUserData);
}

PVirtualNode TBaseVirtualTree::InsertNode(PVirtualNode ANode, TVTNodeAttachMode AMode, void* AUserData) {
  if (!ANode) ANode = FRoot.get();
  // The root has no siblings, so nothing can go before or after it.
  if (AMode == amNoWhere || (ANode == FRoot.get() && (AMode == amInsertBefore || AMode == amInsertAfter)))
    return nullptr;
  PVirtualNode node = Attach(std::make_unique<TVirtualNode>(), ANode, AMode);
  // The pointer is kept only when the data area was given room for it by SetNodeDataSize.
  if (AUserData && FNodeDataSize >= static_cast<Integer>(sizeof(void*)))
    std::memcpy(node->Data.data(), &AUserData, sizeof(void*));
  // Null here also means that the tree went while the scroll bar changed; the node went with it.
  return StructureChanged() ? node : nullptr;
}

// Takes the node with its whole subtree out of its parent and hands over the ownership: a caller
// that drops the result deletes the node.
std::unique_ptr<TVirtualNode> TBaseVirtualTree::Detach(PVirtualNode ANode) {
  PVirtualNode parent = ANode->Parent;
  // Must come first: it follows ANode->Parent, and it needs the parent's expanded flag as it was,
  // or the rows would not leave the ancestors above.
  RowsChanged(ANode, -NodeRows(ANode));
  auto& siblings = parent->Children;
  std::unique_ptr<TVirtualNode> owned = std::move(siblings[ANode->Index]);
  siblings.erase(siblings.begin() + ANode->Index);
  for (size_t i = ANode->Index; i < siblings.size(); ++i) siblings[i]->Index = static_cast<Cardinal>(i);
  // A parent left without children loses its button and its expanded state.
  if (siblings.empty() && parent != FRoot.get()) {
    parent->States &= ~static_cast<Cardinal>(vsHasChildren | vsExpanded);
    parent->FSubtreeRows = 0;
  }
  ANode->Parent = nullptr;
  return owned;
}

PVirtualNode TBaseVirtualTree::Attach(std::unique_ptr<TVirtualNode> ANode, PVirtualNode ATarget,
                                      TVTNodeAttachMode AMode) {
  PVirtualNode parent = ATarget;
  size_t index = 0;
  switch (AMode) {
    case amInsertBefore: parent = ATarget->Parent; index = ATarget->Index; break;
    case amInsertAfter: parent = ATarget->Parent; index = ATarget->Index + 1; break;
    case amAddChildFirst: index = 0; break;
    case amAddChildLast: index = ATarget->Children.size(); break;
    default: return nullptr;
  }
  PVirtualNode node = ANode.get();
  auto& siblings = parent->Children;
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(ANode));
  // Everything from the insertion point on has moved by one, so the indexes are written anew.
  for (size_t i = index; i < siblings.size(); ++i) siblings[i]->Index = static_cast<Cardinal>(i);
  node->Parent = parent;
  parent->States |= vsHasChildren;
  // Needs Parent in place. The count includes the rows of a node that comes in expanded; the
  // parent itself is not opened.
  RowsChanged(node, NodeRows(node));
  return node;
}

// Tells the owner of the data, children before their parent, and deletes nothing: the memory goes
// with the parent's Children. Nodes never initialised are passed over, as OnInitNode never ran for
// them.
void TBaseVirtualTree::FreeSubtree(PVirtualNode ANode) {
  for (auto& child : ANode->Children) FreeSubtree(child.get());
  if (ANode->States & vsInitialized) DoFreeNode(ANode);
}

// Takes every pointer the tree keeps into the subtree away while the nodes still exist. It must
// run before they are freed, or focus, selection and drag would point at dead nodes.
void TBaseVirtualTree::ForgetSubtree(PVirtualNode ANode) {
  // Painting and measuring compare this counter before and after a handler to learn whether their
  // node may be gone.
  ++FNodesGone;
  if (FFocusedNode && HasAsParent(FFocusedNode, ANode)) {
    FFocusedNode = nullptr;
    DoFocusChange(nullptr, FHeader->MainColumn());
  }
  const auto inside = [&](PVirtualNode AN) { return HasAsParent(AN, ANode); };
  const size_t selected = FSelection.size();
  FSelection.erase(std::remove_if(FSelection.begin(), FSelection.end(), inside), FSelection.end());
  if (FDragCandidate && inside(FDragCandidate)) FDragCandidate = nullptr;
  if (FDraggedNode && inside(FDraggedNode)) CancelDrag();
  if (FDropTargetNode && inside(FDropTargetNode)) FDropTargetNode = nullptr;
  // One call with a null node stands for all the nodes that left the selection.
  if (FSelection.size() != selected && OnChange) OnChange(this, nullptr);
}

void TBaseVirtualTree::DeleteNode(PVirtualNode ANode) {
  if (!ANode || ANode == FRoot.get()) return;
  ForgetSubtree(ANode);
  // Runs before Detach, so that OnFreeNode still finds the node in its place under its parent.
  FreeSubtree(ANode);
  Detach(ANode);  // the owned node goes here
  (void)StructureChanged();
}

void TBaseVirtualTree::DeleteChildren(PVirtualNode ANode, bool AResetHasChildren) {
  if (!ANode) ANode = FRoot.get();
  for (auto& child : ANode->Children) {
    ForgetSubtree(child.get());
    FreeSubtree(child.get());
  }
  // Kept aside because the ancestors must lose this number after the node's own count is set to 0.
  const Integer rows = ANode->FSubtreeRows;
  ANode->Children.clear();
  if (ANode == FRoot.get()) {
    ANode->FSubtreeRows = 0;
  } else {
    ANode->FSubtreeRows = 0;
    // A collapsed node's rows were never counted above it, so there is nothing to take off then.
    if (ANode->States & vsExpanded) RowsChanged(ANode, -rows);
    ANode->States &= ~static_cast<Cardinal>(vsExpanded);
    // If the flag is left standing, the node keeps its button and the children are asked for again
    // at the next expansion.
    if (AResetHasChildren) ANode->States &= ~static_cast<Cardinal>(vsHasChildren);
  }
  (void)StructureChanged();
}

void TBaseVirtualTree::Clear() {
  DeleteChildren(FRoot.get());
  FTopRow = 0;
}

// ---- Focus, selection, moving

void TBaseVirtualTree::SetFocusedNode(PVirtualNode ANode) {
  // The root stands for no focus at all.
  if (ANode == FRoot.get()) ANode = nullptr;
  if (ANode == FFocusedNode) return;
  FFocusedNode = ANode;
  Invalidate();
  DoFocusChange(ANode, FHeader->MainColumn());  // last: the handler may close the form
}

// The vsSelected flag and the FSelection list say the same thing and have to change together;
// removal relies on a flagged node being in the list.
void TBaseVirtualTree::SetSelected(PVirtualNode ANode, bool AValue) {
  if (!ANode || ANode == FRoot.get() || Selected(ANode) == AValue) return;
  if (AValue) {
    // In single selection the earlier node leaves without an OnChange of its own; the one call at
    // the end reports the new node.
    if (!FMultiSelect)
      for (PVirtualNode n : FSelection) n->States &= ~static_cast<Cardinal>(vsSelected);
    if (!FMultiSelect) FSelection.clear();
    ANode->States |= vsSelected;
    FSelection.push_back(ANode);
  } else {
    ANode->States &= ~static_cast<Cardinal>(vsSelected);
    FSelection.erase(std::find(FSelection.begin(), FSelection.end(), ANode));
  }
  Invalidate();
  if (OnChange) OnChange(this, ANode);
}

void TBaseVirtualTree::ClearSelection() {
  if (FSelection.empty()) return;
  for (PVirtualNode n : FSelection) n->States &= ~static_cast<Cardinal>(vsSelected);
  FSelection.clear();
  Invalidate();
  if (OnChange) OnChange(this, nullptr);
}

void TBaseVirtualTree::SetMultiSelect(bool AValue) {
  FMultiSelect = AValue;
  if (!AValue && FSelection.size() > 1) {
    // The node selected first is the one that stays.
    PVirtualNode keep = FSelection.front();
    ClearSelection();
    SetSelected(keep, true);
  }
}

void TBaseVirtualTree::ScrollIntoView(PVirtualNode ANode, bool ACenter) {
  if (!ANode || ANode == FRoot.get()) return;
  std::vector<PVirtualNode> parents;
  for (PVirtualNode p = ANode->Parent; p != FRoot.get(); p = p->Parent) parents.push_back(p);
  // Ancestors are opened from the top level down, and the row is asked for only after that, since
  // each expansion moves the rows below it.
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) SetExpanded(*it, true);
  const Integer row = RowOfNode(ANode);
  if (row < 0) return;
  const Integer rows = VisibleRowCount();
  // With 10 rows in view and the top at 5, row 30 gives a top of 25 when centred; otherwise 21,
  // which puts the node on the last whole line.
  if (ACenter) SetTopRow(row - rows / 2);
  else if (row < FTopRow) SetTopRow(row);
  else if (row >= FTopRow + rows) SetTopRow(row - rows + 1);
  if (FHeader->ColumnCount() > 0 || !HandleAllocated()) return;
  // Sideways: the node's button and as much of its text as the view holds.
  const Integer start = std::max(0, NodeIndentLeft(ANode) + FOffsetX - FIndent);
  const Integer end = NodeRight(ANode);
  // When button and text are wider than the view, the start wins: with a start of 100, an end of
  // 400 and a view 200 wide, the offset is 100 and not 200.
  if (start < FOffsetX) SetOffsetX(start);
  else if (end > FOffsetX + ClientWidth()) SetOffsetX(std::min(start, end - ClientWidth()));
}

bool TBaseVirtualTree::MoveTo(PVirtualNode ASource, PVirtualNode ATarget, TVTNodeAttachMode AMode) {
  if (!ASource || !ATarget || ASource == FRoot.get() || ASource == ATarget || AMode == amNoWhere) return false;
  // A node cannot go into its own subtree: taken out of its parent, it would be left hanging on
  // its own descendant.
  if (HasAsParent(ATarget, ASource)) return false;
  if (ATarget == FRoot.get() && (AMode == amInsertBefore || AMode == amInsertAfter)) return false;
  if (!DoNodeMoving(ASource, ATarget, AMode)) return false;
  if (AMode == amAddChildFirst || AMode == amAddChildLast) {
    // A target whose children were never made makes them now, so that they are not made again
    // around the node moved in.
    if (ATarget != FRoot.get()) ChildCount(ATarget);
  }
  // Detach has renumbered the siblings by the time Attach reads the target's index: in A, B, C,
  // moving A before C finds C at 1 and gives B, A, C. The node stays the same object, so focus and
  // selection remain valid.
  PVirtualNode moved = Attach(Detach(ASource), ATarget, AMode);
  if (!StructureChanged()) return true;  // moved, and the form closed as the scroll bar came
  DoNodeMoved(moved);
  return true;
}

// ---- Rows and painting

void TBaseVirtualTree::SetDefaultNodeHeight(Integer AValue) {
  // At least 1, because VisibleRowCount and GetNodeAt divide by it.
  FNodeHeight = std::max(AValue, 1);
  (void)StructureChanged();
}

void TBaseVirtualTree::SetIndent(Integer AValue) {
  FIndent = std::max(AValue, 0);
  Invalidate();
}

void TBaseVirtualTree::SetShowRoot(bool AValue) {
  FShowRoot = AValue;
  Invalidate();
}

void TBaseVirtualTree::SetShowButtons(bool AValue) {
  FShowButtons = AValue;
  Invalidate();
}

// Counts whole rows only: 85 pixels below the header at 18 a row give 4, though a part of a fifth
// is painted. The least is 1, so paging always moves.
Integer TBaseVirtualTree::VisibleRowCount() {
  return std::max(1, (ClientHeight() - FHeader->ShownHeight()) / FNodeHeight);
}

void TBaseVirtualTree::SetTopRow(Integer AValue) {
  // The last page stays full: with 100 rows and 10 in view, the top goes no further than 90.
  AValue = std::clamp(AValue, 0, std::max(0, VisibleCount() - VisibleRowCount()));
  if (AValue == FTopRow) return;
  FTopRow = AValue;
  // A false answer means the tree is gone, and then nothing of it may be touched.
  if (UpdateScrollBar()) Invalidate();
}

void TBaseVirtualTree::SetOffsetX(Integer AValue) {
  AValue = std::clamp(AValue, 0, std::max(0, ContentWidth() - ClientWidth()));
  if (AValue == FOffsetX) return;
  FOffsetX = AValue;
  if (UpdateScrollBar()) Invalidate();
}

Integer TBaseVirtualTree::NodeRight(PVirtualNode ANode) {
  // NodeIndentLeft has the sideways scroll taken off; adding it back gives a position that does
  // not depend on the scroll.
  Integer right = NodeIndentLeft(ANode) + FOffsetX;
  if (FStateImages) right += FStateImages->Width() + 2;
  if (FImages) right += FImages->Width() + 2;
  TCanvas& c = *Canvas();
  c.Font()->Assign(*Font());
  // The text area's margin and the text's own on either side.
  return right + 4 + c.TextWidth(GetCellText(ANode, FHeader->MainColumn())) + 4;
}

// Measures the text of every shown row, not just those on screen, so it costs more with each
// expanded node and runs OnGetText for them all. With columns, or before there is a window, it
// answers the client width, which leaves nothing to scroll.
Integer TBaseVirtualTree::ContentWidth() {
  if (FHeader->ColumnCount() > 0 || !HandleAllocated()) return ClientWidth();
  Integer width = 0;
  const Cardinal gone = FNodesGone;
  for (PVirtualNode n = NodeAtRow(0); n; n = GetNextVisible(n)) {
    width = std::max(width, NodeRight(n));
    if (FNodesGone != gone) break;  // OnGetText deleted nodes: the walk may stand on one
  }
  return width;
}

// To be called after any change to the rows; false means that the tree did not survive it. The top
// of -1 defeats SetTopRow's test for no change, so bars and picture are always renewed. The old
// top is clamped anew: 90 becomes 40 when 50 rows are left and 10 fit.
bool TBaseVirtualTree::StructureChanged() {
  const Integer top = FTopRow;
  FTopRow = -1;
  return vcl::Survives(this, [&] { SetTopRow(top); });
}

bool TBaseVirtualTree::UpdateScrollBar() {
  if (!HandleAllocated()) return true;
  vcl::TScrollInfo si;
  si.FMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
  si.nMin = 0;
  // The range includes its last value, so 100 rows run from 0 to 99.
  si.nMax = std::max(0, VisibleCount() - 1);
  si.nPage = static_cast<Cardinal>(VisibleRowCount());
  si.nPos = FTopRow;
  // Setting the bar can show or hide it, which resizes the client area and runs OnResize. It is
  // done before the sideways part, which reads the client width.
  if (!vcl::Survives(this, [&] { vcl::SetScrollInfo(Handle(), vcl::SB_VERT, si, true); })) return false;
  // Without columns the rows are as wide as their deepest or longest node: the view scrolls
  // sideways to it.
  if (FHeader->ColumnCount() > 0) return true;
  FContentWidth = ContentWidth();
  // Clamped directly and not through SetOffsetX, which would call back into this method.
  FOffsetX = std::clamp(FOffsetX, 0, std::max(0, FContentWidth - ClientWidth()));
  vcl::TScrollInfo sh;
  sh.FMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
  sh.nMin = 0;
  sh.nMax = std::max(0, FContentWidth - 1);
  sh.nPage = static_cast<Cardinal>(std::max(1, ClientWidth()));
  sh.nPos = FOffsetX;
  return vcl::Survives(this, [&] { vcl::SetScrollInfo(Handle(), vcl::SB_HORZ, sh, true); });
}

// X plays no part: the whole width of a row belongs to its node. With a header of 20, rows of 18
// and the top at 5, a Y of 60 is row 7. The header and the space below the last row give null.
PVirtualNode TBaseVirtualTree::GetNodeAt(Integer X, Integer Y) {
  const Integer header = FHeader->ShownHeight();
  if (Y < header) return nullptr;
  return NodeAtRow(FTopRow + (Y - header) / FNodeHeight);
}

// The rectangle may lie above or below the view when the node is scrolled out; it is empty only
// for a node under a collapsed one.
TRect TBaseVirtualTree::GetDisplayRect(PVirtualNode ANode) {
  const Integer row = RowOfNode(ANode);
  if (row < 0) return {};
  const Integer top = FHeader->ShownHeight() + (row - FTopRow) * FNodeHeight;
  return vcl::Rect(0, top, ClientWidth(), top + FNodeHeight);
}

void TBaseVirtualTree::SetImages(vcl::TCustomImageList* AValue) {
  if (FImages) FImages->RemoveFreeNotification(this);
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
  Invalidate();
}

void TBaseVirtualTree::SetStateImages(vcl::TCustomImageList* AValue) {
  if (FStateImages) FStateImages->RemoveFreeNotification(this);
  FStateImages = AValue;
  if (FStateImages) FStateImages->FreeNotification(this);
  Invalidate();
}

// The tree holds plain pointers to both image lists. The notification asked for in the setters
// clears them here when a list is destroyed, so painting never uses a dead one.
void TBaseVirtualTree::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomControl::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (AComponent == FImages) FImages = nullptr;
  if (AComponent == FStateImages) FStateImages = nullptr;
}

TVTColors* TBaseVirtualTree::Colors() {
  if (!FColors) FColors = CreateColors();
  return FColors.get();
}

std::unique_ptr<TVTColors> TBaseVirtualTree::CreateColors() { return std::make_unique<TVTColors>(this); }

void TBaseVirtualTree::CreateParams(vcl::TCreateParams& P) {
  vcl::TCustomControl::CreateParams(P);
  P.Style |= vcl::WS_VSCROLL;
  P.ExStyle |= vcl::WS_EX_CLIENTEDGE;
}

// UpdateScrollBar does nothing until there is a window, so the rows added before are reported now.
void TBaseVirtualTree::CreateWnd() {
  vcl::TCustomControl::CreateWnd();
  (void)UpdateScrollBar();
}

// Sums the visible columns before the main one: with widths 50, 30 (hidden) and 80, main column 2
// spans 50 to 130. Without a main column, or with a hidden one, the span is the whole client
// width.
void TBaseVirtualTree::MainColumnSpan(Integer& ALeft, Integer& ARight) {
  ALeft = 0;
  ARight = ClientWidth();
  const TColumnIndex main = FHeader->MainColumn();
  if (main == NoColumn) return;
  Integer left = 0;
  for (Integer i = 0; i < FHeader->ColumnCount(); ++i) {
    TVirtualTreeColumn* c = FHeader->Column(i);
    if (!c->Visible()) continue;
    if (i == main) {
      ALeft = left;
      ARight = left + c->Width();
      return;
    }
    left += c->Width();
  }
}

// Where the node's images and text begin; its button sits in the FIndent pixels before that. At
// level 2 with the root level shown and an indent of 18, that is 54 from the column's left.
// Sideways scrolling counts only without columns.
Integer TBaseVirtualTree::NodeIndentLeft(PVirtualNode ANode) {
  Integer left = 0, right = 0;
  MainColumnSpan(left, right);
  const Integer scrolled = FHeader->ColumnCount() == 0 ? FOffsetX : 0;
  return left - scrolled + static_cast<Integer>(GetNodeLevel(ANode) + (FShowRoot ? 1 : 0)) * FIndent;
}

void TBaseVirtualTree::Paint() {
  TCanvas& c = *Canvas();
  const TRect client = ClientRect();
  c.Font()->Assign(*Font());
  PaintHeader(c);
  const Integer header = FHeader->ShownHeight();
  FPaintedNodes = 0;
  Integer top = header;
  // Only the rows on screen: the first is found by its row, the rest follow in order.
  for (PVirtualNode n = NodeAtRow(FTopRow); n && top < client.Bottom; n = GetNextVisible(n)) {
    ++FPaintedNodes;
    if (!PaintRow(c, n, vcl::Rect(0, top, client.Right, top + FNodeHeight))) {
      // A handler deleted nodes: the rows below are the tree's new ones, painted afresh.
      Invalidate();
      break;
    }
    top += FNodeHeight;
  }
  // Fills what lies below the last row, as the rows and the header paint only themselves.
  if (top < client.Bottom) {
    c.Brush()->SetColor(Color());
    c.FillRect(vcl::Rect(0, top, client.Right, client.Bottom));
  }
  PaintDropMark(c);
}

void TBaseVirtualTree::PaintHeader(TCanvas& ACanvas) {
  const Integer height = FHeader->ShownHeight();
  if (height == 0) return;
  Integer left = 0;
  for (Integer i = 0; i < FHeader->ColumnCount(); ++i) {
    TVirtualTreeColumn* col = FHeader->Column(i);
    if (!col->Visible()) continue;
    vcl::DrawHeaderSection(ACanvas, vcl::Rect(left, 0, left + col->Width(), height), col->Text(), col->Alignment());
    left += col->Width();
  }
  // An empty section covers the header to the right of the last column.
  if (left < ClientWidth()) vcl::DrawHeaderSection(ACanvas, vcl::Rect(left, 0, ClientWidth(), height), u"", vcl::taLeftJustify);
}

void TBaseVirtualTree::PaintNodeButton(TCanvas& ACanvas, PVirtualNode ANode, const TRect& ARect) {
  const Integer cx = (ARect.Left + ARect.Right) / 2, cy = (ARect.Top + ARect.Bottom) / 2;
  // A box of 9 by 9 pixels around the centre. The level stroke is drawn in both states; the
  // upright one is added for a collapsed node, turning the minus into a plus.
  const TRect box = vcl::Rect(cx - 4, cy - 4, cx + 5, cy + 5);
  ACanvas.Brush()->SetColor(vcl::clWindow);
  ACanvas.FillRect(box);
  ACanvas.Brush()->SetColor(vcl::clBtnShadow);
  ACanvas.FrameRect(box);
  ACanvas.Pen()->SetColor(vcl::clWindowText);
  ACanvas.MoveTo(cx - 2, cy);
  ACanvas.LineTo(cx + 3, cy);
  if (!Expanded(ANode)) {
    ACanvas.MoveTo(cx, cy - 2);
    ACanvas.LineTo(cx, cy + 3);
  }
}

// Answers false as soon as a handler has deleted any node. ANode itself may then be gone, so
// neither this method nor Paint may use it again; hence the test after each call that runs an
// event.
bool TBaseVirtualTree::PaintRow(TCanvas& ACanvas, PVirtualNode ANode, const TRect& ARow) {
  const Cardinal gone = FNodesGone;
  // A node is initialised here the first time it comes into view, before its flags are read.
  InitNode(ANode);
  if (FNodesGone != gone) return false;
  ACanvas.Brush()->SetColor(Color());
  ACanvas.FillRect(ARow);
  const bool focusedTree = HandleAllocated() && vcl::GetFocus() == Handle();
  const bool selected = Selected(ANode);
  TVTColors& colors = *Colors();
  // The cells: every visible column, or one cell over the whole row without columns.
  struct TCell {
    TColumnIndex Column;
    Integer Left, Right;
    vcl::TAlignment Alignment;
  };
  std::vector<TCell> cells;
  if (FHeader->ColumnCount() == 0) {
    // As wide as the widest row, so that a long text scrolled into view is not cut short.
    cells.push_back({NoColumn, ARow.Left, std::max(ARow.Right, FContentWidth - FOffsetX), vcl::taLeftJustify});
  } else {
    Integer left = 0;
    for (Integer i = 0; i < FHeader->ColumnCount(); ++i) {
      TVirtualTreeColumn* col = FHeader->Column(i);
      if (!col->Visible()) continue;
      cells.push_back({i, left, left + col->Width(), col->Alignment()});
      left += col->Width();
    }
  }
  const TColumnIndex main = FHeader->MainColumn();
  for (const TCell& cell : cells) {
    Integer x = cell.Left + 2;
    if (cell.Column == main) {
      x = NodeIndentLeft(ANode);
      // MouseDown repeats this condition and the button's extent to find a click on it, so the two
      // must change together.
      const bool hasButton = FShowButtons && HasChildren(ANode) && (FShowRoot || GetNodeLevel(ANode) > 0);
      if (hasButton) PaintNodeButton(ACanvas, ANode, vcl::Rect(x - FIndent, ARow.Top, x, ARow.Bottom));
      if (FStateImages) {
        const Integer state = GetCellImageIndex(ANode, ikState, cell.Column);
        if (FNodesGone != gone) return false;
        if (state >= 0) FStateImages->Draw(&ACanvas, x, ARow.Top + (FNodeHeight - FStateImages->Height()) / 2, state);
        // The room is taken even when the node has no image, so texts of one level stay in line.
        x += FStateImages->Width() + 2;
      }
      if (FImages) {
        const Integer image = GetCellImageIndex(ANode, selected ? ikSelected : ikNormal, cell.Column);
        if (FNodesGone != gone) return false;
        if (image >= 0) FImages->Draw(&ACanvas, x, ARow.Top + (FNodeHeight - FImages->Height()) / 2, image);
        x += FImages->Width() + 2;
      }
    }
    const TRect textArea = vcl::Rect(x, ARow.Top, cell.Right, ARow.Bottom);
    // A cell narrower than its images has no text area, and its text is not even asked for.
    if (textArea.IsEmpty()) continue;
    ACanvas.Font()->Assign(*Font());
    if (selected) {
      ACanvas.Brush()->SetColor(colors.GetColor(focusedTree ? TVTColors::FocusedSelectionColor
                                                            : TVTColors::UnfocusedSelectionColor));
      ACanvas.FillRect(textArea);
      ACanvas.Font()->SetColor(colors.GetColor(focusedTree ? TVTColors::SelectionTextColor : TVTColors::UnfocusedColor));
    }
    TRect text = vcl::Rect(textArea.Left + 2, textArea.Top, textArea.Right - 2, textArea.Bottom);
    // The text goes over the selection colour already painted; the solid style is put back for the
    // fills that follow.
    ACanvas.Brush()->SetStyle(vcl::bsClear);
    const vcl::TTextFormat align = cell.Alignment == vcl::taRightJustify ? vcl::tfRight
                                   : cell.Alignment == vcl::taCenter     ? vcl::tfCenter
                                                                         : vcl::tfLeft;
    const String cellText = GetCellText(ANode, cell.Column);
    if (FNodesGone != gone) return false;
    ACanvas.TextRect(text, cellText, align | vcl::tfVerticalCenter | vcl::tfSingleLine | vcl::tfEndEllipsis);
    ACanvas.Brush()->SetStyle(vcl::bsSolid);
    if (cell.Column == main && ANode == FFocusedNode && focusedTree) {
      ACanvas.Brush()->SetColor(colors.GetColor(TVTColors::FocusedSelectionBorderColor));
      ACanvas.FrameRect(textArea);
    }
  }
  return true;
}

// A bar two pixels high at the upper or lower edge stands for insertion, a frame for becoming a
// child. Nothing is drawn while the drop is refused.
void TBaseVirtualTree::PaintDropMark(TCanvas& ACanvas) {
  if (!FDragging || !FDropTargetNode || !FDropAccepted) return;
  const TRect row = GetDisplayRect(FDropTargetNode);
  if (row.IsEmpty()) return;
  const Integer left = NodeIndentLeft(FDropTargetNode);
  ACanvas.Brush()->SetColor(Colors()->GetColor(TVTColors::DropMarkColor));
  switch (FLastDropMode) {
    case dmAbove: ACanvas.FillRect(vcl::Rect(left, row.Top, row.Right, row.Top + 2)); break;
    case dmBelow: ACanvas.FillRect(vcl::Rect(left, row.Bottom - 2, row.Right, row.Bottom)); break;
    case dmOnNode: ACanvas.FrameRect(vcl::Rect(left, row.Top, row.Right, row.Bottom)); break;
    default: break;
  }
}

// ---- Input

bool TBaseVirtualTree::SelectByUser(PVirtualNode ANode) {
  // No node, as when a key runs past either end, is not a failure. False tells the caller that a
  // handler destroyed the tree and that it must return at once.
  if (!ANode) return true;
  // OnChange and OnFocusChanged may close the form, with this tree.
  if (!FMultiSelect && !vcl::Survives(this, [&] { ClearSelection(); })) return false;
  if (!vcl::Survives(this, [&] { SetSelected(ANode, true); })) return false;
  if (!vcl::Survives(this, [&] { SetFocusedNode(ANode); })) return false;
  ScrollIntoView(ANode);
  return true;
}

void TBaseVirtualTree::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // OnKeyDown may close the form.
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::KeyDown(Key, Shift); })) return;
  if (Key == vcl::VK_ESCAPE && FDragging) {
    CancelDrag();
    return;
  }
  PVirtualNode focused = FFocusedNode;
  // A page is one row less than fits, so a row of the old page stays in view: 10 rows in view make
  // a step of 9.
  const Integer page = std::max(1, VisibleRowCount() - 1);
  switch (Key) {
    case vcl::VK_UP: SelectByUser(focused ? GetPreviousVisible(focused) : NodeAtRow(0)); break;
    case vcl::VK_DOWN: SelectByUser(focused ? GetNextVisible(focused) : NodeAtRow(0)); break;
    case vcl::VK_PRIOR: SelectByUser(NodeAtRow(std::max(0, (focused ? RowOfNode(focused) : 0) - page))); break;
    case vcl::VK_NEXT:
      // In an empty tree the row is -1, NodeAtRow gives null and nothing happens.
      SelectByUser(NodeAtRow(std::min(VisibleCount() - 1, (focused ? RowOfNode(focused) : 0) + page)));
      break;
    case vcl::VK_HOME: SelectByUser(NodeAtRow(0)); break;
    case vcl::VK_END: SelectByUser(NodeAtRow(VisibleCount() - 1)); break;
    case vcl::VK_LEFT:
      // The first press closes an open node, the next goes to its parent. The right arrow does the
      // reverse: open first, then the first child.
      if (focused && Expanded(focused)) SetExpanded(focused, false);
      else if (focused) SelectByUser(NodeParent(focused));
      break;
    case vcl::VK_RIGHT:
      if (focused && !Expanded(focused)) SetExpanded(focused, true);
      else if (focused) SelectByUser(GetFirstChild(focused));
      break;
    case kVkAdd:
      if (focused) SetExpanded(focused, true);
      break;
    case kVkSubtract:
      if (focused) SetExpanded(focused, false);
      break;
    default: return;
  }
}

TDropMode TBaseVirtualTree::DropModeAt(PVirtualNode ANode, Integer Y) {
  if (!ANode) return dmNowhere;
  const TRect row = GetDisplayRect(ANode);
  const Integer offset = Y - row.Top;
  // The outer quarters mean before and after, the middle means onto the node: in a row of 18,
  // offsets 0 to 3 are above, 4 to 13 on it and 14 to 17 below.
  if (offset < row.Height() / 4) return dmAbove;
  if (offset >= row.Height() - row.Height() / 4) return dmBelow;
  return dmOnNode;
}

void TBaseVirtualTree::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (!TakeFocus()) return;
  FDragCandidate = nullptr;
  if (Y < FHeader->ShownHeight()) {
    if (Button == vcl::mbLeft) {
      Integer left = 0;
      for (Integer i = 0; i < FHeader->ColumnCount(); ++i) {
        TVirtualTreeColumn* col = FHeader->Column(i);
        if (!col->Visible()) continue;
        if (X >= left && X < left + col->Width()) {
          if (!vcl::Survives(this, [&] { DoHeaderClick(i); })) return;  // the handler may close the form
          break;
        }
        left += col->Width();
      }
    }
  } else if (PVirtualNode node = GetNodeAt(X, Y)) {
    const Integer indent = NodeIndentLeft(node);
    const bool onButton = FShowButtons && HasChildren(node) && X >= indent - FIndent && X < indent &&
                          (FShowRoot || GetNodeLevel(node) > 0);
    // The tree's events (OnExpanded, OnChange, OnFocusChanged, OnDragAllowed) may close the form,
    // with this tree.
    if (onButton && Button == vcl::mbLeft) {
      if (!vcl::Survives(this, [&] { ToggleNode(node); })) return;
    } else {
      if (!SelectByUser(node)) return;
      // The second press of a double click opens or closes the node and starts no drag.
      if (Button == vcl::mbLeft && (Shift & vcl::ssDouble)) {
        if (!vcl::Survives(this, [&] { ToggleNode(node); })) return;
      } else if (Button == vcl::mbLeft) {
        bool allowed = false;
        if (!vcl::Survives(this, [&] { allowed = DoDragAllowed(node, FHeader->MainColumn()); })) return;
        if (allowed) {
          // Only a candidate: MouseMove turns it into a drag once the mouse has gone far enough,
          // so a plain click moves nothing.
          FDragCandidate = node;
          FDragStart = {X, Y};
        }
      }
    }
  }
  vcl::TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TBaseVirtualTree::MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) {
  // The larger of the two distances counts: from (10, 10) to (13, 18) it is 8, and it must exceed
  // the threshold.
  if (FDragCandidate && !FDragging && (Shift & vcl::ssLeft) &&
      std::max(std::abs(X - FDragStart.X), std::abs(Y - FDragStart.Y)) > vcl::Mouse()->DragThreshold()) {
    FDragging = true;
    FDraggedNode = FDragCandidate;
  }
  if (FDragging) {
    FDropTargetNode = GetNodeAt(X, Y);
    FLastDropMode = DropModeAt(FDropTargetNode, Y);
    Integer effect = DROPEFFECT_MOVE;
    // Acceptance needs both: a yes from DoDragOver and an effect that the handler has not set to
    // none.
    FDropAccepted = DoDragOver(this, Shift, dsDragMove, {X, Y}, FLastDropMode, effect) && effect != DROPEFFECT_NONE;
    Invalidate();
  }
  vcl::TCustomControl::MouseMove(Shift, X, Y);
}

void TBaseVirtualTree::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (FDragging && Button == vcl::mbLeft) {
    // Copied before the drop, since its handlers may change the drag state.
    const bool accepted = FDropAccepted;
    const TDropMode mode = FLastDropMode;
    Integer effect = DROPEFFECT_MOVE;
    // The drop moves nodes under the rules of what they show, which may close the form. A drop that
    // fails ends the drag all the same: the mouse is up.
    const vcl::TComponentWatch<TBaseVirtualTree> self(this);
    // The state is cleared after the drop and not before it: DoDragDrop reads FDropTargetNode and
    // ProcessDrop reads FDraggedNode.
    vcl::TScopeExit endDrag([&] {
      if (!self) return;
      CancelDrag();
      FDragCandidate = nullptr;
    });
    if (accepted) DoDragDrop(this, {CF_VIRTUALTREE}, Shift, {X, Y}, effect, mode);
    if (!self) return;
  }
  FDragCandidate = nullptr;
  vcl::TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TBaseVirtualTree::CancelDrag() {
  FDragging = false;
  FDraggedNode = nullptr;
  FDropTargetNode = nullptr;
  FLastDropMode = dmNowhere;
  FDropAccepted = false;
  Invalidate();
}

// Without a dragged node the focused one is moved. A drop on the empty space has no target and
// does nothing.
void TBaseVirtualTree::ProcessDrop(PVirtualNode ATarget, TVTNodeAttachMode AMode) {
  PVirtualNode source = FDraggedNode ? FDraggedNode : FFocusedNode;
  if (source && ATarget) MoveTo(source, ATarget, AMode);
}

// No case checks its limits, because SetTopRow clamps: a step above the first row stays at 0, and
// the bottom passes the row count and lands on the last full page.
void TBaseVirtualTree::WMVScroll(vcl::TMessage& M) {
  switch (vcl::LoWord(M.WParam)) {
    case vcl::SB_LINEUP: SetTopRow(FTopRow - 1); break;
    case vcl::SB_LINEDOWN: SetTopRow(FTopRow + 1); break;
    case vcl::SB_PAGEUP: SetTopRow(FTopRow - VisibleRowCount()); break;
    case vcl::SB_PAGEDOWN: SetTopRow(FTopRow + VisibleRowCount()); break;
    case vcl::SB_THUMBPOSITION:
    case vcl::SB_THUMBTRACK: SetTopRow(static_cast<Integer>(vcl::SignedHi(M.WParam))); break;
    case vcl::SB_TOP: SetTopRow(0); break;
    case vcl::SB_BOTTOM: SetTopRow(VisibleCount()); break;
    default: break;
  }
}

void TBaseVirtualTree::WMHScroll(vcl::TMessage& M) {
  switch (vcl::LoWord(M.WParam)) {
    // A line sideways is one level of indent; SetOffsetX keeps the result within the content.
    case vcl::SB_LINEUP: SetOffsetX(FOffsetX - FIndent); break;
    case vcl::SB_LINEDOWN: SetOffsetX(FOffsetX + FIndent); break;
    case vcl::SB_PAGEUP: SetOffsetX(FOffsetX - ClientWidth()); break;
    case vcl::SB_PAGEDOWN: SetOffsetX(FOffsetX + ClientWidth()); break;
    case vcl::SB_THUMBPOSITION:
    case vcl::SB_THUMBTRACK: SetOffsetX(static_cast<Integer>(vcl::SignedHi(M.WParam))); break;
    case vcl::SB_TOP: SetOffsetX(0); break;
    case vcl::SB_BOTTOM: SetOffsetX(FContentWidth); break;
    default: break;
  }
}

// Another height changes how many rows fit, so the top row is clamped again and the bars are
// renewed.
void TBaseVirtualTree::WMSize(vcl::TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!vcl::Survives(this, [&] { Inherited<vcl::TCustomControl>(M); })) return;
  (void)StructureChanged();
}

// In a dialog the arrow keys would otherwise move between controls and not reach KeyDown.
void TBaseVirtualTree::WMGetDlgCode(vcl::TMessage& M) { M.Result = vcl::DLGC_WANTARROWS; }

void TBaseVirtualTree::WMFocus(vcl::TMessage& M) {
  Inherited<vcl::TCustomControl>(M);
  // The colours of selected rows and the focus frame depend on whether the tree has the focus.
  Invalidate();
}

// ---- Overridables

void TBaseVirtualTree::DoInitNode(PVirtualNode AParent, PVirtualNode ANode, TVirtualNodeInitStates& AInitStates) {
  if (OnInitNode) OnInitNode(this, AParent, ANode, AInitStates);
}

void TBaseVirtualTree::DoInitChildren(PVirtualNode ANode, Cardinal& AChildCount) {
  if (OnInitChildren) OnInitChildren(this, ANode, AChildCount);
}

void TBaseVirtualTree::DoFreeNode(PVirtualNode ANode) {
  if (OnFreeNode) OnFreeNode(this, ANode);
}

void TBaseVirtualTree::DoFocusChange(PVirtualNode ANode, TColumnIndex AColumn) {
  if (OnFocusChanged) OnFocusChanged(this, ANode, AColumn);
}

bool TBaseVirtualTree::DoNodeMoving(PVirtualNode ANode, PVirtualNode ATarget, TVTNodeAttachMode AMode) {
  // Moving is allowed unless a handler objects; dragging, in DoDragAllowed, is refused unless a
  // handler permits it.
  bool allowed = true;
  if (OnNodeMoving) OnNodeMoving(this, ANode, ATarget, AMode, allowed);
  return allowed;
}

void TBaseVirtualTree::DoNodeMoved(PVirtualNode ANode) {
  if (OnNodeMoved) OnNodeMoved(this, ANode);
}

bool TBaseVirtualTree::DoDragAllowed(PVirtualNode ANode, TColumnIndex AColumn) {
  bool allowed = false;
  if (OnDragAllowed) OnDragAllowed(this, ANode, AColumn, allowed);
  return allowed;
}

bool TBaseVirtualTree::DoDragOver(vcl::TObject* ASource, vcl::TShiftState AShift, TDragState AState, vcl::TPoint APt,
                                  TDropMode AMode, Integer& AEffect) {
  // A node of this same tree may be dropped by default, anything else not; the handler sees this
  // answer and can turn it round.
  bool accept = ASource == this;
  if (OnDragOver) OnDragOver(this, ASource, AShift, AState, APt, AMode, AEffect, accept);
  return accept;
}

void TBaseVirtualTree::DoDragDrop(vcl::TObject* ASource, const std::vector<vcl::Word>& AFormats,
                                  vcl::TShiftState AShift, vcl::TPoint APt, Integer& AEffect, TDropMode AMode) {
  // A handler takes over the whole drop, the moving of nodes included; the default below runs only
  // without one.
  if (OnDragDrop) {
    OnDragDrop(this, ASource, AFormats, AShift, APt, AEffect, AMode);
    return;
  }
  const TVTNodeAttachMode mode = AMode == dmAbove    ? amInsertBefore
                                 : AMode == dmOnNode ? amAddChildLast
                                 : AMode == dmBelow  ? amInsertAfter
                                                     : amNoWhere;
  // A mode outside the three places becomes amNoWhere, which MoveTo refuses.
  ProcessDrop(FDropTargetNode, mode);
}

void TBaseVirtualTree::DoHeaderClick(TColumnIndex AColumn) {
  if (OnHeaderClick) OnHeaderClick(this, AColumn);
}

// ---- TCustomVirtualStringTree

String TCustomVirtualStringTree::Text(PVirtualNode ANode, TColumnIndex AColumn) {
  if (!ANode || ANode == RootNode()) return {};
  // OnGetText may count on an initialised node, so this comes before the text is asked for.
  // GetCellText does not do it; PaintRow calls InitNode itself.
  InitNode(ANode);
  return GetCellText(ANode, AColumn);
}

void TCustomVirtualStringTree::DoGetText(PVirtualNode ANode, TColumnIndex AColumn, String& AText) {
  if (OnGetText) OnGetText(this, ANode, AColumn, AText);
}

void TCustomVirtualStringTree::DoGetImageIndex(PVirtualNode ANode, TVTImageKind AKind, TColumnIndex AColumn,
                                               bool& AGhosted, Integer& AIndex) {
  if (OnGetImageIndex) OnGetImageIndex(this, ANode, AKind, AColumn, AGhosted, AIndex);
}

String TCustomVirtualStringTree::GetCellText(PVirtualNode ANode, TColumnIndex AColumn) {
  String text;
  DoGetText(ANode, AColumn, text);
  return text;
}

Integer TCustomVirtualStringTree::GetCellImageIndex(PVirtualNode ANode, TVTImageKind AKind, TColumnIndex AColumn) {
  // Stays -1 when no handler answers, and PaintRow draws only indexes from 0 up.
  Integer index = -1;
  bool ghosted = false;
  DoGetImageIndex(ANode, AKind, AColumn, ghosted, index);
  return index;
}

}  // namespace qvcl
