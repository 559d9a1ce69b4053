// The component tree view on the headless window system: the moves of the keyboard and of dragging
// as a table of cases (each compared on the components and on the tree's nodes), adding components
// with their default children, the class that does not fit its parent, hidden children, deleting,
// and the read-only tree.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "businessui/ComponentTreeView.h"
#include "core/HeadlessUI.h"
#include "core/QvError.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/WindowHandles.h"

namespace businessui::componenttreetest {
namespace {

using business::TQvHierarchicalComponent;
using qvcl::PVirtualNode;
using vcl::String;

/// A component with a name; it accepts any parent but a TLeafNode's, and its rules can be switched.
class TTestNode : public TQvHierarchicalComponent {
  VCL_CLASS(TTestNode, TQvHierarchicalComponent)
 public:
  explicit TTestNode(vcl::TComponent* AOwner = nullptr) : TQvHierarchicalComponent(AOwner) {}
  String GetDisplayName() override { return Name(); }
  bool CanAcceptParent(TQvHierarchicalComponent* AParent) override;
  bool CanChangePosition() override { return Movable; }
  bool CanDelete() override { return Deletable; }
  bool Movable = true;
  bool Deletable = true;
};

/// Accepts no leaf as its parent (nor does any other node).
class TLeafNode : public TTestNode {
  VCL_CLASS(TLeafNode, TTestNode)
 public:
  explicit TLeafNode(vcl::TComponent* AOwner = nullptr) : TTestNode(AOwner) {}
  bool CanAcceptParent(TQvHierarchicalComponent* AParent) override {
    return AParent && AParent->ClassType() != TLeafNode::StaticClass();
  }
};

bool TTestNode::CanAcceptParent(TQvHierarchicalComponent* AParent) {
  return !AParent || AParent->ClassType() != TLeafNode::StaticClass();
}

/// A group that brings two leaves as its default children.
class TGroupNode : public TTestNode {
  VCL_CLASS(TGroupNode, TTestNode)
 public:
  explicit TGroupNode(vcl::TComponent* AOwner = nullptr) : TTestNode(AOwner) {}
  void AppendChildComponents(business::TQvHierarchicalComponentClassArray& AClasses) override {
    AClasses = {TLeafNode::StaticClass(), TLeafNode::StaticClass()};
  }
};

/// Asks the user (OnAsk) before it answers that it may be deleted or moved.
class TAskingNode : public TTestNode {
  VCL_CLASS(TAskingNode, TTestNode)
 public:
  explicit TAskingNode(vcl::TComponent* AOwner = nullptr) : TTestNode(AOwner) {}
  bool CanDelete() override { return Ask(); }
  bool CanChangePosition() override { return Ask(); }
  std::function<void()> OnAsk;

 private:
  bool Ask() {
    if (OnAsk) std::exchange(OnAsk, nullptr)();
    return true;
  }
};

/// Refuses, by raising from ParentChanging, to join Refused as its parent (or to leave its parent
/// when Refused is null and LeavingRefused is set), although its rules allow the move.
class TPickyNode : public TTestNode {
  VCL_CLASS(TPickyNode, TTestNode)
 public:
  explicit TPickyNode(vcl::TComponent* AOwner = nullptr) : TTestNode(AOwner) {}
  void ParentChanging(TQvHierarchicalComponent* ANewParent) override {
    if (Picky && ((ANewParent && ANewParent == Refused) || (!ANewParent && LeavingRefused)))
      throw vcl::Exception(u"Tuto položku sem nelze přesunout.");
  }
  bool Picky = false;
  TQvHierarchicalComponent* Refused = nullptr;
  bool LeavingRefused = false;
};

/// The structure of a component subtree: "root(A(A1,A2),B,C)".
String Shape(TQvHierarchicalComponent* C) {
  String s = C->GetDisplayName();
  if (C->Count() == 0) return s;
  s += u"(";
  for (vcl::Integer i = 0; i < C->Count(); ++i) s += (i ? u"," : u"") + Shape(C->GetItem(i));
  return s + u")";
}

class ComponentTree : public ::testing::Test {
 protected:
  ComponentTree() {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 300, 400);
    FTree = new TQvComponentTreeView(FForm);
    FTree->SetParent(FForm);
    FTree->SetAlign(vcl::alClient);
    FRoot = new TTestNode();
    FRoot->SetName(u"root");
    FA = Node<TTestNode>(FRoot, u"A");
    FA1 = Node<TTestNode>(FA, u"A1");
    FA2 = Node<TTestNode>(FA, u"A2");
    FB = Node<TTestNode>(FRoot, u"B");
    FC = Node<TTestNode>(FRoot, u"C");
    FC->Movable = false;
    FForm->Show();
    FTree->Load(FRoot);
    FTree->FullExpand();
    vcl::Application()->ProcessMessages();
  }
  ~ComponentTree() override {
    if (FForm) FForm->Free();
    if (FRoot) FRoot->Free();
  }

  template <class T>
  T* Node(TQvHierarchicalComponent* AParent, const String& AName) {
    auto* n = new T(FRoot);
    n->SetName(AName);
    if (AParent) AParent->Add(n);
    return n;
  }
  /// The node showing AComponent; null when none does.
  PVirtualNode NodeOf(TQvHierarchicalComponent* AComponent) {
    for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n))
      if (FTree->NodeComponent(n) == AComponent) return n;
    return nullptr;
  }
  /// The structure the tree's nodes show, in the form of Shape.
  String TreeShape(PVirtualNode ANode) {
    String s = FTree->Text(ANode);
    FTree->SetExpanded(ANode, true);
    if (FTree->ChildCount(ANode) == 0) return s;
    s += u"(";
    for (PVirtualNode n = FTree->GetFirstChild(ANode); n; n = FTree->GetNextSibling(n))
      s += (n == FTree->GetFirstChild(ANode) ? u"" : u",") + TreeShape(n);
    return s + u")";
  }
  void Focus(TQvHierarchicalComponent* AComponent) { FTree->SetFocusedNode(NodeOf(AComponent)); }
  /// Drags AFrom's row onto AOnto's row: its upper edge (-1), middle (0) or lower edge (1).
  void Drag(TQvHierarchicalComponent* AFrom, TQvHierarchicalComponent* AOnto, int AWhere) {
    const vcl::TRect from = FTree->GetDisplayRect(NodeOf(AFrom));
    const vcl::TRect to = FTree->GetDisplayRect(NodeOf(AOnto));
    const vcl::Integer y = AWhere < 0 ? to.Top + 1 : AWhere > 0 ? to.Bottom - 2 : (to.Top + to.Bottom) / 2;
    FWs.MouseDown(FTree->Handle(), {60, from.Top + 5});
    FWs.MouseMove(FTree->Handle(), {60, from.Top + 15}, vcl::ssLeft);
    FWs.MouseMove(FTree->Handle(), {60, y}, vcl::ssLeft);
    FWs.MouseUp(FTree->Handle(), {60, y});
    vcl::Application()->ProcessMessages();
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FInstalledUi{&FUi};
  vcl::TForm* FForm;
  TQvComponentTreeView* FTree;
  TTestNode* FRoot = nullptr;
  TTestNode *FA = nullptr, *FA1 = nullptr, *FA2 = nullptr, *FB = nullptr, *FC = nullptr;
};

struct TMoveCase {
  const char* Name;
  const char* Focused;  ///< the name of the component whose node is focused
  TQvMoveDirection Direction;
  bool ReadOnly;
  bool Moved;
  const char* Shape;
};

const TMoveCase kMoves[] = {
    {"UpOnTheFirstChild", "A", mdUp, false, false, "root(A(A1,A2),B,C)"},
    {"UpBeforeThePreviousSibling", "B", mdUp, false, true, "root(B,A(A1,A2),C)"},
    {"DownAfterTheNextSibling", "B", mdDown, false, true, "root(A(A1,A2),C,B)"},
    {"DownOnTheLastChild", "A2", mdDown, false, false, "root(A(A1,A2),B,C)"},
    {"ANodeThatMayNotChangePosition", "C", mdUp, false, false, "root(A(A1,A2),B,C)"},
    {"LeftOnAChildOfTheRoot", "A", mdLeft, false, false, "root(A(A1,A2),B,C)"},
    {"LeftBecomesTheNextSiblingOfTheParent", "A2", mdLeft, false, true, "root(A(A1),A2,B,C)"},
    {"RightIntoThePreviousSiblingAsLastChild", "B", mdRight, false, true, "root(A(A1,A2,B),C)"},
    {"RightWithoutAPreviousSibling", "A1", mdRight, false, false, "root(A(A1,A2),B,C)"},
    {"NothingMovesWhileReadOnly", "B", mdUp, true, false, "root(A(A1,A2),B,C)"},
};

class ComponentTreeMoves : public ComponentTree, public ::testing::WithParamInterface<TMoveCase> {};

TEST_P(ComponentTreeMoves, FollowTheRulesOnComponentsAndNodesAlike) {
  const TMoveCase& m = GetParam();
  TTestNode* focused = nullptr;
  for (TTestNode* n : {FA, FA1, FA2, FB, FC})
    if (vcl::StringToUtf8(n->Name()) == m.Focused) focused = n;
  Focus(focused);
  FTree->SetReadOnly(m.ReadOnly);
  EXPECT_EQ(FTree->MoveFocusedNode(m.Direction), m.Moved);
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), m.Shape);
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), m.Shape);
  EXPECT_EQ(FTree->FocusedNode(), NodeOf(focused)) << "the moved node keeps the focus";
  ASSERT_EQ(FUi.MessageBoxes().size(), m.Moved ? 0u : 1u);
  if (!m.Moved) {
    EXPECT_EQ(FUi.MessageBoxes()[0].Caption, u"Upozornění");
    EXPECT_EQ(FUi.MessageBoxes()[0].Text, u"Požadovaný přesun není možné provést.");
    EXPECT_EQ(FUi.MessageBoxes()[0].Type, core::mdWarning);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ComponentTreeMoves, ::testing::ValuesIn(kMoves),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ComponentTree, ANodeNeverGoesIntoALeaf) {
  Node<TLeafNode>(FA, u"L");
  auto* m = Node<TLeafNode>(FA, u"M");
  FTree->Load(FRoot);
  FTree->FullExpand();
  Focus(m);
  EXPECT_FALSE(FTree->MoveFocusedNode(mdRight)) << "into the leaf before it";
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2,L,M),B,C)");
  EXPECT_TRUE(FTree->MoveFocusedNode(mdLeft)) << "a leaf may stand under the root";
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2,L),M,B,C)");
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), "root(A(A1,A2,L),M,B,C)");
}

struct TDropCase {
  const char* Name;
  const char* Dragged;
  const char* Onto;
  int Where;  ///< -1 above, 0 on, 1 below
  const char* Shape;
};

const TDropCase kDrops[] = {
    {"AboveTheRootBecomesItsFirstChild", "C", "root", -1, "root(C,A(A1,A2),B)"},
    {"OnTheRootBecomesItsLastChild", "A1", "root", 0, "root(A(A2),B,C,A1)"},
    {"AboveANodeGoesBeforeIt", "C", "B", -1, "root(A(A1,A2),C,B)"},
    {"BelowANodeGoesAfterIt", "A1", "B", 1, "root(A(A2),B,A1,C)"},
    {"OnANodeBecomesItsLastChild", "B", "A", 0, "root(A(A1,A2,B),C)"},
    {"IntoItsOwnSubtreeIsRefused", "A", "A1", 0, "root(A(A1,A2),B,C)"},
};

class ComponentTreeDrops : public ComponentTree, public ::testing::WithParamInterface<TDropCase> {};

TEST_P(ComponentTreeDrops, MoveTheDraggedNodeByWhereItFalls) {
  const TDropCase& d = GetParam();
  const auto find = [&](const char* AName) -> TTestNode* {
    for (TTestNode* n : {FRoot, FA, FA1, FA2, FB, FC})
      if (vcl::StringToUtf8(n->Name()) == AName) return n;
    return nullptr;
  };
  // C cannot change position: the cases that drag C use a movable C.
  FC->Movable = true;
  Drag(find(d.Dragged), find(d.Onto), d.Where);
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), d.Shape);
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), d.Shape);
  EXPECT_FALSE(FTree->Dragging());
}

INSTANTIATE_TEST_SUITE_P(Table, ComponentTreeDrops, ::testing::ValuesIn(kDrops),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ComponentTree, TheRootAndAReadOnlyTreeCannotBeDragged) {
  Drag(FRoot, FB, 1);
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2),B,C)");
  // A drag begun while the tree could be edited and dropped after it turned read-only (its data
  // went read-only meanwhile) shows no place to drop any more and moves nothing either.
  const vcl::TRect from = FTree->GetDisplayRect(NodeOf(FB)), to = FTree->GetDisplayRect(NodeOf(FA));
  FWs.MouseDown(FTree->Handle(), {60, from.Top + 5});
  FWs.MouseMove(FTree->Handle(), {60, from.Top + 15}, vcl::ssLeft);
  FWs.MouseMove(FTree->Handle(), {60, to.Top + 1}, vcl::ssLeft);
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(FTree->Dragging());
  // The mark above A's row, painted while a drop is welcome and gone once the tree is read-only.
  const vcl::TColorRef mark = vcl::ColorToRGB(FTree->Colors()->GetColor(qvcl::TVTColors::DropMarkColor));
  const auto marked = [&] {
    FTree->Repaint();
    return FWs.PixelAt(FTree->Handle(), {to.Right - 4, to.Top}) == mark;
  };
  EXPECT_TRUE(marked());
  FTree->SetReadOnly(true);
  FWs.MouseMove(FTree->Handle(), {60, to.Top + 1}, vcl::ssLeft);
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(marked());
  FWs.MouseUp(FTree->Handle(), {60, to.Top + 1});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2),B,C)");
  Drag(FB, FA, -1);
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2),B,C)");
}

TEST_F(ComponentTree, AddingAGroupBuildsItsDefaultChildrenFiringBothEventsForEach) {
  struct TCounter {
    int created = 0, added = 0;
    void Created(vcl::TObject*, TQvHierarchicalComponent*) { ++created; }
    void Added(vcl::TObject*, PVirtualNode) { ++added; }
  } counter;
  FTree->AfterCreateComponent = TQvAfterCreateComponentEvent(&counter, &TCounter::Created);
  FTree->AfterAddComponent = TQvAfterAddComponentEvent(&counter, &TCounter::Added);
  Focus(FB);
  PVirtualNode group = FTree->AddComponentToFocusedNode(TGroupNode::StaticClass());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(counter.created, 3);
  EXPECT_EQ(counter.added, 3);
  EXPECT_EQ(FTree->FocusedNode(), group) << "the new group is focused again after its children";
  EXPECT_TRUE(FTree->Selected(group));
  EXPECT_EQ(FTree->LastInsertedClass(), TLeafNode::StaticClass());
  TQvHierarchicalComponent* made = FTree->NodeComponent(group);
  EXPECT_EQ(made->Owner(), FRoot);
  EXPECT_EQ(vcl::StringToUtf8(Shape(FB)), "B((,))") << "a group of two unnamed leaves";
  EXPECT_EQ(FTree->ChildCount(group), 2u);
}

TEST_F(ComponentTree, AClassThatDoesNotFitItsParentRaises2603AndAddsNothing) {
  auto* leaf = Node<TLeafNode>(FA, u"L");
  FTree->Load(FRoot);
  FTree->FullExpand();
  try {
    FTree->AddComponentToNode(NodeOf(leaf), TTestNode::StaticClass());
    FAIL() << "no error";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.HelpContext(), 2603);
    EXPECT_EQ(E.Message(), u"Třídu TTestNode není možné zařadit do třídy TLeafNode!");
  }
  EXPECT_EQ(leaf->Count(), 0);
  EXPECT_EQ(FTree->ChildCount(NodeOf(leaf)), 0u);
}

TEST_F(ComponentTree, AHiddenChildGetsNoNodeAndDoesNotCountAsChildren) {
  struct THider {
    TQvHierarchicalComponent* hidden;
    void IsHidden(vcl::TObject*, TQvHierarchicalComponent* C, bool& R) { R = C == hidden; }
  } hider{FA2};
  FTree->OnNodeIsHidden = TQvComponentTreeViewNodeTestEvent(&hider, &THider::IsHidden);
  FTree->Load(FRoot);
  FTree->FullExpand();
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), "root(A(A1),B,C)");
  hider.hidden = FA1;
  auto* only = Node<TTestNode>(FB, u"B1");
  hider.hidden = only;
  FTree->Load(FRoot);
  EXPECT_FALSE(FTree->HasChildren(NodeOf(FB))) << "B's only child is hidden";
}

TEST_F(ComponentTree, DeletingFreesTheComponentUnlessItOrTheTreeRefuses) {
  Focus(FRoot);
  FTree->DeleteFocusedNode();
  EXPECT_EQ(FRoot->Count(), 3) << "the root stays";
  FB->Deletable = false;
  Focus(FB);
  FTree->DeleteFocusedNode();
  EXPECT_NE(NodeOf(FB), nullptr);
  FTree->SetReadOnly(true);
  Focus(FA2);
  FTree->DeleteFocusedNode();
  EXPECT_NE(NodeOf(FA2), nullptr);
  FTree->SetReadOnly(false);
  FTree->DeleteFocusedNode();
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1),B,C)");
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), "root(A(A1),B,C)");
  EXPECT_EQ(FTree->AddComponentToFocusedNode(TTestNode::StaticClass()), nullptr) << "no node is focused any more";
}

// A component freed by its own code takes its node and the nodes below with it; the tree paints
// and walks what is left, and a freed root empties it.
TEST_F(ComponentTree, AComponentFreedElsewhereTakesItsNodeWithIt) {
  FA->Free();
  FA = FA1 = FA2 = nullptr;
  FForm->Repaint();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), "root(B,C)");
  EXPECT_EQ(NodeOf(FB), FTree->GetFirstChild(FTree->GetFirst()));
  FRoot->Free();
  FRoot = nullptr;
  FForm->Repaint();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FTree->GetFirst(), nullptr);
  EXPECT_EQ(FTree->RootComponent(), nullptr);
}

// A handler of the new component's events may take it away again: the user cancels its set-up and
// the component, its node or the group it belongs to goes, or the form with the tree is closed.
// The adding ends there, without a node, and leaves the rest of the tree as it is.
TEST_F(ComponentTree, AHandlerThatTakesTheNewComponentAwayEndsTheAdding) {
  struct TCase {
    const char* Name;
    bool OnCreate;      ///< in AfterCreateComponent, else in AfterAddComponent
    int At;             ///< the event's call that takes something away (1 = the group's own)
    const char* Takes;  ///< "component", "node", "group" (the group the leaf belongs to), "form"
    const char* Shape;  ///< of the components afterwards
  };
  const TCase cases[] = {
      {"the new group is freed on creation", true, 1, "component", "root(A(A1,A2),B,C)"},
      {"the new group is deleted when added", false, 1, "component", "root(A(A1,A2),B,C)"},
      {"the new group's node is deleted when added", false, 1, "node", "root(A(A1,A2),B(),C)"},
      {"a default leaf deletes its group", false, 2, "group", "root(A(A1,A2),B,C)"},
      {"a default leaf closes the form", false, 3, "form", "root(A(A1,A2),B((,)),C)"},  // the last case
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    while (FB->Count() > 0) FB->GetItem(FB->Count() - 1)->Free();
    FTree->Load(FRoot);
    FTree->FullExpand();
    struct TTaker {
      TQvComponentTreeView* tree;
      vcl::TForm*& form;
      const TCase* c;
      int calls = 0;
      TQvHierarchicalComponent* group = nullptr;
      void Take(TQvHierarchicalComponent* AComponent, PVirtualNode ANode) {
        if (++calls == 1) group = AComponent;
        if (calls != c->At) return;
        const std::string takes = c->Takes;
        if (takes == "component") AComponent->Free();
        else if (takes == "node") tree->DeleteNode(ANode);
        else if (takes == "group") group->Free();
        else std::exchange(form, nullptr)->Free();
      }
      void Created(vcl::TObject*, TQvHierarchicalComponent* AComponent) { if (c->OnCreate) Take(AComponent, nullptr); }
      void Added(vcl::TObject* Sender, PVirtualNode ANode) {
        if (!c->OnCreate) Take(static_cast<TQvComponentTreeView*>(Sender)->NodeComponent(ANode), ANode);
      }
    } taker{FTree, FForm, &c};
    FTree->AfterCreateComponent = TQvAfterCreateComponentEvent(&taker, &TTaker::Created);
    FTree->AfterAddComponent = TQvAfterAddComponentEvent(&taker, &TTaker::Added);
    Focus(FB);
    EXPECT_EQ(FTree->AddComponentToFocusedNode(TGroupNode::StaticClass()), nullptr);
    EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), c.Shape);
    if (std::string(c.Takes) == "component" || std::string(c.Takes) == "group")
      EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), c.Shape);
  }
}

// A component's rule that asks the user before it answers (may this be deleted, may it move?) runs
// the user's code: meanwhile the form with the tree may be closed for good. Deleting, a keyboard
// move and a drop end there, touching nothing of the freed tree; the components stay as they were.
TEST_F(ComponentTree, ARuleThatAsksTheUserMayCloseTheForm) {
  for (const char* step : {"delete", "keyboard move", "drop"}) {
    SCOPED_TRACE(step);
    if (!FForm) {  // the previous step closed it
      FForm = new vcl::TForm(nullptr);
      FForm->SetBounds(0, 0, 300, 400);
      FTree = new TQvComponentTreeView(FForm);
      FTree->SetParent(FForm);
      FTree->SetAlign(vcl::alClient);
      FForm->Show();
    }
    auto* asking = Node<TAskingNode>(FB, u"Q");
    FTree->Load(FRoot);
    FTree->FullExpand();
    vcl::Application()->ProcessMessages();
    const vcl::TComponentWatch<vcl::TForm> form(FForm);
    asking->OnAsk = [&form, this] {
      FForm = nullptr;
      form->Free();
    };
    Focus(asking);
    const std::string s = step;
    if (s == "delete") {
      FTree->DeleteFocusedNode();
    } else if (s == "keyboard move") {
      EXPECT_FALSE(FTree->MoveFocusedNode(mdLeft));
    } else {
      const vcl::TRect from = FTree->GetDisplayRect(NodeOf(asking)), to = FTree->GetDisplayRect(NodeOf(FA));
      const vcl::HWND handle = FTree->Handle();
      FWs.MouseDown(handle, {60, from.Top + 5});
      FWs.MouseMove(handle, {60, from.Top + 15}, vcl::ssLeft);
      FWs.MouseMove(handle, {60, to.Top + 1}, vcl::ssLeft);
      FWs.MouseUp(handle, {60, to.Top + 1});
    }
    vcl::Application()->ProcessMessages();
    EXPECT_FALSE(form) << "the rule closed the form";
    EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2),B(Q),C)");
    asking->Free();
  }
}

// A component may still refuse the move when it is carried out (its ParentChanging raises) after
// its rules allowed it. The refusal goes on to the caller, and the components and the nodes stay
// as they were, the tree usable for the next move: a keyboard move, and drops on a node and below
// it (a failed drop ends the drag all the same).
TEST_F(ComponentTree, AMoveTheComponentRefusesWhenCarriedOutLeavesComponentsAndNodesAsTheyWere) {
  struct TCase {
    const char* Name;
    const char* How;  ///< "key" (into A from the right), "on" (dropped on A), "below" (below A1)
    bool Leaving;     ///< refuses to leave its parent, else to join A
  };
  const TCase cases[] = {
      {"joining by the keyboard", "key", false}, {"leaving by the keyboard", "key", true},
      {"joining by a drop on the node", "on", false}, {"joining by a drop below a child", "below", false},
      {"leaving by a drop", "on", true},
  };
  auto* picky = Node<TPickyNode>(FRoot, u"P");
  picky->SetItemIndex(1);  // root(A(A1,A2),P,B,C)
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FTree->Load(FRoot);
    FTree->FullExpand();
    vcl::Application()->ProcessMessages();
    picky->Picky = true;
    picky->Refused = c.Leaving ? nullptr : FA;
    picky->LeavingRefused = c.Leaving;
    std::vector<String> shown;
    struct TShown {
      std::vector<String>* shown;
      void Show(vcl::TObject*, const vcl::Exception& E) { shown->push_back(E.Message()); }
    } catcher{&shown};
    vcl::Application()->OnException = vcl::TExceptionEvent(&catcher, &TShown::Show);
    const std::string how = c.How;
    if (how == "key") {
      Focus(picky);
      try {
        FTree->MoveFocusedNode(mdRight);
        ADD_FAILURE() << "the refusal did not reach the caller";
      } catch (const vcl::Exception& E) {
        EXPECT_EQ(E.Message(), u"Tuto položku sem nelze přesunout.");
      }
    } else {
      // A press away from the rows first, so that the drag's press is no double click of the last one.
      const vcl::TPoint away{FTree->ClientWidth() - 5, FTree->ClientHeight() - 5};
      FWs.MouseDown(FTree->Handle(), away);
      FWs.MouseUp(FTree->Handle(), away);
      Drag(picky, how == "on" ? static_cast<TQvHierarchicalComponent*>(FA) : FA1, how == "on" ? 0 : 1);
      EXPECT_EQ(shown, std::vector<String>{u"Tuto položku sem nelze přesunout."});
      EXPECT_FALSE(FTree->Dragging()) << "the failed drop ended the drag";
    }
    vcl::Application()->OnException = nullptr;
    EXPECT_EQ(picky->Parent(), FRoot);
    EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2),P,B,C)");
    EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), "root(A(A1,A2),P,B,C)");
    picky->Picky = false;
    Focus(picky);
    EXPECT_TRUE(FTree->MoveFocusedNode(mdDown)) << "the next move works";
    EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2),B,P,C)");
    EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), "root(A(A1,A2),B,P,C)");
    picky->SetItemIndex(1);
  }
}

// A new component that refuses its parent only when it is added to it (its ParentChanging raises)
// is not kept: the refusal goes on and the root owns no stray component without a parent or node.
TEST_F(ComponentTree, ANewComponentThatRefusesItsParentIsNotKept) {
  struct TRefusing {
    TQvHierarchicalComponent* parent;
    void Created(vcl::TObject*, TQvHierarchicalComponent* AComponent) {
      auto* picky = dynamic_cast<TPickyNode*>(AComponent);
      picky->Picky = true;
      picky->Refused = parent;
    }
  } refusing{FB};
  FTree->AfterCreateComponent = TQvAfterCreateComponentEvent(&refusing, &TRefusing::Created);
  const vcl::Integer owned = FRoot->ComponentCount();
  Focus(FB);
  EXPECT_THROW(FTree->AddComponentToFocusedNode(TPickyNode::StaticClass()), vcl::Exception);
  EXPECT_EQ(FRoot->ComponentCount(), owned);
  EXPECT_EQ(vcl::StringToUtf8(Shape(FRoot)), "root(A(A1,A2),B,C)");
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(FTree->GetFirst())), "root(A(A1,A2),B,C)");
}

}  // namespace
}  // namespace businessui::componenttreetest

namespace businessui::componenttreetest {
namespace {

// A tree deeper or with longer names than the view is wide scrolls sideways: the user who goes to
// its deepest node (End) or clicks the horizontal scroll bar sees that node's name, and Home brings
// the root back into sight. A view that never scrolled sideways showed nothing but empty rows there.
TEST_F(ComponentTree, ADeepTreeScrollsSidewaysToTheNodeTheUserGoesTo) {
  TQvHierarchicalComponent* parent = FC;
  TTestNode* deepest = nullptr;
  for (int i = 0; i < 25; ++i) {
    deepest = Node<TTestNode>(parent, u"Level" + vcl::IntToStr(i) + (i == 24 ? String(60, u'W') : String()));
    parent = deepest;
  }
  FForm->SetBounds(0, 0, 200, 300);
  FTree->Load(FRoot);
  FTree->FullExpand();
  FTree->SetFocus();
  vcl::Application()->ProcessMessages();
  const vcl::TColorRef background = vcl::ColorToRGB(FTree->Color());
  // Whether anything but the background shows in the row of AComponent's node.
  const auto shows = [&](TQvHierarchicalComponent* AComponent) {
    FTree->Repaint();
    const vcl::TRect row = FTree->GetDisplayRect(NodeOf(AComponent));
    if (row.IsEmpty() || row.Top < 0 || row.Bottom > FTree->ClientHeight()) return false;
    for (vcl::Integer x = 0; x < FTree->ClientWidth(); ++x)
      for (vcl::Integer y = row.Top + 2; y < row.Bottom - 2; ++y)
        if (FWs.PixelAt(FTree->Handle(), {x, y}) != background) return true;
    return false;
  };
  FWs.PressKey(vcl::VK_END);
  vcl::Application()->ProcessMessages();
  ASSERT_EQ(FTree->FocusedNode(), NodeOf(deepest));
  EXPECT_TRUE(shows(deepest)) << "the deepest node in sight";
  FWs.PressKey(vcl::VK_HOME);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(shows(FRoot)) << "the root in sight again";
  FTree->SetTopRow(FTree->VisibleCount());  // the last rows into sight, the view left where it is
  EXPECT_FALSE(shows(deepest->Parent())) << "far off to the right";
  // Clicks on the horizontal scroll bar's track, right of its thumb, take the view to its right end.
  const vcl::TRect inWindow = vcl::GetClientInWindow(FTree->Handle());
  for (int i = 0; i < 20; ++i) {
    vcl::TRect bar, left, thumb, right;
    ASSERT_TRUE(vcl::GetScrollBarParts(FTree->Handle(), vcl::SB_HORZ, bar, left, thumb, right));
    if (thumb.Right + 1 >= right.Left) break;
    FWs.Click(FTree->Handle(), {(thumb.Right + right.Left) / 2 - inWindow.Left, (bar.Top + bar.Bottom) / 2 - inWindow.Top});
    vcl::Application()->ProcessMessages();
  }
  FTree->SetTopRow(FTree->VisibleCount());  // the last row into sight, the view left where it is
  EXPECT_TRUE(shows(deepest)) << "scrolled to the right end";
}

}  // namespace
}  // namespace businessui::componenttreetest
