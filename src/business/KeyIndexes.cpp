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

TQvIndex::TQvIndex(bool ACaseSensitive) : fCaseSensitive(ACaseSensitive) {}

vcl::Integer TQvIndex::KeyCompare(vcl::StringView A, vcl::StringView B) const {
  if (NumericKeys()) return Sign(KeyValue(A), KeyValue(B));
  switch (fKeyDataType) {
    case ktASCIIString:
      return fCaseSensitive ? vcl::CompareStr(A, B) : vcl::CompareText(A, B);
    default:
      return fCaseSensitive ? qrl::QRLString::CompareStrWithStringSort(A, B, true)
                            : qrl::QRLString::CompareTextWithStringSort(A, B, true);
  }
}

bool TQvIndex::NumericKeys() const noexcept {
  return fKeyDataType == ktInteger || fKeyDataType == ktFloat || fKeyDataType == ktDateTime;
}

// An Integer is exact in a double, so both numeric kinds compare by one double.
double TQvIndex::KeyValue(vcl::StringView AKey) const {
  switch (fKeyDataType) {
    case ktInteger:
      return IntKey(AKey);
    case ktFloat:
    case ktDateTime:
      return FloatKey(AKey);
    default:
      return 0;
  }
}

vcl::Integer TQvIndex::EntryCompare(const TEntry& AEntry, vcl::StringView AKey, double AValue) const {
  return NumericKeys() ? Sign(AEntry.Value, AValue) : KeyCompare(AEntry.Key, AKey);
}

bool TQvIndex::PartialAllowed() const noexcept {
  return fKeyDataType != ktInteger && fKeyDataType != ktFloat && fKeyDataType != ktCurrency &&
         fKeyDataType != ktDateTime;
}

// ---- building

void TQvIndex::BeginBuild() {
  VCL_ASSERT_MSG(!fBuilded, u"The index is built");
  if (fBuilding == 0) InternalBeginBuild();
  ++fBuilding;
}

void TQvIndex::EndBuild() {
  VCL_ASSERT_MSG(!fBuilded, u"The index is built");
  --fBuilding;
  if (fBuilding == 0) {
    InternalEndBuild();
    fBuilded = true;
  }
}

void TQvIndex::InternalBeginBuild() {
  fSorted = false;
  fAllowDuplicates = fDuplicates;
  fDuplicates = true;
}

void TQvIndex::InternalEndBuild() {
  fDuplicates = fAllowDuplicates;
  if (fDuplicates) {
    std::sort(fEntries.begin(), fEntries.end(), [this](const TEntry& L, const TEntry& R) {
      const vcl::Integer c = EntryCompare(L, R.Key, R.Value);
      return c != 0 ? c < 0 : L.Ref < R.Ref;
    });
  } else {
    std::stable_sort(fEntries.begin(), fEntries.end(),
                     [this](const TEntry& L, const TEntry& R) { return EntryCompare(L, R.Key, R.Value) < 0; });
    for (size_t i = 1; i < fEntries.size(); ++i) {
      if (EntryCompare(fEntries[i - 1], fEntries[i].Key, fEntries[i].Value) == 0) {
        fEntries.clear();
        fSorted = false;
        fPosition = -1;
        RaiseDuplicate();
      }
    }
  }
  fSorted = true;
}

void TQvIndex::AddKey(const vcl::String& AKey, int64_t ADataRef) {
  TEntry entry = MakeEntry(AKey, ADataRef);
  if (!fSorted) {
    fEntries.push_back(std::move(entry));
    return;
  }
  vcl::Integer at = 0;
  const bool found = Find(AKey, at);
  if (found) {
    if (!fDuplicates) RaiseDuplicate();
    // Among equal keys, by data reference.
    while (at < Count() && fEntries[static_cast<size_t>(at)].Ref < ADataRef &&
           EntryCompare(fEntries[static_cast<size_t>(at)], AKey, entry.Value) == 0)
      ++at;
  }
  fEntries.insert(fEntries.begin() + at, std::move(entry));
}

void TQvIndex::Clear() {
  fEntries.clear();
  fBuilded = false;
  fPosition = -1;
  if (fBuilding == 0) fSorted = false;
}

void TQvIndex::AbortBuild() {
  if (fBuilding > 0) fDuplicates = fAllowDuplicates;
  fBuilding = 0;
  fEntries.clear();
  fBuilded = false;
  fSorted = false;
  fPosition = -1;
}

void TQvIndex::SetAllowDuplicates(bool AValue) {
  VCL_ASSERT_MSG(fBuilding == 0, u"AllowDuplicates cannot change while the index is being built");
  fDuplicates = AValue;
}

void TQvIndex::SetKeyDataType(TQvKeyDataType AValue) {
  VCL_ASSERT_MSG(fBuilding == 0, u"KeyDataType cannot change while the index is being built");
  VCL_ASSERT_MSG(!fBuilded, u"KeyDataType cannot change once the index is built");
  VCL_ASSERT_MSG(AValue != ktUnknown && AValue != ktCurrency, u"Unsupported key data type");
  fKeyDataType = AValue;
}

void TQvIndex::SetCapacity(vcl::Integer AValue) {
  if (AValue > 0) fEntries.reserve(static_cast<size_t>(AValue));
}

// ---- searching

bool TQvIndex::Find(const vcl::String& AKey, vcl::Integer& AIndex) const {
  VCL_ASSERT_MSG(fSorted, u"Find needs a sorted index");
  bool found = false;
  const double value = KeyValue(AKey);
  vcl::Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const vcl::Integer m = lo + (hi - lo) / 2;
    const vcl::Integer c = EntryCompare(fEntries[static_cast<size_t>(m)], AKey, value);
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
  VCL_ASSERT_MSG(fSorted, u"FindEx needs a sorted index");
  AIndex = -1;
  if (fEntries.empty()) return false;
  const bool partial = (AFlags & qrl::sfPartial) != 0 && PartialAllowed();
  const double value = KeyValue(AKey);
  vcl::Integer lo = 0, hi = Count() - 1, m = 0, c = 0;
  while (lo <= hi) {
    m = lo + (hi - lo) / 2;
    const TEntry& e = fEntries[static_cast<size_t>(m)];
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
  if ((AFlags & qrl::sfApprox) != 0 && AIndex < 0) AIndex = c < 0 ? m + 1 : m;
  if (AIndex >= Count()) AIndex = -1;
  return AIndex >= 0;
}

void TQvIndex::Entry(vcl::Integer AIndex, vcl::String& AKey, int64_t& ADataRef) const {
  const TEntry& e = fEntries[static_cast<size_t>(AIndex)];
  AKey = e.Key;
  ADataRef = e.Ref;
}

bool TQvIndex::NoEntry(vcl::String& AKey, int64_t& ADataRef) {
  AKey.clear();
  ADataRef = -1;
  return false;
}

bool TQvIndex::SeekKey(const vcl::String& AKey, int64_t& ADataRef) {
  VCL_ASSERT_MSG(fBuilded, u"The index is not built");
  vcl::Integer at = 0;
  if (!Find(AKey, at)) {
    ADataRef = -1;
    return false;
  }
  fPosition = at;
  ADataRef = fEntries[static_cast<size_t>(at)].Ref;
  return true;
}

bool TQvIndex::SeekKeyEx(const vcl::String& AKey, vcl::String& AFindedKey, int64_t& ADataRef,
                         qrl::TQvSeekFlags AFlags) {
  VCL_ASSERT_MSG(fBuilded, u"The index is not built");
  vcl::Integer at = 0;
  if (!FindEx(AKey, at, AFlags)) return NoEntry(AFindedKey, ADataRef);
  fPosition = at;
  Entry(at, AFindedKey, ADataRef);
  return true;
}

bool TQvIndex::SeekNextKey(const vcl::String& AKey, vcl::String& AFindedKey, int64_t& ADataRef,
                           qrl::TQvSeekFlags AFlags) {
  VCL_ASSERT_MSG(fPosition >= 0, u"The index has no position");
  if ((AFlags & qrl::sfApprox) != 0) return NextKey(AFindedKey, ADataRef);
  const bool partial = (AFlags & qrl::sfPartial) != 0 && PartialAllowed();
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
    const TEntry& e = fEntries[static_cast<size_t>(at)];
    if (EntryCompare(e, AKey, value) != 0) return false;
    if (e.Ref == ADataRef) {
      fEntries.erase(fEntries.begin() + at);
      return true;
    }
  }
  return false;
}

bool TQvIndex::ChangeKey(const vcl::String& AKey, int64_t ADataRef, const vcl::String& ANewKey) {
  if (!fDuplicates && fSorted && KeyCompare(AKey, ANewKey) != 0) {
    vcl::Integer at = 0;
    // Refused before anything is removed; AddKey raises the index's own duplicate error.
    if (Find(ANewKey, at)) {
      AddKey(ANewKey, ADataRef);
      RaiseDuplicate();
    }
  }
  if (!DeleteKey(AKey, ADataRef)) return false;
  AddKey(ANewKey, ADataRef);
  return true;
}

// ---- walking

bool TQvIndex::FirstKey(vcl::String& AKey, int64_t& ADataRef) {
  fPosition = -1;
  if (fEntries.empty()) return NoEntry(AKey, ADataRef);
  fPosition = 0;
  Entry(0, AKey, ADataRef);
  return true;
}

bool TQvIndex::LastKey(vcl::String& AKey, int64_t& ADataRef) {
  fPosition = -1;
  if (fEntries.empty()) return NoEntry(AKey, ADataRef);
  fPosition = Count() - 1;
  Entry(fPosition, AKey, ADataRef);
  return true;
}

bool TQvIndex::NextKey(vcl::String& AKey, int64_t& ADataRef) {
  VCL_ASSERT_MSG(fPosition >= 0, u"The index has no position");
  if (fPosition >= Count() - 1) return NoEntry(AKey, ADataRef);
  ++fPosition;
  Entry(fPosition, AKey, ADataRef);
  return true;
}

bool TQvIndex::PrevKey(vcl::String& AKey, int64_t& ADataRef) {
  VCL_ASSERT_MSG(fPosition >= 0, u"The index has no position");
  if (fPosition <= 0 || fPosition > Count()) return NoEntry(AKey, ADataRef);
  --fPosition;
  Entry(fPosition, AKey, ADataRef);
  return true;
}

void TQvIndex::Iterate(const TQvIndexIterateProc& AProc, bool ADescending, const void* AData) {
  const vcl::Cardinal start = qrl::CFxPerformance::GetTickCount();
  vcl::Integer n = 0, step = 1;
  bool slow = false;
  const vcl::Integer count = Count();
  for (vcl::Integer k = 0; k < count && k < Count(); ++k) {
    const vcl::Integer i = ADescending ? count - 1 - k : k;
    if (i >= Count()) continue;  // the procedure removed entries
    vcl::String key;
    int64_t ref;
    Entry(i, key, ref);
    ++n;
    if (!slow && n % 5000 == 0 && qrl::CFxPerformance::GetTickCount() - start > 500) {
      slow = true;
      step = n;
    }
    AProc(key, ref, AData, slow && n % step == 0 ? n : -1);
  }
}

}  // namespace business
