// The class library's plain lists: TList of untyped pointers, TObjectList that may own its objects,
// and TInterfaceList of counted interface references.
//
//   vcl::TObjectList owned(true);
//   owned.Add(new TThing);          // freed by Delete, Clear or the list's end
//
// Index errors raise EListError "List index out of bounds (<i>)". Not thread-safe.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

namespace detail {
[[noreturn]] inline void ListIndexError(Integer AIndex) {
  const std::string n = std::to_string(AIndex);
  throw EListError(u"List index out of bounds (" + String(n.begin(), n.end()) + u")");
}
}  // namespace detail

/// A list of pointers of any kind, owning nothing.
template <class P>
class TListOf : public TObject {
 public:
  TListOf() = default;
  TListOf(const TListOf&) = delete;
  TListOf& operator=(const TListOf&) = delete;

  Integer Count() const noexcept { return static_cast<Integer>(FItems.size()); }
  /// Appends AItem; returns its index.
  Integer Add(P AItem) {
    FItems.push_back(std::move(AItem));
    return Count() - 1;
  }
  const P& Items(Integer AIndex) const {
    Check(AIndex);
    return FItems[static_cast<size_t>(AIndex)];
  }
  /// Stores AItem at AIndex; the item it replaces leaves the list. Storing the item already
  /// there changes nothing (an owning list keeps it alive).
  void Put(Integer AIndex, P AItem) {
    Check(AIndex);
    if (FItems[static_cast<size_t>(AIndex)] == AItem) return;
    P old = std::exchange(FItems[static_cast<size_t>(AIndex)], std::move(AItem));
    Dropped(old);
  }
  /// The first index holding AItem; -1 when none.
  Integer IndexOf(const P& AItem) const {
    const auto it = std::find(FItems.begin(), FItems.end(), AItem);
    return it == FItems.end() ? -1 : static_cast<Integer>(it - FItems.begin());
  }
  void Delete(Integer AIndex) {
    Check(AIndex);
    P old = std::move(FItems[static_cast<size_t>(AIndex)]);
    FItems.erase(FItems.begin() + AIndex);
    Dropped(old);
  }
  /// Deletes the first item equal to AItem; its former index or -1.
  Integer Remove(const P& AItem) {
    const Integer i = IndexOf(AItem);
    if (i >= 0) Delete(i);
    return i;
  }
  void Exchange(Integer AIndex1, Integer AIndex2) {
    Check(AIndex1);
    Check(AIndex2);
    std::swap(FItems[static_cast<size_t>(AIndex1)], FItems[static_cast<size_t>(AIndex2)]);
  }
  void Clear() {
    std::vector<P> items;
    items.swap(FItems);
    for (P& item : items) Dropped(item);
  }

 protected:
  /// Hears of an item that left by Put, Delete or Clear; nothing here.
  virtual void Dropped(P&) {}
  std::vector<P> FItems;

 private:
  void Check(Integer AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) detail::ListIndexError(AIndex);
  }
};

class TList : public TListOf<void*> {
  VCL_CLASS(TList, TObject)
};

/// A list of objects; with OwnsObjects it frees the objects that leave it (and those left at its end).
class TObjectList : public TListOf<TObject*> {
  VCL_CLASS(TObjectList, TObject)
 public:
  explicit TObjectList(bool AOwnsObjects = true) : FOwnsObjects(AOwnsObjects) {}
  ~TObjectList() override {
    while (Count() > 0) Clear();  // an object whose going adds one: that one goes too
  }
  bool OwnsObjects() const noexcept { return FOwnsObjects; }
  void SetOwnsObjects(bool AValue) noexcept { FOwnsObjects = AValue; }

 protected:
  void Dropped(TObject*& AObject) override {
    if (FOwnsObjects) delete AObject;
  }

 private:
  bool FOwnsObjects;
};

/// A list of interface references; each slot holds one reference (null allowed).
class TInterfaceList : public TListOf<IPtr<IInterface>> {
  VCL_CLASS(TInterfaceList, TObject)
};

}  // namespace vcl
