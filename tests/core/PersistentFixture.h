// Small persistent classes for the object-stream tests: a leaf with one value of every kind and a
// named node with members. They are registered once per test program under numbers no product class
// uses.
#pragma once

#include <vector>

#include "core/HierarchicalPersistent.h"
#include "core/Persistent.h"

namespace persistent_fixture {

constexpr vcl::Integer kLeafID = 700001;
constexpr vcl::Integer kNodeID = 700002;
constexpr vcl::Integer kOtherNodeID = 700003;

/// Records the order of Loaded calls and whether Loading was set while the data were read.
inline std::vector<vcl::String>& LoadedLog() {
  static std::vector<vcl::String> log;
  return log;
}

class TTestLeaf : public core::TQvPersistent {
  VCL_CLASS(TTestLeaf, core::TQvPersistent)
 public:
  vcl::Integer I = 0;
  vcl::Int64 L = 0;
  double F = 0;
  bool B = false;
  vcl::String S;
  bool SawLoading = false;

  void ReadData(core::TQvReader& R) override {
    SawLoading = IsLoading();
    I = R.ReadInteger();
    L = R.ReadInt64();
    F = R.ReadFloat();
    B = R.ReadBoolean();
    S = R.ReadString();
  }
  void WriteData(core::TQvWriter& W) const override {
    W.WriteInteger(I);
    W.WriteInteger(L);
    W.WriteFloat(F);
    W.WriteBoolean(B);
    W.WriteString(S);
  }
  void Loaded() override {
    LoadedLog().push_back(u"leaf:" + S);
    TQvPersistent::Loaded();
  }
};

class TTestNode : public core::TQvHierarchicalPersistent {
  VCL_CLASS(TTestNode, core::TQvHierarchicalPersistent)
 public:
  TTestNode() { ++Alive(); }
  explicit TTestNode(vcl::String AName) : Name(std::move(AName)) { ++Alive(); }
  ~TTestNode() override { --Alive(); }
  static int& Alive() {
    static int alive = 0;
    return alive;
  }

  vcl::String Name;
  bool SawLoading = false;

  TTestNode* Add(vcl::String AName) {
    auto* n = new TTestNode(std::move(AName));
    AddMember(n);
    return n;
  }
  TTestNode* At(vcl::Integer AI) const { return static_cast<TTestNode*>(Member(AI)); }

  void ReadData(core::TQvReader& R) override {
    SawLoading = IsLoading();
    Name = R.ReadString();
    ReadMembers(R);
  }
  void WriteData(core::TQvWriter& W) const override {
    W.WriteString(Name);
    WriteMembers(W);
  }
  void Loaded() override {
    LoadedLog().push_back(u"node:" + Name);
    TQvHierarchicalPersistent::Loaded();
  }
};

/// A subclass that is registered under a number of its own.
class TOtherNode : public TTestNode {
  VCL_CLASS(TOtherNode, TTestNode)
};

/// A subclass that is never registered.
class TUnregisteredNode : public TTestNode {
  VCL_CLASS(TUnregisteredNode, TTestNode)
};

inline void RegisterFixtureClasses() {
  static const bool once = [] {
    core::RegisterPersistentClass(kLeafID, TTestLeaf::StaticClass());
    core::RegisterPersistentClass(kNodeID, TTestNode::StaticClass());
    core::RegisterPersistentClass(kOtherNodeID, TOtherNode::StaticClass());
    return true;
  }();
  (void)once;
}

}  // namespace persistent_fixture
