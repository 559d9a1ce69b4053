// The virtual tree on the headless window system: nodes initialised on demand, children made when
// a node expands, rows and nodes mapped both ways, painting bounded by the screen, moving within
// the rules, dragging with the mouse, the header's columns and the keys.
#include <gtest/gtest.h>

#include <set>

#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "controls/VirtualTrees.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace qvcl::virtualtreetest {
namespace {

using vcl::Integer;
using vcl::String;

/// Every node has three children down to level 2; a node's text is its path ("1.0.2").
struct TModel {
  Integer inits = 0, childInits = 0;
  std::vector<String> freed;
  bool refuseMoves = false;
  void InitNode(TBaseVirtualTree* Sender, PVirtualNode, PVirtualNode Node, TVirtualNodeInitStates& States) {
    ++inits;
    if (Sender->GetNodeLevel(Node) < 2) States |= ivsHasChildren;
  }
  void InitChildren(TBaseVirtualTree*, PVirtualNode, Cardinal& Count) {
    ++childInits;
    Count = 3;
  }
  void GetText(TBaseVirtualTree* Sender, PVirtualNode Node, TColumnIndex, String& Text) {
    Text = Path(Sender, Node);
  }
  void Moving(TBaseVirtualTree*, PVirtualNode, PVirtualNode, TVTNodeAttachMode, bool& Allowed) { Allowed = !refuseMoves; }
  void DragAllowed(TBaseVirtualTree*, PVirtualNode, TColumnIndex, bool& Allowed) { Allowed = true; }
  static String Path(TBaseVirtualTree* T, PVirtualNode N) {
    String p = vcl::IntToStr(static_cast<Integer>(N->Index));
    for (PVirtualNode q = T->NodeParent(N); q; q = T->NodeParent(q)) p = vcl::IntToStr(static_cast<Integer>(q->Index)) + u"." + p;
    return p;
  }
};

class VirtualTree : public ::testing::Test {
 protected:
  VirtualTree() {
    form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 400, 400);
    tree = new TVirtualStringTree(form);
    tree->SetParent(form);
    tree->SetBounds(0, 0, 300, 10 * 18 + 4);
    tree->OnInitNode = TVTInitNodeEvent(&model, &TModel::InitNode);
    tree->OnInitChildren = TVTInitChildrenEvent(&model, &TModel::InitChildren);
    tree->OnGetText = TVSTGetTextEvent(&model, &TModel::GetText);
    tree->OnNodeMoving = TVTNodeMovingEvent(&model, &TModel::Moving);
    tree->OnDragAllowed = TVTDragAllowedEvent(&model, &TModel::DragAllowed);
    form->Show();
    vcl::Application()->ProcessMessages();
  }
  ~VirtualTree() override { form->Free(); }
  /// The texts of the visible rows in order.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (PVirtualNode n = tree->NodeAtRow(0); n; n = tree->GetNextVisible(n)) out.push_back(vcl::StringToUtf8(tree->Text(n)));
    return out;
  }
  PVirtualNode At(std::initializer_list<Cardinal> APath) {
    PVirtualNode n = tree->RootNode();
    for (Cardinal i : APath) {
      tree->ChildCount(n == tree->RootNode() ? nullptr : n);
      n = n->Children.at(i).get();
    }
    return n;
  }

  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed{&ws};
  TModel model;
  vcl::TForm* form;
  TVirtualStringTree* tree;
};

TEST_F(VirtualTree, NodesAreInitialisedOnlyWhenPaintedOrAskedAbout) {
  tree->SetRootNodeCount(100000);
  tree->Repaint();
  EXPECT_LE(model.inits, tree->VisibleRowCount() + 1) << "only the rows on screen";
  EXPECT_EQ(model.childInits, 0) << "no node was expanded";
  EXPECT_LE(tree->PaintedNodes(), tree->VisibleRowCount() + 1);
  tree->SetTopRow(50000);
  tree->Repaint();
  EXPECT_LE(model.inits, 2 * (tree->VisibleRowCount() + 1));
  EXPECT_EQ(vcl::StringToUtf8(tree->Text(tree->NodeAtRow(50000))), "50000");
}

TEST_F(VirtualTree, ExpandingMakesTheChildrenOnceAndRowsFollow) {
  tree->SetRootNodeCount(3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0", "1", "2"}));
  tree->SetExpanded(At({1}), true);
  EXPECT_EQ(model.childInits, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0", "1", "1.0", "1.1", "1.2", "2"}));
  tree->SetExpanded(At({1, 2}), true);
  EXPECT_EQ(tree->VisibleCount(), 9);
  tree->SetExpanded(At({1}), false);
  EXPECT_EQ(tree->VisibleCount(), 3);
  tree->SetExpanded(At({1}), true);
  EXPECT_EQ(model.childInits, 2) << "1.2's children were made once, 1's once";
  EXPECT_EQ(tree->VisibleCount(), 9);
  // Rows and nodes map both ways.
  for (Integer row = 0; row < tree->VisibleCount(); ++row) EXPECT_EQ(tree->RowOfNode(tree->NodeAtRow(row)), row);
  EXPECT_EQ(tree->RowOfNode(At({0, 0})), -1) << "a node under a collapsed one shows nowhere";
}

TEST_F(VirtualTree, CollapsingMovesTheFocusOffTheHiddenNodes) {
  tree->SetRootNodeCount(2);
  tree->SetExpanded(At({0}), true);
  tree->SetFocusedNode(At({0, 1}));
  tree->SetExpanded(At({0}), false);
  EXPECT_EQ(tree->FocusedNode(), At({0}));
}

TEST_F(VirtualTree, MovesFollowTheOwnersRulesAndNeverEnterTheirOwnSubtree) {
  tree->SetRootNodeCount(3);
  tree->FullExpand();
  EXPECT_FALSE(tree->MoveTo(At({0}), At({0, 1}), amAddChildLast)) << "into its own subtree";
  EXPECT_TRUE(tree->MoveTo(At({2}), At({0}), amInsertBefore));
  EXPECT_EQ(vcl::StringToUtf8(tree->Text(At({0}))), "0");
  EXPECT_EQ(tree->RootNodeCount(), 3u);
  EXPECT_EQ(At({0})->ChildCount(), 3u) << "the moved node kept its children";
  model.refuseMoves = true;
  EXPECT_FALSE(tree->MoveTo(At({1}), At({2}), amAddChildFirst));
  model.refuseMoves = false;
  EXPECT_TRUE(tree->MoveTo(At({1, 0}), At({2}), amAddChildFirst));
  EXPECT_EQ(At({1})->ChildCount(), 2u);
  EXPECT_EQ(At({2})->ChildCount(), 4u);
  for (Integer row = 0; row < tree->VisibleCount(); ++row) EXPECT_EQ(tree->RowOfNode(tree->NodeAtRow(row)), row);
}

TEST_F(VirtualTree, ANodeDraggedBelowAnotherMovesAfterIt) {
  tree->SetRootNodeCount(4);
  PVirtualNode first = At({0});
  const vcl::TRect from = tree->GetDisplayRect(first);
  const vcl::TRect to = tree->GetDisplayRect(At({2}));
  ws.MouseDown(tree->Handle(), {60, from.Top + 5});
  ws.MouseMove(tree->Handle(), {60, from.Top + 15}, vcl::ssLeft);
  ws.MouseMove(tree->Handle(), {60, to.Bottom - 2}, vcl::ssLeft);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(tree->Dragging());
  EXPECT_EQ(tree->LastDropMode(), dmBelow);
  ws.MouseUp(tree->Handle(), {60, to.Bottom - 2});
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(tree->Dragging());
  EXPECT_EQ(first->Index, 2u);
  EXPECT_EQ(first->Parent, tree->RootNode());
}

TEST_F(VirtualTree, EscapeCancelsADrag) {
  tree->SetRootNodeCount(4);
  const vcl::TRect from = tree->GetDisplayRect(At({0}));
  ws.MouseDown(tree->Handle(), {60, from.Top + 5});
  ws.MouseMove(tree->Handle(), {60, from.Top + 40}, vcl::ssLeft);
  ws.PressKey(vcl::VK_ESCAPE);
  ws.MouseUp(tree->Handle(), {60, from.Top + 40});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(vcl::StringToUtf8(tree->Text(At({0}))), "0");
  EXPECT_EQ(At({0})->ChildCount(), 0u) << "nothing was dropped on it";
}

TEST_F(VirtualTree, TheHeaderShowsItsColumnsAndReportsClicks) {
  struct TClicks {
    TColumnIndex last = NoColumn;
    void Click(TBaseVirtualTree*, TColumnIndex C) { last = C; }
  } clicks;
  tree->OnHeaderClick = TVTHeaderClickEvent(&clicks, &TClicks::Click);
  tree->Header()->AddColumn(u"Název", 150);
  tree->Header()->AddColumn(u"Hodnota", 100);
  tree->Header()->SetVisible(true);
  tree->SetRootNodeCount(3);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(tree->Header()->MainColumn(), 0);
  ws.Click(tree->Handle(), {200, 8});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(clicks.last, 1);
  EXPECT_EQ(tree->GetNodeAt(10, 5), nullptr) << "the header holds no node";
  EXPECT_EQ(tree->GetNodeAt(10, 22), At({0}));
}

TEST_F(VirtualTree, TheKeysWalkExpandAndCollapse) {
  tree->SetRootNodeCount(2);
  tree->SetFocus();
  tree->SetFocusedNode(At({0}));
  ws.PressKey(vcl::VK_RIGHT);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(tree->Expanded(At({0})));
  ws.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(tree->FocusedNode(), At({0, 0}));
  EXPECT_TRUE(tree->Selected(At({0, 0})));
  ws.PressKey(vcl::VK_LEFT);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(tree->FocusedNode(), At({0})) << "left on a leaf goes to its parent";
  ws.PressKey(vcl::VK_LEFT);
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(tree->Expanded(At({0})));
  ws.PressKey(vcl::VK_END);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(tree->FocusedNode(), At({1}));
}

TEST_F(VirtualTree, DeletingANodeForgetsItsFocusAndSelectionAndFreesItsData) {
  struct TFree {
    Integer freed = 0;
    void Free(TBaseVirtualTree*, PVirtualNode) { ++freed; }
  } f;
  tree->OnFreeNode = TVTFreeNodeEvent(&f, &TFree::Free);
  // The fixture frees the tree after f has gone: the handler goes with f.
  vcl::TScopeExit detach([this] { tree->OnFreeNode = {}; });
  tree->SetRootNodeCount(2);
  tree->SetExpanded(At({0}), true);
  tree->Repaint();  // the children show, so they are initialised
  tree->SetFocusedNode(At({0, 1}));
  tree->SetSelected(At({0, 1}), true);
  tree->DeleteNode(At({0}));
  EXPECT_EQ(tree->FocusedNode(), nullptr);
  EXPECT_EQ(tree->SelectedCount(), 0);
  EXPECT_EQ(f.freed, 4) << "the node and its three initialised children";
  EXPECT_EQ(tree->VisibleCount(), 1);
  EXPECT_THROW(tree->SetNodeDataSize(16), vcl::EInvalidOperation);
}

}  // namespace
}  // namespace qvcl::virtualtreetest
