// Hierarchical persistent objects.
#include "core/HierarchicalPersistent.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/Format.h"

namespace core {

TQvHierarchicalPersistent::~TQvHierarchicalPersistent() {
  if (FOwner) FOwner->Remove(this);
  try {
    Clear();
  } catch (...) {
    // a destructor never lets an exception out; members are freed below all the same
  }
  ClearMembers();
}

void TQvHierarchicalPersistent::Clear() {
  ClearData();
  ClearMembers();
}

void TQvHierarchicalPersistent::ClearMembers() {
  std::unique_ptr<std::vector<TQvHierarchicalPersistent*>> members = std::move(FMembers);
  if (!members) return;
  ++FMembersVersion;
  for (TQvHierarchicalPersistent* m : *members) {
    m->FOwner = nullptr;  // the list is gone already: nothing to take it out of
    delete m;
  }
}

TQvHierarchicalPersistent* TQvHierarchicalPersistent::Member(vcl::Integer Index) const {
  if (Index < 0 || Index >= Count())
    throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {Index}));
  return (*FMembers)[static_cast<size_t>(Index)];
}

vcl::Integer TQvHierarchicalPersistent::IndexOfMember(const TQvHierarchicalPersistent* AMember) const noexcept {
  if (!FMembers) return -1;
  auto it = std::find(FMembers->begin(), FMembers->end(), AMember);
  return it == FMembers->end() ? -1 : static_cast<vcl::Integer>(it - FMembers->begin());
}

vcl::Integer TQvHierarchicalPersistent::AddMember(TQvHierarchicalPersistent* AMember) {
  VCL_ASSERT(AMember != nullptr);
  for (const TQvHierarchicalPersistent* n = this; n; n = n->FOwner) VCL_ASSERT(n != AMember);
  if (!FMembers) FMembers = std::make_unique<std::vector<TQvHierarchicalPersistent*>>();
  // make room first (geometrically): nothing can fail once the member has left its owner
  if (FMembers->size() == FMembers->capacity()) FMembers->reserve(std::max<size_t>(8, FMembers->size() * 2));
  if (AMember->FOwner) AMember->FOwner->Remove(AMember);
  FMembers->push_back(AMember);
  ++FMembersVersion;
  AMember->FOwner = this;
  return static_cast<vcl::Integer>(FMembers->size() - 1);
}

void TQvHierarchicalPersistent::Remove(TQvHierarchicalPersistent* Member) {
  if (Member == nullptr) return;
  if (FMembers) {
    auto it = std::find(FMembers->begin(), FMembers->end(), Member);
    if (it != FMembers->end()) {
      FMembers->erase(it);
      ++FMembersVersion;
    }
  }
  // A node this one does not own stays with its owner, which still lists and frees it.
  if (Member->FOwner == this) Member->FOwner = nullptr;
}

void TQvHierarchicalPersistent::Delete(vcl::Integer Index) {
  if (!FMembers || Index < 0 || Index >= Count()) return;
  delete (*FMembers)[static_cast<size_t>(Index)];  // its destructor takes it out of the list
}

void TQvHierarchicalPersistent::MoveMember(vcl::Integer ACurIndex, vcl::Integer ANewIndex) {
  VCL_ASSERT(FMembers != nullptr);
  VCL_ASSERT(ACurIndex >= 0 && ACurIndex < Count());
  VCL_ASSERT(ANewIndex >= 0 && ANewIndex < Count());
  auto& v = *FMembers;
  TQvHierarchicalPersistent* m = v[static_cast<size_t>(ACurIndex)];
  v.erase(v.begin() + ACurIndex);
  v.insert(v.begin() + ANewIndex, m);
  ++FMembersVersion;
}

void TQvHierarchicalPersistent::SortMembers(const TQvHierarchicalComparer& AComparer) {
  if (!FMembers) return;
  // The order is worked out on a copy and taken only when the sort is done: a comparer that raises
  // leaves the members as they were. Once the comparer has changed the members (added, removed or
  // freed one), nothing more is compared, since a member it would be handed may be gone, and the
  // members stay as the comparer left them.
  std::vector<TQvHierarchicalPersistent*> sorted = *FMembers;
  const uint64_t version = FMembersVersion;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const TQvHierarchicalPersistent* AA, const TQvHierarchicalPersistent* AB) {
                     return FMembersVersion == version && AComparer(AA, AB) < 0;
                   });
  if (FMembersVersion == version && FMembers) *FMembers = std::move(sorted);
}

TQvMembersStamp TQvHierarchicalPersistent::MembersStamp() const {
  if (!FLife) FLife = std::make_shared<const char>(0);
  TQvMembersStamp stamp;
  stamp.FLife = FLife;
  stamp.FVersion = FMembersVersion;
  return stamp;
}

bool TQvMembersStamp::Alive(const TQvHierarchicalPersistent& ANode) const noexcept {
  // Compared by the token itself, which cannot be made again while this stamp refers to it: a
  // node made where a freed one stood is not taken for it.
  if (FLife.expired() || !ANode.FLife) return false;
  return !FLife.owner_before(ANode.FLife) && !ANode.FLife.owner_before(FLife);
}

bool TQvMembersStamp::Matches(const TQvHierarchicalPersistent& ANode) const noexcept {
  return Alive(ANode) && FVersion == ANode.FMembersVersion;
}

void TQvHierarchicalPersistent::WriteMembers(TQvWriter& Writer) const {
  Writer.WriteInteger(Count());
  if (FMembers)
    for (const TQvHierarchicalPersistent* m : *FMembers) Writer.WriteObject(*m);
}

void TQvHierarchicalPersistent::ReadMembers(TQvReader& Reader) {
  ClearMembers();
  const vcl::Integer count = Reader.ReadInteger();
  Reader.CheckCount(count, 2);  // every record holds at least its class number
  for (vcl::Integer i = 0; i < count; ++i) {
    std::unique_ptr<TQvHierarchicalPersistent> member = Reader.ReadNewObject<TQvHierarchicalPersistent>();
    AddMember(member.release());
  }
}

}  // namespace core
