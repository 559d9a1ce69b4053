// The platform's virtual string tree (two columns under a shown header, several nodes selectable)
// beside a list view, with the handlers a program puts on them: the nodes are made as the tree
// asks for them (each says whether it has children, and how many when it opens), Delete removes
// the focused node, a dragged node moves where it is dropped (the tree's own move), a click on the
// header sorts nothing but is heard; the list view (owner data) shows the children of the focused
// node, and a double click on one of them focuses it in the tree.
//
// After every step: the focused node is one of the tree's nodes and the last one it announced
// (OnFocusChanged); the selected nodes are its nodes and as many as it counts; each node's index is
// its place among its siblings; the rows are the nodes under expanded ones, in order, each at the
// row the tree gives it and back, and the top row lies within them; the list holds as many rows as
// the focused node has children.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Monkey.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "components/QALVirtualStringTree.h"
#include "ui/ListView.h"

namespace {

using monkey::Integer;
using monkey::String;
using monkey::TSession;
using monkey::TStep;
using qvcl::Cardinal;
using qvcl::PVirtualNode;

class TVirtualTreeScene : public monkey::TTreeBesideListScene {
 public:
  ~TVirtualTreeScene() override { FreeForm(); }

  void Open() override {
    auto* form = NewForm();
    FTree = new qcl::TQALVirtualStringTree(form);
    PlaceTree(form, FTree, 300);
    FTree->SetNodeDataSize(sizeof(Integer));
    FTree->Header()->AddColumn(u"Uzel", 180);
    FTree->Header()->AddColumn(u"Větví", 80);
    FTree->Header()->SetVisible(true);
    FTree->SetMultiSelect(true);
    FTree->OnInitNode = {this, &TVirtualTreeScene::InitNode};
    FTree->OnInitChildren = {this, &TVirtualTreeScene::InitChildren};
    FTree->OnGetText = {this, &TVirtualTreeScene::GetText};
    FTree->OnFocusChanged = {this, &TVirtualTreeScene::FocusChanged};
    FTree->OnExpanded = {this, &TVirtualTreeScene::Reshown};
    FTree->OnCollapsed = {this, &TVirtualTreeScene::Reshown};
    FTree->OnNodeMoved = {this, &TVirtualTreeScene::Reshown};
    FTree->OnDragAllowed = {this, &TVirtualTreeScene::DragAllowed};
    FTree->OnKeyDown = {this, &TVirtualTreeScene::TreeKeyDown};
    PlaceList(form, {{u"Uzel", 140}});
    FAnnounced = nullptr;
    FTree->SetRootNodeCount(5);
    ShowForm(form);
  }

  void Check(const TStep&, TSession& ASession) override {
    if (!Form()) return;
    std::vector<PVirtualNode> all, shown;
    Integer selected = 0;
    for (PVirtualNode n = FTree->GetFirst(); n; n = FTree->GetNext(n)) {
      all.push_back(n);
      if (FTree->Selected(n)) ++selected;
    }
    const auto has = [&](PVirtualNode ANode) { return std::find(all.begin(), all.end(), ANode) != all.end(); };
    // Indexes and the shown rows, from the nodes themselves.
    const auto visit = [&](auto& ASelf, PVirtualNode AParent, bool AShown) -> void {
      Cardinal i = 0;
      for (PVirtualNode n = FTree->GetFirstChild(AParent); n; n = FTree->GetNextSibling(n), ++i) {
        if (n->Index != i)
          ASession.Fail("a node's index is not its place", Name(n) + " has the index " + std::to_string(n->Index) +
                                                               " at place " + std::to_string(i));
        if (AShown) shown.push_back(n);
        ASelf(ASelf, n, AShown && FTree->Expanded(n));
      }
    };
    visit(visit, FTree->RootNode(), true);
    PVirtualNode focused = FTree->FocusedNode();
    if (focused && !has(focused)) ASession.Fail("the focused node is no node of the tree", "it is gone");
    if (focused != FAnnounced)
      ASession.Fail("the tree's focus was not announced",
                    "the tree focuses " + Name(focused) + ", its last OnFocusChanged announced " +
                        (FAnnounced && !has(FAnnounced) ? std::string("a node now gone") : Name(FAnnounced)));
    if (selected != FTree->SelectedCount())
      ASession.Fail("the tree counts other selected nodes than it marks",
                    std::to_string(selected) + " nodes are marked selected, the tree counts " +
                        std::to_string(FTree->SelectedCount()));
    if (PVirtualNode first = FTree->GetFirstSelected(); first && !has(first))
      ASession.Fail("a selected node is no node of the tree", "the first selected node is gone");
    if (FTree->VisibleCount() != static_cast<Integer>(shown.size()))
      ASession.Fail("the tree counts other rows than it shows",
                    "the tree counts " + std::to_string(FTree->VisibleCount()) + " rows, its expanded nodes make " +
                        std::to_string(shown.size()));
    for (size_t i = 0; i < shown.size(); ++i) {
      const Integer row = FTree->RowOfNode(shown[i]);
      if (row != static_cast<Integer>(i) || FTree->NodeAtRow(static_cast<Integer>(i)) != shown[i])
        ASession.Fail("a node is not at its row",
                      Name(shown[i]) + " shows in row " + std::to_string(i) + "; the tree gives it row " +
                          std::to_string(row) + " and row " + std::to_string(i) + " to " +
                          Name(FTree->NodeAtRow(static_cast<Integer>(i))));
    }
    if (FTree->NodeAtRow(static_cast<Integer>(shown.size())))
      ASession.Fail("a row past the last shows a node", "row " + std::to_string(shown.size()));
    if (FTree->TopRow() < 0 || (!shown.empty() && FTree->TopRow() >= static_cast<Integer>(shown.size())))
      ASession.Fail("the tree's top row is outside its rows",
                    "top row " + std::to_string(FTree->TopRow()) + " of " + std::to_string(shown.size()));
    CheckListRows(ASession, "the list does not show the focused node's children", Name(focused));
  }

 private:
  std::string Name(PVirtualNode ANode) {
    if (!ANode) return "no node";
    const Integer* id = FTree->GetNodeData<Integer>(ANode);
    return "the node " + std::to_string(id ? *id : -1);
  }

  // ---- the program's handlers ----
  /// Every node gets a number of its own; nodes above the fourth level with an odd number have
  /// children.
  void InitNode(qvcl::TBaseVirtualTree*, PVirtualNode AParent, PVirtualNode ANode, qvcl::TVirtualNodeInitStates& AStates) {
    const Integer id = ++FMade;
    *FTree->GetNodeData<Integer>(ANode) = id;
    if (id % 2 == 1 && FTree->GetNodeLevel(ANode) < 3) AStates |= qvcl::ivsHasChildren;
  }
  void InitChildren(qvcl::TBaseVirtualTree*, PVirtualNode, Cardinal& ACount) { ACount = 2 + FMade % 4; }
  void GetText(qvcl::TBaseVirtualTree*, PVirtualNode ANode, qvcl::TColumnIndex AColumn, String& AText) {
    if (AColumn == 1)
      AText = vcl::IntToStr(static_cast<Integer>(ANode->ChildCount()));
    else
      AText = u"Uzel " + vcl::IntToStr(*FTree->GetNodeData<Integer>(ANode));
  }
  void FocusChanged(qvcl::TBaseVirtualTree*, PVirtualNode ANode, qvcl::TColumnIndex) {
    FAnnounced = ANode;
    ShowChildren();
  }
  void Reshown(qvcl::TBaseVirtualTree*, PVirtualNode) { ShowChildren(); }
  void DragAllowed(qvcl::TBaseVirtualTree*, PVirtualNode, qvcl::TColumnIndex, bool& AAllowed) { AAllowed = true; }
  Integer CurrentChildCount() override {
    PVirtualNode n = FTree->FocusedNode();
    return n ? static_cast<Integer>(n->ChildCount()) : 0;
  }
  void TreeKeyDown(vcl::TObject*, vcl::Word& AKey, vcl::TShiftState AShift) {
    if (AKey != vcl::VK_DELETE || AShift != 0) return;
    if (PVirtualNode n = FTree->FocusedNode()) FTree->DeleteNode(n);
    ShowChildren();
    AKey = 0;
  }
  void ListData(vcl::TObject*, vcl::TListItem* AItem) override {
    PVirtualNode n = FTree->FocusedNode();
    if (!n || AItem->Index() < 0 || AItem->Index() >= static_cast<Integer>(n->ChildCount())) return;
    AItem->SetCaption(FTree->Text(n->Children[static_cast<size_t>(AItem->Index())].get()));
  }
  void ListDblClick(vcl::TObject*) override {
    PVirtualNode n = FTree->FocusedNode();
    const Integer i = FList->ItemIndex();
    if (n && i >= 0 && i < static_cast<Integer>(n->ChildCount())) {
      PVirtualNode child = n->Children[static_cast<size_t>(i)].get();
      FTree->ScrollIntoView(child);
      FTree->SetFocusedNode(child);
    }
  }

  qcl::TQALVirtualStringTree* FTree = nullptr;
  /// The node the tree last announced as focused (compared, never read: it may be gone).
  PVirtualNode FAnnounced = nullptr;
  Integer FMade = 0;
};

}  // namespace

const monkey::TKind& MonkeyKind_vtree() {
  static const monkey::TKind kind{"vtree",
                                  "the platform's virtual string tree, nodes made on demand, beside a list view of "
                                  "the focused node's children",
                                  [](uint64_t) { return std::make_unique<TVirtualTreeScene>(); }};
  return kind;
}
