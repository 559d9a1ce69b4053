// The tree view of the visual layer.
#include "ui/TreeView.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"

namespace vcl {

namespace {

// Raises and never returns, which lets the two Item methods end on this call without a return
// value of their own.
[[noreturn]] void TreeIndexError(Integer AIndex) {
  throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
}

// This gap and the padding below enter DisplayRect, ContentWidth, GetHitTestInfoAt, DrawItem and
// GetDragImages. All five must add them up the same way, or clicks, scrolling and the drag picture
// no longer line up with the painted text.
constexpr Integer kTreeTextGap = 2;   // pixels between the indent (or image) and the text
constexpr Integer kTreeTextPad = 2;   // pixels of the selection around the text

}  // namespace

// ---- TTreeNode

TTreeNode::TTreeNode(TTreeNodes* AOwner, TTreeNode* AParent) : FOwner(AOwner), FParent(AParent) {}

TTreeNode::~TTreeNode() = default;

// Null when the node list has no tree view as its owner; the node methods that need the view test
// for that and still keep the node's own state right.
TCustomTreeView* TTreeNode::TreeView() const noexcept { return FOwner ? FOwner->Owner() : nullptr; }

// An equal text returns early, so nothing is measured or repainted. A new one goes through Changed
// because the text width feeds the horizontal scroll range.
void TTreeNode::SetText(StringView AValue) {
  if (FText == AValue) return;
  FText = String(AValue);
  FOwner->Changed();
}

void TTreeNode::SetImageIndex(Integer AValue) {
  FImageIndex = AValue;
  FOwner->Changed();
}

void TTreeNode::SetSelectedIndex(Integer AValue) {
  FSelectedIndex = AValue;
  FOwner->Changed();
}

// Counts the ancestors: a root gives 0, its child 1.
Integer TTreeNode::Level() const noexcept {
  Integer l = 0;
  for (const TTreeNode* p = FParent; p; p = p->FParent) ++l;
  return l;
}

// Found by a linear search of the siblings, so the sibling and GetNext walks built on it cost more
// the longer a sibling list is. The result is -1 when the node is not in its parent's list.
Integer TTreeNode::Index() const {
  const auto& siblings = FOwner->SiblingsOf(FParent);
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i].get() == this) return static_cast<Integer>(i);
  return -1;
}

TTreeNode* TTreeNode::Item(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) TreeIndexError(AIndex);
  return FChildren[static_cast<size_t>(AIndex)].get();
}

// Null for the last sibling. With three siblings, the node at index 1 gives index 2, and the node
// at index 2 finds 3 < 3 false and gives null.
TTreeNode* TTreeNode::GetNextSibling() const {
  const auto& siblings = FOwner->SiblingsOf(FParent);
  const Integer i = Index();
  return i + 1 < static_cast<Integer>(siblings.size()) ? siblings[static_cast<size_t>(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  const Integer i = Index();
  return i > 0 ? FOwner->SiblingsOf(FParent)[static_cast<size_t>(i - 1)].get() : nullptr;
}

// Walks the whole tree in depth-first order, whether nodes are expanded or not: first child, else
// the next sibling of the node or of its nearest ancestor that has one. Null after the last node.
TTreeNode* TTreeNode::GetNext() const {
  if (!FChildren.empty()) return FChildren.front().get();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// As GetNext, but children count only under an expanded node. VisibleNodes builds the rows by
// following this chain from the first root. A node inside a collapsed branch has no row and gives
// null.
TTreeNode* TTreeNode::GetNextVisible() const {
  if (!IsVisible()) return nullptr;
  if (FExpanded && !FChildren.empty()) return FChildren.front().get();
  for (const TTreeNode* n = this; n; n = n->FParent)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

// The row above is the previous sibling's deepest last expanded descendant, or the parent when
// there is no previous sibling. If A is expanded with children B and C, the row before A's next
// sibling is C, or C's last child if C is expanded too.
TTreeNode* TTreeNode::GetPrevVisible() const {
  if (!IsVisible()) return nullptr;
  TTreeNode* p = GetPrevSibling();
  if (!p) return FParent;
  while (p->FExpanded && !p->FChildren.empty()) p = p->FChildren.back().get();
  return p;
}

// Strict: a node is not its own parent, so callers that mean "this node or anything inside it"
// test for equality as well.
bool TTreeNode::HasAsParent(const TTreeNode* AValue) const noexcept {
  for (const TTreeNode* p = FParent; p; p = p->FParent)
    if (p == AValue) return true;
  return false;
}

// Lets a node show a button before it has children, so that OnExpanding can create them when the
// user opens it. Expand withdraws the flag if none appear.
void TTreeNode::SetHasChildren(bool AValue) {
  if (FHasChildren == AValue) return;
  FHasChildren = AValue;
  FOwner->Changed();
}

void TTreeNode::SetExpanded(bool AValue) {
  if (AValue) Expand(false);
  else Collapse(false);
}

// Asks the view first (OnExpanding may refuse or add the children), then changes the state, then
// reports it through OnExpanded. With ARecurse the children are expanded even when this node was
// open already, each asking for itself.
void TTreeNode::Expand(bool ARecurse) {
  TCustomTreeView* view = TreeView();
  // The view's events (OnExpanding, OnExpanded) may close the form for good, with the view and
  // its nodes, this one among them: then nothing of them is touched.
  const TComponentWatch<TCustomTreeView> viewThere(view);
  if (!FExpanded && HasChildren()) {
    // The handler runs before the children are looked at, so it can fill the node on demand. A
    // refusal ends the whole call, recursion included.
    if (view && (!view->CanExpand(this) || !viewThere)) return;
    if (FChildren.empty()) {
      // Nothing was made for it: the node has no children after all.
      FHasChildren = false;
      FOwner->Changed();
      return;
    }
    // State and rows are brought up to date before OnExpanded runs, so a handler that asks for
    // rows or positions sees the node open.
    FExpanded = true;
    FOwner->Changed();
    if (view) view->Expand(this);
    if (view && !viewThere) return;
  }
  // The loop reads the size anew on each pass, so children added by a handler during the recursion
  // are visited as well.
  if (ARecurse)
    for (size_t i = 0; i < FChildren.size(); ++i) {
      FChildren[i]->Expand(true);
      if (view && !viewThere) return;
    }
}

// With ARecurse the children are collapsed first, even if this node is closed already, so that
// opening it later shows closed children. Each node that is open asks OnCollapsing and reports
// OnCollapsed for itself.
void TTreeNode::Collapse(bool ARecurse) {
  TCustomTreeView* view = TreeView();
  // As in Expand: OnCollapsing, OnChanging, OnChange and OnCollapsed may close the form for good.
  const TComponentWatch<TCustomTreeView> viewThere(view);
  if (ARecurse)
    for (size_t i = 0; i < FChildren.size(); ++i) {
      FChildren[i]->Collapse(true);
      if (view && !viewThere) return;
    }
  if (!FExpanded) return;
  if (view && (!view->CanCollapse(this) || !viewThere)) return;
  // Cleared before the selection moves, so that the selection handlers see this node as collapsed.
  FExpanded = false;
  // A selected node inside goes away from the rows: the selection moves here.
  if (view && view->FSelected && view->FSelected->HasAsParent(this)) {
    // Goes through the normal selection path, so OnChanging may refuse it; the collapse carries on
    // either way.
    view->SetSelected(this);
    if (!viewThere) return;
  }
  FOwner->Changed();
  if (view) view->Collapse(this);
}

// Tells whether the node has a row, that is, whether all its ancestors are expanded. Whether the
// row is scrolled into view plays no part. Roots always qualify.
bool TTreeNode::IsVisible() const noexcept {
  for (const TTreeNode* p = FParent; p; p = p->FParent)
    if (!p->FExpanded) return false;
  return true;
}

// Opens the ancestors from the root downwards and then scrolls to the node's row. The chain is
// collected from the node upwards, hence the reverse walk.
void TTreeNode::MakeVisible() {
  std::vector<TTreeNode*> chain;
  for (TTreeNode* p = FParent; p; p = p->FParent) chain.push_back(p);
  TCustomTreeView* view = TreeView();
  const TComponentWatch<TCustomTreeView> viewThere(view);  // OnExpanding may close the form
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    (*it)->Expand(false);
    if (view && !viewThere) return;
  }
  // An ancestor may have stayed closed because OnExpanding refused; the node then has no row and
  // the view is not scrolled.
  if (view && IsVisible()) view->MakeRowVisible(view->RowOf(this));
}

bool TTreeNode::Selected() const noexcept {
  const TCustomTreeView* view = TreeView();
  return view && view->Selected() == this;
}

// Deselecting acts only when this node is the selected one, so clearing one node does not drop
// another's selection.
void TTreeNode::SetSelected(bool AValue) {
  TCustomTreeView* view = TreeView();
  if (!view) return;
  if (AValue) view->SetSelected(this);
  else if (view->Selected() == this) view->SetSelected(nullptr);
}

// In client pixels, relative to the scroll position, so it may lie outside the client area: row 5
// with top row 8 and 16 pixel rows gives a top of -48. Without a view or a row the rectangle is
// empty.
TRect TTreeNode::DisplayRect(bool ATextOnly) const {
  TCustomTreeView* view = TreeView();
  if (!view) return {};
  const Integer row = view->RowOf(this);
  if (row < 0) return {};
  const Integer h = view->ItemHeight();
  const Integer top = (row - view->FTopRow) * h;
  if (!ATextOnly) return Rect(0, top, view->ClientWidth(), top + h);
  // The same sum as in DrawItem: with an indent of 19, indent level 2, no scrolling and no images,
  // the text part starts at 38 + 2 = 40.
  Integer left = view->IndentLevel(this) * view->FIndent - view->FScrollX + kTreeTextGap;
  if (view->FImages) left += view->FImages->Width() + kTreeTextGap;
  view->Canvas()->Font()->Assign(*view->Font());
  const Integer w = view->Canvas()->TextWidth(FText) + 2 * kTreeTextPad;
  return Rect(left, top, left + w, top + h);
}

void TTreeNode::DeleteChildren() {
  if (FChildren.empty()) return;
  TCustomTreeView* view = TreeView();
  // A selected node among the children hands the selection to this node, announced once they
  // are gone (the handler may free this node: nothing of it is touched after).
  const bool selectionMoves = view && view->FSelected && view->FSelected->HasAsParent(this);
  // Set directly, before the children are reported as going: NodeDeleting then finds the selection
  // outside them and does not announce an empty selection in between. OnChanging is not asked.
  if (selectionMoves) view->FSelected = this;
  for (auto& child : FChildren)
    if (view) view->NodeDeleting(child.get());
  // Frees the whole subtree, since each node owns its children. The view has dropped its pointers
  // into it in the loop above.
  FChildren.clear();
  FExpanded = false;
  FOwner->Changed();
  if (selectionMoves && !view->FDestroying) view->Change(this);
}

void TTreeNode::Delete() { FOwner->Delete(this); }

// ---- TTreeNodes

TTreeNodes::~TTreeNodes() = default;

// The one place that decides which list holds a node: its parent's children, or the roots for a
// null parent. Searching, inserting and deleting go through it.
std::vector<std::unique_ptr<TTreeNode>>& TTreeNodes::SiblingsOf(TTreeNode* AParent) {
  return AParent ? AParent->FChildren : FRoots;
}

// Counts by walking every node, collapsed ones included; no total is kept.
Integer TTreeNodes::Count() const {
  Integer n = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext()) ++n;
  return n;
}

// The index runs over the whole tree in GetNext order, not over the roots. Each call walks from
// the first node, so visiting all nodes is cheaper with GetNext. A negative index matches nothing
// and raises after the full walk.
TTreeNode* TTreeNodes::Item(Integer AIndex) const {
  Integer i = 0;
  for (TTreeNode* p = GetFirstNode(); p; p = p->GetNext(), ++i)
    if (i == AIndex) return p;
  TreeIndexError(AIndex);
}

// All the adding methods end here. The index is capped at the end of the list, so a value that is
// too large appends. The list owns the node; the returned pointer is valid until the node is
// deleted.
TTreeNode* TTreeNodes::InsertAt(TTreeNode* AParent, size_t AIndex, StringView AText) {
  auto& siblings = SiblingsOf(AParent);
  auto node = std::make_unique<TTreeNode>(this, AParent);
  node->FText = String(AText);
  TTreeNode* result = node.get();
  siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(AIndex, siblings.size())), std::move(node));
  Changed();
  return result;
}

// Appends at the end of ASibling's list, not next to ASibling; a null sibling means the roots.
TTreeNode* TTreeNodes::Add(TTreeNode* ASibling, StringView AText) {
  TTreeNode* parent = ASibling ? ASibling->FParent : nullptr;
  return InsertAt(parent, SiblingsOf(parent).size(), AText);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* ASibling, StringView AText) {
  return InsertAt(ASibling ? ASibling->FParent : nullptr, 0, AText);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* AParent, StringView AText) {
  return InsertAt(AParent, SiblingsOf(AParent).size(), AText);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* AParent, StringView AText) { return InsertAt(AParent, 0, AText); }

// Places the new node directly before ASibling, which moves up by one: inserting before index 2
// makes the new node 2 and ASibling 3. A null sibling appends a root.
TTreeNode* TTreeNodes::Insert(TTreeNode* ASibling, StringView AText) {
  if (!ASibling) return InsertAt(nullptr, FRoots.size(), AText);
  return InsertAt(ASibling->FParent, static_cast<size_t>(ASibling->Index()), AText);
}

// AData is set after the node was inserted, so a repaint or event caused by the insertion does not
// see it yet.
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* AParent, StringView AText, void* AData) {
  TTreeNode* n = AddChild(AParent, AText);
  n->FData = AData;
  return n;
}

// Null, or a node its parent's list does not hold, is ignored.
void TTreeNodes::Delete(TTreeNode* ANode) {
  if (!ANode) return;
  auto& siblings = SiblingsOf(ANode->FParent);
  const auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& AP) { return AP.get() == ANode; });
  if (it == siblings.end()) return;
  // Told while the node is still linked to its parents, because the view finds its affected
  // pointers by walking up from them.
  if (FOwner) FOwner->NodeDeleting(ANode);
  const std::unique_ptr<TTreeNode> gone = std::move(*it);  // freed at the end of the scope
  siblings.erase(it);
  Changed();
}

// The view's selection is dropped before the nodes are freed, so it does not point at a freed
// node, and no OnChange is fired. The view goes back to the first row.
void TTreeNodes::Clear() {
  if (FOwner) {
    FOwner->FSelected = nullptr;
    FOwner->FTopRow = 0;
  }
  FRoots.clear();
  Changed();
}

// Calls nest: the view is brought up to date when the last EndUpdate brings the count back to 0.
// An EndUpdate without a matching BeginUpdate does nothing.
void TTreeNodes::BeginUpdate() { ++FUpdateCount; }

void TTreeNodes::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TTreeNodes::Changed() {
  if (FOwner) {
    // Marked stale even between BeginUpdate and EndUpdate, so code that asks for a row in the
    // middle of an update gets a freshly built list; only the scroll bars and the repaint wait.
    FOwner->FRowsValid = false;
    if (FUpdateCount == 0) FOwner->NodesChanged();
  }
}

// ---- TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TCustomControl(AOwner), FNodes(std::make_unique<TTreeNodes>(this)) {
  SetControlStyle(csCaptureMouse | csSetCaption | csDoubleClicks);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

// The flag comes first: it keeps NodesChanged from touching the window and keeps selection events
// from firing while the nodes are freed. The nodes go here, while the view's own fields still
// exist for them to use.
TCustomTreeView::~TCustomTreeView() {
  FDestroying = true;
  FSelected = nullptr;
  FNodes->Clear();
}

// The display options become window style bits here, which is why their setters recreate an
// existing window.
void TCustomTreeView::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= WS_VSCROLL | WS_HSCROLL;
  if (FShowButtons) P.Style |= TVS_HASBUTTONS;
  if (FShowLines) P.Style |= TVS_HASLINES;
  if (FShowRoot) P.Style |= TVS_LINESATROOT;
  if (!FHideSelection) P.Style |= TVS_SHOWSELALWAYS;
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

// Until the window exists UpdateScrollBars has nothing to set, so rows added earlier reach the
// bars here, and again after each RecreateWnd.
void TCustomTreeView::CreateWnd() {
  TCustomControl::CreateWnd();
  (void)UpdateScrollBars();
}

// The image list is not owned by the tree. When it is freed elsewhere the pointer is dropped here,
// thanks to the FreeNotification request made in SetImages.
void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FImages) SetImages(nullptr);
}

void TCustomTreeView::SetImages(TCustomImageList* AValue) {
  if (FImages == AValue) return;
  FImages = AValue;
  if (FImages) FImages->FreeNotification(this);
  Invalidate();
}

// At least 1 pixel. The indent shifts every text, so the scroll range is worked out again along
// with the repaint.
void TCustomTreeView::SetIndent(Integer AValue) {
  FIndent = std::max(AValue, 1);
  NodesChanged();
}

void TCustomTreeView::SetShowRoot(bool AValue) {
  FShowRoot = AValue;
  if (HandleAllocated()) RecreateWnd();
  NodesChanged();
}

void TCustomTreeView::SetShowLines(bool AValue) {
  FShowLines = AValue;
  if (HandleAllocated()) RecreateWnd();
  Invalidate();
}

void TCustomTreeView::SetShowButtons(bool AValue) {
  FShowButtons = AValue;
  if (HandleAllocated()) RecreateWnd();
  Invalidate();
}

void TCustomTreeView::SetHideSelection(bool AValue) {
  FHideSelection = AValue;
  if (HandleAllocated()) RecreateWnd();
  Invalidate();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  if (HandleAllocated()) RecreateWnd();
}

// One height for every row: font height plus 2, image height plus 1, and 16 at the least. A font
// of 13 pixels gives 15 and so 16; with images 24 pixels high the row is 25. It is never 0, so
// callers may divide by it.
Integer TCustomTreeView::ItemHeight() {
  Canvas()->Font()->Assign(*Font());
  Integer h = Canvas()->FontMetrics().Height + 2;
  if (FImages) h = std::max(h, FImages->Height() + 1);
  return std::max(h, 16);
}

// The nodes that have a row, top to bottom, built on demand and kept until FRowsValid is cleared.
// The result refers to the member itself: a later rebuild changes the list under a caller that
// still holds it.
const std::vector<TTreeNode*>& TCustomTreeView::VisibleNodes() {
  if (!FRowsValid) {
    FRows.clear();
    for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNextVisible()) FRows.push_back(n);
    FRowsValid = true;
  }
  return FRows;
}

// A linear search; -1 for null and for a node inside a collapsed branch.
Integer TCustomTreeView::RowOf(const TTreeNode* ANode) {
  const auto& rows = VisibleNodes();
  const auto it = std::find(rows.begin(), rows.end(), ANode);
  return it == rows.end() ? -1 : static_cast<Integer>(it - rows.begin());
}

Integer TCustomTreeView::IndentLevel(const TTreeNode* ANode) const noexcept {
  // Roots show their button and line in a column of their own only with ShowRoot.
  return ANode->Level() + ((FShowRoot && (FShowButtons || FShowLines)) ? 1 : 0);
}

TTreeNode* TCustomTreeView::TopItem() {
  const auto& rows = VisibleNodes();
  return FTopRow < static_cast<Integer>(rows.size()) ? rows[static_cast<size_t>(FTopRow)] : nullptr;
}

// A node without a row, null included, leaves the view where it is. Near the end SetTopRow may
// stop earlier, so the node then shows below the top.
void TCustomTreeView::SetTopItem(TTreeNode* ANode) {
  const Integer row = RowOf(ANode);
  if (row >= 0) SetTopRow(row);
}

// Limits the top row so that the last page stays filled: 50 rows with 10 to a page allow 0 to 40.
// With fewer rows than a page the result is 0. Scroll messages, the wheel and MakeRowVisible all
// rely on this limit and pass unchecked values.
void TCustomTreeView::SetTopRow(Integer AValue) {
  const Integer count = static_cast<Integer>(VisibleNodes().size());
  const Integer page = std::max(1, ClientHeight() / ItemHeight());
  AValue = std::clamp(AValue, 0, std::max(0, count - page));
  if (AValue == FTopRow) return;
  FTopRow = AValue;
  if (UpdateScrollBars()) Invalidate();
}

// Limited to the part of the content that does not fit: 300 pixels of content in a client width of
// 200 allow 0 to 100, and content that fits allows just 0.
void TCustomTreeView::SetScrollX(Integer AValue) {
  AValue = std::clamp(AValue, 0, std::max(0, ContentWidth() - ClientWidth()));
  if (AValue == FScrollX) return;
  FScrollX = AValue;
  if (UpdateScrollBars()) Invalidate();
}

// The right edge of the widest row as if not scrolled. Only nodes with a row count, so expanding
// or collapsing can change it, and each call measures every such text.
Integer TCustomTreeView::ContentWidth() {
  Canvas()->Font()->Assign(*Font());
  Integer w = 0;
  const Integer image = FImages ? FImages->Width() + kTreeTextGap : 0;
  for (TTreeNode* n : VisibleNodes())
    w = std::max(w, IndentLevel(n) * FIndent + kTreeTextGap + image + Canvas()->TextWidth(n->Text()) + 2 * kTreeTextPad);
  return w;
}

// Scrolls no further than needed: with rows 0 to 9 on screen, row 12 gives a top row of 12 - 10 +
// 1 = 3, which makes it the last full row.
void TCustomTreeView::MakeRowVisible(Integer ARow) {
  if (ARow < 0) return;
  const Integer page = std::max(1, ClientHeight() / ItemHeight());
  if (ARow < FTopRow) SetTopRow(ARow);
  else if (ARow >= FTopRow + page) SetTopRow(ARow - page + 1);
}

// Gives both bars their range, page and position. False means that the control was destroyed
// during the calls, and the caller must not touch it any more; without a window there is nothing
// to set and the result is True.
bool TCustomTreeView::UpdateScrollBars() {
  if (!HandleAllocated()) return true;
  const TComponentWatch<TCustomTreeView> self(this);
  TScrollInfo si;
  si.FMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The range includes its last value, hence the -1: with 50 rows and a page of 10 the bar runs to
  // 49 and its thumb reaches 49 - 10 + 1 = 40, the same limit as in SetTopRow.
  si.nMax = std::max(0, static_cast<Integer>(VisibleNodes().size()) - 1);
  si.nPage = static_cast<Cardinal>(std::max(1, ClientHeight() / ItemHeight()));
  si.nPos = FTopRow;
  SetScrollInfo(Handle(), SB_VERT, si, true);
  if (!self) return false;
  TScrollInfo sh;
  sh.FMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  sh.nMax = std::max(0, ContentWidth() - 1);
  sh.nPage = static_cast<Cardinal>(std::max(1, ClientWidth()));
  sh.nPos = FScrollX;
  SetScrollInfo(Handle(), SB_HORZ, sh, true);
  return static_cast<bool>(self);
}

// The common step after any change to nodes or layout: rows rebuilt, top row brought back onto an
// existing row, bars set, window repainted. If the tree shrinks from 30 rows to 5, a top row of 20
// becomes 4.
void TCustomTreeView::NodesChanged() {
  if (FDestroying) return;
  FRowsValid = false;
  FTopRow = std::clamp(FTopRow, 0, std::max(0, static_cast<Integer>(VisibleNodes().size()) - 1));
  if (UpdateScrollBars()) Invalidate();
}

// Must run before the node is freed. It clears the view's pointers to the node or to anything
// inside it: the dragged node, the drop target and the selection.
void TCustomTreeView::NodeDeleting(TTreeNode* ANode) {
  FRowsValid = false;
  const auto inside = [ANode](const TTreeNode* AN) { return AN && (AN == ANode || AN->HasAsParent(ANode)); };
  // A dragged node that goes ends its drag silently; a target that goes is no target.
  if (inside(FDragNode)) {
    FDragNode = nullptr;
    FDropTarget = nullptr;
    FDragImageRect = {};
    FDragImageList = nullptr;
    if (FDragging && !FDestroying) {
      // Cleared before the capture is released, so that whatever the release sets off finds no
      // drag in progress.
      FDragging = false;
      SetMouseCapture(false);
      Invalidate();
    }
    FDragging = false;
  }
  if (inside(FDropTarget)) FDropTarget = nullptr;
  if (FSelected && (FSelected == ANode || FSelected->HasAsParent(ANode))) {
    FSelected = nullptr;
    if (!FDestroying) Change(nullptr);
  }
}

// The one path for selecting by keyboard, mouse and code: OnChanging may refuse, the ancestors are
// opened and the row scrolled into view, then OnChange reports it. Null clears the selection;
// selecting the same node again fires nothing.
void TCustomTreeView::SetSelected(TTreeNode* ANode) {
  if (ANode == FSelected) return;
  // OnChanging may close the form for good, with this tree: then nothing of it is touched.
  const TComponentWatch<TCustomTreeView> self(this);
  if (!CanChange(ANode) || !self) return;
  FSelected = ANode;
  if (ANode) ANode->MakeVisible();
  Invalidate();
  Change(ANode);
}

bool TCustomTreeView::CanExpand(TTreeNode* ANode) {
  bool allow = true;
  if (OnExpanding) OnExpanding(this, ANode, allow);
  return allow;
}

void TCustomTreeView::Expand(TTreeNode* ANode) {
  if (OnExpanded) OnExpanded(this, ANode);
}

bool TCustomTreeView::CanCollapse(TTreeNode* ANode) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(this, ANode, allow);
  return allow;
}

void TCustomTreeView::Collapse(TTreeNode* ANode) {
  if (OnCollapsed) OnCollapsed(this, ANode);
}

bool TCustomTreeView::CanChange(TTreeNode* ANode) {
  bool allow = true;
  if (OnChanging) OnChanging(this, ANode, allow);
  return allow;
}

void TCustomTreeView::Change(TTreeNode* ANode) {
  if (OnChange) OnChange(this, ANode);
}

// Goes over the roots only; the recursion of Expand reaches the rest.
void TCustomTreeView::FullExpand() {
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNextSibling()) n->Expand(true);
}

void TCustomTreeView::FullCollapse() {
  for (TTreeNode* n = FNodes->GetFirstNode(); n; n = n->GetNextSibling()) n->Collapse(true);
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer X, Integer Y) {
  // Needed because integer division rounds towards zero: -5 / 16 is 0 and would name the top row.
  if (Y < 0) return nullptr;
  const auto& rows = VisibleNodes();
  // Only the height decides; X is not looked at, so a point in the indent or right of the text
  // still gives the row's node.
  const Integer row = FTopRow + Y / ItemHeight();
  return row < static_cast<Integer>(rows.size()) ? rows[static_cast<size_t>(row)] : nullptr;
}

// Splits a row from left to right into indent, button, image, label and the rest, with the same
// offsets as DrawItem. MouseDown relies on it to tell a toggle from a selection.
THitTests TCustomTreeView::GetHitTestInfoAt(Integer X, Integer Y) {
  if (Y < 0) return htAbove;
  if (Y >= ClientHeight()) return htBelow;
  TTreeNode* n = GetNodeAt(X, Y);
  if (!n) return htNowhere;
  const Integer indent = IndentLevel(n) * FIndent - FScrollX;
  if (X < indent) {
    // The button takes the last indent column before the node: with an indent of 19 at indent
    // level 2 that is X from 19 to 37. Roots have one only with ShowRoot.
    const bool button = FShowButtons && n->HasChildren() && (n->Level() > 0 || FShowRoot) && X >= indent - FIndent;
    return button ? htOnButton : htOnIndent;
  }
  Integer x = indent + kTreeTextGap;
  if (FImages) {
    if (X < x + FImages->Width()) return htOnItem | htOnIcon;
    x += FImages->Width() + kTreeTextGap;
  }
  Canvas()->Font()->Assign(*Font());
  if (X < x + Canvas()->TextWidth(n->Text()) + 2 * kTreeTextPad) return htOnItem | htOnLabel;
  return htOnRight;
}

// ---- painting

bool TCustomTreeView::IsCustomDrawn(TCustomDrawTarget ATarget, TCustomDrawStage AStage) {
  return ATarget == dtItem && AStage == cdPrePaint && static_cast<bool>(OnCustomDrawItem);
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* ANode, TCustomDrawState AState, TCustomDrawStage AStage,
                                     bool& APaintImages) {
  bool defaultDraw = true;
  if (AStage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, ANode, AState, defaultDraw);
  return defaultDraw;
}

void TCustomTreeView::Paint() {
  TCanvas& c = *Canvas();
  c.Font()->Assign(*Font());
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Color());
  c.FillRect(ClientRect());
  const auto& rows = VisibleNodes();
  const Integer h = ItemHeight();
  // One row more than fits, for a row cut off at the bottom: 105 pixels with 16 pixel rows hold 6
  // full rows, and up to 7 are painted.
  const Integer last = std::min(static_cast<Integer>(rows.size()), FTopRow + ClientHeight() / h + 1);
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  // A custom drawing handler may close the form for good, or change the nodes on screen: the
  // paint ends there (the changed nodes are painted anew).
  const TComponentWatch<TCustomTreeView> self(this);
  // Asked after each custom drawing call. The row list may have been rebuilt or marked stale by
  // the handler, so painting continues only if the same node is still in the same row; otherwise a
  // new paint is requested.
  const auto paintGoesOn = [&](Integer ARow, const TTreeNode* ANode) {
    if (!self) return false;
    if (FRowsValid && static_cast<size_t>(ARow) < rows.size() && rows[static_cast<size_t>(ARow)] == ANode) return true;
    Invalidate();
    return false;
  };
  for (Integer r = FTopRow; r < last && static_cast<size_t>(r) < rows.size(); ++r) {
    TTreeNode* node = rows[static_cast<size_t>(r)];
    const TRect rect = Rect(0, (r - FTopRow) * h, ClientWidth(), (r - FTopRow + 1) * h);
    TCustomDrawState state = 0;
    // Tells the handler about the real selection, even while a drop target takes over the
    // highlight.
    if (node == FSelected) state |= cdsSelected | (focused ? cdsFocused : 0);
    if (!Enabled()) state |= cdsDisabled;
    // The item's colours before custom drawing may change them.
    c.Font()->Assign(*Font());
    // The drop target of a drag shows as the focused selection.
    const bool target = node == FDropTarget;
    // While there is a drop target, it alone is highlighted. Otherwise the selected node is,
    // though without the focus only if HideSelection is off, and then in the button face colour.
    const bool showSel = target || (node == FSelected && !FDropTarget && (focused || !FHideSelection));
    const bool active = focused || target;
    c.Brush()->SetColor(showSel ? (active ? clHighlight : clBtnFace) : Color());
    // A disabled tree shows its items greyed.
    c.Font()->SetColor(showSel && active ? clHighlightText : Enabled() ? Font()->Color() : clGrayText);
    bool paintImages = true;
    bool defaultDraw = true;
    if (IsCustomDrawn(dtItem, cdPrePaint)) {
      defaultDraw = CustomDrawItem(node, state, cdPrePaint, paintImages);
      if (!paintGoesOn(r, node)) return;
    }
    if (defaultDraw) DrawItem(node, rect, paintImages);
    if (IsCustomDrawn(dtItem, cdPostPaint)) {
      CustomDrawItem(node, state, cdPostPaint, paintImages);
      if (!paintGoesOn(r, node)) return;
    }
  }
  // Painted last so that the drag picture lies over the rows.
  if (FDragging && FDragImageList && !FDragImageRect.IsEmpty())
    FDragImageList->Draw(&c, FDragImageRect.Left, FDragImageRect.Top, 0);
}

// Paints lines, button, image and text in that order. The text colours come in through the
// canvas's brush and font, as Paint or a custom drawing handler left them.
void TCustomTreeView::DrawItem(TTreeNode* ANode, const TRect& ARect, bool APaintImages) {
  TCanvas& c = *Canvas();
  // Kept because DrawButton changes the brush; they are put back before the text is drawn.
  const TColor textBack = c.Brush()->Color();
  const TColor textColor = c.Font()->Color();
  const Integer level = IndentLevel(ANode);
  const Integer x0 = level * FIndent - FScrollX;
  const Integer mid = (ARect.Top + ARect.Bottom) / 2;
  // Lines in the indent: from the parent's column to the node, and down past the node to the
  // next sibling; each ancestor with a next sibling keeps its column going.
  const bool lines = HandleAllocated() ? (GetStyle(Handle()) & TVS_HASLINES) != 0 : FShowLines;
  if (lines) {
    c.Pen()->SetColor(clGray);
    c.Pen()->SetStyle(psDot);
    const bool rootColumn = FShowRoot;
    if (ANode->Level() > 0 || rootColumn) {
      // The middle of the indent column just before the node: with an indent of 20 at indent level
      // 3, x0 is 60 and the line runs at 50.
      const Integer cx = x0 - FIndent / 2;
      c.MoveTo(cx, mid);
      c.LineTo(x0, mid);
      // Only the first root has nothing above it; its vertical line starts at the middle of the
      // row instead of the top.
      const bool above = ANode->Parent() || ANode->GetPrevSibling();
      c.MoveTo(cx, above ? ARect.Top : mid);
      c.LineTo(cx, ANode->GetNextSibling() ? ARect.Bottom : mid + 1);
    }
    // Each ancestor is one column further left. For an indent of 20, no scrolling and a node at
    // indent level 3, column starts at 2 and becomes 1 for the parent, whose line is drawn at 1 *
    // 20 + 10 = 30, the place of the parent's own line.
    Integer column = level - 1;
    for (TTreeNode* p = ANode->Parent(); p; p = p->Parent()) {
      --column;
      if (p->Level() == 0 && !rootColumn) break;
      if (p->GetNextSibling()) {
        const Integer cx = column * FIndent + FIndent / 2 - FScrollX + FIndent;
        c.MoveTo(cx - FIndent, ARect.Top);
        c.LineTo(cx - FIndent, ARect.Bottom);
      }
    }
    c.Pen()->SetStyle(psSolid);
  }
  if (FShowButtons && ANode->HasChildren() && (ANode->Level() > 0 || FShowRoot))
    DrawButton(ANode, Rect(x0 - FIndent, ARect.Top, x0, ARect.Bottom));
  Integer x = x0 + kTreeTextGap;
  if (FImages && APaintImages) {
    // The selected node shows its SelectedIndex image; a negative one means that it keeps the
    // normal image.
    const Integer index = ANode == FSelected && ANode->SelectedIndex() >= 0 ? ANode->SelectedIndex() : ANode->ImageIndex();
    FImages->Draw(&c, x, ARect.Top + (ARect.Height() - FImages->Height()) / 2, index, Enabled());
    x += FImages->Width() + kTreeTextGap;
  } else if (FImages) {
    // The text keeps its place even when the images are not painted.
    x += FImages->Width() + kTreeTextGap;
  }
  c.Brush()->SetColor(textBack);
  c.Brush()->SetStyle(bsSolid);
  c.Font()->SetColor(textColor);
  const Integer w = c.TextWidth(ANode->Text()) + 2 * kTreeTextPad;
  const TRect text = Rect(x, ARect.Top, x + w, ARect.Bottom);
  // Centred by the height of a fixed sample rather than of the node's own text, so the texts of
  // all rows sit at the same height.
  c.TextRect(text, x + kTreeTextPad, ARect.Top + (ARect.Height() - c.TextHeight(u"Wg")) / 2, ANode->Text());
  if (ANode == FSelected && HandleAllocated() && GetFocus() == Handle()) c.DrawFocusRect(text);
}

// A box of 9 pixels centred in the indent column, with a horizontal stroke for an expanded node
// and a second, vertical one that makes it a plus for a collapsed node. The odd size gives both
// strokes a true middle, at offset 4.
void TCustomTreeView::DrawButton(TTreeNode* ANode, const TRect& ARect) {
  TCanvas& c = *Canvas();
  constexpr Integer size = 9;
  const Integer left = ARect.Left + (ARect.Width() - size) / 2;
  const Integer top = ARect.Top + (ARect.Height() - size) / 2;
  c.Pen()->SetColor(clGray);
  c.Pen()->SetStyle(psSolid);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clWindow);
  c.Rectangle(left, top, left + size, top + size);
  c.Pen()->SetColor(clBlack);
  c.MoveTo(left + 2, top + size / 2);
  c.LineTo(left + size - 2, top + size / 2);
  if (!ANode->Expanded()) {
    c.MoveTo(left + size / 2, top + 2);
    c.LineTo(left + size / 2, top + size - 2);
  }
}

// ---- input

void TCustomTreeView::KeyDown(Word& Key, TShiftState Shift) {
  // Escape cancels a drag in progress; setting Key to 0 marks it as used up, and OnKeyDown does
  // not hear it.
  if (FDragging && Key == VK_ESCAPE) {
    EndDrag(false);
    Key = 0;
    return;
  }
  if (!Survives(this, [&] { TCustomControl::KeyDown(Key, Shift); })) return;  // OnKeyDown may close the form
  const auto& rows = VisibleNodes();
  if (rows.empty()) return;
  // One row less than a page, so a row of the old page stays on screen: 160 pixels with 16 pixel
  // rows move by 9.
  const Integer page = std::max(1, ClientHeight() / ItemHeight() - 1);
  // Without a selection the row is -1, which go turns into a sensible start: Down selects row 0,
  // and Up asks for -2, which is limited to 0.
  const Integer row = FSelected ? RowOf(FSelected) : -1;
  const auto go = [&](Integer AR) { SetSelected(rows[static_cast<size_t>(std::clamp(AR, 0, static_cast<Integer>(rows.size()) - 1))]); };
  switch (Key) {
    case VK_UP: go(row - 1); break;
    case VK_DOWN: go(row + 1); break;
    case VK_PRIOR: go(row - page); break;
    case VK_NEXT: go(row + page); break;
    case VK_HOME: go(0); break;
    case VK_END: go(static_cast<Integer>(rows.size()) - 1); break;
    // Right first opens a closed node, and on an open one steps to its first child. Left mirrors
    // this: it closes an open node, else goes to the parent.
    case VK_RIGHT:
      if (!FSelected) go(0);
      else if (!FSelected->Expanded() && FSelected->HasChildren()) FSelected->Expand(false);
      else if (FSelected->GetFirstChild() && FSelected->Expanded()) SetSelected(FSelected->GetFirstChild());
      break;
    case VK_LEFT:
      if (!FSelected) go(0);
      else if (FSelected->Expanded()) FSelected->Collapse(false);
      else if (FSelected->Parent()) SetSelected(FSelected->Parent());
      break;
    case VK_ADD:
      if (FSelected) FSelected->Expand(false);
      break;
    case VK_SUBTRACT:
      if (FSelected) FSelected->Collapse(false);
      break;
    case VK_MULTIPLY:
      if (FSelected) FSelected->Expand(true);
      break;
    default: return;
  }
}

void TCustomTreeView::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Cleared before the focus is asked for, so a press that fails to get the focus leaves no click
  // waiting for MouseUp.
  if (Button == mbLeft) FClickPending = false;
  if (!TakeFocus()) return;
  if (Button == mbLeft) {
    FClickPending = !(Shift & ssDouble);  // the second press of a double click is its OnDblClick
    const THitTests hit = GetHitTestInfoAt(X, Y);
    TTreeNode* node = GetNodeAt(X, Y);
    // The tree's events (OnExpanded, OnChange, OnDblClick) may close the form, with this tree.
    if (node && (hit & htOnButton)) {
      if (!Survives(this, [&] { node->SetExpanded(!node->Expanded()); })) return;
    } else if (node && (hit & (htOnItem | htOnIndent | htOnRight))) {
      if (!Survives(this, [&] { SetSelected(node); })) return;
      // The second press selects first, then fires OnDblClick, then toggles the node, in that
      // order.
      if (Shift & ssDouble) {
        if (!Survives(this, [&] { DblClick(); })) return;
        // The handler may also have deleted the node (the tree filled anew): only the node still
        // under the mouse toggles.
        if (GetNodeAt(X, Y) == node && !Survives(this, [&] { node->SetExpanded(!node->Expanded()); })) return;
      } else if (FDragMode == dmAutomatic && (hit & htOnItem) && FSelected == node && !FDragging) {
        // A drag waits for the mouse to move past the threshold.
        FDragNode = node;
        // A candidate only: the drag begins in MouseMove, and MouseUp drops the candidate if the
        // mouse did not move far enough.
        FDragStart = {X, Y};
      }
    }
  }
  // Comes last, so the inherited handling runs when the selection or the expansion has already
  // changed.
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomTreeView::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FDragging) {
    DragMoveTo(X, Y, dsDragMove);
    return;
  }
  // A candidate from MouseDown or BeginDrag starts a drag only while the left button is held.
  if (!FDragNode || !(Shift & ssLeft)) return;
  const Integer threshold = Mouse()->DragThreshold();
  // Either direction is enough, but it must exceed the threshold: with a threshold of 5, a move of
  // 5 pixels waits and one of 6 starts the drag.
  if (std::abs(X - FDragStart.X) <= threshold && std::abs(Y - FDragStart.Y) <= threshold) return;
  StartDrag(X, Y);
}

// Needs FDragNode and FDragStart set by the caller. The pending click is dropped, so the release
// ends the drag without an OnClick.
void TCustomTreeView::StartDrag(Integer X, Integer Y) {
  FDragging = true;
  FClickPending = false;
  FDropTarget = nullptr;
  FDragAccepted = false;
  SetMouseCapture(true);
  // The picture keeps the point where the node was taken under the mouse.
  TRect at = FDragNode->DisplayRect(true);
  // DisplayRect gives the text part, while the picture of GetDragImages begins with the image.
  // With a text part at 40 and images 16 wide, the picture starts at 22, so a press at X = 50 is
  // 28 pixels into it.
  if (FImages) at.Left -= FImages->Width() + kTreeTextGap;
  FDragHotSpot = {FDragStart.X - at.Left, FDragStart.Y - at.Top};
  FDragImageRect = {};
  FDragImageList = GetDragImages();
  DragMoveTo(X, Y, dsDragEnter);
}

void TCustomTreeView::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    if (FDragging) {
      // The drop is reported at the point of release; whether it is accepted was settled by the
      // last DragMoveTo.
      FDragPos = {X, Y};
      EndDrag(true);
    } else {
      FDragNode = nullptr;
      // A press and release on the tree, anywhere in it, is its OnClick; the handler may close the
      // form for good, with this tree.
      const bool clicked = std::exchange(FClickPending, false) && ClientRect().Contains({X, Y});
      if (clicked && !Survives(this, [this] { Click(); })) return;
    }
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// Drags the selected node. Without AImmediate the drag waits for the mouse to pass the threshold,
// as after a press.
void TCustomTreeView::BeginDrag(bool AImmediate) {
  if (FDragging || !FSelected) return;
  const TPoint p = HandleAllocated() ? ScreenToClient(GetCursorPos()) : TPoint{0, 0};
  FDragNode = FSelected;
  FDragStart = p;
  if (AImmediate) StartDrag(p.X, p.Y);
}

// Ends the drag with or without a drop; with no drag running it just forgets the candidate.
// OnDragDrop comes only after an accepted drop, while OnEndDrag comes in both cases, with a null
// target if nothing was dropped.
void TCustomTreeView::EndDrag(bool ADrop) {
  if (!FDragging) {
    FDragNode = nullptr;
    return;
  }
  // Position and outcome are copied first, because the drag state is cleared before the events
  // fire; the handlers then find no drag running.
  const TPoint at = FDragPos;
  const bool dropped = ADrop && FDragAccepted;
  FDragging = false;
  FDragNode = nullptr;
  FDragAccepted = false;
  FDropTarget = nullptr;
  FDragImageRect = {};
  FDragImageList = nullptr;
  SetMouseCapture(false);
  Invalidate();
  if (dropped && OnDragDrop) OnDragDrop(this, this, at.X, at.Y);
  if (OnEndDrag) OnEndDrag(this, dropped ? this : nullptr, at.X, at.Y);
}

// One step of the drag: asks OnDragOver, then updates the target and the picture. Without an
// OnDragOver handler nothing is accepted.
void TCustomTreeView::DragMoveTo(Integer X, Integer Y, TDragState AState) {
  FDragPos = {X, Y};
  const bool inside = X >= 0 && Y >= 0 && X < ClientWidth() && Y < ClientHeight();
  bool accept = false;
  if (inside && OnDragOver) {
    // Acceptance starts as True, so a handler that leaves it alone accepts the drop.
    accept = true;
    OnDragOver(this, this, X, Y, AState, accept);
  } else if (!inside && FDragAccepted && OnDragOver) {
    // Leaving the view: the target hears it once.
    bool ignored = false;
    OnDragOver(this, this, X, Y, dsDragLeave, ignored);
  }
  if (!FDragging) return;  // the handler ended the drag
  // Becomes False outside the view, which is why the next move out there does not send dsDragLeave
  // again.
  FDragAccepted = inside && accept;
  // Null as well when the point lies below the last row: a drop can be accepted there without a
  // target node.
  SetDropTarget(FDragAccepted ? GetNodeAt(X, Y) : nullptr);
  MoveDragImage({X, Y});
}

void TCustomTreeView::SetDropTarget(TTreeNode* ANode) {
  if (ANode == FDropTarget) return;
  FDropTarget = ANode;
  Invalidate();
}

// The picture's top left corner is the mouse position less the hot spot: a mouse at (60, 40) with
// a hot spot of (28, 8) puts it at (32, 32). An unchanged rectangle causes no repaint.
void TCustomTreeView::MoveDragImage(TPoint AAt) {
  if (!FDragImageList || FDragImageList->Count() == 0) return;
  const TRect now{AAt.X - FDragHotSpot.X, AAt.Y - FDragHotSpot.Y, AAt.X - FDragHotSpot.X + FDragImageList->Width(),
                  AAt.Y - FDragHotSpot.Y + FDragImageList->Height()};
  if (now == FDragImageRect) return;
  FDragImageRect = now;
  Invalidate();
}

// Draws the node's image and text into a bitmap of one row's height and keeps it as the single
// entry of FDragImages. The tree owns that list and refills it for each drag, so the returned
// pointer stays with the tree.
TCustomImageList* TCustomTreeView::GetDragImages() {
  if (!FDragNode) return nullptr;
  const Integer image = FImages ? FImages->Width() + kTreeTextGap : 0;
  TCanvas& measure = *Canvas();
  measure.Font()->Assign(*Font());
  const Integer width = image + measure.TextWidth(FDragNode->Text()) + 2 * kTreeTextPad;
  const Integer height = ItemHeight();
  TBitmap picture;
  // At least 1 pixel wide, so the bitmap is never empty.
  picture.SetSize(std::max<Integer>(width, 1), height);
  TCanvas& c = *picture.Canvas();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Color());
  c.FillRect(Rect(0, 0, picture.Width(), height));
  if (FImages) FImages->Draw(&c, 0, (height - FImages->Height()) / 2, FDragNode->ImageIndex(), Enabled());
  c.Font()->Assign(*Font());
  c.Brush()->SetStyle(bsClear);
  c.TextOut(image + kTreeTextPad, (height - c.TextHeight(u"Wy")) / 2, FDragNode->Text());
  if (!FDragImages) FDragImages = std::make_unique<TImageList>();
  FDragImages->Clear();
  FDragImages->SetSize(picture.Width(), height);
  FDragImages->Add(&picture, nullptr);
  return FDragImages.get();
}

// Turning the wheel forward gives a positive delta and moves towards the first row: with 3 lines
// per notch, a delta of 240 takes the top row from 10 to 4.
bool TCustomTreeView::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  SetTopRow(FTopRow - WheelDelta / WHEEL_DELTA * Mouse()->WheelScrollLines());
  return true;
}

// Passes the wanted row on without checking it, since SetTopRow limits it. SB_BOTTOM can therefore
// ask for the full row count and ends on the last full page.
void TCustomTreeView::WMVScroll(TMessage& M) {
  const Integer page = std::max(1, ClientHeight() / ItemHeight());
  switch (LoWord(M.WParam)) {
    case SB_LINEUP: SetTopRow(FTopRow - 1); break;
    case SB_LINEDOWN: SetTopRow(FTopRow + 1); break;
    case SB_PAGEUP: SetTopRow(FTopRow - page); break;
    case SB_PAGEDOWN: SetTopRow(FTopRow + page); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetTopRow(static_cast<Integer>(SignedHi(M.WParam))); break;
    case SB_TOP: SetTopRow(0); break;
    case SB_BOTTOM: SetTopRow(static_cast<Integer>(VisibleNodes().size())); break;
    default: break;
  }
}

// The arrows move by 8 pixels and the page codes by the client width; SetScrollX keeps the result
// in range.
void TCustomTreeView::WMHScroll(TMessage& M) {
  switch (LoWord(M.WParam)) {
    case SB_LINEUP: SetScrollX(FScrollX - 8); break;
    case SB_LINEDOWN: SetScrollX(FScrollX + 8); break;
    case SB_PAGEUP: SetScrollX(FScrollX - ClientWidth()); break;
    case SB_PAGEDOWN: SetScrollX(FScrollX + ClientWidth()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetScrollX(static_cast<Integer>(SignedHi(M.WParam))); break;
    default: break;
  }
}

// The page sizes of both bars follow the client area, so they are set again after the inherited
// handling, provided the control still exists.
void TCustomTreeView::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (Survives(this, [&] { Inherited<TCustomControl>(M); })) (void)UpdateScrollBars();
}

// Asks for the arrow keys and characters, which a dialog would otherwise use for moving between
// controls; KeyDown needs the arrows.
void TCustomTreeView::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TCustomTreeView::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    // Selection colour and focus rectangle depend on the focus, so gaining or losing it repaints
    // the tree.
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); return;
    default: TCustomControl::DefaultHandler(M); return;
  }
}

}  // namespace vcl
