// The virtual tree on the headless window system: nodes initialised on demand, children made when
// a node expands, rows and nodes mapped both ways, painting bounded by the screen, moving within
// the rules, dragging with the mouse, the header's columns and the keys.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "FormCloser.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "controls/VirtualTrees.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/StdCtrls.h"

namespace qvcl::virtualtreetest {
namespace {

using vcl::Integer;
using vcl::String;

/// Every node has three children down to level 2; a node's text is its path ("1.0.2").
struct TModel {
  // Running totals for the whole test, not reset between steps, so a check after a second step
  // counts the first step's calls too.
  Integer inits = 0, childInits = 0;
  std::vector<String> freed;
  // While true, Moving answers no to each move the tree asks about.
  bool refuseMoves = false;
  void InitNode(TBaseVirtualTree* Sender, PVirtualNode, PVirtualNode Node, TVirtualNodeInitStates& States) {
    ++inits;
    // Levels 0 and 1 announce children and level 2 does not, so a path has at most three numbers.
    // The flag only announces them; the count comes later from InitChildren.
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
  // Builds the path from the node upwards: for "1.0.2" it starts with "2", puts "0." and then "1."
  // in front, and stops when NodeParent returns null. Index is the node's present place among its
  // siblings, so a moved node gets another text; to follow one node across a move, keep its
  // pointer.
  static String Path(TBaseVirtualTree* T, PVirtualNode N) {
    String p = vcl::IntToStr(static_cast<Integer>(N->Index));
    for (PVirtualNode q = T->NodeParent(N); q; q = T->NodeParent(q)) p = vcl::IntToStr(static_cast<Integer>(q->Index)) + u"." + p;
    return p;
  }
};

// Gives each test its own window system, model and shown form. A test may free the form itself but
// must then leave FForm null, because the destructor frees whatever FForm points to and the tests
// that loop over cases call MakeForm again when it is null. The form owns the tree, so FTree may
// be used only while FForm is set.
class VirtualTree : public ::testing::Test {
 protected:
  VirtualTree() { MakeForm(); }
  /// The form with the tree on it, shown.
  void MakeForm() {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 400);
    FTree = new TVirtualStringTree(FForm);
    FTree->SetParent(FForm);
    // Height 184 holds ten rows of 18 pixels with 4 to spare. Click points and node counts further
    // down lean on this: y = 27 is the middle of the second row, and an eleventh row no longer
    // fits.
    FTree->SetBounds(0, 0, 300, 10 * 18 + 4);
    FTree->OnInitNode = TVTInitNodeEvent(&FModel, &TModel::InitNode);
    FTree->OnInitChildren = TVTInitChildrenEvent(&FModel, &TModel::InitChildren);
    FTree->OnGetText = TVSTGetTextEvent(&FModel, &TModel::GetText);
    FTree->OnNodeMoving = TVTNodeMovingEvent(&FModel, &TModel::Moving);
    FTree->OnDragAllowed = TVTDragAllowedEvent(&FModel, &TModel::DragAllowed);
    FForm->Show();
    vcl::Application()->ProcessMessages();
  }
  // The body runs before the members are destroyed, so the form goes while the window system and
  // the model its tree calls still exist.
  ~VirtualTree() override {
    if (FForm) FForm->Free();
  }
  /// The texts of the visible rows in order.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (PVirtualNode n = FTree->NodeAtRow(0); n; n = FTree->GetNextVisible(n)) out.push_back(vcl::StringToUtf8(FTree->Text(n)));
    return out;
  }
  // Follows child indexes down from the root, so {1, 2} is the third child of the second top node,
  // and an empty path gives the root itself. An index past the end throws from at(). The returned
  // pointer is borrowed from the parent's Children.
  PVirtualNode At(std::initializer_list<Cardinal> APath) {
    PVirtualNode n = FTree->RootNode();
    for (Cardinal i : APath) {
      // Called for its effect, not its result: asking the tree for the count makes the node's
      // children if they do not exist yet, so Children can be indexed even under a collapsed node.
      // It can therefore raise childInits.
      FTree->ChildCount(n == FTree->RootNode() ? nullptr : n);
      n = n->Children.at(i).get();
    }
    return n;
  }

  vcl::THeadlessWindowSystem FWs;
  // Holds the address of FWs, so it must stay declared after it; reverse destruction then ends the
  // installation first.
  vcl::TScopedWindowSystem FInstalled{&FWs};
  TModel FModel;
  vcl::TForm* FForm;
  TVirtualStringTree* FTree;
};

TEST_F(VirtualTree, NodesAreInitialisedOnlyWhenPaintedOrAskedAbout) {
  FTree->SetRootNodeCount(100000);
  FTree->Repaint();
  EXPECT_LE(FModel.inits, FTree->VisibleRowCount() + 1) << "only the rows on screen";
  EXPECT_EQ(FModel.childInits, 0) << "no node was expanded";
  EXPECT_LE(FTree->PaintedNodes(), FTree->VisibleRowCount() + 1);
  FTree->SetTopRow(50000);
  FTree->Repaint();
  // The count still holds the first paint, and the rows from 50000 on share no node with it, so
  // the bound doubles: 22 nodes with ten visible rows.
  EXPECT_LE(FModel.inits, 2 * (FTree->VisibleRowCount() + 1));
  EXPECT_EQ(vcl::StringToUtf8(FTree->Text(FTree->NodeAtRow(50000))), "50000");
}

TEST_F(VirtualTree, ExpandingMakesTheChildrenOnceAndRowsFollow) {
  FTree->SetRootNodeCount(3);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0", "1", "2"}));
  FTree->SetExpanded(At({1}), true);
  EXPECT_EQ(FModel.childInits, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0", "1", "1.0", "1.1", "1.2", "2"}));
  FTree->SetExpanded(At({1, 2}), true);
  // Three top nodes, three under 1 and three under 1.2.
  EXPECT_EQ(FTree->VisibleCount(), 9);
  FTree->SetExpanded(At({1}), false);
  EXPECT_EQ(FTree->VisibleCount(), 3);
  // Node 1.2 stayed expanded while it was hidden, so all nine rows come back, not six.
  FTree->SetExpanded(At({1}), true);
  EXPECT_EQ(FModel.childInits, 2) << "1.2's children were made once, 1's once";
  EXPECT_EQ(FTree->VisibleCount(), 9);
  // Rows and nodes map both ways.
  for (Integer row = 0; row < FTree->VisibleCount(); ++row) EXPECT_EQ(FTree->RowOfNode(FTree->NodeAtRow(row)), row);
  // Comes after the childInits check because At makes the children of node 0 here, which would
  // raise that count.
  EXPECT_EQ(FTree->RowOfNode(At({0, 0})), -1) << "a node under a collapsed one shows nowhere";
}

TEST_F(VirtualTree, CollapsingMovesTheFocusOffTheHiddenNodes) {
  FTree->SetRootNodeCount(2);
  FTree->SetExpanded(At({0}), true);
  FTree->SetFocusedNode(At({0, 1}));
  FTree->SetExpanded(At({0}), false);
  EXPECT_EQ(FTree->FocusedNode(), At({0}));
}

TEST_F(VirtualTree, MovesFollowTheOwnersRulesAndNeverEnterTheirOwnSubtree) {
  FTree->SetRootNodeCount(3);
  // Makes all 3 + 9 + 27 = 39 nodes, so the moves below carry whole subtrees.
  FTree->FullExpand();
  EXPECT_FALSE(FTree->MoveTo(At({0}), At({0, 1}), amAddChildLast)) << "into its own subtree";
  EXPECT_TRUE(FTree->MoveTo(At({2}), At({0}), amInsertBefore));
  EXPECT_EQ(vcl::StringToUtf8(FTree->Text(At({0}))), "0");
  EXPECT_EQ(FTree->RootNodeCount(), 3u);
  EXPECT_EQ(At({0})->ChildCount(), 3u) << "the moved node kept its children";
  FModel.refuseMoves = true;
  // The target lies outside the moved subtree, so the refusal can only come from OnNodeMoving.
  EXPECT_FALSE(FTree->MoveTo(At({1}), At({2}), amAddChildFirst));
  FModel.refuseMoves = false;
  // One child leaves node 1 and joins node 2: 3 - 1 = 2 and 3 + 1 = 4.
  EXPECT_TRUE(FTree->MoveTo(At({1, 0}), At({2}), amAddChildFirst));
  EXPECT_EQ(At({1})->ChildCount(), 2u);
  EXPECT_EQ(At({2})->ChildCount(), 4u);
  for (Integer row = 0; row < FTree->VisibleCount(); ++row) EXPECT_EQ(FTree->RowOfNode(FTree->NodeAtRow(row)), row);
}

TEST_F(VirtualTree, ANodeDraggedBelowAnotherMovesAfterIt) {
  FTree->SetRootNodeCount(4);
  // Kept as a pointer because At({0}) finds another node once the drag is done.
  PVirtualNode first = At({0});
  const vcl::TRect from = FTree->GetDisplayRect(first);
  const vcl::TRect to = FTree->GetDisplayRect(At({2}));
  FWs.MouseDown(FTree->Handle(), {60, from.Top + 5});
  FWs.MouseMove(FTree->Handle(), {60, from.Top + 15}, vcl::ssLeft);
  // Two pixels above the lower edge of node 2, which has to count as dropping below that node and
  // not onto it.
  FWs.MouseMove(FTree->Handle(), {60, to.Bottom - 2}, vcl::ssLeft);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(FTree->Dragging());
  EXPECT_EQ(FTree->LastDropMode(), dmBelow);
  FWs.MouseUp(FTree->Handle(), {60, to.Bottom - 2});
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(FTree->Dragging());
  // The order 0, 1, 2, 3 becomes 1, 2, 0, 3, so the dragged node ends at index 2.
  EXPECT_EQ(first->Index, 2u);
  EXPECT_EQ(first->Parent, FTree->RootNode());
}

TEST_F(VirtualTree, EscapeCancelsADrag) {
  FTree->SetRootNodeCount(4);
  const vcl::TRect from = FTree->GetDisplayRect(At({0}));
  FWs.MouseDown(FTree->Handle(), {60, from.Top + 5});
  FWs.MouseMove(FTree->Handle(), {60, from.Top + 40}, vcl::ssLeft);
  // Escape comes while the button is still down; the release that follows must find no drag to
  // finish.
  FWs.PressKey(vcl::VK_ESCAPE);
  FWs.MouseUp(FTree->Handle(), {60, from.Top + 40});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(vcl::StringToUtf8(FTree->Text(At({0}))), "0");
  // The node's own ChildCount counts only children already made. Asking the tree instead would run
  // InitChildren and give 3.
  EXPECT_EQ(At({0})->ChildCount(), 0u) << "nothing was dropped on it";
}

TEST_F(VirtualTree, TheHeaderShowsItsColumnsAndReportsClicks) {
  struct TClicks {
    TColumnIndex last = NoColumn;
    void Click(TBaseVirtualTree*, TColumnIndex C) { last = C; }
  } clicks;
  FTree->OnHeaderClick = TVTHeaderClickEvent(&clicks, &TClicks::Click);
  FTree->Header()->AddColumn(u"Název", 150);
  FTree->Header()->AddColumn(u"Hodnota", 100);
  FTree->Header()->SetVisible(true);
  FTree->SetRootNodeCount(3);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FTree->Header()->MainColumn(), 0);
  // The second column spans x = 150 to 250, so a click at 200 has to report index 1.
  FWs.Click(FTree->Handle(), {200, 8});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(clicks.last, 1);
  EXPECT_EQ(FTree->GetNodeAt(10, 5), nullptr) << "the header holds no node";
  EXPECT_EQ(FTree->GetNodeAt(10, 22), At({0}));
}

TEST_F(VirtualTree, TheKeysWalkExpandAndCollapse) {
  FTree->SetRootNodeCount(2);
  FTree->SetFocus();
  FTree->SetFocusedNode(At({0}));
  FWs.PressKey(vcl::VK_RIGHT);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(FTree->Expanded(At({0})));
  FWs.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FTree->FocusedNode(), At({0, 0}));
  EXPECT_TRUE(FTree->Selected(At({0, 0})));
  // Node 0.0 is collapsed, so Left has nothing to close there and moves to the parent; the next
  // Left then collapses node 0.
  FWs.PressKey(vcl::VK_LEFT);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FTree->FocusedNode(), At({0})) << "left on a leaf goes to its parent";
  FWs.PressKey(vcl::VK_LEFT);
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(FTree->Expanded(At({0})));
  // With node 0 collapsed again, the last visible row is node 1.
  FWs.PressKey(vcl::VK_END);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FTree->FocusedNode(), At({1}));
}

// OnKeyDown may close the form for good (a choice that ends the dialog): the key touches nothing of
// the freed tree afterwards.
TEST_F(VirtualTree, AKeyHandlerThatFreesTheFormLeavesTheFreedTreeUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Run(vcl::TObject*, vcl::Word&, vcl::TShiftState) {
      ++Count;
      // Nulls FForm before the free, so the fixture's destructor does not free the form a second
      // time.
      std::exchange(*Form, nullptr)->Free();
    }
  } closer;
  closer.Form = &FForm;
  FTree->SetRootNodeCount(3);
  FTree->SetFocus();
  FTree->SetFocusedNode(At({0}));
  FTree->OnKeyDown = {&closer, &TCloser::Run};
  FWs.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FForm, nullptr);
}

// A choice made by a click or a key may close the form for good: the tree whose OnChange,
// OnFocusChanged or OnExpanded freed it touches nothing of itself afterwards.
TEST_F(VirtualTree, AChoiceHandlerThatFreesTheFormLeavesTheFreedTreeUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Close() {
      ++Count;
      // Should a second event arrive, the null check prevents another free, while Count still
      // records the call and fails the test.
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
    void Node(TBaseVirtualTree*, PVirtualNode) { Close(); }
    void Focus(TBaseVirtualTree*, PVirtualNode, TColumnIndex) { Close(); }
  };
  enum TEvent { kChange, kFocus, kExpanded };
  struct TCase {
    const char* What;
    TEvent Event;
    vcl::Word Key;     // pressed; 0: a click at At
    vcl::TPoint At;
  };
  const TCase cases[] = {
      {"a click on a node, OnChange", kChange, 0, {100, 27}},
      {"a click on a node, OnFocusChanged", kFocus, 0, {100, 27}},
      {"Down, OnChange", kChange, vcl::VK_DOWN, {}},
      {"Down, OnFocusChanged", kFocus, vcl::VK_DOWN, {}},
      {"a click on a node's button, OnExpanded", kExpanded, 0, {9, 9}},
      {"Right, OnExpanded", kExpanded, vcl::VK_RIGHT, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FForm) MakeForm();
    FTree->SetRootNodeCount(3);
    FTree->Repaint();
    FTree->SetFocus();
    // Node 0 is focused and the messages are drained before the handler is attached, so only the
    // tested step can fire it. Down, or the click at y = 27, then goes to node 1, which is a real
    // change.
    FTree->SetFocusedNode(At({0}));
    vcl::Application()->ProcessMessages();
    TCloser closer;
    closer.Form = &FForm;
    switch (c.Event) {
      case kChange: FTree->OnChange = {&closer, &TCloser::Node}; break;
      case kFocus: FTree->OnFocusChanged = {&closer, &TCloser::Focus}; break;
      case kExpanded: FTree->OnExpanded = {&closer, &TCloser::Node}; break;
    }
    if (c.Key)
      FWs.PressKey(c.Key);
    else
      FWs.Click(FTree->Handle(), c.At);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
}

// The tree's scroll bar comes as it gets more rows than it shows (a node the user expands by a click
// or a key, nodes the host adds): the client area shrinks and the tree's OnResize runs. One that
// closes the form for good ends the step there, with nothing of the freed tree touched.
TEST_F(VirtualTree, AnOnResizeRunAsTheScrollBarComesThatFreesTheFormEndsTheStep) {
  enum THow { hButton, hRight, hRootCount, hAddChild };
  struct TCase {
    const char* What;
    THow How;
  };
  const TCase cases[] = {
      {"a click on a node's button", hButton},
      {"Right on a node", hRight},
      {"the host sets more nodes", hRootCount},
      {"the host adds nodes one by one", hAddChild},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FForm) MakeForm();
    // Eight rows fit in the room for ten, so there is no scroll bar yet. Expanding node 0 makes 11
    // rows, and 20 top nodes are too many as well.
    FTree->SetRootNodeCount(8);
    FTree->Repaint();
    FTree->SetFocus();
    FTree->SetFocusedNode(At({0}));
    vcl::Application()->ProcessMessages();
    mvtest::TFormCloser closer(&FForm);
    FTree->OnResize = {&closer, &mvtest::TFormCloser::Close};
    switch (c.How) {
      case hButton: FWs.Click(FTree->Handle(), {9, 9}); break;
      case hRight: FWs.PressKey(vcl::VK_RIGHT); break;
      case hRootCount: FTree->SetRootNodeCount(20); break;
      default:
        // The third added node makes 8 + 3 = 11 rows and brings the bar. FForm is null from then
        // on, and the loop must stop because FTree points to a freed tree.
        for (int i = 0; i < 5 && FForm; ++i) FTree->AddChild(nullptr);
        break;
    }
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
}

// A click that moves the focus into the tree may close the form for good: the other control's
// OnExit or the tree's own OnEnter frees it, and the tree touches nothing of itself afterwards.
TEST_F(VirtualTree, AClickWhoseFocusChangeFreesTheFormLeavesTheFreedTreeUntouched) {
  for (const bool onEnter : {false, true}) {
    SCOPED_TRACE(onEnter ? "the tree's OnEnter" : "the edit's OnExit");
    if (!FForm) MakeForm();
    FTree->SetRootNodeCount(3);
    auto* edit = mvtest::FocusedEdit(FForm, vcl::Bounds(0, 300, 100, 20));
    // If the edit lacked the focus, the click would raise no OnExit and that case would prove
    // nothing.
    ASSERT_TRUE(edit->Focused());
    mvtest::TFormCloser closer(&FForm);
    (onEnter ? FTree->OnEnter : edit->OnExit) = {&closer, &mvtest::TFormCloser::Close};
    FWs.Click(FTree->Handle(), {100, 27});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
}

TEST_F(VirtualTree, DeletingANodeForgetsItsFocusAndSelectionAndFreesItsData) {
  struct TFree {
    Integer freed = 0;
    void Free(TBaseVirtualTree*, PVirtualNode) { ++freed; }
  } f;
  FTree->OnFreeNode = TVTFreeNodeEvent(&f, &TFree::Free);
  // The fixture frees the tree after f has gone: the handler goes with f.
  vcl::TScopeExit detach([this] { FTree->OnFreeNode = {}; });
  FTree->SetRootNodeCount(2);
  FTree->SetExpanded(At({0}), true);
  FTree->Repaint();  // the children show, so they are initialised
  FTree->SetFocusedNode(At({0, 1}));
  FTree->SetSelected(At({0, 1}), true);
  // The focused and selected node is 0.1, which goes only because its parent is deleted.
  FTree->DeleteNode(At({0}));
  EXPECT_EQ(FTree->FocusedNode(), nullptr);
  EXPECT_EQ(FTree->SelectedCount(), 0);
  EXPECT_EQ(f.freed, 4) << "the node and its three initialised children";
  EXPECT_EQ(FTree->VisibleCount(), 1);
  EXPECT_THROW(FTree->SetNodeDataSize(16), vcl::EInvalidOperation);
}

}  // namespace
}  // namespace qvcl::virtualtreetest
