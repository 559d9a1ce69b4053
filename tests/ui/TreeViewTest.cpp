// The tree view of the visual layer: nodes made on demand, rows of the expanded part, selection by
// keys and clicks, custom drawing, dragging nodes inside the view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FormCloser.h"
#include "VisualTestSupport.h"
#include "base/SysUtils.h"
#include "ui/TreeView.h"

namespace {

using vcl::Integer;
using vcl::String;
using vcltest::U8;

/// Makes three children for every node it is asked to expand, except nodes named "prázdný".
struct TLoader : vcl::TObject {
  int Calls = 0;
  bool Allow = true;
  void Expanding(vcl::TObject*, vcl::TTreeNode* Node, bool& AllowExpansion) {
    ++Calls;
    AllowExpansion = Allow;
    if (!Allow || Node->Count() > 0 || Node->Text() == u"prázdný") return;
    for (int i = 1; i <= 3; ++i) Node->Owner()->AddChild(Node, Node->Text() + u"." + vcl::IntToStr(i))->SetHasChildren(true);
  }
};

class TreeViewTest : public vcltest::VisualTest {
 protected:
  vcl::TTreeView* NewTree() {
    auto* t = new vcl::TTreeView(FOrm);
    t->SetName(u"Tree");
    t->SetBounds(10, 10, 200, 150);
    t->SetParent(FOrm);
    t->OnExpanding = {&FLoader, &TLoader::Expanding};
    FOrm->Show();
    return t;
  }
  TLoader FLoader;
};

TEST_F(TreeViewTest, ChildrenAreMadeWhenANodeIsFirstExpanded) {
  vcl::TTreeView* t = NewTree();
  vcl::TTreeNode* root = t->Items()->Add(nullptr, u"A");
  root->SetHasChildren(true);
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(t->VisibleNodes().size(), 1u);
  root->Expand(false);
  EXPECT_EQ(FLoader.Calls, 1);
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(t->VisibleNodes().size(), 4u);
  root->Collapse(false);
  root->Expand(false);
  EXPECT_EQ(FLoader.Calls, 2);
  EXPECT_EQ(root->Count(), 3);  // made once
  EXPECT_EQ(U8(t->Items()->Item(2)->Text()), "A.2");
  EXPECT_EQ(t->Items()->Count(), 4);
}

TEST_F(TreeViewTest, ANodeWithoutChildrenAfterExpandingLosesItsButton) {
  vcl::TTreeView* t = NewTree();
  vcl::TTreeNode* empty = t->Items()->Add(nullptr, u"prázdný");
  empty->SetHasChildren(true);
  empty->Expand(false);
  EXPECT_FALSE(empty->Expanded());
  EXPECT_FALSE(empty->HasChildren());
  vcl::TTreeNode* refused = t->Items()->Add(nullptr, u"B");
  refused->SetHasChildren(true);
  FLoader.Allow = false;
  refused->Expand(false);
  EXPECT_FALSE(refused->Expanded());
  EXPECT_TRUE(refused->HasChildren());
}

TEST_F(TreeViewTest, KeysWalkTheRowsAndOpenAndCloseNodes) {
  vcl::TTreeView* t = NewTree();
  for (const char16_t* name : {u"A", u"B"}) t->Items()->Add(nullptr, name)->SetHasChildren(true);
  t->SetFocus();
  const struct {
    vcl::Word Key;
    const char* Selected;
    size_t Rows;
  } steps[] = {{vcl::VK_DOWN, "A", 2},  {vcl::VK_RIGHT, "A", 5}, {vcl::VK_RIGHT, "A.1", 5}, {vcl::VK_DOWN, "A.2", 5},
               {vcl::VK_LEFT, "A", 5},  {vcl::VK_LEFT, "A", 2},  {vcl::VK_END, "B", 2},     {vcl::VK_HOME, "A", 2}};
  for (const auto& s : steps) {
    FWs.PressKey(s.Key);
    Pump();
    ASSERT_NE(t->Selected(), nullptr) << s.Selected;
    EXPECT_EQ(U8(t->Selected()->Text()), s.Selected);
    EXPECT_EQ(t->VisibleNodes().size(), s.Rows) << s.Selected;
  }
}

TEST_F(TreeViewTest, AClickOnTheButtonTogglesAndOnTheTextSelects) {
  vcl::TTreeView* t = NewTree();
  vcl::TTreeNode* a = t->Items()->Add(nullptr, u"A");
  a->SetHasChildren(true);
  Pump();
  const vcl::TRect text = a->DisplayRect(true);
  const Integer mid = (text.Top + text.Bottom) / 2;
  EXPECT_EQ(t->GetHitTestInfoAt(text.Left - t->Indent() / 2 - 2, mid), vcl::htOnButton);
  FWs.Click(t->Handle(), {text.Left - t->Indent() / 2 - 2, mid});
  Pump();
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(t->Selected(), nullptr);
  FWs.Click(t->Handle(), {text.Left + 3, mid});
  Pump();
  EXPECT_EQ(t->Selected(), a);
  // Collapsing a node with the selection inside moves the selection to it.
  t->SetSelected(a->Item(1));
  a->Collapse(false);
  EXPECT_EQ(t->Selected(), a);
}

// A disabled tree shows its items greyed, as a disabled list or edit does.
TEST_F(TreeViewTest, ADisabledTreeGreysItsItems) {
  vcl::TTreeView* t = NewTree();
  vcl::TTreeNode* a = t->Items()->Add(nullptr, u"Účty odběratelů");
  const auto ink = [&](vcl::TColor AColor) {
    const vcl::TRect r = a->DisplayRect(true);
    int found = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x) found += FWs.PixelAt(t->Handle(), {x, y}) == vcl::ColorToRGB(AColor);
    return found;
  };
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    t->SetEnabled(enabled);
    Pump();
    EXPECT_EQ(ink(vcl::clGrayText) > 0, !enabled);
    EXPECT_EQ(ink(t->Font()->Color()) > 0, enabled);
  }
}

// A press and release anywhere on the tree is its OnClick, as on any control a host hangs a click on;
// the second press of a double click is OnDblClick alone, and a press that becomes a drag or is
// released outside the tree clicks nothing. A click handler may close the form for good.
TEST_F(TreeViewTest, APressAndReleaseOnTheTreeIsItsClick) {
  vcl::TTreeView* t = NewTree();
  t->SetDragMode(vcl::dmAutomatic);
  for (const char16_t* name : {u"A", u"B", u"C"}) t->Items()->Add(nullptr, name);
  vcltest::TEventLog log;
  t->OnClick = {&log, &vcltest::TEventLog::Click};
  t->OnDblClick = {&log, &vcltest::TEventLog::DblClick};
  Pump();
  const vcl::TRect a = t->Items()->Item(0)->DisplayRect(true);
  const vcl::TPoint onA{a.Left + 3, (a.Top + a.Bottom) / 2};
  const vcl::TPoint blank{100, 140};
  const vcl::TPoint onC{t->Items()->Item(2)->DisplayRect(true).Left + 20, t->Items()->Item(2)->DisplayRect(true).Top + 3};
  struct TCase {
    const char* What;
    std::function<void()> Do;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {"on a node's text", [&] { FWs.Click(t->Handle(), onA); }, {"click Tree"}},
      {"on the blank below the nodes", [&] { FWs.Click(t->Handle(), blank); }, {"click Tree"}},
      {"a double click", [&] { FWs.DoubleClick(t->Handle(), onA); }, {"click Tree", "dblclick Tree"}},
      {"a drag onto another node",
       [&] {
         FWs.MouseDown(t->Handle(), onA);
         FWs.MouseMove(t->Handle(), {onA.X, onA.Y + 1}, vcl::ssLeft);
         FWs.MouseMove(t->Handle(), onC, vcl::ssLeft);
         FWs.MouseUp(t->Handle(), onC);
       },
       {}},
      {"released outside the tree",
       [&] {
         FWs.MouseDown(t->Handle(), blank);
         FWs.MouseUp(t->Handle(), {250, 140});
       },
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    log.Clear();
    FWs.Advance(1000);  // no double click with the press before
    c.Do();
    Pump();
    EXPECT_EQ(log.Lines, c.Lines);
  }
  mvtest::TFormCloser closer(&FOrm);
  t->OnClick = {&closer, &mvtest::TFormCloser::Close};
  FWs.Advance(1000);
  FWs.Click(t->Handle(), onA);
  Pump();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(FOrm, nullptr);
}

// A program that deletes the selected node, or reads a node's children afresh while one of them
// is selected (DeleteChildren, as a refresh does), moves the selection off the nodes that go and
// announces where it went, once they are gone: a view beside the tree that follows OnChange shows
// the node the tree selects.
TEST_F(TreeViewTest, DeletingNodesWithTheSelectionInsideAnnouncesWhereTheSelectionWent) {
  struct TFollower : vcl::TObject {
    vcl::TTreeView* Tree = nullptr;
    int Changes = 0;
    vcl::TTreeNode* Announced = nullptr;
    Integer ChildrenThen = -1;
    void Changed(vcl::TObject*, vcl::TTreeNode* Node) {
      ++Changes;
      Announced = Node;
      ChildrenThen = Node ? Node->Count() : -1;  // what a list of its children would show
    }
  };
  struct Case {
    const char* what;
    bool children;  // DeleteChildren of A, else Delete of A
  };
  for (const Case c : {Case{"the node deleted", false}, Case{"the node's children deleted", true}}) {
    SCOPED_TRACE(c.what);
    vcl::TTreeView* t = NewTree();
    vcl::TTreeNode* a = t->Items()->Add(nullptr, u"A");
    a->SetHasChildren(true);
    a->Expand(false);
    TFollower follower;
    follower.Tree = t;
    t->OnChange = {&follower, &TFollower::Changed};
    // The user selects A's second child with a click on its text.
    const vcl::TRect r = a->Item(1)->DisplayRect(true);
    FWs.Click(t->Handle(), {r.Left + 2, r.Top + 2});
    vcl::Application()->ProcessMessages();
    ASSERT_EQ(t->Selected(), a->Item(1));
    follower.Changes = 0;
    if (c.children)
      a->DeleteChildren();
    else
      a->Delete();
    vcl::TTreeNode* expected = c.children ? a : nullptr;
    EXPECT_EQ(t->Selected(), expected);
    EXPECT_EQ(follower.Changes, 1) << "the move is announced once";
    EXPECT_EQ(follower.Announced, expected);
    if (c.children) EXPECT_EQ(follower.ChildrenThen, 0) << "announced once the children are gone";
    t->Free();
  }
}

TEST_F(TreeViewTest, CustomDrawingColoursTheItemBeforeItIsPainted) {
  vcl::TTreeView* t = NewTree();
  t->Items()->Add(nullptr, u"červený");
  struct TPainter : vcl::TObject {
    void Draw(vcl::TCustomTreeView* Sender, vcl::TTreeNode*, vcl::TCustomDrawState, bool&) {
      Sender->Canvas()->Brush()->SetColor(vcl::clRed);
    }
  } painter;
  t->OnCustomDrawItem = {&painter, &TPainter::Draw};
  t->Repaint();
  Pump();
  const vcl::TRect r = t->Items()->GetFirstNode()->DisplayRect(true);
  EXPECT_EQ(FWs.PixelAt(t->Handle(), {r.Left + 1, r.Top + 1}), vcl::ColorToRGB(vcl::clRed));
}

// A custom drawing handler that deletes the node it is handed (or its neighbours): the paint ends
// with nothing of the deleted nodes drawn, and the nodes left are painted anew.
TEST_F(TreeViewTest, ACustomDrawingHandlerThatDeletesNodesEndsThePaintAndPaintsAnew) {
  struct TDeleter : vcl::TObject {
    bool Next = false;  // the node below, else the node itself
    int Deleted = 0;
    std::vector<std::string> Drawn;
    void Draw(vcl::TCustomTreeView*, vcl::TTreeNode* ANode, vcl::TCustomDrawState, bool&) {
      Drawn.push_back(U8(ANode->Text()));
      if (Deleted > 0) return;
      ++Deleted;
      if (!Next) ANode->Delete();
      else if (vcl::TTreeNode* next = ANode->GetNextSibling()) next->Delete();
    }
  };
  for (const bool next : {false, true}) {
    SCOPED_TRACE(next ? "the node below" : "the node itself");
    vcl::TTreeView* t = NewTree();
    for (const char16_t* text : {u"a", u"b", u"c"}) t->Items()->Add(nullptr, text);
    Pump();
    TDeleter deleter;
    deleter.Next = next;
    t->OnCustomDrawItem = {&deleter, &TDeleter::Draw};
    t->Repaint();
    Pump();
    EXPECT_EQ(deleter.Deleted, 1);
    EXPECT_EQ(t->Items()->Count(), 2);
    // The nodes left were drawn after the change, each once.
    const std::vector<std::string> left = next ? std::vector<std::string>{"a", "c"} : std::vector<std::string>{"b", "c"};
    ASSERT_GE(deleter.Drawn.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(deleter.Drawn.end() - 2, deleter.Drawn.end()), left);
    t->Free();
  }
}

/// Records a drag's events; accepts a target only over a node other than the dragged one.
struct TDragRecorder : vcl::TObject {
  std::vector<std::string> Events;
  bool Refuse = false;
  void DragOver(vcl::TObject* Sender, vcl::TObject* Source, Integer X, Integer Y, vcl::TDragState State, bool& Accept) {
    auto* tree = static_cast<vcl::TCustomTreeView*>(Sender);
    vcl::TTreeNode* over = tree->GetNodeAt(X, Y);
    Accept = !Refuse && Source == Sender && over && over != tree->DragNode();
    if (State != vcl::dsDragMove) Events.push_back(State == vcl::dsDragEnter ? "enter" : "leave");
  }
  void DragDrop(vcl::TObject* Sender, vcl::TObject*, Integer X, Integer Y) {
    vcl::TTreeNode* over = static_cast<vcl::TCustomTreeView*>(Sender)->GetNodeAt(X, Y);
    Events.push_back("drop on " + (over ? U8(over->Text()) : std::string("nothing")));
  }
  void EndDrag(vcl::TObject* Sender, vcl::TObject* Target, Integer, Integer) {
    Events.push_back(Target == Sender ? "end taken" : "end refused");
  }
};

TEST_F(TreeViewTest, ANodePressedAndMovedPastTheThresholdDragsItsPictureToATargetThatAccepts) {
  vcl::TTreeView* t = NewTree();
  t->SetDragMode(vcl::dmAutomatic);
  for (const char16_t* name : {u"A", u"B", u"C"}) t->Items()->Add(nullptr, name);
  TDragRecorder recorder;
  Pump();
  const auto mid = [&](Integer AIndex) {
    const vcl::TRect r = t->Items()->Item(AIndex)->DisplayRect(true);
    return vcl::TPoint{r.Left + 3, (r.Top + r.Bottom) / 2};
  };
  struct TCase {
    const char* What;
    bool Handlers;
    bool Refuse;
    Integer To;       // node index the mouse goes to; -1: a few pixels only
    bool Escape;      // Escape before the release
    std::vector<std::string> Events;
  };
  const TCase cases[] = {
      {"onto another node", true, false, 2, false, {"enter", "drop on C", "end taken"}},
      {"onto itself", true, false, 0, false, {"enter", "end refused"}},
      {"refused by the handler", true, true, 1, false, {"enter", "end refused"}},
      {"without handlers nothing takes it", false, false, 2, false, {}},
      {"within the threshold it stays a click", true, false, -1, false, {}},
      {"Escape cancels", true, false, 2, true, {"enter", "end refused"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    recorder.Events.clear();
    recorder.Refuse = c.Refuse;
    t->OnDragOver = c.Handlers ? vcl::TDragOverEvent(&recorder, &TDragRecorder::DragOver) : vcl::TDragOverEvent();
    t->OnDragDrop = c.Handlers ? vcl::TDragDropEvent(&recorder, &TDragRecorder::DragDrop) : vcl::TDragDropEvent();
    t->OnEndDrag = c.Handlers ? vcl::TEndDragEvent(&recorder, &TDragRecorder::EndDrag) : vcl::TEndDragEvent();
    FWs.Advance(1000);  // no double click with the press before
    const vcl::TPoint from = mid(0);
    const vcl::TPoint to = c.To < 0 ? vcl::TPoint{from.X + 3, from.Y + 2} : vcl::TPoint{mid(c.To).X + 20, mid(c.To).Y};
    FWs.MouseDown(t->Handle(), from);
    Pump();
    EXPECT_EQ(t->Selected(), t->Items()->Item(0)) << "the press selects the node";
    FWs.MouseMove(t->Handle(), {from.X, from.Y + 1}, vcl::ssLeft);
    FWs.MouseMove(t->Handle(), to, vcl::ssLeft);
    Pump();
    EXPECT_EQ(t->Dragging(), c.To >= 0);
    if (t->Dragging()) {
      EXPECT_EQ(t->DragNode(), t->Items()->Item(0));
      const bool accepted = c.Handlers && !c.Refuse && c.To > 0;
      EXPECT_EQ(t->DropTarget(), accepted ? t->Items()->Item(c.To) : nullptr);
      // The node's picture follows the mouse, keeping the point where it was taken under it.
      const vcl::TRect picture = t->DragImageRect();
      EXPECT_TRUE(picture.Contains(to)) << picture.Left << "," << picture.Top;
      EXPECT_EQ(to.X - picture.Left, from.X - (t->Items()->Item(0)->DisplayRect(true).Left));
      // Right of the target's text the row is blank but for the picture's text.
      int ink = 0;
      for (Integer y = picture.Top; y < picture.Bottom; ++y)
        for (Integer x = picture.Left; x < picture.Right; ++x)
          if (FWs.PixelAt(t->Handle(), {x, y}) == vcl::ColorToRGB(t->Font()->Color())) ++ink;
      EXPECT_GT(ink, 0) << "the node's text is drawn in the picture";
    }
    if (c.Escape) {
      FWs.PressKey(vcl::VK_ESCAPE);
      Pump();
      EXPECT_FALSE(t->Dragging());
    }
    FWs.MouseUp(t->Handle(), to);
    Pump();
    EXPECT_FALSE(t->Dragging());
    EXPECT_EQ(t->DropTarget(), nullptr);
    EXPECT_TRUE(t->DragImageRect().IsEmpty());
    EXPECT_EQ(recorder.Events, c.Events);
    EXPECT_EQ(t->Items()->Count(), 3) << "the view moves nothing itself";
  }
}

TEST_F(TreeViewTest, ADraggedNodeThatIsDeletedEndsTheDragWithoutEvents) {
  vcl::TTreeView* t = NewTree();
  t->SetDragMode(vcl::dmAutomatic);
  for (const char16_t* name : {u"A", u"B"}) t->Items()->Add(nullptr, name);
  TDragRecorder recorder;
  t->OnDragOver = {&recorder, &TDragRecorder::DragOver};
  t->OnEndDrag = {&recorder, &TDragRecorder::EndDrag};
  Pump();
  const vcl::TRect a = t->Items()->Item(0)->DisplayRect(true), b = t->Items()->Item(1)->DisplayRect(true);
  FWs.MouseDown(t->Handle(), {a.Left + 3, a.Top + 3});
  FWs.MouseMove(t->Handle(), {b.Left + 30, b.Top + 3}, vcl::ssLeft);
  Pump();
  ASSERT_TRUE(t->Dragging());
  t->Items()->Item(0)->Delete();
  EXPECT_FALSE(t->Dragging());
  EXPECT_EQ(t->DragNode(), nullptr);
  FWs.MouseUp(t->Handle(), {b.Left + 30, b.Top + 3});
  Pump();
  EXPECT_EQ(recorder.Events, std::vector<std::string>{"enter"});
}

}  // namespace
