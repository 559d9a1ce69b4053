// The virtual tree: a tree control that stores no texts and no objects of its own. Every node has
// a small data area (at most 8 bytes: a pointer or a number) and is initialised on demand: the
// first time the tree needs to know anything about a node (to paint it, to expand it, to ask its
// text) it asks its owner (DoInitNode, OnInitNode), and the children of a node are made only when
// the node is expanded (DoInitChildren, OnInitChildren). Only the rows on screen are painted, so a
// tree of a million nodes paints as fast as one of a hundred. Above the rows an optional header
// shows columns; the main column holds the indented tree. Nodes can be dragged inside the tree
// and moved by code (MoveTo) under the owner's rules (DoNodeMoving).
//
//   auto* tree = new qvcl::TVirtualStringTree(form);
//   tree->SetParent(form);
//   tree->OnInitNode = ...;                    // says which nodes have children
//   tree->OnInitChildren = ...;                // says how many
//   tree->OnGetText = ...;                     // the text of a node in a column
//   tree->SetRootNodeCount(3);
//
// Main thread only.
#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/Controls.h"
#include "ui/StdLabels.h"

namespace vcl {
class TCustomImageList;
}

namespace qvcl {

using vcl::Cardinal;
using vcl::Integer;
using vcl::String;

/// A column index; NoColumn (-1) when the tree has no columns.
using TColumnIndex = Integer;
constexpr TColumnIndex NoColumn = -1;

/// Node states.
enum TVirtualNodeState : Cardinal {
  vsInitialized = 1, vsHasChildren = 2, vsExpanded = 4, vsSelected = 8
};
/// What DoInitNode may ask for a node being initialised.
enum TVirtualNodeInitState : Cardinal { ivsHasChildren = 1, ivsExpanded = 2, ivsSelected = 4 };
using TVirtualNodeInitStates = Cardinal;
/// Where MoveTo and InsertNode put a node against the target.
enum TVTNodeAttachMode { amNoWhere, amInsertBefore, amInsertAfter, amAddChildFirst, amAddChildLast };
/// Where the mouse points while dragging: above a node, on it, below it, or nowhere.
enum TDropMode { dmNowhere, dmAbove, dmOnNode, dmBelow };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };
/// Drop effects.
constexpr Integer DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2;
/// The clipboard format of the tree's own nodes, offered by every drag inside a tree.
constexpr vcl::Word CF_VIRTUALTREE = 0xC0A0;

class TBaseVirtualTree;

/// A node. Its data area holds NodeDataSize bytes of the owner (at most 8).
struct TVirtualNode {
  Cardinal Index = 0;                  ///< the position among its siblings
  Cardinal States = 0;                 ///< TVirtualNodeState bits
  TVirtualNode* Parent = nullptr;      ///< the tree's hidden root for top-level nodes
  std::vector<std::unique_ptr<TVirtualNode>> Children;
  alignas(8) std::array<std::byte, 8> Data{};

  Cardinal ChildCount() const noexcept { return static_cast<Cardinal>(Children.size()); }

 private:
  friend class TBaseVirtualTree;
  Integer FSubtreeRows = 0;  ///< rows the children show when this node is expanded
};
using PVirtualNode = TVirtualNode*;

/// The colours a tree paints with; the adapters of the component library give their own.
class TVTColors : public vcl::TObject {
  VCL_CLASS(TVTColors, vcl::TObject)
 public:
  /// Indexes of the colour properties.
  enum : Integer {
    DisabledColor, DropMarkColor, DropTargetColor, FocusedSelectionColor, GridLineColor, TreeLineColor,
    UnfocusedSelectionColor, BorderColor, HotColor, FocusedSelectionBorderColor, UnfocusedSelectionBorderColor,
    DropTargetBorderColor, SelectionRectangleBlendColor, SelectionRectangleBorderColor, HeaderHotColor,
    SelectionTextColor, UnfocusedColor, ColorCount
  };
  explicit TVTColors(TBaseVirtualTree* AOwner) : FOwner(AOwner) {}
  /// The colour of property AIndex: the system's selection and face colours here.
  virtual vcl::TColor GetColor(Integer AIndex);
  TBaseVirtualTree* Owner() const noexcept { return FOwner; }

 private:
  TBaseVirtualTree* FOwner;
};

/// One column of the header.
class TVirtualTreeColumn : public vcl::TObject {
  VCL_CLASS(TVirtualTreeColumn, vcl::TObject)
 public:
  TVirtualTreeColumn(TColumnIndex AIndex, String AText, Integer AWidth)
      : FIndex(AIndex), FText(std::move(AText)), FWidth(AWidth) {}
  TColumnIndex Index() const noexcept { return FIndex; }
  const String& Text() const noexcept { return FText; }
  void SetText(vcl::StringView AValue) { FText = String(AValue); }
  Integer Width() const noexcept { return FWidth; }
  void SetWidth(Integer AValue) noexcept { FWidth = AValue < 0 ? 0 : AValue; }
  vcl::TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(vcl::TAlignment AValue) noexcept { FAlignment = AValue; }
  /// coVisible: the column is shown.
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue) noexcept { FVisible = AValue; }

 private:
  TColumnIndex FIndex;
  String FText;
  Integer FWidth;
  vcl::TAlignment FAlignment = vcl::taLeftJustify;
  bool FVisible = true;
};

/// The header: its columns, whether it shows, its height and the main column.
class TVTHeader : public vcl::TObject {
  VCL_CLASS(TVTHeader, vcl::TObject)
 public:
  explicit TVTHeader(TBaseVirtualTree* AOwner) : FOwner(AOwner) {}
  /// Appends a column; the first one becomes the main column.
  TVirtualTreeColumn* AddColumn(vcl::StringView AText, Integer AWidth);
  Integer ColumnCount() const noexcept { return static_cast<Integer>(FColumns.size()); }
  /// Raises EListError outside the columns.
  TVirtualTreeColumn* Column(TColumnIndex AIndex) const;
  /// hoVisible: the header band shows above the rows.
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  Integer Height() const noexcept { return FHeight; }
  /// The column holding the tree: 0 with columns, NoColumn without.
  TColumnIndex MainColumn() const noexcept { return FColumns.empty() ? NoColumn : FMainColumn; }
  void SetMainColumn(TColumnIndex AValue) noexcept { FMainColumn = AValue; }
  /// The height of the band as shown: Height when visible and there are columns, else 0.
  Integer ShownHeight() const noexcept { return FVisible && !FColumns.empty() ? FHeight : 0; }
  /// Repaints the tree.
  void Invalidate();

 private:
  TBaseVirtualTree* FOwner;
  std::vector<std::unique_ptr<TVirtualTreeColumn>> FColumns;
  bool FVisible = false;
  Integer FHeight = 20;
  TColumnIndex FMainColumn = 0;
};

using TVTInitNodeEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode ParentNode, PVirtualNode Node,
                                           TVirtualNodeInitStates& InitialStates)>;
using TVTInitChildrenEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node, Cardinal& ChildCount)>;
using TVTChangeEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node)>;
using TVTFocusChangeEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column)>;
using TVTFreeNodeEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node)>;
using TVTHeaderClickEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, TColumnIndex Column)>;
using TVTNodeMovingEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node, PVirtualNode Target,
                                             TVTNodeAttachMode Mode, bool& Allowed)>;
using TVTNodeMovedEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node)>;
using TVTDragAllowedEvent =
    vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column, bool& Allowed)>;
using TVTDragOverEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, vcl::TObject* Source, vcl::TShiftState Shift,
                                           TDragState State, vcl::TPoint Pt, TDropMode Mode, Integer& Effect,
                                           bool& Accept)>;
using TVTDragDropEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, vcl::TObject* Source,
                                           const std::vector<vcl::Word>& Formats, vcl::TShiftState Shift,
                                           vcl::TPoint Pt, Integer& Effect, TDropMode Mode)>;

class TBaseVirtualTree : public vcl::TCustomControl {
  VCL_CLASS(TBaseVirtualTree, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TBaseVirtualTree, vcl::TCustomControl, {vcl::WM_VSCROLL, &TBaseVirtualTree::WMVScroll},
                       {vcl::WM_HSCROLL, &TBaseVirtualTree::WMHScroll},
                       {vcl::WM_SIZE, &TBaseVirtualTree::WMSize},
                       {vcl::WM_GETDLGCODE, &TBaseVirtualTree::WMGetDlgCode},
                       {vcl::WM_SETFOCUS, &TBaseVirtualTree::WMFocus}, {vcl::WM_KILLFOCUS, &TBaseVirtualTree::WMFocus})
 public:
  /// 200 x 100 pixels, a single border, the window colour, a tab stop, rows of 18 pixels, an
  /// indent of 18 per level, no header shown.
  explicit TBaseVirtualTree(vcl::TComponent* AOwner = nullptr);
  /// Frees every node (OnFreeNode for each initialised one).
  ~TBaseVirtualTree() override;

  // ---- Nodes
  /// The hidden root: the parent of the top-level nodes.
  PVirtualNode RootNode() const noexcept { return FRoot.get(); }
  Cardinal RootNodeCount() const noexcept { return FRoot->ChildCount(); }
  /// Makes the top-level nodes AValue many (new ones uninitialised, surplus ones deleted).
  void SetRootNodeCount(Cardinal AValue) { SetChildCount(FRoot.get(), AValue); }
  /// Makes ANode's children AValue many (new ones uninitialised, surplus ones deleted from the end).
  void SetChildCount(PVirtualNode ANode, Cardinal AValue);
  /// The number of children of ANode (the root for null), initialising them when the node says it
  /// has some and they were never asked for.
  Cardinal ChildCount(PVirtualNode ANode);
  /// Bytes of the data area the owner uses (at most 8; larger values raise EInvalidOperation).
  Integer NodeDataSize() const noexcept { return FNodeDataSize; }
  void SetNodeDataSize(Integer AValue);
  /// The data area of ANode; null for null or the root.
  void* GetNodeData(PVirtualNode ANode) const noexcept {
    return ANode && ANode != FRoot.get() ? ANode->Data.data() : nullptr;
  }
  template <class T>
  T* GetNodeData(PVirtualNode ANode) const noexcept {
    static_assert(sizeof(T) <= 8);
    return static_cast<T*>(GetNodeData(ANode));
  }
  /// A new initialised node after ANode's children (the root's for null), with AUserData (a
  /// pointer) in its data area when the area holds a pointer. The parent is marked as having
  /// children and repaints. Null when the scroll bar the new row brought ran an OnResize that closed
  /// the form for good, with the tree.
  PVirtualNode AddChild(PVirtualNode AParent, void* AUserData = nullptr);
  /// A new node placed against ANode by AMode, like AddChild.
  PVirtualNode InsertNode(PVirtualNode ANode, TVTNodeAttachMode AMode, void* AUserData = nullptr);
  /// Deletes ANode and its subtree (OnFreeNode for each initialised node, children first).
  void DeleteNode(PVirtualNode ANode);
  /// Deletes ANode's children; the node keeps its has-children mark unless AResetHasChildren.
  void DeleteChildren(PVirtualNode ANode, bool AResetHasChildren = false);
  /// Deletes every node.
  void Clear();
  /// Runs DoInitNode for ANode when it has not run yet.
  void InitNode(PVirtualNode ANode);
  /// Forgets that ANode was initialised: the next use asks its owner again.
  void ReinitNode(PVirtualNode ANode, bool ARecursive);

  bool HasChildren(PVirtualNode ANode) const noexcept { return ANode && (ANode->States & vsHasChildren); }
  void SetHasChildren(PVirtualNode ANode, bool AValue);
  bool Expanded(PVirtualNode ANode) const noexcept { return ANode && (ANode->States & vsExpanded); }
  /// Expands (making the children on the first time) or collapses ANode; repaints.
  void SetExpanded(PVirtualNode ANode, bool AValue);
  void ToggleNode(PVirtualNode ANode) { SetExpanded(ANode, !Expanded(ANode)); }
  void FullExpand(PVirtualNode ANode = nullptr);
  /// Whether ANode shows (every parent expanded).
  bool FullyVisible(PVirtualNode ANode) const noexcept;
  /// 0 for a top-level node.
  Cardinal GetNodeLevel(PVirtualNode ANode) const noexcept;

  PVirtualNode GetFirst() const noexcept { return GetFirstChild(FRoot.get()); }
  PVirtualNode GetFirstChild(PVirtualNode ANode) const noexcept;
  PVirtualNode GetLastChild(PVirtualNode ANode) const noexcept;
  PVirtualNode GetNextSibling(PVirtualNode ANode) const noexcept;
  PVirtualNode GetPreviousSibling(PVirtualNode ANode) const noexcept;
  /// The next node in tree order (children first), made or not; null after the last.
  PVirtualNode GetNext(PVirtualNode ANode) const noexcept;
  /// The next and previous node that shows; null at the ends.
  PVirtualNode GetNextVisible(PVirtualNode ANode) const noexcept;
  PVirtualNode GetPreviousVisible(PVirtualNode ANode) const noexcept;
  /// The parent; null for a top-level node.
  PVirtualNode NodeParent(PVirtualNode ANode) const noexcept {
    return ANode && ANode->Parent != FRoot.get() ? ANode->Parent : nullptr;
  }
  /// Whether ANode lies inside AAncestor's subtree (or is AAncestor).
  static bool HasAsParent(PVirtualNode ANode, PVirtualNode AAncestor) noexcept;
  /// How many rows show: the visible nodes.
  Integer VisibleCount() const noexcept { return FRoot->FSubtreeRows; }

  // ---- Focus and selection
  PVirtualNode FocusedNode() const noexcept { return FFocusedNode; }
  /// Focuses ANode (null: none) and fires OnFocusChanged; repaints.
  void SetFocusedNode(PVirtualNode ANode);
  bool Selected(PVirtualNode ANode) const noexcept { return ANode && (ANode->States & vsSelected); }
  /// Selects or unselects ANode; without multi-selection selecting one unselects the others.
  void SetSelected(PVirtualNode ANode, bool AValue);
  void ClearSelection();
  Integer SelectedCount() const noexcept { return static_cast<Integer>(FSelection.size()); }
  /// The first selected node; null for none.
  PVirtualNode GetFirstSelected() const noexcept { return FSelection.empty() ? nullptr : FSelection.front(); }
  bool MultiSelect() const noexcept { return FMultiSelect; }
  void SetMultiSelect(bool AValue);
  /// Expands ANode's parents and scrolls so that its row shows (in the middle with ACenter).
  void ScrollIntoView(PVirtualNode ANode, bool ACenter = false);

  // ---- Moving
  /// Moves ASource (with its subtree) against ATarget by AMode when DoNodeMoving allows it: True
  /// when it moved. Never into its own subtree; a node of the root with AMode amInsertBefore or
  /// amInsertAfter is refused. DoNodeMoved follows the move.
  bool MoveTo(PVirtualNode ASource, PVirtualNode ATarget, TVTNodeAttachMode AMode);

  // ---- Rows and painting
  Integer DefaultNodeHeight() const noexcept { return FNodeHeight; }
  void SetDefaultNodeHeight(Integer AValue);
  Integer Indent() const noexcept { return FIndent; }
  void SetIndent(Integer AValue);
  /// Whether top-level nodes get an expand button and an indent of their own (toShowRoot).
  bool ShowRoot() const noexcept { return FShowRoot; }
  void SetShowRoot(bool AValue);
  /// Whether nodes with children show an expand button (toShowButtons).
  bool ShowButtons() const noexcept { return FShowButtons; }
  void SetShowButtons(bool AValue);
  /// The first row shown.
  Integer TopRow() const noexcept { return FTopRow; }
  void SetTopRow(Integer AValue);
  /// How far a tree without columns is scrolled sideways, in pixels (0: its left edge shows).
  Integer OffsetX() const noexcept { return FOffsetX; }
  void SetOffsetX(Integer AValue);
  /// How many whole rows fit under the header (at least 1).
  Integer VisibleRowCount();
  /// The row of ANode among the visible ones; -1 when it does not show.
  Integer RowOfNode(PVirtualNode ANode) const noexcept;
  /// The node shown in row ARow; null outside.
  PVirtualNode NodeAtRow(Integer ARow) const noexcept;
  /// The node under the client point; null on the header or below the last row.
  PVirtualNode GetNodeAt(Integer X, Integer Y);
  /// The rectangle of ANode's row (client coordinates); empty when it does not show.
  vcl::TRect GetDisplayRect(PVirtualNode ANode);
  /// How many nodes the last paint asked about (for checks that painting is bounded).
  Integer PaintedNodes() const noexcept { return FPaintedNodes; }

  TVTHeader* Header() const noexcept { return FHeader.get(); }
  /// The colour object, made by CreateColors on first use.
  TVTColors* Colors();
  vcl::TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(vcl::TCustomImageList* AValue);
  vcl::TCustomImageList* StateImages() const noexcept { return FStateImages; }
  void SetStateImages(vcl::TCustomImageList* AValue);
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  // ---- Dragging
  bool Dragging() const noexcept { return FDragging; }
  PVirtualNode DropTargetNode() const noexcept { return FDropTargetNode; }
  TDropMode LastDropMode() const noexcept { return FLastDropMode; }
  /// Drops at the client point now, as a mouse release there would (tests and keyboard drags).
  void ProcessDrop(PVirtualNode ATarget, TVTNodeAttachMode AMode);
  /// Ends a drag without dropping.
  void CancelDrag();

  TVTInitNodeEvent OnInitNode;
  TVTInitChildrenEvent OnInitChildren;
  TVTFreeNodeEvent OnFreeNode;
  TVTFocusChangeEvent OnFocusChanged;
  /// The selection changed.
  TVTChangeEvent OnChange;
  TVTChangeEvent OnExpanded;
  TVTChangeEvent OnCollapsed;
  TVTHeaderClickEvent OnHeaderClick;
  TVTNodeMovingEvent OnNodeMoving;
  TVTNodeMovedEvent OnNodeMoved;
  TVTDragAllowedEvent OnDragAllowed;
  TVTDragOverEvent OnDragOver;
  TVTDragDropEvent OnDragDrop;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;

  /// The colour object the tree makes; TVTColors here.
  virtual std::unique_ptr<TVTColors> CreateColors();
  /// OnInitNode.
  virtual void DoInitNode(PVirtualNode AParent, PVirtualNode ANode, TVirtualNodeInitStates& AInitStates);
  /// OnInitChildren; the node may also add its children itself (AddChild) and answer their count.
  virtual void DoInitChildren(PVirtualNode ANode, Cardinal& AChildCount);
  virtual void DoFreeNode(PVirtualNode ANode);
  virtual void DoFocusChange(PVirtualNode ANode, TColumnIndex AColumn);
  /// OnNodeMoving; allowed unless the handler says otherwise.
  virtual bool DoNodeMoving(PVirtualNode ANode, PVirtualNode ATarget, TVTNodeAttachMode AMode);
  virtual void DoNodeMoved(PVirtualNode ANode);
  /// OnDragAllowed; False without a handler.
  virtual bool DoDragAllowed(PVirtualNode ANode, TColumnIndex AColumn);
  /// OnDragOver; without a handler a drag inside the tree is accepted.
  virtual bool DoDragOver(vcl::TObject* ASource, vcl::TShiftState AShift, TDragState AState, vcl::TPoint APt,
                          TDropMode AMode, Integer& AEffect);
  /// OnDragDrop; without a handler the dragged node moves by the drop mode (ProcessDrop).
  virtual void DoDragDrop(vcl::TObject* ASource, const std::vector<vcl::Word>& AFormats, vcl::TShiftState AShift,
                          vcl::TPoint APt, Integer& AEffect, TDropMode AMode);
  virtual void DoHeaderClick(TColumnIndex AColumn);
  /// The text a cell shows; empty here.
  virtual String GetCellText(PVirtualNode ANode, TColumnIndex AColumn) { return {}; }
  /// The image of a cell of AKind; -1 (none) here.
  virtual Integer GetCellImageIndex(PVirtualNode ANode, TVTImageKind AKind, TColumnIndex AColumn) { return -1; }
  /// Paints the expand button of a node in ARect (a small box with + or -).
  virtual void PaintNodeButton(vcl::TCanvas& ACanvas, PVirtualNode ANode, const vcl::TRect& ARect);

  void WMVScroll(vcl::TMessage& M);
  void WMHScroll(vcl::TMessage& M);
  void WMSize(vcl::TMessage& M);
  void WMGetDlgCode(vcl::TMessage& M);
  void WMFocus(vcl::TMessage& M);

 private:
  void PaintHeader(vcl::TCanvas& ACanvas);
  /// Paints one row; False when a handler it ran deleted nodes (ANode may be gone).
  bool PaintRow(vcl::TCanvas& ACanvas, PVirtualNode ANode, const vcl::TRect& ARow);
  void PaintDropMark(vcl::TCanvas& ACanvas);
  /// Whether the tree is still there afterwards: a scroll bar that comes or goes changes the
  /// client area, and the OnResize it runs may close the form for good.
  [[nodiscard]] bool UpdateScrollBar();
  /// The width the shown rows of a tree without columns take (indent, images, text); the client
  /// width for a tree with columns, which does not scroll sideways.
  Integer ContentWidth();
  /// Where ANode's text ends in a tree without columns, not scrolled sideways.
  Integer NodeRight(PVirtualNode ANode);
  /// Rows ANode shows now: 1, and its children's when expanded.
  static Integer NodeRows(PVirtualNode ANode) noexcept;
  /// ANode's row count changed by ADelta: the parents follow as far as they are expanded.
  void RowsChanged(PVirtualNode ANode, Integer ADelta) noexcept;
  void InitChildren(PVirtualNode ANode);
  /// Takes ANode out of its parent (indexes renumbered); the caller owns it.
  std::unique_ptr<TVirtualNode> Detach(PVirtualNode ANode);
  /// Puts ANode (owned) against ATarget by AMode.
  PVirtualNode Attach(std::unique_ptr<TVirtualNode> ANode, PVirtualNode ATarget, TVTNodeAttachMode AMode);
  void FreeSubtree(PVirtualNode ANode);
  /// Focus, selection and drag forget the nodes of ANode's subtree.
  void ForgetSubtree(PVirtualNode ANode);
  /// The rows changed: the top row is kept inside and the scroll bar follows. Whether the tree is
  /// still there afterwards (see UpdateScrollBar).
  [[nodiscard]] bool StructureChanged();
  /// The x where the main column's cell begins and its width.
  void MainColumnSpan(Integer& ALeft, Integer& ARight);
  Integer NodeIndentLeft(PVirtualNode ANode);
  TDropMode DropModeAt(PVirtualNode ANode, Integer Y);
  /// Selects and focuses ANode as a click or a key does; false when a handler freed the tree.
  bool SelectByUser(PVirtualNode ANode);

  std::unique_ptr<TVirtualNode> FRoot;
  std::unique_ptr<TVTHeader> FHeader;
  std::unique_ptr<TVTColors> FColors;
  Integer FNodeDataSize = 0;
  PVirtualNode FFocusedNode = nullptr;
  std::vector<PVirtualNode> FSelection;
  bool FMultiSelect = false;
  Integer FTopRow = 0;
  Integer FOffsetX = 0;
  /// ContentWidth as the scroll bar last took it (the rows' cells reach that far).
  Integer FContentWidth = 0;
  Integer FNodeHeight = 18;
  Integer FIndent = 18;
  bool FShowRoot = true;
  bool FShowButtons = true;
  vcl::TCustomImageList* FImages = nullptr;
  vcl::TCustomImageList* FStateImages = nullptr;
  Integer FPaintedNodes = 0;
  /// Counts the deletions of nodes: a paint whose handlers (OnInitNode, OnGetText, ...) deleted
  /// nodes stops there and paints again, as the rows it walks may be gone.
  Cardinal FNodesGone = 0;
  // Dragging
  PVirtualNode FDragCandidate = nullptr;
  vcl::TPoint FDragStart;
  bool FDragging = false;
  PVirtualNode FDropTargetNode = nullptr;
  TDropMode FLastDropMode = dmNowhere;
  bool FDropAccepted = false;
  PVirtualNode FDraggedNode = nullptr;
};

using TVSTGetTextEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex Column,
                                           String& CellText)>;
using TVTGetImageEvent = vcl::TMethod<void(TBaseVirtualTree* Sender, PVirtualNode Node, TVTImageKind Kind,
                                           TColumnIndex Column, bool& Ghosted, Integer& ImageIndex)>;

/// The tree of texts: each cell's text and image are asked of the owner.
class TCustomVirtualStringTree : public TBaseVirtualTree {
  VCL_CLASS(TCustomVirtualStringTree, TBaseVirtualTree)
 public:
  using TBaseVirtualTree::TBaseVirtualTree;

  /// The text of ANode in AColumn (NoColumn: the main column), initialising the node first.
  String Text(PVirtualNode ANode, TColumnIndex AColumn = NoColumn);

  TVSTGetTextEvent OnGetText;
  TVTGetImageEvent OnGetImageIndex;

 protected:
  /// OnGetText; empty without a handler.
  virtual void DoGetText(PVirtualNode ANode, TColumnIndex AColumn, String& AText);
  /// OnGetImageIndex; AIndex -1 stays without a handler.
  virtual void DoGetImageIndex(PVirtualNode ANode, TVTImageKind AKind, TColumnIndex AColumn, bool& AGhosted,
                               Integer& AIndex);
  String GetCellText(PVirtualNode ANode, TColumnIndex AColumn) override;
  Integer GetCellImageIndex(PVirtualNode ANode, TVTImageKind AKind, TColumnIndex AColumn) override;
};

class TVirtualStringTree : public TCustomVirtualStringTree {
  VCL_CLASS(TVirtualStringTree, TCustomVirtualStringTree)
 public:
  using TCustomVirtualStringTree::TCustomVirtualStringTree;
};

}  // namespace qvcl
