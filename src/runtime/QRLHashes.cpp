// The hash index over a string list and the hashed string list.
#include "runtime/QRLHashes.h"

#include <utility>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"

namespace qrl {

using vcl::Cardinal;
using vcl::Integer;
using vcl::String;
using vcl::StringView;

// =================================================================================================
// TQvSLHash
// =================================================================================================

TQvSLHash::TQvSLHash(vcl::TStringList* AStringList, Cardinal ASize) : FStringList(AStringList) {
  VCL_ASSERT(AStringList != nullptr);
  SetBucketSize(ASize == 0 ? 1 : ASize);
}

TQvSLHash::~TQvSLHash() { Clear(); }

Cardinal TQvSLHash::HashOf(StringView AText, bool ACaseSensitive) {
  String upper;
  if (!ACaseSensitive) {
    upper = vcl::AnsiUpperCase(AText);
    AText = upper;
  }
  uint32_t h = 0;
  for (char16_t c : AText) h = ((h << 2) | (h >> 30)) ^ c;
  return h;
}

size_t TQvSLHash::BucketOf(StringView AText) const { return HashOf(AText, FCaseSensitive) % FBuckets.size(); }

bool TQvSLHash::SameText(StringView ALine, StringView AKeyCased) const {
  if (FCaseSensitive) return ALine == AKeyCased;
  return ALine.size() == AKeyCased.size() && vcl::AnsiUpperCase(ALine) == AKeyCased;
}

TQvSLHash::TEntry** TQvSLHash::FindLink(StringView AKey, Integer AIndex) const {
  const String keyCased = FCaseSensitive ? String(AKey) : vcl::AnsiUpperCase(AKey);
  const Integer count = FStringList->Count();
  TEntry** link = const_cast<TEntry**>(&FBuckets[BucketOf(AKey)]);
  for (; *link; link = &(*link)->Next) {
    const TEntry* e = *link;
    VCL_ASSERT(e->Index < count);
    if (AIndex >= 0 && e->Index != AIndex) continue;
    if (SameText(FStringList->Strings(e->Index), keyCased)) return link;
  }
  return nullptr;
}

void TQvSLHash::Add(Integer AIndex) {
  TEntry*& head = FBuckets[BucketOf(FStringList->Strings(AIndex))];
  head = new TEntry{AIndex, head};
}

void TQvSLHash::Remove(Integer AIndex) {
  VCL_ASSERT(AIndex >= 0 && AIndex < FStringList->Count());
  if (TEntry** link = FindLink(FStringList->Strings(AIndex), AIndex)) {
    TEntry* e = *link;
    *link = e->Next;
    delete e;
  }
}

void TQvSLHash::Modify(Integer AOldIndex, Integer ANewIndex) {
  VCL_ASSERT(AOldIndex >= 0 && AOldIndex < FStringList->Count());
  TEntry** link = FindLink(FStringList->Strings(AOldIndex), AOldIndex);
  VCL_ASSERT(link != nullptr);
  (*link)->Index = ANewIndex;
}

void TQvSLHash::Exchange(Integer AIndex1, Integer AIndex2) {
  const Integer count = FStringList->Count();
  VCL_ASSERT(AIndex1 >= 0 && AIndex1 < count && AIndex2 >= 0 && AIndex2 < count);
  if (AIndex1 == AIndex2) return;
  TEntry** l1 = FindLink(FStringList->Strings(AIndex1), AIndex1);
  TEntry** l2 = FindLink(FStringList->Strings(AIndex2), AIndex2);
  VCL_ASSERT(l1 != nullptr && l2 != nullptr);
  TEntry* e1 = *l1;
  TEntry* e2 = *l2;
  e1->Index = AIndex2;
  e2->Index = AIndex1;
}

void TQvSLHash::Shift(Integer AFrom, Integer ADelta) {
  for (TEntry* head : FBuckets)
    for (TEntry* e = head; e; e = e->Next)
      if (e->Index >= AFrom) e->Index += ADelta;
}

Integer TQvSLHash::IndexOf(StringView Key) const {
  TEntry** link = FindLink(Key, -1);
  return link ? (*link)->Index : -1;
}

void TQvSLHash::Clear() {
  for (TEntry*& head : FBuckets) {
    while (head) delete std::exchange(head, head->Next);
  }
}

void TQvSLHash::ResetHash() {
  Clear();
  const Integer count = FStringList->Count();
  for (Integer i = 0; i < count; ++i) Add(i);
}

void TQvSLHash::Grow() {
  const Integer n = FStringList->Count();
  SetBucketSize(n <= 100 ? 37 : n <= 1000 ? 151 : n <= 10000 ? 1031 : 2017);
}

void TQvSLHash::SetBucketSize(Cardinal Value) {
  if (Value == 0 || Value == FBuckets.size()) return;
  Clear();
  FBuckets.assign(Value, nullptr);
  ResetHash();
}

void TQvSLHash::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  ResetHash();
}

// =================================================================================================
// TQRLHashedStringList
// =================================================================================================

TQRLHashedStringList::TQRLHashedStringList() = default;

TQRLHashedStringList::~TQRLHashedStringList() { FHash.reset(); }

TQvSLHash* TQRLHashedStringList::GetHash() const {
  if (Sorted()) {
    FHash.reset();
    return nullptr;
  }
  auto* self = const_cast<TQRLHashedStringList*>(this);
  if (!FHash)
    FHash = std::make_unique<TQvSLHash>(self, 37);
  FHash->SetCaseSensitive(CaseSensitive());
  return FHash.get();
}

Integer TQRLHashedStringList::IndexOf(StringView S) const {
  if (TQvSLHash* hash = GetHash()) return hash->IndexOf(S);
  return TQRLStringList::IndexOf(S);
}

Integer TQRLHashedStringList::AddObject(StringView S, vcl::TObject* AObject) {
  if (Sorted()) return TQRLStringList::AddObject(S, AObject);
  const Integer present = IndexOf(S);
  if (present >= 0) {
    if (Duplicates() == vcl::dupIgnore) return present;
    if (Duplicates() == vcl::dupError) ErrorDuplicate();
  }
  const Integer r = Count();
  InsertItem(r, S, AObject);
  return r;
}

template <class F>
void TQRLHashedStringList::InOneUpdate(F&& AF) {
  // The change handlers are told when the lines and the index agree again (at the end of the
  // update), so that what they look up, add or delete goes through the kept index. A failure half
  // way drops the index, rebuilt from the lines on its next use.
  BeginUpdate();
  vcl::TScopeExit endUpdate([&] { EndUpdate(); });
  vcl::TScopeExit dropIndex([&] { FHash.reset(); });
  AF();
  dropIndex.Dismiss();
}

void TQRLHashedStringList::InsertItem(Integer Index, StringView S, vcl::TObject* AObject) {
  if (!GetHash()) {
    TQRLStringList::InsertItem(Index, S, AObject);
    return;
  }
  // S may view a line of this list, which a handler told as the update begins could change.
  String held;
  if (OnChanging && UpdateCount() == 0) held = String(S), S = held;
  InOneUpdate([&] {
    TQvSLHash* hash = GetHash();
    if (!hash) {
      TQRLStringList::InsertItem(Index, S, AObject);
      return;
    }
    // The entries of the later lines move up in one pass. (Moving them one by one, each found by
    // its text and index, would take an entry already moved for the next line when two lines are
    // equal.)
    if (Index < Count()) hash->Shift(Index, 1);
    TQRLStringList::InsertItem(Index, S, AObject);
    hash->Add(Index);
    hash->Grow();
  });
}

void TQRLHashedStringList::Delete(Integer Index) {
  if (Index < 0 || Index >= Count()) ErrorIndex(Index);
  if (!GetHash()) {
    TQRLStringList::Delete(Index);
    return;
  }
  InOneUpdate([&] {
    if (TQvSLHash* hash = GetHash()) {
      hash->Remove(Index);
      hash->Shift(Index + 1, -1);
    }
    TQRLStringList::Delete(Index);
  });
}

void TQRLHashedStringList::Exchange(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= Count()) ErrorIndex(Index1);
  if (Index2 < 0 || Index2 >= Count()) ErrorIndex(Index2);
  InOneUpdate([&] {
    if (TQvSLHash* hash = GetHash()) hash->Exchange(Index1, Index2);
    TQRLStringList::Exchange(Index1, Index2);
  });
}

void TQRLHashedStringList::Put(Integer Index, StringView S) {
  if (Sorted()) ErrorSorted();
  if (Index < 0 || Index >= Count()) ErrorIndex(Index);
  const String text(S);  // S may view the line being replaced
  InOneUpdate([&] {
    TQvSLHash* hash = GetHash();
    if (hash) hash->Remove(Index);
    TQRLStringList::Put(Index, text);
    if (hash) hash->Add(Index);
  });
}

void TQRLHashedStringList::Clear() {
  if (Count() == 0) return;  // nothing changes, and nobody is told
  InOneUpdate([&] {
    TQRLStringList::Clear();
    if (FHash) FHash->Clear();
  });
}

void TQRLHashedStringList::CustomSort(const vcl::TStringListSortCompare& Compare) {
  if (Sorted() || Count() <= 1) return;  // as the string list: nothing to sort, nobody told
  // The index is rebuilt from scratch on its next use, also by a change handler the sort tells.
  InOneUpdate([&] {
    FHash.reset();
    TQRLStringList::CustomSort(Compare);
    FHash.reset();
  });
}

}  // namespace qrl
