// The component tree view on the headless window system: the moves of the keyboard and of dragging
// as a table of cases (each compared on the components and on the tree's nodes), adding components
// with their default children, the class that does not fit its parent, hidden children, deleting,
// and the read-only tree.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Utf.h"
#include "businessui/ComponentTreeView.h"
#include "core/HeadlessUI.h"
#include "core/QvError.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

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
    form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 300, 400);
    tree = new TQvComponentTreeView(form);
    tree->SetParent(form);
    tree->SetAlign(vcl::alClient);
    root = new TTestNode();
    root->SetName(u"root");
    a = Node<TTestNode>(root, u"A");
    a1 = Node<TTestNode>(a, u"A1");
    a2 = Node<TTestNode>(a, u"A2");
    b = Node<TTestNode>(root, u"B");
    c = Node<TTestNode>(root, u"C");
    c->Movable = false;
    form->Show();
    tree->Load(root);
    tree->FullExpand();
    vcl::Application()->ProcessMessages();
  }
  ~ComponentTree() override {
    form->Free();
    root->Free();
  }

  template <class T>
  T* Node(TQvHierarchicalComponent* AParent, const String& AName) {
    auto* n = new T(root);
    n->SetName(AName);
    if (AParent) AParent->Add(n);
    return n;
  }
  /// The node showing AComponent; null when none does.
  PVirtualNode NodeOf(TQvHierarchicalComponent* AComponent) {
    for (PVirtualNode n = tree->GetFirst(); n; n = tree->GetNext(n))
      if (tree->NodeComponent(n) == AComponent) return n;
    return nullptr;
  }
  /// The structure the tree's nodes show, in the form of Shape.
  String TreeShape(PVirtualNode ANode) {
    String s = tree->Text(ANode);
    tree->SetExpanded(ANode, true);
    if (tree->ChildCount(ANode) == 0) return s;
    s += u"(";
    for (PVirtualNode n = tree->GetFirstChild(ANode); n; n = tree->GetNextSibling(n))
      s += (n == tree->GetFirstChild(ANode) ? u"" : u",") + TreeShape(n);
    return s + u")";
  }
  void Focus(TQvHierarchicalComponent* AComponent) { tree->SetFocusedNode(NodeOf(AComponent)); }
  /// Drags AFrom's row onto AOnto's row: its upper edge (-1), middle (0) or lower edge (1).
  void Drag(TQvHierarchicalComponent* AFrom, TQvHierarchicalComponent* AOnto, int AWhere) {
    const vcl::TRect from = tree->GetDisplayRect(NodeOf(AFrom));
    const vcl::TRect to = tree->GetDisplayRect(NodeOf(AOnto));
    const vcl::Integer y = AWhere < 0 ? to.Top + 1 : AWhere > 0 ? to.Bottom - 2 : (to.Top + to.Bottom) / 2;
    ws.MouseDown(tree->Handle(), {60, from.Top + 5});
    ws.MouseMove(tree->Handle(), {60, from.Top + 15}, vcl::ssLeft);
    ws.MouseMove(tree->Handle(), {60, y}, vcl::ssLeft);
    ws.MouseUp(tree->Handle(), {60, y});
    vcl::Application()->ProcessMessages();
  }

  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed{&ws};
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installedUi{&ui};
  vcl::TForm* form;
  TQvComponentTreeView* tree;
  TTestNode* root = nullptr;
  TTestNode *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr, *c = nullptr;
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
  for (TTestNode* n : {a, a1, a2, b, c})
    if (vcl::StringToUtf8(n->Name()) == m.Focused) focused = n;
  Focus(focused);
  tree->SetReadOnly(m.ReadOnly);
  EXPECT_EQ(tree->MoveFocusedNode(m.Direction), m.Moved);
  EXPECT_EQ(vcl::StringToUtf8(Shape(root)), m.Shape);
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(tree->GetFirst())), m.Shape);
  EXPECT_EQ(tree->FocusedNode(), NodeOf(focused)) << "the moved node keeps the focus";
  ASSERT_EQ(ui.MessageBoxes().size(), m.Moved ? 0u : 1u);
  if (!m.Moved) {
    EXPECT_EQ(ui.MessageBoxes()[0].Caption, u"Upozornění");
    EXPECT_EQ(ui.MessageBoxes()[0].Text, u"Požadovaný přesun není možné provést.");
    EXPECT_EQ(ui.MessageBoxes()[0].Type, core::mdWarning);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ComponentTreeMoves, ::testing::ValuesIn(kMoves),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ComponentTree, ANodeNeverGoesIntoALeaf) {
  Node<TLeafNode>(a, u"L");
  auto* m = Node<TLeafNode>(a, u"M");
  tree->Load(root);
  tree->FullExpand();
  Focus(m);
  EXPECT_FALSE(tree->MoveFocusedNode(mdRight)) << "into the leaf before it";
  EXPECT_EQ(vcl::StringToUtf8(Shape(root)), "root(A(A1,A2,L,M),B,C)");
  EXPECT_TRUE(tree->MoveFocusedNode(mdLeft)) << "a leaf may stand under the root";
  EXPECT_EQ(vcl::StringToUtf8(Shape(root)), "root(A(A1,A2,L),M,B,C)");
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(tree->GetFirst())), "root(A(A1,A2,L),M,B,C)");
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
    for (TTestNode* n : {root, a, a1, a2, b, c})
      if (vcl::StringToUtf8(n->Name()) == AName) return n;
    return nullptr;
  };
  // C cannot change position: the cases that drag C use a movable C.
  c->Movable = true;
  Drag(find(d.Dragged), find(d.Onto), d.Where);
  EXPECT_EQ(vcl::StringToUtf8(Shape(root)), d.Shape);
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(tree->GetFirst())), d.Shape);
  EXPECT_FALSE(tree->Dragging());
}

INSTANTIATE_TEST_SUITE_P(Table, ComponentTreeDrops, ::testing::ValuesIn(kDrops),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ComponentTree, TheRootAndAReadOnlyTreeCannotBeDragged) {
  Drag(root, b, 1);
  EXPECT_EQ(vcl::StringToUtf8(Shape(root)), "root(A(A1,A2),B,C)");
  tree->SetReadOnly(true);
  Drag(b, a, -1);
  EXPECT_EQ(vcl::StringToUtf8(Shape(root)), "root(A(A1,A2),B,C)");
}

TEST_F(ComponentTree, AddingAGroupBuildsItsDefaultChildrenFiringBothEventsForEach) {
  struct TCounter {
    int created = 0, added = 0;
    void Created(vcl::TObject*, TQvHierarchicalComponent*) { ++created; }
    void Added(vcl::TObject*, PVirtualNode) { ++added; }
  } counter;
  tree->AfterCreateComponent = TQvAfterCreateComponentEvent(&counter, &TCounter::Created);
  tree->AfterAddComponent = TQvAfterAddComponentEvent(&counter, &TCounter::Added);
  Focus(b);
  PVirtualNode group = tree->AddComponentToFocusedNode(TGroupNode::StaticClass());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(counter.created, 3);
  EXPECT_EQ(counter.added, 3);
  EXPECT_EQ(tree->FocusedNode(), group) << "the new group is focused again after its children";
  EXPECT_TRUE(tree->Selected(group));
  EXPECT_EQ(tree->LastInsertedClass(), TLeafNode::StaticClass());
  TQvHierarchicalComponent* made = tree->NodeComponent(group);
  EXPECT_EQ(made->Owner(), root);
  EXPECT_EQ(vcl::StringToUtf8(Shape(b)), "B((,))") << "a group of two unnamed leaves";
  EXPECT_EQ(tree->ChildCount(group), 2u);
}

TEST_F(ComponentTree, AClassThatDoesNotFitItsParentRaises2603AndAddsNothing) {
  auto* leaf = Node<TLeafNode>(a, u"L");
  tree->Load(root);
  tree->FullExpand();
  try {
    tree->AddComponentToNode(NodeOf(leaf), TTestNode::StaticClass());
    FAIL() << "no error";
  } catch (const core::QvError& E) {
    EXPECT_EQ(E.HelpContext(), 2603);
    EXPECT_EQ(E.Message(), u"Třídu TTestNode není možné zařadit do třídy TLeafNode!");
  }
  EXPECT_EQ(leaf->Count(), 0);
  EXPECT_EQ(tree->ChildCount(NodeOf(leaf)), 0u);
}

TEST_F(ComponentTree, AHiddenChildGetsNoNodeAndDoesNotCountAsChildren) {
  struct THider {
    TQvHierarchicalComponent* hidden;
    void IsHidden(vcl::TObject*, TQvHierarchicalComponent* C, bool& R) { R = C == hidden; }
  } hider{a2};
  tree->OnNodeIsHidden = TQvComponentTreeViewNodeTestEvent(&hider, &THider::IsHidden);
  tree->Load(root);
  tree->FullExpand();
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(tree->GetFirst())), "root(A(A1),B,C)");
  hider.hidden = a1;
  auto* only = Node<TTestNode>(b, u"B1");
  hider.hidden = only;
  tree->Load(root);
  EXPECT_FALSE(tree->HasChildren(NodeOf(b))) << "B's only child is hidden";
}

TEST_F(ComponentTree, DeletingFreesTheComponentUnlessItOrTheTreeRefuses) {
  Focus(root);
  tree->DeleteFocusedNode();
  EXPECT_EQ(root->Count(), 3) << "the root stays";
  b->Deletable = false;
  Focus(b);
  tree->DeleteFocusedNode();
  EXPECT_NE(NodeOf(b), nullptr);
  tree->SetReadOnly(true);
  Focus(a2);
  tree->DeleteFocusedNode();
  EXPECT_NE(NodeOf(a2), nullptr);
  tree->SetReadOnly(false);
  tree->DeleteFocusedNode();
  EXPECT_EQ(vcl::StringToUtf8(Shape(root)), "root(A(A1),B,C)");
  EXPECT_EQ(vcl::StringToUtf8(TreeShape(tree->GetFirst())), "root(A(A1),B,C)");
  EXPECT_EQ(tree->AddComponentToFocusedNode(TTestNode::StaticClass()), nullptr) << "no node is focused any more";
}

}  // namespace
}  // namespace businessui::componenttreetest
