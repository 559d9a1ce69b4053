// The tree view of the visual layer (TCustomTreeView, TTreeView) with its nodes (TTreeNode) and
// their list (TTreeNodes). A node may say it has children before it has any (HasChildren): the
// children are made when the node is first expanded, in OnExpanding (or an override of
// CanExpand), so a tree over a large structure makes only the nodes the user opens. The view shows
// the expanded part of the tree one row a node, with buttons and lines in the indent, selects with
// clicks and keys, scrolls, and lets a descendant or an event colour or draw each item
// (custom draw, before and after the item is painted). With DragMode dmAutomatic a node pressed
// and moved drags inside the view: OnDragOver accepts the node under the mouse (the drop target),
// OnDragDrop takes the drop, OnEndDrag ends every drag; the node's picture (GetDragImages)
// follows the mouse.
//
//   auto* tree = new vcl::TTreeView(form);
//   tree->SetParent(form);
//   vcl::TTreeNode* root = tree->Items()->Add(nullptr, u"Firmy");
//   root->SetHasChildren(true);                      // children come in OnExpanding
//   tree->OnExpanding = {&loader, &TLoader::Expanding};
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "ui/CustomDraw.h"
#include "ui/Controls.h"
#include "ui/ImgList.h"
#include "ui/StdCtrls.h"

namespace vcl {

// Window styles of the tree view.
constexpr Cardinal TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_SHOWSELALWAYS = 0x20;

class TCustomTreeView;
class TTreeNodes;

/// One node: its text, data, images and children. Owned by its parent node, or by the list for a
/// root node; freeing goes through Delete.
class TTreeNode : public TObject {
  VCL_CLASS(TTreeNode, TObject)
 public:
  TTreeNode(TTreeNodes* AOwner, TTreeNode* AParent);
  ~TTreeNode() override;

  const String& Text() const noexcept { return FText; }
  void SetText(StringView AValue);
  void* Data() const noexcept { return FData; }
  void SetData(void* AValue) noexcept { FData = AValue; }
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  Integer SelectedIndex() const noexcept { return FSelectedIndex; }
  void SetSelectedIndex(Integer AValue);

  TTreeNode* Parent() const noexcept { return FParent; }
  TTreeNodes* Owner() const noexcept { return FOwner; }
  TCustomTreeView* TreeView() const noexcept;
  /// 0 for a root node.
  Integer Level() const noexcept;
  /// The position among its siblings.
  Integer Index() const;
  Integer Count() const noexcept { return static_cast<Integer>(FChildren.size()); }
  /// Child AIndex; raises EListError outside.
  TTreeNode* Item(Integer AIndex) const;
  TTreeNode* GetFirstChild() const noexcept { return FChildren.empty() ? nullptr : FChildren.front().get(); }
  TTreeNode* GetLastChild() const noexcept { return FChildren.empty() ? nullptr : FChildren.back().get(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  /// The next node in the whole tree (children first), expanded or not; null after the last.
  TTreeNode* GetNext() const;
  /// The node shown after (before) this one; null at the end.
  TTreeNode* GetNextVisible() const;
  TTreeNode* GetPrevVisible() const;
  /// Whether AValue is this node's parent, grand-parent and so on.
  bool HasAsParent(const TTreeNode* AValue) const noexcept;

  /// Whether the node shows a button: it has children, or says it will have them.
  bool HasChildren() const noexcept { return FHasChildren || !FChildren.empty(); }
  void SetHasChildren(bool AValue);
  bool Expanded() const noexcept { return FExpanded; }
  /// Expanding asks the view first (CanExpand: OnExpanding, which may make the children); a node
  /// that then has no children loses its button and stays collapsed. Collapsing asks CanCollapse.
  void SetExpanded(bool AValue);
  void Expand(bool ARecurse);
  void Collapse(bool ARecurse);
  /// Whether every parent is expanded (the node has a row).
  bool IsVisible() const noexcept;
  /// Expands the parents so that the node has a row.
  void MakeVisible();

  bool Selected() const noexcept;
  void SetSelected(bool AValue);
  bool Focused() const noexcept { return Selected(); }

  /// The node's row (the whole row, or with ATextOnly the text's rectangle) in the view's client
  /// coordinates; empty when the node has no row.
  TRect DisplayRect(bool ATextOnly) const;

  /// Frees the children (their selection moves to this node).
  void DeleteChildren();
  /// Frees this node with its children.
  void Delete();

 private:
  friend class TTreeNodes;
  friend class TCustomTreeView;
  TTreeNodes* FOwner;
  TTreeNode* FParent;
  std::vector<std::unique_ptr<TTreeNode>> FChildren;
  String FText;
  void* FData = nullptr;
  Integer FImageIndex = -1;
  Integer FSelectedIndex = -1;
  bool FHasChildren = false;
  bool FExpanded = false;
};

/// The nodes of a tree view.
class TTreeNodes : public TObject {
  VCL_CLASS(TTreeNodes, TObject)
 public:
  explicit TTreeNodes(TCustomTreeView* AOwner) : FOwner(AOwner) {}
  ~TTreeNodes() override;

  TCustomTreeView* Owner() const noexcept { return FOwner; }
  /// All nodes, expanded or not.
  Integer Count() const;
  /// Node AIndex in the order of GetNext; raises EListError outside.
  TTreeNode* Item(Integer AIndex) const;
  TTreeNode* GetFirstNode() const noexcept { return FRoots.empty() ? nullptr : FRoots.front().get(); }
  Integer RootCount() const noexcept { return static_cast<Integer>(FRoots.size()); }

  /// A new last sibling of ASibling (a new last root node for null).
  TTreeNode* Add(TTreeNode* ASibling, StringView AText);
  /// A new first sibling of ASibling (a new first root node for null).
  TTreeNode* AddFirst(TTreeNode* ASibling, StringView AText);
  /// A new last (first) child of AParent (a root node for null).
  TTreeNode* AddChild(TTreeNode* AParent, StringView AText);
  TTreeNode* AddChildFirst(TTreeNode* AParent, StringView AText);
  /// A new node before ASibling (a last root node for null).
  TTreeNode* Insert(TTreeNode* ASibling, StringView AText);
  /// AddChild with Data.
  TTreeNode* AddChildObject(TTreeNode* AParent, StringView AText, void* AData);
  void Delete(TTreeNode* ANode);
  void Clear();
  /// Changes between BeginUpdate and EndUpdate repaint once at the end.
  void BeginUpdate();
  void EndUpdate();

 private:
  friend class TTreeNode;
  friend class TCustomTreeView;
  std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* AParent);
  TTreeNode* InsertAt(TTreeNode* AParent, size_t AIndex, StringView AText);
  void Changed();
  TCustomTreeView* FOwner;
  std::vector<std::unique_ptr<TTreeNode>> FRoots;
  Integer FUpdateCount = 0;
};

/// Custom draw: the part and the stage being painted, and the item's state.
enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };

using TTVExpandingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = TMethod<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangedEvent = TMethod<void(TObject* Sender, TTreeNode* Node)>;
using TTVChangingEvent = TMethod<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVCustomDrawItemEvent =
    TMethod<void(TCustomTreeView* Sender, TTreeNode* Node, TCustomDrawState State, bool& DefaultDraw)>;

/// How a drag starts: by the program (dmManual, BeginDrag) or by pressing a node and moving the
/// mouse past the drag threshold (dmAutomatic).
enum TDragMode { dmManual, dmAutomatic };
/// Where the mouse is in a drag over a control: just come in, gone out, moving over it.
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
/// Asked while a drag moves over the control at X, Y (client coordinates); Accept comes in True.
using TDragOverEvent =
    TMethod<void(TObject* Sender, TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept)>;
/// An accepted drop at X, Y.
using TDragDropEvent = TMethod<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
/// The end of every drag: Target is the control that took the drop, null for a refused or
/// cancelled one.
using TEndDragEvent = TMethod<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;

/// Hit-test results of GetHitTestInfoAt.
constexpr Word htAbove = 0x1, htBelow = 0x2, htNowhere = 0x4, htOnItem = 0x8, htOnButton = 0x10,
               htOnIcon = 0x20, htOnIndent = 0x40, htOnLabel = 0x80, htOnRight = 0x100;
using THitTests = Word;

class TCustomTreeView : public TCustomControl {
  VCL_CLASS(TCustomTreeView, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomTreeView, TCustomControl, {WM_VSCROLL, &TCustomTreeView::WMVScroll},
                       {WM_HSCROLL, &TCustomTreeView::WMHScroll}, {WM_SIZE, &TCustomTreeView::WMSize},
                       {WM_GETDLGCODE, &TCustomTreeView::WMGetDlgCode})
 public:
  /// 121 x 97 pixels, a single border, the window colour, a tab stop, indent 19, buttons, lines and
  /// lines at the root.
  explicit TCustomTreeView(TComponent* AOwner = nullptr);
  ~TCustomTreeView() override;

  TTreeNodes* Items() const noexcept { return FNodes.get(); }
  TTreeNode* Selected() const noexcept { return FSelected; }
  /// Selects ANode (null: none) after OnChanging allows it, shows it, fires OnChange.
  void SetSelected(TTreeNode* ANode);
  /// The first node shown.
  TTreeNode* TopItem();
  void SetTopItem(TTreeNode* ANode);
  Integer Indent() const noexcept { return FIndent; }
  void SetIndent(Integer AValue);
  bool ShowRoot() const noexcept { return FShowRoot; }
  void SetShowRoot(bool AValue);
  bool ShowLines() const noexcept { return FShowLines; }
  void SetShowLines(bool AValue);
  bool ShowButtons() const noexcept { return FShowButtons; }
  void SetShowButtons(bool AValue);
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool AValue);
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue) noexcept { FReadOnly = AValue; }
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle AValue);
  /// Pictures of the nodes (ImageIndex, SelectedIndex); not owned.
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue);
  /// Height of one row (at least the text's height plus 2).
  Integer ItemHeight();

  /// The node whose row holds the client point; null below the last row.
  TTreeNode* GetNodeAt(Integer X, Integer Y);
  /// What lies at the client point.
  THitTests GetHitTestInfoAt(Integer X, Integer Y);
  /// The nodes that have rows now, top first.
  const std::vector<TTreeNode*>& VisibleNodes();
  /// The horizontal scroll position in pixels.
  Integer ScrollX() const noexcept { return FScrollX; }
  void FullExpand();
  void FullCollapse();

  TDragMode DragMode() const noexcept { return FDragMode; }
  void SetDragMode(TDragMode AValue) noexcept { FDragMode = AValue; }
  /// Starts dragging the selected node (nothing without one or while a drag runs); with
  /// AImmediate at once, else once the mouse has moved past the drag threshold.
  void BeginDrag(bool AImmediate);
  /// Ends a drag: with ADrop the drop goes to the accepted target (if any), else it is cancelled.
  void EndDrag(bool ADrop);
  /// A drag runs (past the threshold).
  bool Dragging() const noexcept { return FDragging; }
  /// The node being dragged; null outside a drag.
  TTreeNode* DragNode() const noexcept { return FDragging ? FDragNode : nullptr; }
  /// The node the drag was accepted over, painted as selected; null when none.
  TTreeNode* DropTarget() const noexcept { return FDropTarget; }
  /// The picture of the dragged node (its image and text) drawn under the mouse; null when the
  /// drag shows none. Made when a drag starts, kept by the view until the next one.
  virtual TCustomImageList* GetDragImages();
  /// Where the drag picture stands now (client coordinates); empty while none is shown.
  TRect DragImageRect() const noexcept { return FDragImageRect; }

  TTVExpandingEvent OnExpanding;
  TTVExpandedEvent OnExpanded;
  TTVCollapsingEvent OnCollapsing;
  TTVExpandedEvent OnCollapsed;
  TTVChangingEvent OnChanging;
  TTVChangedEvent OnChange;
  /// Fired before an item is painted: the handler may change the canvas's colours, or paint the
  /// item itself and clear DefaultDraw.
  TTVCustomDrawItemEvent OnCustomDrawItem;
  /// Without a handler no target accepts a drop.
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

  void DefaultHandler(TMessage& Message) override;

 protected:
  friend class TTreeNode;
  friend class TTreeNodes;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  /// OnExpanding; True lets the node expand.
  virtual bool CanExpand(TTreeNode* ANode);
  virtual void Expand(TTreeNode* ANode);
  virtual bool CanCollapse(TTreeNode* ANode);
  virtual void Collapse(TTreeNode* ANode);
  virtual bool CanChange(TTreeNode* ANode);
  virtual void Change(TTreeNode* ANode);
  /// Whether custom drawing is wanted for ATarget at AStage: OnCustomDrawItem for items before
  /// painting; nothing else here.
  virtual bool IsCustomDrawn(TCustomDrawTarget ATarget, TCustomDrawStage AStage);
  /// Custom drawing of ANode at AStage on Canvas (whose colours are the item's); answers whether
  /// the item is to be painted as usual. Fires OnCustomDrawItem before painting.
  virtual bool CustomDrawItem(TTreeNode* ANode, TCustomDrawState AState, TCustomDrawStage AStage, bool& APaintImages);
  /// Paints ANode's row at ARect with the canvas's current colours: lines and button in the
  /// indent, the image, the text.
  virtual void DrawItem(TTreeNode* ANode, const TRect& ARect, bool APaintImages);
  /// Paints ANode's expand button in ARect (one indent wide): a box with plus or minus.
  virtual void DrawButton(TTreeNode* ANode, const TRect& ARect);

  void WMVScroll(TMessage& M);
  void WMHScroll(TMessage& M);
  void WMSize(TMessage& M);
  void WMGetDlgCode(TMessage& M);

 private:
  void NodesChanged();
  void NodeDeleting(TTreeNode* ANode);
  void SetTopRow(Integer AValue);
  void SetScrollX(Integer AValue);
  /// Whether the tree is still there afterwards: a scroll bar that comes or goes changes the
  /// client area, and the OnResize it runs may close the form for good.
  [[nodiscard]] bool UpdateScrollBars();
  Integer RowOf(const TTreeNode* ANode);
  void MakeRowVisible(Integer ARow);
  // Indent columns left of a node's text: its level, plus one when roots show buttons or lines.
  Integer IndentLevel(const TTreeNode* ANode) const noexcept;
  Integer ContentWidth();
  /// The drag of FDragNode starts with the mouse at X, Y.
  void StartDrag(Integer X, Integer Y);
  /// A drag moved to X, Y: the target asked, the picture moved.
  void DragMoveTo(Integer X, Integer Y, TDragState AState);
  void SetDropTarget(TTreeNode* ANode);
  void MoveDragImage(TPoint AAt);

  std::unique_ptr<TTreeNodes> FNodes;
  std::vector<TTreeNode*> FRows;
  bool FRowsValid = false;
  TTreeNode* FSelected = nullptr;
  TCustomImageList* FImages = nullptr;
  Integer FTopRow = 0;
  Integer FScrollX = 0;
  Integer FIndent = 19;
  bool FShowRoot = true;
  bool FShowLines = true;
  bool FShowButtons = true;
  bool FHideSelection = true;
  bool FReadOnly = false;
  bool FDestroying = false;
  TBorderStyle FBorderStyle = bsSingle;
  TDragMode FDragMode = dmManual;
  TTreeNode* FDragNode = nullptr;  // the pressed node until the drag starts, then the dragged one
  TTreeNode* FDropTarget = nullptr;
  bool FDragging = false;
  bool FClickPending = false;  // a single left press that has not become a drag: its release clicks
  bool FDragAccepted = false;
  TPoint FDragStart;
  TPoint FDragPos;
  TPoint FDragHotSpot;  // the mouse's place in the picture
  TRect FDragImageRect;
  std::unique_ptr<TCustomImageList> FDragImages;  // the view's own drag pictures
  TCustomImageList* FDragImageList = nullptr;      // what GetDragImages gave for this drag
};

class TTreeView : public TCustomTreeView {
  VCL_CLASS(TTreeView, TCustomTreeView)
 public:
  using TCustomTreeView::TCustomTreeView;
};

}  // namespace vcl
