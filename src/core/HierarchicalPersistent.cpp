// Hierarchical persistent objects.
#include "core/HierarchicalPersistent.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/Format.h"

namespace core {

TQvHierarchicalPersistent::~TQvHierarchicalPersistent() {
  if (fOwner) fOwner->Remove(this);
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
  std::unique_ptr<std::vector<TQvHierarchicalPersistent*>> members = std::move(fMembers);
  if (!members) return;
  for (TQvHierarchicalPersistent* m : *members) {
    m->fOwner = nullptr;  // the list is gone already: nothing to take it out of
    delete m;
  }
}

TQvHierarchicalPersistent* TQvHierarchicalPersistent::Member(vcl::Integer Index) const {
  if (Index < 0 || Index >= Count())
    throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {Index}));
  return (*fMembers)[static_cast<size_t>(Index)];
}

vcl::Integer TQvHierarchicalPersistent::IndexOfMember(const TQvHierarchicalPersistent* AMember) const noexcept {
  if (!fMembers) return -1;
  auto it = std::find(fMembers->begin(), fMembers->end(), AMember);
  return it == fMembers->end() ? -1 : static_cast<vcl::Integer>(it - fMembers->begin());
}

vcl::Integer TQvHierarchicalPersistent::AddMember(TQvHierarchicalPersistent* AMember) {
  VCL_ASSERT(AMember != nullptr);
  for (const TQvHierarchicalPersistent* n = this; n; n = n->fOwner) VCL_ASSERT(n != AMember);
  if (!fMembers) fMembers = std::make_unique<std::vector<TQvHierarchicalPersistent*>>();
  // make room first (geometrically): nothing can fail once the member has left its owner
  if (fMembers->size() == fMembers->capacity()) fMembers->reserve(std::max<size_t>(8, fMembers->size() * 2));
  if (AMember->fOwner) AMember->fOwner->Remove(AMember);
  fMembers->push_back(AMember);
  AMember->fOwner = this;
  return static_cast<vcl::Integer>(fMembers->size() - 1);
}

void TQvHierarchicalPersistent::Remove(TQvHierarchicalPersistent* Member) {
  if (Member == nullptr) return;
  if (fMembers) {
    auto it = std::find(fMembers->begin(), fMembers->end(), Member);
    if (it != fMembers->end()) fMembers->erase(it);
  }
  Member->fOwner = nullptr;
}

void TQvHierarchicalPersistent::Delete(vcl::Integer Index) {
  if (!fMembers || Index < 0 || Index >= Count()) return;
  delete (*fMembers)[static_cast<size_t>(Index)];  // its destructor takes it out of the list
}

void TQvHierarchicalPersistent::MoveMember(vcl::Integer ACurIndex, vcl::Integer ANewIndex) {
  VCL_ASSERT(fMembers != nullptr);
  VCL_ASSERT(ACurIndex >= 0 && ACurIndex < Count());
  VCL_ASSERT(ANewIndex >= 0 && ANewIndex < Count());
  auto& v = *fMembers;
  TQvHierarchicalPersistent* m = v[static_cast<size_t>(ACurIndex)];
  v.erase(v.begin() + ACurIndex);
  v.insert(v.begin() + ANewIndex, m);
}

void TQvHierarchicalPersistent::SortMembers(const TQvHierarchicalComparer& AComparer) {
  if (!fMembers) return;
  std::stable_sort(fMembers->begin(), fMembers->end(),
                   [&AComparer](const TQvHierarchicalPersistent* a, const TQvHierarchicalPersistent* b) {
                     return AComparer(a, b) < 0;
                   });
}

void TQvHierarchicalPersistent::WriteMembers(TQvWriter& Writer) const {
  Writer.WriteInteger(Count());
  if (fMembers)
    for (const TQvHierarchicalPersistent* m : *fMembers) Writer.WriteObject(*m);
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
