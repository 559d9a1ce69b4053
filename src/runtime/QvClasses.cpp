#include "runtime/QvClasses.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/QuickSort.h"
#include "base/ScopeGuard.h"

namespace qrl {

using vcl::Integer;

// ---------------------------------------------------------------------------------------------
// Scripting casts

vcl::NativeInt ObjectToNativeInt(const vcl::TObject* AObject) noexcept {
  return reinterpret_cast<vcl::NativeInt>(AObject);
}

vcl::NativeInt ObjectToScriptingInstance(const vcl::TObject* AObject) noexcept { return ObjectToNativeInt(AObject); }

void* ObjectToPointer(const vcl::TObject* AObject) noexcept { return const_cast<vcl::TObject*>(AObject); }

vcl::Variant ObjectToARCScriptingInstance(vcl::TObject* AObject) { return TARCData::New(AObject); }

vcl::Variant ObjectToARCScriptingInstance(vcl::TObject* AObject, TARCFreeProc AFreeProc) {
  return TARCData::New(AObject, std::move(AFreeProc));
}

// ---------------------------------------------------------------------------------------------
// Working lists

std::unique_ptr<TQRLStringList> CreateStringList() { return std::make_unique<TQRLStringList>(); }

std::unique_ptr<vcl::TList> CreateList() { return std::make_unique<vcl::TList>(); }

std::unique_ptr<vcl::TObjectList> CreateObjectList(vcl::Boolean AOwnsObjects) {
  return std::make_unique<vcl::TObjectList>(AOwnsObjects);
}

// ---------------------------------------------------------------------------------------------
// Sorting and searching

namespace {

/// (L + R) div 2 with the sum taken as unsigned, as the platform halves.
Integer Middle(Integer L, Integer R) noexcept {
  return static_cast<Integer>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1);
}

// Every exchange is reported, also of a position with itself, as callers may count them.
template <class Compare>
void QuickSortImpl(Integer L, Integer R, void* AData, TQvSortExchangeProc AExchange, const Compare& ACompare) {
  vcl::QuickSortRange(
      L, R, [&](Integer I, Integer J) { return ACompare(AData, I, J); },
      [&](Integer I, Integer J) { AExchange(AData, I, J); }, true);
}

}  // namespace

void QuickSort(Integer L, Integer R, void* AData, TQvSortExchangeProc AExchange, TQvSortCompareFunc ACompare) {
  VCL_ASSERT(AExchange && ACompare);
  QuickSortImpl(L, R, AData, AExchange, ACompare);
}

void QuickSort(Integer L, Integer R, void* AData, TQvSortExchangeProc AExchange, const TQvSortCompareMethod& ACompare) {
  VCL_ASSERT(AExchange && ACompare);
  QuickSortImpl(L, R, AData, AExchange, ACompare);
}

Integer BinarySearch(void* AData, void* AKey, Integer ACount, TQvSearchGetItemFunc AGetItem,
                     TQvSearchCompareFunc ACompare, vcl::Boolean& AFound) {
  VCL_ASSERT(AGetItem && ACompare);
  Integer lo = 0, hi = ACount - 1;
  AFound = false;
  while (lo <= hi) {
    const Integer m = Middle(lo, hi);
    const Integer c = ACompare(AGetItem(AData, m), AKey);
    if (c < 0) {
      lo = m + 1;
    } else {
      hi = m - 1;
      if (c == 0) {
        AFound = true;
        lo = m;
      }
    }
  }
  return lo;
}

// ---------------------------------------------------------------------------------------------
// TQvObjectStringList

TQvObjectStringList::~TQvObjectStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
  try {
    while (GetCount() > 0) Clear();  // a line the going of an object adds goes too
  } catch (...) {
    // No exception leaves a destructor; the lines go with the base list.
  }
}

void TQvObjectStringList::PutObject(Integer Index, vcl::TObject* AObject) {
  vcl::TObject* old = GetObject(Index);  // the index error comes before any change
  if (old == AObject) return;
  // Stored first, freed after: a change handler never sees the freed object in the list.
  TQRLStringList::PutObject(Index, AObject);
  if (!FMoving) FreeUnlessHeld(old);
}

// Deleting and clearing take the lines, then free their objects, in one update: the change handlers
// are told once both are done, and neither they nor an object's going (which may delete or add lines)
// makes another line be taken for the one under way.
void TQvObjectStringList::Delete(Integer Index) {
  if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  vcl::TObject* gone = GetObject(Index);
  TQRLStringList::Delete(Index);
  FreeUnlessHeld(gone);
}

void TQvObjectStringList::Clear() {
  if (GetCount() == 0) return;  // nothing changes, and nobody is told
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  std::vector<vcl::TObject*> gone;
  gone.reserve(static_cast<size_t>(GetCount()));
  std::unordered_set<vcl::TObject*> seen;  // an object on several lines goes once
  for (Integer i = 0; i < GetCount(); ++i)
    if (seen.insert(GetObject(i)).second) gone.push_back(GetObject(i));
  TQRLStringList::Clear();
  for (vcl::TObject* o : gone) FreeUnlessHeld(o);  // a line an object's going adds stays, with its object
}

void TQvObjectStringList::FreeUnlessHeld(vcl::TObject* AObject) {
  if (AObject && IndexOfObject(AObject) < 0) delete AObject;
}

void TQvObjectStringList::Move(Integer CurIndex, Integer NewIndex) {
  // The inherited move empties the line's object before deleting the line and stores it again at
  // the new place: here that object is carried, not replaced.
  const bool wasMoving = FMoving;
  FMoving = true;
  vcl::TScopeExit restore([&] { FMoving = wasMoving; });
  TQRLStringList::Move(CurIndex, NewIndex);
}

// ---------------------------------------------------------------------------------------------
// TQvSortedInterfaceList

TQvSortedInterfaceList::TQvSortedInterfaceList() : TQvSortedInterfaceList(vcl::dupError) {}

TQvSortedInterfaceList::TQvSortedInterfaceList(vcl::TDuplicates ADuplicates)
    : FValues(CFxCollectionsFactory<Integer>::NewStrings()) {
  FValues->SetSorted(true);
  FValues->SetDuplicates(ADuplicates);
}

TQvSortedInterfaceList::~TQvSortedInterfaceList() {
  // The interfaces go from a list that is empty and whole: the going of one may take keys out of
  // this list, empty it or add to it (what it adds goes too).
  while (FValues->GetCount() > 0 || FObjects.Count() > 0) Clear();
}

Integer TQvSortedInterfaceList::Add(const vcl::String& AValue, const vcl::IPtr<vcl::IInterface>& AObject) {
  const Integer index = FObjects.Add(AObject);
  FValues->AddData(AValue, index);
  return index;
}

void TQvSortedInterfaceList::Delete(const vcl::String& AValue) {
  const Integer i = FValues->IndexOf(AValue);
  if (i >= 0) Delete(i);
}

void TQvSortedInterfaceList::Delete(Integer AIndex) {
  const Integer slot = FValues->GetDataValue(AIndex);
  // The interface goes once its key is deleted: its going may change this list.
  const vcl::IPtr<vcl::IInterface> gone = FObjects.Items(slot);
  FObjects.Put(slot, nullptr);
  FValues->Delete(AIndex);
}

void TQvSortedInterfaceList::Clear() {
  FValues->Clear();
  FObjects.Clear();
}

Integer TQvSortedInterfaceList::Count() { return FValues->GetCount(); }

Integer TQvSortedInterfaceList::IndexOf(const vcl::String& AValue) { return FValues->IndexOf(AValue); }

vcl::Boolean TQvSortedInterfaceList::Find(const vcl::String& AValue, Integer& AIndex) {
  AIndex = IndexOf(AValue);
  return AIndex != -1;
}

vcl::String TQvSortedInterfaceList::Items(Integer AIndex) { return FValues->GetString(AIndex); }

vcl::IPtr<vcl::IInterface> TQvSortedInterfaceList::Objects(Integer AIndex) {
  return FObjects.Items(FValues->GetDataValue(AIndex));
}

void TQvSortedInterfaceList::SetObjects(Integer AIndex, const vcl::IPtr<vcl::IInterface>& AValue) {
  FObjects.Put(FValues->GetDataValue(AIndex), AValue);
}

vcl::IPtr<vcl::IInterface> TQvSortedInterfaceList::FindObject(const vcl::String& AValue) {
  const Integer i = IndexOf(AValue);
  return i < 0 ? nullptr : Objects(i);
}

vcl::IPtr<vcl::IInterface> TQvSortedInterfaceList::FindObjectByKey(Integer AnIndex) {
  return FindObject(Items(AnIndex));
}

vcl::IPtr<vcl::IInterface> TQvSortedInterfaceList::GetObjectByObjectIndex(Integer AIndex) {
  return FObjects.Items(AIndex);
}

Integer TQvSortedInterfaceList::GetObjectIndexOf(const vcl::String& AValue) {
  return FValues->GetDataValue(FValues->IndexOf(AValue));
}

}  // namespace qrl
