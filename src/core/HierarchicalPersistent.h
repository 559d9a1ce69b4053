// Hierarchical persistent objects: a persistent object with an owner and an ordered list of members
// of the same kind. It is the base of the parameter node and so of every parameter tree.
//
// A node owns its members: freeing a node frees its whole subtree; a node is in at most one member
// list, and its Owner() names that list's node.
//
//   auto* child = new TQvSomeNode;
//   root.AddMember(child);      // root owns it now; AddMember on another node moves it there
//   root.Delete(0);             // frees it
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Persistent.h"

namespace core {

class TQvHierarchicalPersistent;

/// What a node's member list was when the stamp was taken: a look-up kept over the members (an
/// index by name, pointers to members) tells from it whether the members are still those it holds
/// and whether the node itself is still there.
class TQvMembersStamp {
 public:
  TQvMembersStamp() = default;
  /// False for an empty stamp, once the node is freed, and for a stamp of another node.
  bool Alive(const TQvHierarchicalPersistent& ANode) const noexcept;
  /// False once the node is freed (an empty stamp is never alive).
  bool NodeAlive() const noexcept { return !FLife.expired(); }
  /// True while the node is there and its member list has not changed since the stamp.
  bool Matches(const TQvHierarchicalPersistent& ANode) const noexcept;

 private:
  friend class TQvHierarchicalPersistent;
  std::weak_ptr<const void> FLife;
  uint64_t FVersion = 0;
};

/// Orders two members: negative, 0 or positive as the first sorts before, with or after the second.
using TQvHierarchicalComparer =
    std::function<int(const TQvHierarchicalPersistent*, const TQvHierarchicalPersistent*)>;

class TQvHierarchicalPersistent : public TQvPersistent {
  VCL_CLASS(TQvHierarchicalPersistent, TQvPersistent)
 public:
  TQvHierarchicalPersistent() = default;
  /// Removes the node from its owner, clears its data and frees its members.
  ~TQvHierarchicalPersistent() override;

  /// ClearData, then ClearMembers.
  void Clear() override;
  /// Clears the node's own value in descendants; empty here.
  virtual void ClearData() {}
  /// Takes the member list away (the node has none afterwards), then frees every member in list order.
  virtual void ClearMembers();

  /// The node whose member list holds this node, or null.
  TQvHierarchicalPersistent* Owner() const noexcept { return FOwner; }
  /// Number of members; 0 without a member list.
  vcl::Integer Count() const noexcept { return FMembers ? static_cast<vcl::Integer>(FMembers->size()) : 0; }
  /// True once the node has a member list (made by the first AddMember, dropped by ClearMembers).
  bool HasMemberList() const noexcept { return FMembers != nullptr; }
  /// The member at `Index`; EListError "List index out of bounds (<i>)" outside 0..Count-1.
  TQvHierarchicalPersistent* Member(vcl::Integer Index) const;
  /// The index of `AMember` in the member list, -1 when it is none.
  vcl::Integer IndexOfMember(const TQvHierarchicalPersistent* AMember) const noexcept;

  /// Takes ownership of `AMember` and appends it; a member of another node is first removed from
  /// that node's list. Returns its index. A node cannot become a member of itself or of one of its own
  /// members (asserted: the tree would own itself).
  vcl::Integer AddMember(TQvHierarchicalPersistent* AMember);
  /// Removes the first occurrence of `Member` from the list (when there is one) and clears its owner;
  /// does not free it: the caller owns it afterwards. A node of another owner (or of none) is left
  /// as it is.
  void Remove(TQvHierarchicalPersistent* Member);
  /// Frees the member at `Index`; nothing when the index is out of range.
  void Delete(vcl::Integer Index);
  /// Moves a member within the list. Asserts (nothing moved) without a member list or with an index
  /// outside 0..Count-1.
  void MoveMember(vcl::Integer ACurIndex, vcl::Integer ANewIndex);
  /// Sorts the members with the comparer (stable); nothing without a list. A comparer that raises
  /// leaves the members as they were; one that adds, removes or frees a member ends the sort, the
  /// members staying as it left them.
  void SortMembers(const TQvHierarchicalComparer& AComparer);
  /// A stamp of the member list as it is now (see TQvMembersStamp).
  TQvMembersStamp MembersStamp() const;

  /// Writes Count as an integer value, then every member as an object record.
  void WriteMembers(TQvWriter& Writer) const;
  /// ClearMembers; reads the count (checked against the bytes that remain: a negative or impossible
  /// count raises EReadError "Stream read error") and that many object records, each of which must be
  /// a TQvHierarchicalPersistent (EInvalidCast otherwise, the members read before it staying).
  void ReadMembers(TQvReader& Reader);

 private:
  TQvHierarchicalPersistent* FOwner = nullptr;
  std::unique_ptr<std::vector<TQvHierarchicalPersistent*>> FMembers;
  /// Changes with every change of the member list (a sort's comparer changing it is told apart).
  uint64_t FMembersVersion = 0;
  /// Made for the first stamp; expires with the node, telling the stamps that it is gone.
  mutable std::shared_ptr<const void> FLife;
  friend class TQvMembersStamp;
};

}  // namespace core
