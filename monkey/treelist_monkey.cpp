// The component library's tree view beside a list view, with the handlers a program puts on them:
// the tree loads a node's children when it is expanded and drops them when it is collapsed (so
// they are read afresh next time), Delete removes the selected node, Backspace reads the selected
// node's siblings afresh, a node dragged onto another
// moves under it; the list view (owner data) shows the children of the selected node, and a double
// click on one of them selects it in the tree.
//
// After every step: the tree's selection is one of its nodes, shown (every node above it
// expanded), and the last one the tree announced (OnChange); the rows the tree says are shown are
// its expanded nodes in order, and its top row is one of them; the list holds as many rows as the
// selected node has children, and its current row and top row lie within them.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Monkey.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "components/QCLTreeView.h"
#include "ui/ListView.h"

namespace {

using monkey::Integer;
using monkey::Narrow;
using monkey::String;
using monkey::TSession;
using monkey::TStep;

class TTreeListScene : public monkey::TTreeBesideListScene {
 public:
  ~TTreeListScene() override { FreeForm(); }

  void Open() override {
    auto* form = NewForm();
    FTree = new qcl::TQCLTreeView(form);
    PlaceTree(form, FTree, 260);
    FTree->SetDragMode(vcl::dmAutomatic);
    FTree->OnExpanding = {this, &TTreeListScene::Expanding};
    FTree->OnCollapsed = {this, &TTreeListScene::Collapsed};
    FTree->OnExpanded = {this, &TTreeListScene::Expanded};
    FTree->OnChange = {this, &TTreeListScene::Changed};
    FTree->OnKeyDown = {this, &TTreeListScene::TreeKeyDown};
    FTree->OnDragOver = {this, &TTreeListScene::DragOver};
    FTree->OnDragDrop = {this, &TTreeListScene::DragDrop};
    PlaceList(form, {{u"Název", 150}, {u"Větví", 80}});
    FAnnounced = nullptr;
    for (Integer i = 1; i <= 4; ++i) {
      vcl::TTreeNode* root = FTree->Items()->Add(nullptr, u"Účet " + vcl::IntToStr(i));
      root->SetHasChildren(true);
    }
    ShowForm(form);
  }

  void Check(const TStep&, TSession& ASession) override {
    if (!Form()) return;
    // All nodes, and the shown ones as the tree should have them.
    std::vector<vcl::TTreeNode*> all, shown;
    for (vcl::TTreeNode* n = FTree->Items()->GetFirstNode(); n; n = n->GetNext()) all.push_back(n);
    const auto visit = [&](auto& ASelf, vcl::TTreeNode* AFirst) -> void {
      for (vcl::TTreeNode* n = AFirst; n; n = n->GetNextSibling()) {
        shown.push_back(n);
        if (n->Expanded()) ASelf(ASelf, n->GetFirstChild());
      }
    };
    visit(visit, FTree->Items()->GetFirstNode());
    vcl::TTreeNode* selected = FTree->Selected();
    if (selected && std::find(all.begin(), all.end(), selected) == all.end())
      ASession.Fail("the tree's selection is no node of the tree", "the selected node is gone");
    if (selected != FAnnounced)
      ASession.Fail("the tree's selection was not announced",
                    "the tree selects " + Name(selected) + ", its last OnChange announced " +
                        (std::find(all.begin(), all.end(), FAnnounced) == all.end() && FAnnounced ? "a node now gone"
                                                                                                  : Name(FAnnounced)));
    if (selected)
      for (vcl::TTreeNode* p = selected->Parent(); p; p = p->Parent())
        if (!p->Expanded())
          ASession.Fail("the tree's selection is hidden",
                        "the selected " + Name(selected) + " lies under the collapsed " + Name(p));
    const std::vector<vcl::TTreeNode*>& rows = FTree->VisibleNodes();
    if (rows != shown)
      ASession.Fail("the tree's rows are not its expanded nodes",
                    "the tree shows " + std::to_string(rows.size()) + " rows, its expanded nodes make " +
                        std::to_string(shown.size()));
    if (vcl::TTreeNode* top = FTree->TopItem(); top && std::find(shown.begin(), shown.end(), top) == shown.end())
      ASession.Fail("the tree's top row is no shown node", "the top item is " + Name(top));
    CheckListRows(ASession, "the list does not show the selected node's children", Name(selected));
    if (FList->ItemIndex() < -1 || FList->ItemIndex() >= FList->ItemCount())
      ASession.Fail("the list's current row is outside its rows",
                    "row " + std::to_string(FList->ItemIndex()) + " of " + std::to_string(FList->ItemCount()));
    if (FList->TopIndex() < 0 || (FList->ItemCount() > 0 && FList->TopIndex() >= FList->ItemCount()))
      ASession.Fail("the list's top row is outside its rows",
                    "top row " + std::to_string(FList->TopIndex()) + " of " + std::to_string(FList->ItemCount()));
  }

 private:
  static std::string Name(vcl::TTreeNode* ANode) {
    return ANode ? "the node \"" + Narrow(ANode->Text()) + "\"" : std::string("no node");
  }

  // ---- the program's handlers ----
  /// A node's children are read when it opens: three to five of them, every second one with
  /// children of its own.
  void Expanding(vcl::TObject*, vcl::TTreeNode* ANode, bool& AAllow) {
    if (ANode->Count() > 0 || ANode->Level() >= 3) return;
    const Integer n = 3 + static_cast<Integer>(++FLoads % 3);
    for (Integer i = 1; i <= n; ++i) {
      vcl::TTreeNode* child = FTree->Items()->AddChild(ANode, ANode->Text() + u"." + vcl::IntToStr(i));
      if (i % 2 == 1 && ANode->Level() < 2) child->SetHasChildren(true);
    }
    if (ANode->Count() == 0) AAllow = false;
  }
  /// Closed, a node forgets its children: they are read again when it opens.
  void Collapsed(vcl::TObject*, vcl::TTreeNode* ANode) {
    ANode->DeleteChildren();
    ANode->SetHasChildren(true);
    ShowChildren();
  }
  void Expanded(vcl::TObject*, vcl::TTreeNode*) { ShowChildren(); }
  void Changed(vcl::TObject*, vcl::TTreeNode* ANode) {
    FAnnounced = ANode;
    ShowChildren();
  }
  Integer CurrentChildCount() override {
    vcl::TTreeNode* n = FTree->Selected();
    return n ? n->Count() : 0;
  }
  /// Delete removes the selected node; Backspace reads the selected node's siblings afresh (its
  /// parent's children are dropped and the parent opened again).
  void TreeKeyDown(vcl::TObject*, vcl::Word& AKey, vcl::TShiftState AShift) {
    if (AShift != 0) return;
    vcl::TTreeNode* n = FTree->Selected();
    if (AKey == vcl::VK_DELETE) {
      if (n) n->Delete();
    } else if (AKey == vcl::VK_BACK) {
      if (n && n->Parent()) {
        vcl::TTreeNode* parent = n->Parent();
        parent->DeleteChildren();
        parent->SetHasChildren(true);
        parent->Expand(false);
      }
    } else {
      return;
    }
    ShowChildren();
    AKey = 0;
  }
  void DragOver(vcl::TObject*, vcl::TObject* ASource, Integer X, Integer Y, vcl::TDragState, bool& AAccept) {
    vcl::TTreeNode* target = FTree->GetNodeAt(X, Y);
    vcl::TTreeNode* dragged = FTree->DragNode();
    AAccept = ASource == FTree && target && dragged && target != dragged && !target->HasAsParent(dragged);
  }
  /// The dragged node goes under the node it was dropped on (as a new node, read afresh).
  void DragDrop(vcl::TObject*, vcl::TObject*, Integer X, Integer Y) {
    vcl::TTreeNode* target = FTree->GetNodeAt(X, Y);
    vcl::TTreeNode* dragged = FTree->DragNode();
    if (!target || !dragged || target == dragged || target->HasAsParent(dragged)) return;
    const String text = dragged->Text();
    dragged->Delete();
    vcl::TTreeNode* moved = FTree->Items()->AddChild(target, text);
    moved->SetHasChildren(true);
    FTree->SetSelected(moved);
    ShowChildren();
  }
  void ListData(vcl::TObject*, vcl::TListItem* AItem) override {
    vcl::TTreeNode* n = FTree->Selected();
    if (!n || AItem->Index() < 0 || AItem->Index() >= n->Count()) return;
    vcl::TTreeNode* child = n->Item(AItem->Index());
    AItem->SetCaption(child->Text());
    AItem->SubItems()->Add(vcl::IntToStr(child->Count()));
  }
  void ListDblClick(vcl::TObject*) override {
    vcl::TTreeNode* n = FTree->Selected();
    const Integer i = FList->ItemIndex();
    if (n && i >= 0 && i < n->Count()) FTree->SetSelected(n->Item(i));
  }

  qcl::TQCLTreeView* FTree = nullptr;
  /// The node the tree last announced as selected (compared, never read: it may be gone).
  vcl::TTreeNode* FAnnounced = nullptr;
  Integer FLoads = 0;
};

}  // namespace

const monkey::TKind& MonkeyKind_treelist() {
  static const monkey::TKind kind{"treelist",
                                  "the tree view, loading and dropping children, beside a list view of the "
                                  "selected node's children",
                                  [](uint64_t) { return std::make_unique<TTreeListScene>(); }};
  return kind;
}
