// The hierarchical component (children, positions, copying, streaming order) and the component holder.
#include "business/BaseObjects.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QvError.h"

namespace {

using namespace business;

int gAlive = 0;

class TNode : public TQvHierarchicalComponent {
  VCL_CLASS(TNode, TQvHierarchicalComponent)
 public:
  TNode() { ++gAlive; }
  ~TNode() override { --gAlive; }
  vcl::String GetDisplayName() override { return Name(); }
  std::vector<std::string> Log;
  void ParentChanging(TQvHierarchicalComponent* ANewParent) override {
    Log.push_back(ANewParent ? "changing to " + vcl::StringToUtf8(ANewParent->Name()) : "changing to none");
  }
  void ParentChanged() override { Log.push_back("changed"); }
};

class TLeaf : public TNode {
  VCL_CLASS(TLeaf, TNode)
};

TNode* Node(const char16_t* AName) {
  auto* n = new TNode();
  n->SetName(AName);
  return n;
}

int CodeOf(const std::function<void()>& AProc) {
  try {
    AProc();
  } catch (const core::QvError& e) {
    return e.ErrorCode();
  }
  return 0;
}

std::vector<vcl::String> Names(const TQvHierarchicalComponent& AParent) {
  std::vector<vcl::String> names;
  AParent.GetChildren([&](vcl::TComponent* AC) { names.push_back(AC->Name()); });
  return names;
}

TEST(HierarchicalComponent, ChildrenAndTheirErrors) {
  const int before = gAlive;
  TNode* root = Node(u"root");
  EXPECT_EQ(root->IndexOf(root), -1);
  EXPECT_EQ(CodeOf([&] { root->GetItem(0); }), 1753);
  TNode* a = Node(u"a");
  TNode* b = Node(u"b");
  root->Add(a);
  root->Insert(0, b);
  EXPECT_EQ(Names(*root), (std::vector<vcl::String>{u"b", u"a"}));
  EXPECT_EQ(a->Parent(), root);
  EXPECT_EQ(a->GetParentComponent(), root);
  EXPECT_TRUE(a->HasParent());
  EXPECT_EQ(a->Log, (std::vector<std::string>{"changing to root", "changed"}));
  EXPECT_EQ(CodeOf([&] { root->Add(a); }), 1754);
  TNode* unplaced = Node(u"x");
  EXPECT_THROW(root->Insert(5, unplaced), vcl::EListError);
  EXPECT_EQ(CodeOf([&] { root->Delete(2); }), 1753);
  EXPECT_EQ(CodeOf([&] { root->Delete(-1); }), 1753);
  EXPECT_THROW(root->GetItem(2), vcl::EListError);
  TNode* stranger = Node(u"s");
  EXPECT_EQ(CodeOf([&] { root->Remove(stranger); }), 1755);

  // A deleted child lives on as a root; freeing the parent does not free it.
  root->Remove(a);
  EXPECT_EQ(a->Parent(), nullptr);
  EXPECT_EQ(a->ItemIndex(), -1);
  root->Free();
  EXPECT_EQ(gAlive, before + 3) << "a, the stranger and the unplaced x remain";
  a->Free();
  stranger->Free();
  unplaced->Free();
  EXPECT_EQ(gAlive, before);
}

TEST(HierarchicalComponent, ItemIndexIsClampedAndStreamingKeepsTheOrder) {
  TNode* root = Node(u"root");
  for (const char16_t* n : {u"a", u"b", u"c"}) root->Add(Node(n));
  root->GetItem(2)->SetItemIndex(-5);
  EXPECT_EQ(Names(*root), (std::vector<vcl::String>{u"c", u"a", u"b"}));
  root->GetItem(0)->SetItemIndex(99);
  EXPECT_EQ(Names(*root), (std::vector<vcl::String>{u"a", u"b", u"c"}));
  root->SetChildOrder(root->GetItem(2), 1);
  EXPECT_EQ(Names(*root), (std::vector<vcl::String>{u"a", u"c", u"b"}));
  TNode* other = Node(u"other");
  TQvHierarchicalComponent* moved = root->GetItem(0);
  moved->SetParentComponent(other);
  EXPECT_EQ(moved->Parent(), other);
  EXPECT_EQ(root->Count(), 2);
  moved->SetParentComponent(nullptr);
  EXPECT_EQ(other->Count(), 0);
  TNode* lone = Node(u"lone");
  lone->SetItemIndex(3);  // no parent: nothing happens
  EXPECT_EQ(lone->ItemIndex(), -1);
  lone->Free();
  const int before = gAlive;
  root->Free();
  EXPECT_EQ(gAlive, before - 3) << "the root and its two children";
  other->Free();
  moved->Free();
}

TEST(HierarchicalComponent, AssignCopiesEveryLevelWithTheSameClasses) {
  TNode* source = Node(u"src");
  TNode* mid = Node(u"mid");
  source->Add(mid);
  mid->Add(new TLeaf());
  mid->Add(new TLeaf());
  source->Add(Node(u"second"));
  TNode* target = Node(u"target");
  target->Add(Node(u"stale"));
  target->Assign(source);
  ASSERT_EQ(target->Count(), 2);
  EXPECT_NE(target->GetItem(0), mid);
  ASSERT_EQ(target->GetItem(0)->Count(), 2);
  EXPECT_EQ(target->GetItem(0)->GetItem(1)->ClassName(), u"TLeaf");
  EXPECT_EQ(target->GetItem(1)->ClassName(), u"TNode");
  EXPECT_EQ(target->GetItem(0)->Owner(), nullptr);
  vcl::TObject plain;
  EXPECT_THROW(target->Assign(&plain), vcl::EConvertError);
  source->Free();
  target->Free();
}

// A component inserted into itself or into a component below it would make the tree a cycle: it is
// refused as a component inserted twice, and the tree stays as it was.
TEST(HierarchicalComponent, AComponentCannotBecomeItsOwnAncestor) {
  const int before = gAlive;
  TNode* root = Node(u"root");
  TNode* a = Node(u"a");
  TNode* a1 = Node(u"a1");
  root->Add(a);
  a->Add(a1);
  struct TCase {
    const char* Name;
    TNode* Parent;
    TNode* Item;
  } cases[] = {{"itself", root, root}, {"its child", a, root}, {"its grandchild", a1, root}, {"a child into itself", a, a}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CodeOf([&] { c.Parent->Add(c.Item); }), 1754);
  }
  // Given a streaming parent below itself, a child is refused where it stands, still its parent's.
  root->Add(Node(u"b"));
  EXPECT_EQ(CodeOf([&] { a->SetParentComponent(a1); }), 1754);
  EXPECT_EQ(a->Parent(), root);
  EXPECT_EQ(Names(*root), (std::vector<vcl::String>{u"a", u"b"}));
  root->GetItem(1)->Free();
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(Names(*root), (std::vector<vcl::String>{u"a"}));
  EXPECT_EQ(Names(*a), (std::vector<vcl::String>{u"a1"}));
  root->Free();
  EXPECT_EQ(gAlive, before);
}

// Assigning a component from a part of its own subtree copies that part, though Clear frees it.
TEST(HierarchicalComponent, AssignFromAPartOfTheOwnTreeCopiesIt) {
  const int before = gAlive;
  TNode* root = Node(u"root");
  TNode* a = Node(u"a");
  root->Add(a);
  a->Add(Node(u"a1"));
  a->Add(new TLeaf());
  a->GetItem(0)->Add(Node(u"deep"));
  root->Assign(a);
  ASSERT_EQ(root->Count(), 2);
  EXPECT_EQ(root->GetItem(0)->Count(), 1);
  EXPECT_EQ(root->GetItem(1)->ClassName(), u"TLeaf");
  root->Free();
  EXPECT_EQ(gAlive, before);
}

// A component whose ParentChanging refuses the change stays where it was: refused as a child it is
// no child (freeing the would-be parent leaves it alone), refused as a root it stays a child.
class TRefusingNode : public TNode {
  VCL_CLASS(TRefusingNode, TNode)
 public:
  bool Refuse = true;
  bool RefuseOnlyAParent = false;  // leaving is let be, coming into a parent refused
  void ParentChanging(TQvHierarchicalComponent* ANewParent) override {
    if (Refuse && (ANewParent || !RefuseOnlyAParent)) throw core::QvError(9, u"refused", core::esFatal);
  }
};

TEST(HierarchicalComponent, ARefusedParentChangeLeavesTheTreeAsItWas) {
  const int before = gAlive;
  TNode* root = Node(u"root");
  root->Add(Node(u"a"));
  auto* refusing = new TRefusingNode();
  EXPECT_EQ(CodeOf([&] { root->Insert(0, refusing); }), 9);
  EXPECT_EQ(Names(*root), (std::vector<vcl::String>{u"a"}));
  EXPECT_EQ(refusing->Parent(), nullptr);
  refusing->Refuse = false;
  root->Insert(0, refusing);
  refusing->Refuse = true;
  EXPECT_EQ(CodeOf([&] { root->Remove(refusing); }), 9);
  EXPECT_EQ(root->IndexOf(refusing), 0);
  EXPECT_EQ(refusing->Parent(), root);
  // Moved within its parent, a child that leaves but refuses to come back stays where it was.
  refusing->RefuseOnlyAParent = true;
  EXPECT_EQ(CodeOf([&] { refusing->SetItemIndex(1); }), 9);
  EXPECT_EQ(root->IndexOf(refusing), 0);
  EXPECT_EQ(refusing->Parent(), root);
  EXPECT_EQ(Names(*root), (std::vector<vcl::String>{refusing->Name(), u"a"}));
  root->Free();  // frees the refusing child with the others
  EXPECT_EQ(gAlive, before);
}

// An Assign whose copy of a child is refused (here the copy refuses its parent, as its class does
// when new) leaves the component with the children it had, and no copy is left over.
TEST(HierarchicalComponent, ARefusedAssignLeavesTheChildrenAsTheyWere) {
  const int before = gAlive;
  TNode* source = Node(u"source");
  source->Add(Node(u"copied"));
  auto* refusing = new TRefusingNode();
  refusing->Refuse = false;
  source->Add(refusing);
  refusing->Refuse = true;
  TNode* target = Node(u"target");
  target->Add(Node(u"kept"));
  EXPECT_EQ(CodeOf([&] { target->Assign(source); }), 9);
  EXPECT_EQ(Names(*target), (std::vector<vcl::String>{u"kept"}));
  target->Free();
  source->Free();
  EXPECT_EQ(gAlive, before);
}

// A child whose ParentChanged raises (after the parent changed) on leaving or on coming into a
// parent: the step is undone, so the child's parent and the parent's list agree, and freeing the
// tree frees the child once.
class TChangedRaisingNode : public TNode {
  VCL_CLASS(TChangedRaisingNode, TNode)
 public:
  enum { kNever, kLeaving, kComing } RaiseWhen = kNever;
  void ParentChanged() override {
    if ((RaiseWhen == kLeaving && !Parent()) || (RaiseWhen == kComing && Parent()))
      throw core::QvError(9, u"refused", core::esFatal);
  }
};

TEST(HierarchicalComponent, AParentChangedThatRaisesUndoesTheStep) {
  struct Row {
    const char* step;
    decltype(TChangedRaisingNode::kNever) raiseWhen;
    bool startsInside;
    std::function<void(TNode* ARoot, TChangedRaisingNode* AChild)> run;
    bool endsInside;
  };
  const Row rows[] = {
      {"Insert", TChangedRaisingNode::kComing, false, [](TNode* ARoot, TChangedRaisingNode* AChild) { ARoot->Insert(0, AChild); }, false},
      {"Remove", TChangedRaisingNode::kLeaving, true, [](TNode* ARoot, TChangedRaisingNode* AChild) { ARoot->Remove(AChild); }, true},
      {"SetItemIndex leaving", TChangedRaisingNode::kLeaving, true,
       [](TNode*, TChangedRaisingNode* AChild) { AChild->SetItemIndex(1); }, true},
      {"SetItemIndex coming back", TChangedRaisingNode::kComing, true,
       [](TNode*, TChangedRaisingNode* AChild) { AChild->SetItemIndex(1); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    const int before = gAlive;
    TNode* root = Node(u"root");
    root->Add(Node(u"a"));
    auto* child = new TChangedRaisingNode();
    if (row.startsInside) root->Insert(0, child);
    child->RaiseWhen = row.raiseWhen;
    EXPECT_EQ(CodeOf([&] { row.run(root, child); }), 9);
    EXPECT_EQ(root->IndexOf(child), row.endsInside ? 0 : -1);
    EXPECT_EQ(child->Parent(), row.endsInside ? root : nullptr);
    EXPECT_EQ(root->Count(), row.endsInside ? 2 : 1);
    child->RaiseWhen = TChangedRaisingNode::kNever;
    if (!row.endsInside) child->Free();
    root->Free();
    EXPECT_EQ(gAlive, before);
  }
}

// A control of the class library, as far as the holder needs one: a parent control.
class TControl : public vcl::TComponent {
  VCL_CLASS(TControl, vcl::TComponent)
 public:
  TControl* ParentControl = nullptr;
  vcl::TComponent* GetParentComponent() const override { return ParentControl; }
  bool HasParent() const override { return ParentControl != nullptr; }
};
class TEdit : public TControl {
  VCL_CLASS(TEdit, TControl)
};

TEST(ComponentHolder, RemembersTheComponentAndHearsWhenItGoes) {
  auto* holder = new TQvComponentHolder();
  auto* edit = new TEdit();
  edit->SetName(u"EditName");
  std::vector<vcl::TComponent*> heard;
  holder->OnFreeNotify = [&](vcl::TObject* ASender, vcl::TComponent* AC) {
    EXPECT_EQ(ASender, holder);
    heard.push_back(AC);
  };
  holder->SetComponent(edit);
  EXPECT_EQ(holder->ComponentName(), u"EditName");
  EXPECT_EQ(holder->ComponentClass(), TEdit::StaticClass());
  edit->Free();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(holder->Component(), nullptr);
  EXPECT_EQ(holder->ComponentName(), u"EditName") << "the name stays";
  // A holder that goes first leaves no link behind.
  auto* other = new TEdit();
  holder->SetComponent(other);
  holder->Free();
  other->Free();
}

// An OnFreeNotify handler that has the holder hold another component, or that frees the holder: the
// other component stays held (and is let go when the holder goes), and the freed holder is not touched.
TEST(ComponentHolder, AHandlerThatHoldsAnotherComponentOrFreesTheHolderIsHeeded) {
  auto* holder = new TQvComponentHolder();
  auto* edit = new TEdit();
  auto* next = new TEdit();
  next->SetName(u"Next");
  holder->OnFreeNotify = [&](vcl::TObject*, vcl::TComponent*) { holder->SetComponent(next); };
  holder->SetComponent(edit);
  edit->Free();
  EXPECT_EQ(holder->Component(), next);
  EXPECT_EQ(holder->ComponentName(), u"Next");
  holder->OnFreeNotify = [&](vcl::TObject*, vcl::TComponent*) { holder->Free(); };
  next->Free();  // the holder goes in its handler
}

// A holder's OnFreeNotify runs while the held child is being freed, before it has left its parent's
// list; a handler that frees the tree there (the component being cleared or assigned, or the child's
// parent) must neither free the child a second time nor have the step go on in the freed tree.
TEST(ComponentHolder, AHandlerThatFreesTheTreeOfTheChildBeingFreedEndsTheStep) {
  enum TStep { sClear, sClearOfTheParent, sFreeTheChild, sAssign };
  struct TRow {
    const char* name;
    TStep step;
  };
  const TRow rows[] = {
      {"Clear, the handler frees the component cleared", sClear},
      {"Clear, the handler frees the parent of the component cleared", sClearOfTheParent},
      {"the child freed, the handler frees its parent", sFreeTheChild},
      {"Assign, the handler frees the component assigned to", sAssign},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.name);
    const int before = gAlive;
    TNode* top = Node(u"top");
    TNode* parent = Node(u"parent");
    top->Add(parent);
    parent->Add(Node(u"first"));
    TNode* held = Node(u"held");
    parent->Add(held);
    parent->Add(Node(u"last"));
    TNode* source = Node(u"source");
    source->Add(Node(u"copied"));
    auto* holder = new TQvComponentHolder();
    TNode* toFree = row.step == sClearOfTheParent ? top : parent;
    holder->OnFreeNotify = [&](vcl::TObject*, vcl::TComponent*) { toFree->Free(); };
    holder->SetComponent(held);
    switch (row.step) {
      case sClear:
      case sClearOfTheParent:
        parent->Clear();
        break;
      case sFreeTheChild:
        held->Free();
        break;
      case sAssign:
        parent->Assign(source);
        break;
    }
    EXPECT_EQ(holder->Component(), nullptr);
    if (toFree == parent) top->Free();
    source->Free();
    holder->Free();
    EXPECT_EQ(gAlive, before);
  }
}

TEST(ComponentHolder, AControlWithoutANameGivesItsNearestNamedParent) {
  TControl form, panel;
  form.SetName(u"Form");
  panel.ParentControl = &form;
  TEdit edit;
  edit.ParentControl = &panel;
  TQvComponentHolder holder;
  holder.SetComponent(&edit);
  EXPECT_EQ(holder.ComponentName(), u"Form");
  EXPECT_EQ(holder.ComponentClass(), TControl::StaticClass());
  form.SetName(u"");
  holder.SetComponent(nullptr);
  EXPECT_EQ(holder.ComponentName(), u"");
  EXPECT_EQ(holder.ComponentClass(), nullptr);
  holder.SetComponent(&edit);
  EXPECT_EQ(holder.ComponentName(), u"");
  EXPECT_EQ(holder.ComponentClass(), TControl::StaticClass()) << "the topmost parent's class";
  // Not a control: its own (empty) name.
  TNode* node = Node(u"");
  TNode* parent = Node(u"Named");
  parent->Add(node);
  holder.SetComponent(node);
  EXPECT_EQ(holder.ComponentName(), u"");
  EXPECT_EQ(holder.ComponentClass(), TNode::StaticClass());
  holder.SetComponent(nullptr);
  parent->Free();
}

}  // namespace
