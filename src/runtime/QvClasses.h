// Small classes of the platform: a string list that owns the objects of its lines, a list of
// interfaces under sorted string keys, creation functions for working lists, a quicksort and a
// binary search over any indexed container given by callbacks, and the scripting casts that every
// scriptable class of the platform shares.
//
//   auto lines = qrl::CreateStringList();                 // the caller owns it
//   qrl::TQvSortedInterfaceList list;
//   list.Add(u"b", x);                                    // object index 0
//   list.Add(u"a", y);                                    // object index 1; Items(0) is "a"
//   qrl::QuickSort(0, n - 1, &data, Exchange, Compare);
#pragma once

#include <functional>
#include <memory>

#include "base/Contnrs.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "runtime/QRLStringList.h"
#include "runtime/QvStrings.h"
#include "runtime/VariantARC.h"

namespace qrl {

// ---- scripting casts ----

/// The object reference as a native integer.
vcl::NativeInt ObjectToNativeInt(const vcl::TObject* AObject) noexcept;
/// The same value, as the script interpreter takes an instance.
vcl::NativeInt ObjectToScriptingInstance(const vcl::TObject* AObject) noexcept;
/// The object reference as an untyped pointer.
void* ObjectToPointer(const vcl::TObject* AObject) noexcept;
/// AObject wrapped in an ARC Variant with the default free procedure (the script then owns it).
vcl::Variant ObjectToARCScriptingInstance(vcl::TObject* AObject);
/// AObject wrapped in an ARC Variant freed by AFreeProc.
vcl::Variant ObjectToARCScriptingInstance(vcl::TObject* AObject, TARCFreeProc AFreeProc);

// ---- working lists ----

/// A new platform string list; the caller owns it.
std::unique_ptr<TQRLStringList> CreateStringList();
/// A new pointer list; the caller owns it.
std::unique_ptr<vcl::TList> CreateList();
/// A new object list that frees its objects when AOwnsObjects; the caller owns it.
std::unique_ptr<vcl::TObjectList> CreateObjectList(vcl::Boolean AOwnsObjects);

// ---- sorting and searching by callbacks ----

using TQvSortExchangeProc = void (*)(void* AData, vcl::Integer I, vcl::Integer J);
using TQvSortCompareFunc = vcl::Integer (*)(void* AData, vcl::Integer I, vcl::Integer J);
using TQvSortCompareMethod = std::function<vcl::Integer(void* AData, vcl::Integer I, vcl::Integer J)>;
using TQvSearchGetItemFunc = void* (*)(void* AData, vcl::Integer I);
using TQvSearchCompareFunc = vcl::Integer (*)(void* AItem, void* AKey);

/// Sorts positions L..R of the container AData (a quicksort, not stable): ACompare(AData, I, J)
/// orders two positions, AExchange(AData, I, J) swaps them (also called with I = J). The pivot is
/// followed as it moves, so comparisons are always against the element that started in the middle.
/// An empty range (R < L) does nothing. Exceptions of the callbacks pass to the caller.
void QuickSort(vcl::Integer L, vcl::Integer R, void* AData, TQvSortExchangeProc AExchange,
               TQvSortCompareFunc ACompare);
/// The same with ACompare as a closure.
void QuickSort(vcl::Integer L, vcl::Integer R, void* AData, TQvSortExchangeProc AExchange,
               const TQvSortCompareMethod& ACompare);

/// Binary search of AKey among ACount items sorted in ACompare's order (AGetItem(AData, I) reads
/// position I). AFound tells whether a probe hit; the result is the position of that probe (with
/// equal keys not necessarily the leftmost) or, when not found, where AKey would be inserted (0
/// for an empty container).
vcl::Integer BinarySearch(void* AData, void* AKey, vcl::Integer ACount, TQvSearchGetItemFunc AGetItem,
                          TQvSearchCompareFunc ACompare, vcl::Boolean& AFound);

// ---- classes ----

/// A string list that owns the objects attached to its lines: an object replaced, deleted with its
/// line, cleared or left at the list's end is freed; one object on several lines goes with the last.
class TQvObjectStringList : public TQRLStringList {
  VCL_CLASS(TQvObjectStringList, TQRLStringList)
 public:
  TQvObjectStringList() = default;
  /// Drops the change handlers, then frees every object.
  ~TQvObjectStringList() override;

  /// Storing the object already there does nothing; otherwise AObject is stored and the old one
  /// freed.
  void PutObject(vcl::Integer Index, vcl::TObject* AObject) override;
  /// Deletes the line, then frees its object (whose going may change the list) unless another line
  /// holds it too.
  void Delete(vcl::Integer Index) override;
  /// Clears, then frees every line's object; a line an object's going adds stays.
  void Clear() override;
  /// Moves the line with its object, which stays the list's (never freed on the way). The string
  /// list's errors (a sorted list, an index outside) come before any change.
  void Move(vcl::Integer CurIndex, vcl::Integer NewIndex) override;

 private:
  /// Frees AObject unless a line still holds it (one object attached to several lines goes with
  /// the last of them).
  void FreeUnlessHeld(vcl::TObject* AObject);

  /// True while a move runs: the line lets go of its object without freeing it.
  bool FMoving = false;
};

/// Interfaces kept under sorted string keys. Each interface has a stable object index for the
/// list's life: deleting a key empties its slot and never moves other interfaces.
class TQvSortedInterfaceList : public vcl::TObject {
  VCL_CLASS(TQvSortedInterfaceList, vcl::TObject)
 public:
  /// Keys refused as duplicates (dupError).
  TQvSortedInterfaceList();
  explicit TQvSortedInterfaceList(vcl::TDuplicates ADuplicates);
  TQvSortedInterfaceList(const TQvSortedInterfaceList&) = delete;
  TQvSortedInterfaceList& operator=(const TQvSortedInterfaceList&) = delete;
  /// Releases every interface.
  ~TQvSortedInterfaceList() override;

  /// Appends AObject to the slots, then adds AValue with that object index; returns the object
  /// index (not the key position). A key the key list refuses (dupError) raises "String list does
  /// not allow duplicates" and leaves AObject in its slot, reachable by object index only; under
  /// dupIgnore the repeated key is not added but the slot is.
  vcl::Integer Add(const vcl::String& AValue, const vcl::IPtr<vcl::IInterface>& AObject);
  /// Empties the slot of the first key equal to AValue and deletes the key; nothing when absent.
  void Delete(const vcl::String& AValue);
  /// The same for the key at position AIndex (the string list's index error outside).
  void Delete(vcl::Integer AIndex);
  /// Deletes every key and slot.
  void Clear();
  /// The number of keys.
  vcl::Integer Count();
  /// The position of AValue among the sorted keys; -1 when absent.
  vcl::Integer IndexOf(const vcl::String& AValue);
  /// AIndex := IndexOf(AValue); True when found.
  vcl::Boolean Find(const vcl::String& AValue, vcl::Integer& AIndex);
  /// The key at position AIndex.
  vcl::String Items(vcl::Integer AIndex);
  /// The interface of the key at position AIndex.
  vcl::IPtr<vcl::IInterface> Objects(vcl::Integer AIndex);
  void SetObjects(vcl::Integer AIndex, const vcl::IPtr<vcl::IInterface>& AValue);
  /// The interface of key AValue (of the first equal key); null when absent.
  vcl::IPtr<vcl::IInterface> FindObject(const vcl::String& AValue);
  /// FindObject of the key text at position AnIndex.
  vcl::IPtr<vcl::IInterface> FindObjectByKey(vcl::Integer AnIndex);
  /// The interface in slot AIndex; null for an emptied slot. A slot that never existed raises
  /// EListError "List index out of bounds (<i>)".
  vcl::IPtr<vcl::IInterface> GetObjectByObjectIndex(vcl::Integer AIndex);
  /// The object index of key AValue; an absent key raises the string list's index error.
  vcl::Integer GetObjectIndexOf(const vcl::String& AValue);

  // the scripting casts of the list itself
  vcl::NativeInt ToScriptingInstance() const noexcept { return ObjectToScriptingInstance(this); }
  vcl::NativeInt QvToNativeInt() const noexcept { return ObjectToNativeInt(this); }
  void* ToPointer() const noexcept { return ObjectToPointer(this); }
  vcl::Variant ToARCScriptingInstance() { return ObjectToARCScriptingInstance(this); }
  vcl::Variant ToARCScriptingInstance(TARCFreeProc AFreeProc) {
    return ObjectToARCScriptingInstance(this, std::move(AFreeProc));
  }

 private:
  vcl::IPtr<IQvStrings<vcl::Integer>> FValues;
  vcl::TInterfaceList FObjects;
};

}  // namespace qrl
