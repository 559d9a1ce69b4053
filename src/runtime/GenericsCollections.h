// The platform's generic collection interfaces and their error class.
//
// Callers create collections through the factories (GenericsCollectionsFactory.h) and keep them as
// reference-counted interfaces:
//
//   vcl::IPtr<qrl::IQvList<int>> list = qrl::CFxCollectionsFactory<int>::NewList();
//   list->Add(7);
//   for (int v : *list) ...
//
// IQvList<T> is a sealed interface: its operations are fixed (every list is a TQvList<T> or derives
// from it) and run inline over the list's own array, so adding, reading, deleting and enumerating
// cost no virtual call. What derived lists may change is virtual: Notify, which hears of every item
// that is added, extracted or removed, and GetComparer, the list's order and equality.
//
// Interface identifiers: every instance of a generic interface has an identifier of its own, made
// from the family's identifier (FamilyIID, shared by all element types) and the element types, so a
// query never confuses IQvList<A> with IQvList<B>.
//
// Not thread-safe, except the thread list wrappers (IQvThreadList, IQvThreadObjectList), which lock
// internally.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/QuickSort.h"
#include "base/ScopeGuard.h"
#include "runtime/GenericsDefaults.h"
#include "runtime/QvHashTable.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

/// The error of the thread-safe collections' policies.
class EQRLGenericsCollectionsException : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"EQRLGenericsCollectionsException"; }
};

/// The text of SQvCollectionsDuplicateItem or SQvCollectionsFreeLocked with its two "%s" filled by AClassName
/// and ATypeName.
vcl::String FormatCollectionsMessage(vcl::StringView ATemplate, const vcl::String& AClassName,
                                     const vcl::String& ATypeName);

/// Raises EListError "Duplicates not allowed".
[[noreturn]] void RaiseDuplicateItem();
/// Raises EListError "Item not found".
[[noreturn]] void RaiseItemNotFound();
/// Raises ENotImplemented "not implemented".
[[noreturn]] void RaiseNotImplemented();

template <class T>
class TQvListEnumerator;

/// An ordered, index-addressed sequence of T in one contiguous array.
///
/// Errors: an index outside the list (0..Count-1, or 0..Count where inserting) raises
/// EArgumentOutOfRangeException "Argument out of range" and leaves the list unchanged. An error
/// raised by a Notify override reaches the caller after the item was stored or removed.
template <class T>
struct IQvList : vcl::IInterface {
  static_assert(!std::is_same_v<T, bool>, "a list of Boolean is kept as a list of Byte");
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{CBE541FE-5F31-49DD-997F-7C1760A4B866}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvList<T>>(FamilyIID);
  using TEnumerator = TQvListEnumerator<T>;

  IQvList(const IQvList&) = delete;
  IQvList& operator=(const IQvList&) = delete;

  /// Appends Value; returns its index.
  Integer Add(const T& Value) {
    FInternalList.push_back(Value);
    const Integer index = static_cast<Integer>(FInternalList.size()) - 1;
    if (FNotifying) NotifyCopy(FInternalList.back(), cnAdded);
    return index;
  }
  /// Appends List's items 0..n-1, n being List's count when the call starts (a list appended to
  /// itself ends up with each item twice). A null List is an assertion failure.
  void AddList(const vcl::IPtr<IQvList<T>>& List) {
    VCL_ASSERT(List);
    const size_t n = List->FInternalList.size();
    const size_t first = FInternalList.size();
    FInternalList.reserve(first + n);  // no reallocation below, so appending itself is safe
    for (size_t i = 0; i < n; ++i) FInternalList.push_back(List->FInternalList[i]);
    NotifyAdded(first, n);
  }
  /// Appends the values in order.
  void AddRange(std::span<const T> Values) { InsertRange(GetCount(), Values); }
  void AddRange(std::initializer_list<T> Values) { InsertRange(GetCount(), Values); }
  /// Appends what the enumeration yields, in order. A null Collection is an assertion failure.
  void AddRange(const vcl::IPtr<IEnumerable<T>>& Collection) { InsertRange(GetCount(), Collection); }
  /// Appends the items of a collection object (a dictionary's keys or values), in order.
  void AddRange(const TEnumerable<T>& Collection) { InsertRange(GetCount(), Collection); }

  /// Inserts Value before Index (0 <= Index <= Count).
  void Insert(Integer Index, const T& Value) {
    CheckInsertIndex(Index);
    FInternalList.insert(FInternalList.begin() + Index, Value);
    if (FNotifying) NotifyCopy(FInternalList[static_cast<size_t>(Index)], cnAdded);
  }
  /// Inserts the values, in order, starting at Index (0 <= Index <= Count).
  void InsertRange(Integer Index, std::span<const T> Values) {
    CheckInsertIndex(Index);
    if (Values.empty()) return;
    const T* data = FInternalList.data();
    if (Values.data() < data + FInternalList.size() && data < Values.data() + Values.size()) {
      const std::vector<T> copy(Values.begin(), Values.end());  // the values lie in this list
      InsertRange(Index, std::span<const T>(copy));
      return;
    }
    FInternalList.insert(FInternalList.begin() + Index, Values.begin(), Values.end());
    NotifyAdded(static_cast<size_t>(Index), Values.size());
  }
  void InsertRange(Integer Index, std::initializer_list<T> Values) {
    InsertRange(Index, std::span<const T>(Values.begin(), Values.size()));
  }
  /// Inserts what the enumeration yields at Index. A null Collection is an assertion failure.
  void InsertRange(Integer Index, const vcl::IPtr<IEnumerable<T>>& Collection) {
    VCL_ASSERT(Collection);
    CheckInsertIndex(Index);
    std::vector<T> values;
    vcl::IPtr<IEnumerator<T>> e = Collection->GetEnumerator();
    while (e->MoveNext()) values.push_back(e->GetCurrent());
    InsertRange(Index, std::span<const T>(values));
  }
  /// Inserts the items of a collection object at Index.
  void InsertRange(Integer Index, const TEnumerable<T>& Collection) {
    CheckInsertIndex(Index);
    const TArray<T> values = Collection.ToArray();
    InsertRange(Index, std::span<const T>(values));
  }

  /// Deletes the first item equal to Value; returns its former index, or -1 when there is none.
  Integer Remove(const T& Value) {
    const Integer index = IndexOf(Value);
    if (index >= 0) Delete(index);
    return index;
  }
  /// Deletes the item at Index (0..Count-1).
  void Delete(Integer Index) {
    CheckIndex(Index);
    const auto pos = FInternalList.begin() + Index;
    T old = std::move(*pos);  // goes once the list is whole: its going may change the list
    FInternalList.erase(pos);
    if (FNotifying) Notify(old, cnRemoved);
  }
  /// Deletes ACount items from AIndex; the range must lie within the list.
  void DeleteRange(Integer AIndex, Integer ACount) {
    if (AIndex < 0 || ACount < 0 || static_cast<size_t>(AIndex) + static_cast<size_t>(ACount) >
                                        FInternalList.size())
      RaiseArgumentOutOfRange();
    RemoveTail(static_cast<size_t>(AIndex), static_cast<size_t>(ACount));
  }
  /// Takes the first item equal to Value out of the list (reported as extracted, never freed) and
  /// returns it; when there is none, returns the empty value of T and changes nothing.
  T Extract(const T& Value) {
    const Integer index = IndexOf(Value);
    if (index < 0) return T{};
    const auto pos = FInternalList.begin() + index;
    T item = std::move(*pos);
    FInternalList.erase(pos);
    if (FNotifying) Notify(item, cnExtracted);
    return item;
  }
  /// Swaps two items; both indexes must lie in 0..Count-1.
  void Exchange(Integer Index1, Integer Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FInternalList[static_cast<size_t>(Index1)], FInternalList[static_cast<size_t>(Index2)]);
  }
  /// Moves the item at CurIndex to NewIndex, shifting those between; equal indexes do nothing.
  void Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    const auto b = FInternalList.begin();
    if (CurIndex < NewIndex)
      std::rotate(b + CurIndex, b + CurIndex + 1, b + NewIndex + 1);
    else
      std::rotate(b + NewIndex, b + CurIndex, b + CurIndex + 1);
  }
  /// The item at 0; an empty list raises "Argument out of range".
  T First() const {
    CheckIndex(0);
    return FInternalList.front();
  }
  /// The item at Count-1; an empty list raises "Argument out of range".
  T Last() const {
    CheckIndex(0);
    return FInternalList.back();
  }
  /// Deletes all items (each reported as removed) and releases the storage. Items added while
  /// the removed ones go (by Notify or by a removed value's going) stay in the list.
  void Clear() {
    std::vector<T> removed;
    removed.swap(FInternalList);
    if (FNotifying) NotifyRemovedRange(removed, false);
  }
  /// True when an item equals Value.
  Boolean Contains(const T& Value) const { return IndexOf(Value) >= 0; }
  /// The first index whose item equals Value (by the list's comparer), or -1.
  Integer IndexOf(const T& Value) const {
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>) {
      if (!FComparer) {
        const auto it = std::find(FInternalList.begin(), FInternalList.end(), Value);
        return it == FInternalList.end() ? -1 : static_cast<Integer>(it - FInternalList.begin());
      }
    }
    if (FComparer) return FindBy(FComparer, Value, true);
    for (size_t i = 0; i < FInternalList.size(); ++i)
      if (DefaultEquals(FInternalList[i], Value)) return static_cast<Integer>(i);
    return -1;
  }
  /// The last index whose item equals Value, or -1.
  Integer LastIndexOf(const T& Value) const {
    if (FComparer) return FindBy(FComparer, Value, false);
    for (size_t i = FInternalList.size(); i-- > 0;)
      if (DefaultEquals(FInternalList[i], Value)) return static_cast<Integer>(i);
    return -1;
  }
  /// Reverses the order of the items.
  void Reverse() { std::reverse(FInternalList.begin(), FInternalList.end()); }
  /// Sorts by the list's comparer (not stable).
  void Sort() { Sort(FComparer); }
  /// Sorts by AComparer (null: the list's comparer). A comparer that is not a consistent order
  /// leaves the items in some order, never out of the list. The items are taken out of the list
  /// while the comparer runs: a comparer that raises leaves them as they were, and what it adds to
  /// the list meanwhile follows the sorted items (a list it reads looks empty).
  void Sort(const vcl::IPtr<IComparer<T>>& AComparer) {
    const vcl::IPtr<IComparer<T>> c = AComparer ? AComparer : FComparer;
    if (!c) {
      std::sort(FInternalList.begin(), FInternalList.end(),
                [](const T& AA, const T& AB) { return DefaultCompare(AA, AB) < 0; });
      return;
    }
    const vcl::IPtr<vcl::IInterface> keep = KeepAlive();  // the comparer may let go of the list
    std::vector<T> items;
    items.swap(FInternalList);
    bool sorted = false;
    vcl::TScopeExit putBack([&] {
      if (!sorted)
        items.insert(items.end(), std::make_move_iterator(FInternalList.begin()),
                     std::make_move_iterator(FInternalList.end()));
      FInternalList.swap(items);
    });
    // An order of positions: the items themselves stay where they are until the order is known.
    std::vector<size_t> order(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    vcl::MergeSortWithin(order, [&](size_t AA, size_t AB) { return c->Compare(items[AA], items[AB]) < 0; });
    std::vector<T> result;
    result.reserve(items.size() + FInternalList.size());
    for (size_t i : order) result.push_back(std::move(items[i]));
    result.insert(result.end(), std::make_move_iterator(FInternalList.begin()),
                  std::make_move_iterator(FInternalList.end()));
    items.swap(result);
    sorted = true;
  }
  /// On a list sorted by the list's comparer: True with the lowest index whose item compares equal
  /// to Item; otherwise False with the index where Item would be inserted.
  Boolean BinarySearch(const T& Item, Integer& Index) const { return BinarySearch(Item, Index, FComparer); }
  /// The same by AComparer (null: the list's comparer).
  /// A comparer that changes the list ends the search within what the list still holds.
  Boolean BinarySearch(const T& Item, Integer& Index, const vcl::IPtr<IComparer<T>>& AComparer) const {
    const vcl::IPtr<IComparer<T>> c = AComparer ? AComparer : FComparer;
    if (!c) {
      const auto it = std::lower_bound(FInternalList.begin(), FInternalList.end(), Item,
                                       [](const T& AA, const T& AB) { return DefaultCompare(AA, AB) < 0; });
      Index = static_cast<Integer>(it - FInternalList.begin());
      return it != FInternalList.end() && DefaultCompare(*it, Item) == 0;
    }
    const vcl::IPtr<vcl::IInterface> keep = const_cast<IQvList*>(this)->KeepAlive();
    const T item = Item;  // Item may be an item of this list
    size_t lo = 0, hi = FInternalList.size();
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      const T probe = FInternalList[mid];  // the comparer may change the list
      const int r = c->Compare(probe, item);
      if (r < 0) lo = mid + 1; else hi = mid;
      hi = std::min(hi, FInternalList.size());
      lo = std::min(lo, hi);
    }
    Index = static_cast<Integer>(lo);
    if (lo >= FInternalList.size()) return false;
    const T probe = FInternalList[lo];
    return c->Compare(probe, item) == 0;
  }
  /// Capacity := Count.
  void TrimExcess() { Reallocate(FInternalList.size()); }
  /// A copy of the items in order.
  TArray<T> ToArray() const { return FInternalList; }

  /// The number of item places reserved.
  Integer GetCapacity() const { return static_cast<Integer>(FInternalList.capacity()); }
  /// Below Count first deletes the items from AValue on (SetCount); then reserves exactly AValue
  /// places. A negative value raises "Argument out of range".
  void SetCapacity(Integer AValue) {
    // The items deleted may hold the last reference to the list: it stays until the storage is set.
    const vcl::IPtr<vcl::IInterface> keep = AValue < GetCount() ? KeepAlive() : nullptr;
    if (AValue < GetCount()) SetCount(AValue);
    Reallocate(static_cast<size_t>(AValue));
  }
  /// The number of items.
  Integer GetCount() const { return static_cast<Integer>(FInternalList.size()); }
  /// Growing fills the new places with the empty value of T and reports nothing; shrinking deletes
  /// the items from AValue on, reported as removed in ascending order. Negative: "Argument out of
  /// range".
  void SetCount(Integer AValue) {
    if (AValue < 0) RaiseArgumentOutOfRange();
    const size_t n = static_cast<size_t>(AValue);
    if (n > FInternalList.capacity()) FInternalList.reserve(n);
    if (n >= FInternalList.size())
      FInternalList.resize(n);
    else
      RemoveTail(n, FInternalList.size() - n);
  }
  /// A new enumerator over the items, from index 0 upward; it keeps the list alive.
  TEnumerator GetEnumerator() { return TEnumerator(this); }
  /// The item at AIndex (0..Count-1).
  T GetItem(Integer AIndex) const {
    CheckIndex(AIndex);
    return FInternalList[static_cast<size_t>(AIndex)];
  }
  /// Replaces the item at AIndex; reports the old value as removed, then the new one as added.
  /// Storing the very instance already there (the same object or interface) changes nothing and
  /// reports nothing: the instance never leaves the list, so an owning list keeps it alive.
  void SetItem(Integer AIndex, const T& AValue) {
    CheckIndex(AIndex);
    if (SameInstance(FInternalList[static_cast<size_t>(AIndex)], AValue)) return;
    T value = AValue;  // AValue may be the item itself
    if (!FNotifying) {
      [[maybe_unused]] T old = std::exchange(FInternalList[static_cast<size_t>(AIndex)], std::move(value));
      return;
    }
    // The value stored is reported from a copy: the going of the old one may change the list.
    T old = std::exchange(FInternalList[static_cast<size_t>(AIndex)], value);
    NotifyReplaced(old, value);
  }

  /// Range-for support: `for (const T& item : *list)`.
  TEnumIterator<TEnumerator> begin() { return TEnumIterator<TEnumerator>(GetEnumerator()); }
  TEnumEnd end() { return {}; }

 protected:
  IQvList() = default;
  ~IQvList() = default;

  /// Hears of every item added (cnAdded), extracted (cnExtracted) or removed (cnRemoved), after the
  /// storage has changed. Does nothing here.
  virtual void Notify(const T& Value, TCollectionNotification Action) {}
  /// The list's order and equality; null means the default rules for T. Read once, when the list
  /// is created.
  virtual vcl::IPtr<IComparer<T>> GetComparer() { return nullptr; }
  /// A reference that keeps the list alive while a comparer runs (none for a list nobody counts).
  virtual vcl::IPtr<vcl::IInterface> KeepAlive() { return nullptr; }
  /// Reports the items a range removal took out (Clear, DeleteRange, shrinking the count, the
  /// list's end) to Notify as removed, in their former order. With ASwallow an error of one report
  /// does not stop the others. A derived list may look at the whole range first.
  virtual void NotifyRemovedRange(const std::vector<T>& AItems, bool ASwallow) {
    for (const T& item : AItems) NotifyRemoved(item, ASwallow);
  }
  /// Reports the value SetItem replaced as removed, then the one it stored (already in the list) as
  /// added.
  virtual void NotifyReplaced(const T& AOld, const T& ANew) {
    Notify(AOld, cnRemoved);
    Notify(ANew, cnAdded);
  }
  void NotifyRemoved(const T& AItem, bool ASwallow) {
    if (!ASwallow) {
      Notify(AItem, cnRemoved);
      return;
    }
    try {
      Notify(AItem, cnRemoved);
    } catch (...) {
    }
  }

  /// Removes every item, reporting each as removed; errors of Notify are swallowed. For destructors
  /// of lists whose Notify must hear the items go.
  void ReleaseAll() noexcept {
    // Until none is left: what the going of an item adds goes too.
    while (!FInternalList.empty()) {
      std::vector<T> items;
      items.swap(FInternalList);
      NotifyRemovedRange(items, true);
    }
  }

  /// The first (AForward) or last index whose item AComparer compares as 0 with Value, or -1. The
  /// comparer may change the list or let go of it: the list stays alive until the search is done,
  /// each item is compared from a copy, and the search stays within what the list still holds.
  Integer FindBy(const vcl::IPtr<IComparer<T>>& AComparer, const T& Value, bool AForward) const {
    const vcl::IPtr<vcl::IInterface> keep = const_cast<IQvList*>(this)->KeepAlive();
    const T value = Value;  // Value may be an item of this list
    const size_t n = FInternalList.size();
    for (size_t k = 0; k < n; ++k) {
      const size_t i = AForward ? k : n - 1 - k;
      if (i >= FInternalList.size()) continue;  // the list has become shorter
      const T item = FInternalList[i];
      if (AComparer->Compare(item, value) == 0) return static_cast<Integer>(i);
    }
    return -1;
  }

  std::vector<T> FInternalList;
  vcl::IPtr<IComparer<T>> FComparer;  ///< null: the default rules
  bool FNotifying = true;             ///< false when Notify is known to do nothing

 private:
  friend class TQvListEnumerator<T>;

  void CheckIndex(Integer AIndex) const {
    if (static_cast<size_t>(AIndex) >= FInternalList.size()) RaiseArgumentOutOfRange();
  }
  void CheckInsertIndex(Integer AIndex) const {
    if (static_cast<size_t>(AIndex) > FInternalList.size()) RaiseArgumentOutOfRange();
  }
  /// True when A and B are one object or one interface; values of other types are never one
  /// instance.
  static bool SameInstance(const T& A, const T& B) {
    if constexpr (std::is_pointer_v<T>)
      return A == B;
    else if constexpr (detail::IsIPtr<T>::value)
      return detail::IntfKey(A) == detail::IntfKey(B);
    else
      return false;
  }
  void NotifyCopy(const T& AItem, TCollectionNotification AAction) {
    const T item = AItem;  // Notify may change the list
    Notify(item, AAction);
  }
  void NotifyAdded(size_t AFirst, size_t ACount) {
    if (!FNotifying) return;
    for (size_t i = 0; i < ACount; ++i) NotifyCopy(FInternalList[AFirst + i], cnAdded);
  }
  /// Removes ACount items from AFirst as a whole, then reports them in ascending order.
  void RemoveTail(size_t AFirst, size_t ACount) {
    if (ACount == 0) return;
    const auto b = FInternalList.begin() + static_cast<ptrdiff_t>(AFirst);
    const auto e = b + static_cast<ptrdiff_t>(ACount);
    if constexpr (std::is_trivially_destructible_v<T>) {
      if (!FNotifying) {
        FInternalList.erase(b, e);
        return;
      }
    }
    // The removed items go once the list is whole: the going of one may change the list.
    std::vector<T> removed(std::make_move_iterator(b), std::make_move_iterator(e));
    FInternalList.erase(b, e);
    if (FNotifying) NotifyRemovedRange(removed, false);
  }
  /// Storage of exactly ACapacity places (never below Count).
  void Reallocate(size_t ACapacity) {
    if (ACapacity == FInternalList.capacity()) return;
    if (ACapacity > FInternalList.capacity()) {
      FInternalList.reserve(ACapacity);
      return;
    }
    std::vector<T> items;
    items.reserve(ACapacity);
    items.insert(items.end(), std::make_move_iterator(FInternalList.begin()),
                 std::make_move_iterator(FInternalList.end()));
    FInternalList.swap(items);
  }
};

/// Enumerates a list from index 0 upward without virtual calls; holds a reference to the list. The
/// count is read on every step, so items deleted during the enumeration end it early.
template <class T>
class TQvListEnumerator {
 public:
  explicit TQvListEnumerator(IQvList<T>* AList) : FList(AList), FItems(&AList->FInternalList) {}
  /// Moves to the next item; False (staying put) after the last.
  Boolean MoveNext() {
    if (FIndex + 1 < static_cast<ptrdiff_t>(FItems->size())) {
      ++FIndex;
      return true;
    }
    return false;
  }
  /// The current item; valid until the list changes. Where the list no longer holds it (cleared
  /// or shortened since), "Argument out of range".
  const T& GetCurrent() const {
    if (FIndex < 0 || static_cast<size_t>(FIndex) >= FItems->size()) RaiseArgumentOutOfRange();
    return (*FItems)[static_cast<size_t>(FIndex)];
  }

 private:
  vcl::IPtr<IQvList<T>> FList;
  const std::vector<T>* FItems;
  ptrdiff_t FIndex = -1;
};

/// A list of class instances that may own them: an owning list frees an instance when it leaves by
/// removal (Delete, Remove, DeleteRange, Clear, shrinking the count, being replaced by SetItem, the
/// list's destruction), never when it is extracted.
template <class T>
struct IQvObjectList : virtual IQvList<T*> {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{426838EE-DBDB-4C18-8F3E-5191C0285481}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvObjectList<T>>(FamilyIID);

  Boolean GetOwnsObjects() const { return FOwnsObjects; }
  /// Affects later removals only.
  void SetOwnsObjects(Boolean AValue) { FOwnsObjects = AValue; }
  /// Deletes every item that holds no instance, walking from the end.
  void Pack() {
    for (Integer i = this->GetCount() - 1; i >= 0; --i)
      if (this->FInternalList[static_cast<size_t>(i)] == nullptr) this->Delete(i);
  }

 protected:
  IQvObjectList() = default;
  ~IQvObjectList() = default;
  bool FOwnsObjects = true;
};

/// A list behind a re-entrant lock. Add, Clear and Remove lock by themselves; anything else is done
/// on the list LockList returns, until the matching UnlockList on the same thread. The wrapper stays
/// alive while it is locked.
template <class T>
struct IQvThreadList : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{1CE6184E-9947-45BA-8214-83CBFFFF9B70}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvThreadList<T>>(FamilyIID);
  /// Adds Value under the duplicates policy: dupAccept adds; a present value is skipped under
  /// dupIgnore (returning its index) and raises EQRLGenericsCollectionsException under dupError.
  virtual Integer Add(const T& Value) = 0;
  /// Deletes all items under the lock.
  virtual void Clear() = 0;
  /// Deletes the first item equal to Value under the lock; its former index or -1.
  virtual Integer Remove(const T& Value) = 0;
  /// Takes the lock (waiting for another thread; re-entrant) and returns the inner list.
  virtual vcl::IPtr<IQvList<T>> LockList() = 0;
  /// Gives the lock back once; without a matching LockList on this thread, an assertion failure.
  virtual void UnlockList() = 0;

 protected:
  ~IQvThreadList() = default;
};

/// An object list behind a re-entrant lock, without a duplicates policy.
template <class T>
struct IQvThreadObjectList : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{639744E2-ED10-4F8E-8495-BF0E4B5BD347}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvThreadObjectList<T>>(FamilyIID);
  /// Appends Value under the lock; returns its index.
  virtual Integer Add(T* const& Value) = 0;
  /// Deletes all items under the lock (an owning list frees them).
  virtual void Clear() = 0;
  /// Deletes the first item equal to Value under the lock; its former index or -1.
  virtual Integer Remove(T* const& Value) = 0;
  /// Takes the lock and returns the inner object list.
  virtual vcl::IPtr<IQvObjectList<T>> LockList() = 0;
  /// Gives the lock back once.
  virtual void UnlockList() = 0;

 protected:
  ~IQvThreadObjectList() = default;
};

/// Enumerates the entries of a hash table (APart 0: pairs, 1: keys, 2: values) without virtual
/// calls; holds a reference to the owning collection. Changing the collection during an enumeration
/// may skip or repeat entries, never reads outside it.
template <class K, class V, int APart>
class TQvHashEnumerator {
 public:
  TQvHashEnumerator(const TQvHashTable<K, V>* ATable, vcl::IPtr<vcl::IInterface> AOwner)
      : FOwner(std::move(AOwner)), FTable(ATable) {}
  Boolean MoveNext() {
    if (FIndex >= FTable->SlotCount()) return false;
    const Integer next = FTable->NextUsed(FIndex + 1);
    if (next >= FTable->SlotCount()) return false;
    FIndex = next;
    return true;
  }
  /// The current pair, key or value; valid until the collection changes. Where the collection no
  /// longer holds it (removed, cleared, the table shrunk), "Argument out of range".
  const auto& GetCurrent() const {
    if (!FTable->Used(FIndex)) RaiseArgumentOutOfRange();
    const TPair<K, V>& item = FTable->At(FIndex);
    if constexpr (APart == 0) return item;
    else if constexpr (APart == 1) return item.Key;
    else return item.Value;
  }

 private:
  vcl::IPtr<vcl::IInterface> FOwner;
  const TQvHashTable<K, V>* FTable;
  Integer FIndex = -1;
};

/// The keys (APart 1) or values (APart 2) of a dictionary as a collection; reads the dictionary
/// directly and keeps it alive.
template <class K, class V, int APart>
class TQvHashCollection : public TEnumerable<std::conditional_t<APart == 1, K, V>> {
 public:
  using TElement = std::conditional_t<APart == 1, K, V>;
  using TEnumerator = TQvHashEnumerator<K, V, APart>;
  TQvHashCollection(const TQvHashTable<K, V>* ATable, vcl::IPtr<vcl::IInterface> AOwner)
      : FOwner(std::move(AOwner)), FTable(ATable) {}

  Integer Count() const { return FTable->Count(); }
  TArray<TElement> ToArray() const override {
    TArray<TElement> result;
    result.reserve(static_cast<size_t>(FTable->Count()));
    for (Integer i = FTable->NextUsed(0); i < FTable->SlotCount(); i = FTable->NextUsed(i + 1)) {
      if constexpr (APart == 1) result.push_back(FTable->At(i).Key);
      else result.push_back(FTable->At(i).Value);
    }
    return result;
  }
  TEnumerator GetEnumerator() const { return TEnumerator(FTable, FOwner); }
  TEnumIterator<TEnumerator> begin() const { return TEnumIterator<TEnumerator>(GetEnumerator()); }
  TEnumEnd end() const { return {}; }

 private:
  vcl::IPtr<vcl::IInterface> FOwner;
  const TQvHashTable<K, V>* FTable;
};

/// A map from keys K to values V (hash table). Enumeration order is not defined.
template <class K, class V>
struct IQvDictionary : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{159D94F0-E6BE-4CF6-8AB9-F72C57529DD9}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IQvDictionary<K, V>>(FamilyIID);
  using TPairEnumerator = TQvHashEnumerator<K, V, 0>;
  using TKeyCollection = TQvHashCollection<K, V, 1>;
  using TValueCollection = TQvHashCollection<K, V, 2>;

  /// Adds a new key; a present key raises EListError "Duplicates not allowed".
  virtual void Add(const K& Key, const V& Value) = 0;
  /// Removes the key when present.
  virtual void Remove(const K& Key) = 0;
  /// Removes the key and returns (Key, its value); absent: (Key, empty value), nothing removed.
  virtual TPair<K, V> ExtractPair(const K& Key) = 0;
  /// Removes all entries.
  virtual void Clear() = 0;
  /// Shrinks the storage to fit the current count.
  virtual void TrimExcess() = 0;
  /// True with the key's value; absent: False with the empty value of V.
  virtual Boolean TryGetValue(const K& Key, V& Value) = 0;
  /// Adds the key, or replaces the value of a present key.
  virtual void AddOrSetValue(const K& Key, const V& Value) = 0;
  virtual Boolean ContainsKey(const K& Key) = 0;
  /// Linear search by the default equality of V.
  virtual Boolean ContainsValue(const V& Value) = 0;
  /// A new enumerator of (key, value) pairs; it keeps the dictionary alive.
  virtual TPairEnumerator GetEnumerator() = 0;
  /// The key's value; an absent key raises EListError "Item not found".
  virtual V GetItem(const K& Key) = 0;
  /// Replaces the value of a present key; an absent key raises EListError "Item not found" (it
  /// does not add).
  virtual void SetItem(const K& Key, const V& Value) = 0;
  virtual Integer GetCount() = 0;
  /// The keys, read from the dictionary itself.
  virtual TKeyCollection GetKeys() = 0;
  /// The values, read from the dictionary itself.
  virtual TValueCollection GetValues() = 0;

  /// Range-for support over the pairs: `for (const auto& pair : *dict)`.
  TEnumIterator<TPairEnumerator> begin() { return TEnumIterator<TPairEnumerator>(GetEnumerator()); }
  TEnumEnd end() { return {}; }

 protected:
  ~IQvDictionary() = default;
};

}  // namespace qrl
