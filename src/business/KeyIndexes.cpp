// Key indexes: bulk build, sorted insertion and the searches and walks.
#include "business/KeyIndexes.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/SysUtils.h"
#include "runtime/QRLString.h"
#include "runtime/QRLTimers.h"

namespace business {

namespace {

/// A text that is no integer counts as the largest value.
vcl::Integer IntKey(vcl::StringView S) {
  // An empty text is turned away before the parse and joins the unreadable ones: "7", "" and "x"
  // give 7, INT_MAX and INT_MAX, so "7" sorts first.
  vcl::Integer v;
  return !S.empty() && vcl::TryStrToInt(S, v) ? v : INT_MAX;
}

/// A text that is no number, and NaN, count as the largest value: NaN would compare equal to
/// everything and break the order.
double FloatKey(vcl::StringView S) {
  vcl::Extended v;
  if (S.empty() || !vcl::TryStrToFloat(S, v) || std::isnan(static_cast<double>(v))) return DBL_MAX;
  return v;
}

template <class T>
vcl::Integer Sign(T A, T B) {
  return A < B ? -1 : (A > B ? 1 : 0);
}

[[noreturn]] void RaiseDuplicate() { throw vcl::EStringListError(u"String list does not allow duplicates"); }

}  // namespace

TQvIndex::TQvIndex(bool ACaseSensitive) : FCaseSensitive(ACaseSensitive) {}

// Numeric types compare parsed values, so "9" comes before "10", while text types compare
// characters. Callers use only the sign of the result, and 0 means that both texts count as the
// same key.
vcl::Integer TQvIndex::KeyCompare(vcl::StringView A, vcl::StringView B) const {
  if (NumericKeys()) return Sign(KeyValue(A), KeyValue(B));
  switch (FKeyDataType) {
    case ktASCIIString:
      return FCaseSensitive ? vcl::CompareStr(A, B) : vcl::CompareText(A, B);
    default:
      return FCaseSensitive ? qrl::QRLString::CompareStrWithStringSort(A, B, true)
                            : qrl::QRLString::CompareTextWithStringSort(A, B, true);
  }
}

bool TQvIndex::NumericKeys() const noexcept {
  return FKeyDataType == ktInteger || FKeyDataType == ktFloat || FKeyDataType == ktDateTime;
}

// An Integer is exact in a double, so both numeric kinds compare by one double.
double TQvIndex::KeyValue(vcl::StringView AKey) const {
  // Unreadable texts share one value and so tie with each other: "x" and "y" in an integer index
  // are equal keys, which a unique index treats as duplicates.
  switch (FKeyDataType) {
    case ktInteger:
      return IntKey(AKey);
    case ktFloat:
      return FloatKey(AKey);
    case ktDateTime: {
      // A date key also reads as the date text rows of the database give it.
      double value = 0;
      return TryDateTimeKeyValue(AKey, value) ? value : DBL_MAX;
    }
    default:
      return 0;
  }
}

vcl::Integer TQvIndex::EntryCompare(const TEntry& AEntry, vcl::StringView AKey, double AValue) const {
  // For numeric types AValue must be KeyValue(AKey), because the text is not looked at. For text
  // types only the text counts.
  return NumericKeys() ? Sign(AEntry.Value, AValue) : KeyCompare(AEntry.Key, AKey);
}

bool TQvIndex::PartialAllowed() const noexcept {
  // A prefix search needs its matches side by side. Ordered by value, "1", "2", "10" separates the
  // two keys that start with "1", so these types ignore sfPartial.
  return FKeyDataType != ktInteger && FKeyDataType != ktFloat && FKeyDataType != ktCurrency &&
         FKeyDataType != ktDateTime;
}

// ---- building

void TQvIndex::BeginBuild() {
  VCL_ASSERT_MSG(!FBuilded, u"The index is built");
  // Only the outermost build prepares the index. A nested call would save the temporary "accept
  // everything" rule over the real one.
  if (FBuilding == 0) InternalBeginBuild();
  ++FBuilding;
}

void TQvIndex::EndBuild() {
  VCL_ASSERT_MSG(!FBuilded, u"The index is built");
  // A close without an open build is refused before the count goes below zero, where no later
  // build would ever end.
  VCL_ASSERT_MSG(FBuilding > 0, u"No build is open");
  // The count drops before the sort, so when InternalEndBuild throws, no build is left open.
  // FBuilded is set only after a successful sort.
  --FBuilding;
  if (FBuilding == 0) {
    InternalEndBuild();
    FBuilded = true;
  }
}

void TQvIndex::InternalBeginBuild() {
  FSorted = false;
  // While the build runs, GetAllowDuplicates answers True whatever the real rule is. A caller that
  // needs the real rule must ask before BeginBuild.
  FAllowDuplicates = FDuplicates;
  FDuplicates = true;
}

void TQvIndex::InternalEndBuild() {
  // The real rule comes back first, because it decides which kind of sort follows and must be in
  // force again even when a duplicate is raised.
  FDuplicates = FAllowDuplicates;
  if (FDuplicates) {
    std::sort(FEntries.begin(), FEntries.end(), [this](const TEntry& L, const TEntry& R) {
      const vcl::Integer c = EntryCompare(L, R.Key, R.Value);
      // Ties go by data reference, the same order that AddKey keeps when it inserts into a sorted
      // index.
      return c != 0 ? c < 0 : L.Ref < R.Ref;
    });
  } else {
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [this](const TEntry& L, const TEntry& R) { return EntryCompare(L, R.Key, R.Value) < 0; });
    // Sorting puts equal keys next to each other, so comparing neighbours is enough: "10", "9",
    // "10" becomes "9", "10", "10" and fails at i = 2.
    for (size_t i = 1; i < FEntries.size(); ++i) {
      if (EntryCompare(FEntries[i - 1], FEntries[i].Key, FEntries[i].Value) == 0) {
        FEntries.clear();
        FSorted = false;
        FPosition = -1;
        RaiseDuplicate();
      }
    }
  }
  FSorted = true;
}

void TQvIndex::AddKey(const vcl::String& AKey, int64_t ADataRef) {
  TEntry entry = MakeEntry(AKey, ADataRef);
  // Before the sort the order does not matter and duplicates are not checked; InternalEndBuild
  // does both for the whole list at once.
  if (!FSorted) {
    FEntries.push_back(std::move(entry));
    return;
  }
  vcl::Integer at = 0;
  // Without a match, at is already the insertion point. With one, it is the first equal key, and
  // the loop below moves on by reference: adding "10"/3 to "10"/1, "10"/5 stops at the 5 and
  // inserts between them.
  const bool found = Find(AKey, at);
  if (found) {
    if (!FDuplicates) RaiseDuplicate();
    // Among equal keys, by data reference.
    while (at < Count() && FEntries[static_cast<size_t>(at)].Ref < ADataRef &&
           EntryCompare(FEntries[static_cast<size_t>(at)], AKey, entry.Value) == 0)
      ++at;
  }
  FEntries.insert(FEntries.begin() + at, std::move(entry));
}

void TQvIndex::Clear() {
  FEntries.clear();
  FBuilded = false;
  FPosition = -1;
  if (FBuilding == 0) FSorted = false;
}

void TQvIndex::AbortBuild() {
  // The saved rule is valid only while a build is open. After a failed EndBuild the rule is
  // already restored, and copying FAllowDuplicates again could undo a later SetAllowDuplicates.
  if (FBuilding > 0) FDuplicates = FAllowDuplicates;
  FBuilding = 0;
  FEntries.clear();
  FBuilded = false;
  FSorted = false;
  FPosition = -1;
}

void TQvIndex::SetAllowDuplicates(bool AValue) {
  VCL_ASSERT_MSG(FBuilding == 0, u"AllowDuplicates cannot change while the index is being built");
  // Entries already present are not checked again, so an index switched to unique may still hold
  // equal keys.
  FDuplicates = AValue;
}

void TQvIndex::SetKeyDataType(TQvKeyDataType AValue) {
  VCL_ASSERT_MSG(FBuilding == 0, u"KeyDataType cannot change while the index is being built");
  VCL_ASSERT_MSG(!FBuilded, u"KeyDataType cannot change once the index is built");
  VCL_ASSERT_MSG(AValue != ktUnknown && AValue != ktCurrency, u"Unsupported key data type");
  FKeyDataType = AValue;
  // Keys added before the change compare by the new type too.
  for (TEntry& e : FEntries) e.Value = KeyValue(e.Key);
}

void TQvIndex::SetCapacity(vcl::Integer AValue) {
  // Zero and negative values are ignored; a negative one would turn into a huge size_t.
  if (AValue > 0) FEntries.reserve(static_cast<size_t>(AValue));
}

// ---- searching

bool TQvIndex::Find(const vcl::String& AKey, vcl::Integer& AIndex) const {
  VCL_ASSERT_MSG(FSorted, u"Find needs a sorted index");
  bool found = false;
  const double value = KeyValue(AKey);
  vcl::Integer lo = 0, hi = Count() - 1;
  // The search goes on to the left after a match, so lo ends at the first entry not less than
  // AKey. In "9", "10", "10", "12" a search for "10" gives 1, and one for "11" gives 3 with False,
  // the place to insert it.
  while (lo <= hi) {
    const vcl::Integer m = lo + (hi - lo) / 2;
    const vcl::Integer c = EntryCompare(FEntries[static_cast<size_t>(m)], AKey, value);
    if (c < 0) {
      lo = m + 1;
    } else {
      hi = m - 1;
      if (c == 0) found = true;
    }
  }
  AIndex = lo;
  return found;
}

bool TQvIndex::FindEx(const vcl::String& AKey, vcl::Integer& AIndex, qrl::TQvSeekFlags AFlags) const {
  VCL_ASSERT_MSG(FSorted, u"FindEx needs a sorted index");
  AIndex = -1;
  if (FEntries.empty()) return false;
  const bool partial = (AFlags & qrl::sfPartial) != 0 && PartialAllowed();
  const double value = KeyValue(AKey);
  vcl::Integer lo = 0, hi = Count() - 1, m = 0, c = 0;
  while (lo <= hi) {
    m = lo + (hi - lo) / 2;
    const TEntry& e = FEntries[static_cast<size_t>(m)];
    // Only entries longer than AKey are cut to its length; shorter ones are compared whole. With
    // "aa", "abc", "abd", the key "ab" matches "abc" at 1, and the search then goes left for an
    // earlier match.
    if (partial && e.Key.size() > AKey.size()) {
      c = KeyCompare(vcl::StringView(e.Key).substr(0, AKey.size()), AKey);
    } else {
      c = EntryCompare(e, AKey, value);
    }
    if (c < 0) {
      lo = m + 1;
    } else {
      hi = m - 1;
      if (c == 0) AIndex = m;
    }
  }
  // With no match, the last comparison tells where the key would stand, so the nearest key is the
  // next greater one. In 10, 20, 30 a search for 25 ends at m = 2 and finds 30; one for 35 gives
  // 3, which the next line turns into "not found".
  if ((AFlags & qrl::sfApprox) != 0 && AIndex < 0) AIndex = c < 0 ? m + 1 : m;
  if (AIndex >= Count()) AIndex = -1;
  return AIndex >= 0;
}

void TQvIndex::Entry(vcl::Integer AIndex, vcl::String& AKey, int64_t& ADataRef) const {
  const TEntry& e = FEntries[static_cast<size_t>(AIndex)];
  AKey = e.Key;
  ADataRef = e.Ref;
}

bool TQvIndex::NoEntry(vcl::String& AKey, int64_t& ADataRef) {
  AKey.clear();
  ADataRef = -1;
  return false;
}

bool TQvIndex::SeekKey(const vcl::String& AKey, int64_t& ADataRef) {
  VCL_ASSERT_MSG(FBuilded, u"The index is not built");
  vcl::Integer at = 0;
  if (!Find(AKey, at)) {
    ADataRef = -1;
    return false;
  }
  // The position is the first of the equal keys, so SeekNextKey can walk through the rest of them.
  FPosition = at;
  ADataRef = FEntries[static_cast<size_t>(at)].Ref;
  return true;
}

bool TQvIndex::SeekKeyEx(const vcl::String& AKey, vcl::String& AFindedKey, int64_t& ADataRef,
                         qrl::TQvSeekFlags AFlags) {
  VCL_ASSERT_MSG(FBuilded, u"The index is not built");
  vcl::Integer at = 0;
  if (!FindEx(AKey, at, AFlags)) return NoEntry(AFindedKey, ADataRef);
  FPosition = at;
  Entry(at, AFindedKey, ADataRef);
  return true;
}

bool TQvIndex::SeekNextKey(const vcl::String& AKey, vcl::String& AFindedKey, int64_t& ADataRef,
                           qrl::TQvSeekFlags AFlags) {
  VCL_ASSERT_MSG(FPosition >= 0, u"The index has no position");
  if ((AFlags & qrl::sfApprox) != 0) return NextKey(AFindedKey, ADataRef);
  const bool partial = (AFlags & qrl::sfPartial) != 0 && PartialAllowed();
  // The step is taken before the key is compared, so a mismatch returns False with the position
  // already on the entry that did not match.
  if (!NextKey(AFindedKey, ADataRef)) return false;
  vcl::StringView found = AFindedKey;
  if (partial && found.size() > AKey.size()) found = found.substr(0, AKey.size());
  if (KeyCompare(AKey, found) != 0) return NoEntry(AFindedKey, ADataRef);
  return true;
}

bool TQvIndex::DeleteKey(const vcl::String& AKey, int64_t ADataRef) {
  vcl::Integer at = 0;
  if (!Find(AKey, at)) return false;
  const double value = KeyValue(AKey);
  for (; at < Count(); ++at) {
    const TEntry& e = FEntries[static_cast<size_t>(at)];
    // Equal keys stand together, so the first different key ends the search for the reference.
    if (EntryCompare(e, AKey, value) != 0) return false;
    if (e.Ref == ADataRef) {
      FEntries.erase(FEntries.begin() + at);
      return true;
    }
  }
  return false;
}

bool TQvIndex::ChangeKey(const vcl::String& AKey, int64_t ADataRef, const vcl::String& ANewKey) {
  if (!FDuplicates && FSorted) {
    // A unique index refuses a new key that another entry holds before anything is removed (it may
    // hold a key twice when it was built accepting duplicates).
    vcl::Integer at = 0;
    // Finds the place of the entry to be moved, so that it can be told apart from other holders of
    // the new key.
    if (!Find(AKey, at)) return false;
    const double value = KeyValue(AKey);
    while (at < Count() && EntryCompare(FEntries[static_cast<size_t>(at)], AKey, value) == 0 &&
           FEntries[static_cast<size_t>(at)].Ref != ADataRef)
      ++at;
    if (at >= Count() || EntryCompare(FEntries[static_cast<size_t>(at)], AKey, value) != 0) return false;
    vcl::Integer other = 0;
    if (Find(ANewKey, other)) {
      const double newValue = KeyValue(ANewKey);
      for (; other < Count() && EntryCompare(FEntries[static_cast<size_t>(other)], ANewKey, newValue) == 0;
           ++other)
        if (other != at) {
          // AddKey raises the index's own duplicate error (a package index names its key).
          AddKey(ANewKey, ADataRef);
          RaiseDuplicate();
        }
    }
  }
  if (!DeleteKey(AKey, ADataRef)) return false;
  AddKey(ANewKey, ADataRef);
  return true;
}

// ---- walking

bool TQvIndex::FirstKey(vcl::String& AKey, int64_t& ADataRef) {
  FPosition = -1;
  if (FEntries.empty()) return NoEntry(AKey, ADataRef);
  FPosition = 0;
  Entry(0, AKey, ADataRef);
  return true;
}

bool TQvIndex::LastKey(vcl::String& AKey, int64_t& ADataRef) {
  FPosition = -1;
  if (FEntries.empty()) return NoEntry(AKey, ADataRef);
  FPosition = Count() - 1;
  Entry(FPosition, AKey, ADataRef);
  return true;
}

bool TQvIndex::NextKey(vcl::String& AKey, int64_t& ADataRef) {
  VCL_ASSERT_MSG(FPosition >= 0, u"The index has no position");
  // Comparing with the current count also covers a position left behind the end by deletions.
  if (FPosition >= Count() - 1) return NoEntry(AKey, ADataRef);
  ++FPosition;
  Entry(FPosition, AKey, ADataRef);
  return true;
}

bool TQvIndex::PrevKey(vcl::String& AKey, int64_t& ADataRef) {
  VCL_ASSERT_MSG(FPosition >= 0, u"The index has no position");
  // A position equal to Count() is accepted: when the last of five entries was deleted at position
  // 4, the step back gives 3, the new last entry.
  if (FPosition <= 0 || FPosition > Count()) return NoEntry(AKey, ADataRef);
  --FPosition;
  Entry(FPosition, AKey, ADataRef);
  return true;
}

void TQvIndex::Iterate(const TQvIndexIterateProc& AProc, bool ADescending, const void* AData) {
  const vcl::Cardinal start = qrl::CFxPerformance::GetTickCount();
  vcl::Integer n = 0, step = 1;
  bool slow = false;
  // The starting count limits the walk, so a procedure that adds entries cannot prolong it
  // endlessly.
  const vcl::Integer count = Count();
  for (vcl::Integer k = 0; k < count && k < Count(); ++k) {
    const vcl::Integer i = ADescending ? count - 1 - k : k;
    if (i >= Count()) continue;  // the procedure removed entries
    vcl::String key;
    int64_t ref;
    Entry(i, key, ref);
    ++n;
    // The clock is read only at every 5000th entry. If the walk first proves slow at 15000, step
    // becomes 15000 and the procedure gets 15000, 30000 and so on, with -1 in between.
    if (!slow && n % 5000 == 0 && qrl::CFxPerformance::GetTickCount() - start > 500) {
      slow = true;
      step = n;
    }
    AProc(key, ref, AData, slow && n % step == 0 ? n : -1);
  }
}

}  // namespace business
