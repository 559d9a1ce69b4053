// The tree view of the visual layer: nodes made on demand, rows of the expanded part, selection by
// keys and clicks, custom drawing.
#include <gtest/gtest.h>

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
    auto* t = new vcl::TTreeView(Form);
    t->SetName(u"Tree");
    t->SetBounds(10, 10, 200, 150);
    t->SetParent(Form);
    t->OnExpanding = {&Loader, &TLoader::Expanding};
    Form->Show();
    return t;
  }
  TLoader Loader;
};

TEST_F(TreeViewTest, ChildrenAreMadeWhenANodeIsFirstExpanded) {
  vcl::TTreeView* t = NewTree();
  vcl::TTreeNode* root = t->Items()->Add(nullptr, u"A");
  root->SetHasChildren(true);
  EXPECT_EQ(root->Count(), 0);
  EXPECT_EQ(t->VisibleNodes().size(), 1u);
  root->Expand(false);
  EXPECT_EQ(Loader.Calls, 1);
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(t->VisibleNodes().size(), 4u);
  root->Collapse(false);
  root->Expand(false);
  EXPECT_EQ(Loader.Calls, 2);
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
  Loader.Allow = false;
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
    WS.PressKey(s.Key);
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
  WS.Click(t->Handle(), {text.Left - t->Indent() / 2 - 2, mid});
  Pump();
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(t->Selected(), nullptr);
  WS.Click(t->Handle(), {text.Left + 3, mid});
  Pump();
  EXPECT_EQ(t->Selected(), a);
  // Collapsing a node with the selection inside moves the selection to it.
  t->SetSelected(a->Item(1));
  a->Collapse(false);
  EXPECT_EQ(t->Selected(), a);
}

TEST_F(TreeViewTest, DeletingANodeDropsTheSelectionInside) {
  vcl::TTreeView* t = NewTree();
  vcl::TTreeNode* a = t->Items()->Add(nullptr, u"A");
  a->SetHasChildren(true);
  a->Expand(false);
  t->SetSelected(a->Item(0));
  int changes = 0;
  struct TCounter : vcl::TObject {
    int* N;
    void Changed(vcl::TObject*, vcl::TTreeNode*) { ++*N; }
  } counter;
  counter.N = &changes;
  t->OnChange = {&counter, &TCounter::Changed};
  a->Delete();
  EXPECT_EQ(t->Selected(), nullptr);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(t->Items()->Count(), 0);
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
  EXPECT_EQ(WS.PixelAt(t->Handle(), {r.Left + 1, r.Top + 1}), vcl::ColorToRGB(vcl::clRed));
}

}  // namespace
