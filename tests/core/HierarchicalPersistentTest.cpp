#include "core/HierarchicalPersistent.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "PersistentFixture.h"
#include "base/Utf.h"
#include "runtime/QRLStream.h"

using namespace vcl;
using namespace core;
using namespace persistent_fixture;

namespace {

class HierarchicalPersistentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFixtureClasses();
    LoadedLog().clear();
    FAlive0 = TTestNode::Alive();
  }
  void TearDown() override { EXPECT_EQ(TTestNode::Alive(), FAlive0) << "nodes leaked or freed twice"; }
  int FAlive0 = 0;
};

std::string Names(const TTestNode& AN) {
  std::string s;
  for (Integer i = 0; i < AN.Count(); ++i) {
    if (i > 0) s += ',';
    s += StringToUtf8(AN.At(i)->Name);
  }
  return s;
}

TEST_F(HierarchicalPersistentTest, AddingAMemberOfAnotherNodeMovesIt) {
  TTestNode a(u"a"), b(u"b");
  TTestNode* x = a.Add(u"x");
  a.Add(u"y");
  EXPECT_EQ(b.AddMember(x), 0);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_EQ(b.Count(), 1);
  EXPECT_EQ(x->Owner(), &b);
  EXPECT_EQ(Names(a), "y");
  // re-adding to the same owner puts it at the end
  b.Add(u"z");
  EXPECT_EQ(b.AddMember(x), 1);
  EXPECT_EQ(Names(b), "z,x");
  // a node cannot own itself or its own ancestor
  EXPECT_THROW(x->AddMember(&b), EAssertionFailed);
  EXPECT_THROW(b.AddMember(&b), EAssertionFailed);
  EXPECT_EQ(b.Count(), 2);
}

TEST_F(HierarchicalPersistentTest, ClearingAndFreeingReleaseWholeSubtrees) {
  {
    TTestNode root(u"r");
    TTestNode* a = root.Add(u"a");
    a->Add(u"a1")->Add(u"a11");
    root.Add(u"b");
    EXPECT_EQ(TTestNode::Alive(), FAlive0 + 5);
    root.ClearMembers();
    EXPECT_EQ(root.Count(), 0);
    EXPECT_FALSE(root.HasMemberList());
    EXPECT_EQ(TTestNode::Alive(), FAlive0 + 1);
    root.Add(u"c")->Add(u"c1");
    root.Clear();
    EXPECT_EQ(TTestNode::Alive(), FAlive0 + 1);
    root.Add(u"d")->Add(u"d1");
  }
  EXPECT_EQ(TTestNode::Alive(), FAlive0);
  // freeing a member takes it out of its owner's list
  TTestNode root(u"r");
  TTestNode* a = root.Add(u"a");
  root.Add(u"b");
  delete a;
  EXPECT_EQ(Names(root), "b");
}

TEST_F(HierarchicalPersistentTest, RemoveDeleteAndMove) {
  TTestNode root(u"r");
  for (const char16_t* n : {u"a", u"b", u"c", u"d"}) root.Add(n);
  // Remove of a stranger changes neither list nor the stranger's owner: moved on, it leaves its
  // real owner; freed, it leaves that owner's list
  TTestNode other(u"o"), third(u"t");
  TTestNode* stranger = other.Add(u"s");
  TTestNode* freed = other.Add(u"f");
  root.Remove(stranger);
  root.Remove(freed);
  EXPECT_EQ(root.Count(), 4);
  EXPECT_EQ(stranger->Owner(), &other);
  third.AddMember(stranger);
  delete freed;
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(Names(third), "s");
  // Remove hands the member over to the caller
  std::unique_ptr<TTestNode> b(root.At(1));
  root.Remove(b.get());
  EXPECT_EQ(Names(root), "a,c,d");
  EXPECT_EQ(b->Owner(), nullptr);
  // Delete out of range does nothing
  root.Delete(-1);
  root.Delete(3);
  EXPECT_EQ(root.Count(), 3);
  root.Delete(0);
  EXPECT_EQ(Names(root), "c,d");
  root.Add(u"e");
  root.MoveMember(2, 0);
  EXPECT_EQ(Names(root), "e,c,d");
  root.MoveMember(0, 2);
  EXPECT_EQ(Names(root), "c,d,e");
  EXPECT_THROW(root.MoveMember(0, 3), EAssertionFailed);
  EXPECT_THROW(root.MoveMember(-1, 0), EAssertionFailed);
  EXPECT_EQ(Names(root), "c,d,e");
  TTestNode empty(u"e");
  EXPECT_THROW(empty.MoveMember(0, 0), EAssertionFailed);
  root.SortMembers([](const TQvHierarchicalPersistent* AX, const TQvHierarchicalPersistent* AY) {
    return -static_cast<const TTestNode*>(AX)->Name.compare(static_cast<const TTestNode*>(AY)->Name);
  });
  EXPECT_EQ(Names(root), "e,d,c");
  empty.SortMembers([](auto, auto) { return 0; });
  EXPECT_EQ(empty.Count(), 0);
}

// A comparer that raises leaves the members as they were, each once; one that frees a member
// ends the sort there, is never handed the freed member, and leaves the others each once.
TEST_F(HierarchicalPersistentTest, ASortWhoseComparerRaisesOrFreesAMemberLosesNoOther) {
  struct TRow {
    const char* Name;
    int RaiseAt;   // the comparison that raises (0: none)
    bool FreeOne;  // the first comparison frees the last member
    const char* Left;
  };
  const TRow rows[] = {
      {"raises early", 3, false, "d,b,e,a,c,h,g,f,j,i,l,k,n,m,p,o,r,q,t,s"},
      {"raises late", 40, false, "d,b,e,a,c,h,g,f,j,i,l,k,n,m,p,o,r,q,t,s"},
      {"frees a member", 0, true, "d,b,e,a,c,h,g,f,j,i,l,k,n,m,p,o,r,q,t"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TTestNode root(u"r");
    for (const char16_t* n : {u"d", u"b", u"e", u"a", u"c", u"h", u"g", u"f", u"j", u"i", u"l", u"k", u"n",
                              u"m", u"p", u"o", u"r", u"q", u"t", u"s"})
      root.Add(n);
    std::set<const TQvHierarchicalPersistent*> freed;
    int calls = 0;
    auto compare = [&](const TQvHierarchicalPersistent* AX, const TQvHierarchicalPersistent* AY) {
      EXPECT_TRUE(freed.count(AX) == 0 && freed.count(AY) == 0) << "handed a freed member";
      if (++calls == row.RaiseAt) throw Exception(u"no order");
      if (row.FreeOne && calls == 1) {
        freed.insert(root.At(root.Count() - 1));
        root.Delete(root.Count() - 1);
      }
      return static_cast<const TTestNode*>(AX)->Name.compare(static_cast<const TTestNode*>(AY)->Name);
    };
    if (row.RaiseAt > 0)
      EXPECT_THROW(root.SortMembers(compare), Exception);
    else
      root.SortMembers(compare);
    EXPECT_EQ(Names(root), row.Left);
  }
}

TEST_F(HierarchicalPersistentTest, MembersStreamAndLoadInOrder) {
  TTestNode root(u"r");
  TTestNode* a = root.Add(u"a");
  a->Add(u"a1");
  root.Add(u"b");
  const TBytes bytes = root.SaveToBytes();
  TTestNode back;
  back.Add(u"old")->Add(u"old1");  // replaced by what is read
  back.LoadFromBytes(bytes);
  EXPECT_EQ(back.Name, u"r");
  EXPECT_EQ(Names(back), "a,b");
  EXPECT_EQ(Names(*back.At(0)), "a1");
  EXPECT_EQ(back.At(0)->Owner(), &back);
  EXPECT_TRUE(back.At(0)->SawLoading);
  EXPECT_FALSE(back.At(0)->IsLoading());
  EXPECT_EQ(back.SaveToBytes(), bytes);
  // Loaded runs for the root first, then depth-first in stream order
  const std::vector<String> expected = {u"node:r", u"node:a", u"node:a1", u"node:b"};
  EXPECT_EQ(LoadedLog(), expected);
}

TEST_F(HierarchicalPersistentTest, ANodeWithoutMembersIsWrittenWithCountZero) {
  TTestNode leaf(u"n");
  const TBytes bytes = leaf.SaveToBytes();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[bytes.size() - 2], 0x02);
  EXPECT_EQ(bytes[bytes.size() - 1], 0x00);
  TTestNode back;
  back.LoadFromBytes(bytes);
  EXPECT_FALSE(back.HasMemberList());
}

TEST_F(HierarchicalPersistentTest, BadMemberRecords) {
  // node "r" with 2 members: a node "a", then a leaf (no hierarchical class)
  TTestNode a(u"a");
  TTestLeaf leaf;
  TBytes bytes = {0x04, 0x62, 0xAE, 0x0A, 0x00, 0x06, 0x01, 'r', 0x02, 0x02};
  for (const TBytes& part : {a.SaveToBytes(), leaf.SaveToBytes()}) bytes.insert(bytes.end(), part.begin(), part.end());
  TTestNode back;
  EXPECT_THROW(back.LoadFromBytes(bytes), EInvalidCast);
  EXPECT_EQ(Names(back), "a");  // members read before the bad one stay

  // counts that the remaining bytes cannot hold fail before anything is read
  const struct { TBytes tail; } rows[] = {
      {{0x04, 0xFF, 0xFF, 0xFF, 0x7F}},                // 2^31-1 members
      {{0x04, 0x00, 0x00, 0x00, 0x80}},                // negative
      {{0x02, 0xFF}},                                  // -1
      {{0x02, 0x03, 0x04, 0x62, 0xAE, 0x0A, 0x00}},    // 3 members in 5 bytes
  };
  for (const auto& row : rows) {
    TBytes b = {0x04, 0x62, 0xAE, 0x0A, 0x00, 0x06, 0x01, 'r'};
    b.reserve(b.size() + row.tail.size());
    b.insert(b.end(), row.tail.begin(), row.tail.end());
    TTestNode n;
    try {
      n.LoadFromBytes(b);
      ADD_FAILURE();
    } catch (const EReadError& e) {
      EXPECT_EQ(e.Message(), u"Stream read error");
    }
    EXPECT_EQ(n.Count(), 0);
  }

  // a record cut in the middle of a nested member: nothing leaks, the root keeps what it read
  TTestNode root(u"r");
  root.Add(u"first");
  root.Add(u"second")->Add(u"deep");
  TBytes full = root.SaveToBytes();
  for (size_t cut = 2; cut < full.size(); ++cut) {
    TTestNode n;
    EXPECT_THROW(n.LoadFromBytes(TBytes(full.begin(), full.begin() + Int64(cut))), EReadError) << cut;
  }
}

}  // namespace
