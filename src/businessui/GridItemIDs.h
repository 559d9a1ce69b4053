// Finding the items of a data collection by their identifiers, shared by both grids' marking by
// identifiers: the requested identifiers go into a hash set, then one walk over the collection finds
// them (n + m steps; no sort of the whole collection's identifiers, whose strings lie all over the
// memory). Identifiers asked for by typed parameters compare numbers by value.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/SysUtils.h"
#include "business/DataCollections.h"
#include "business/DataItems.h"
#include "core/Params.h"
#include "runtime/QRLFloat.h"
#include "runtime/QRLString.h"

namespace businessui {

/// Hash and equality of identifiers with ASCII letter case ignored, looked up by a view (no upper-
/// cased copy of each identifier compared).
struct TIDNoCaseHash {
  using is_transparent = void;
  size_t operator()(vcl::StringView AID) const noexcept {
    uint64_t h = 14695981039346656037ull;
    for (char16_t c : AID) h = (h ^ static_cast<uint64_t>(c >= u'a' && c <= u'z' ? c - 32 : c)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};
struct TIDNoCaseEqual {
  using is_transparent = void;
  bool operator()(vcl::StringView A, vcl::StringView B) const noexcept {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i) {
      const char16_t a = A[i], b = B[i];
      if (a != b && (a >= u'a' && a <= u'z' ? a - 32 : a) != (b >= u'a' && b <= u'z' ? b - 32 : b)) return false;
    }
    return true;
  }
};

/// Identifiers packed into one buffer of characters with the end of each: a long list of short
/// identifiers holds their characters and one offset each, no string object per identifier.
class TPackedIDs {
 public:
  void Add(vcl::StringView AID) {
    FChars.append(AID);
    FEnds.push_back(FChars.size());
  }
  size_t size() const noexcept { return FEnds.size(); }
  bool empty() const noexcept { return FEnds.empty(); }
  vcl::StringView operator[](size_t AIndex) const noexcept {
    const size_t start = AIndex ? FEnds[AIndex - 1] : 0;
    return vcl::StringView(FChars).substr(start, FEnds[AIndex] - start);
  }

 private:
  vcl::String FChars;
  std::vector<size_t> FEnds;
};

/// Calls AOnFound(index, item) for the first item of ACollection, in collection order, whose ID is
/// one of AIDs (letter case ignored: object IDs are ASCII); an ID matches at most one item, and the
/// walk ends once every ID was found. AIDs is a std::vector<String> or TPackedIDs. Returns the
/// number of items found.
template <class TIDs, class TOnFound>
vcl::Integer FindListedItems(business::IQvCustomDataCollection* ACollection, const TIDs& AIDs, TOnFound&& AOnFound) {
  std::unordered_set<vcl::StringView, TIDNoCaseHash, TIDNoCaseEqual> wanted;
  wanted.reserve(AIDs.size());
  for (size_t i = 0; i < AIDs.size(); ++i) wanted.insert(vcl::StringView(AIDs[i]));
  vcl::Integer found = 0;
  const vcl::Integer n = ACollection->GetCount();
  for (vcl::Integer i = 0; i < n && !wanted.empty(); ++i) {
    business::TQvDataItem* item = ACollection->GetItem(i);
    const vcl::String id = item->GetID();
    const auto it = wanted.find(vcl::StringView(id));
    if (it == wanted.end()) continue;
    wanted.erase(it);
    ++found;
    AOnFound(i, item);
  }
  return found;
}

/// The identifiers asked for by parameters, each compared by its parameter's data type: integer
/// parameters (dtSmallint, dtInteger, dtWord) and number parameters (dtFloat, dtBCD, dtCurrency)
/// by value, so "007" is the integer 7 (an identifier that is no such value matches none of
/// them, where reading it as 0 would match every such identifier to the parameter 0); parameters of
/// any other type as text with ASCII letter case ignored.
class TTypedIDs {
 public:
  explicit TTypedIDs(core::TQvParameters* AParams) {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      const core::TQvParameter* p = AParams->GetParam(i);
      const vcl::String text = p->AsString();
      vcl::Integer whole = 0;
      vcl::Extended number = 0;
      switch (p->DataType()) {
        case core::dtSmallint:
        case core::dtInteger:
        case core::dtWord:
          if (qrl::QRLString::TryStrToInt(text, whole)) FIntegers.insert(whole);
          break;
        case core::dtFloat:
        case core::dtBCD:
        case core::dtCurrency:
          if (qrl::QRLFloat::TryStrToFloat(text, number, {}) && number == number) FNumbers.insert(number);
          break;
        default:
          FTexts.push_back(text);
      }
    }
    FTextSet.reserve(FTexts.size());
    for (const vcl::String& t : FTexts) FTextSet.insert(t);
  }
  /// Whether some parameter not taken yet asks for AID; the parameters that do are taken.
  bool Take(vcl::StringView AID) {
    bool taken = false;
    if (const auto it = FTextSet.find(AID); it != FTextSet.end()) {
      FTextSet.erase(it);
      taken = true;
    }
    vcl::Integer whole = 0;
    if (!FIntegers.empty() && qrl::QRLString::TryStrToInt(AID, whole)) taken |= FIntegers.erase(whole) > 0;
    vcl::Extended number = 0;
    if (!FNumbers.empty() && qrl::QRLFloat::TryStrToFloat(AID, number, {})) taken |= FNumbers.erase(number) > 0;
    return taken;
  }
  bool Empty() const noexcept { return FTextSet.empty() && FIntegers.empty() && FNumbers.empty(); }

 private:
  std::vector<vcl::String> FTexts;  // the set's views point into these
  std::unordered_set<vcl::StringView, TIDNoCaseHash, TIDNoCaseEqual> FTextSet;
  std::unordered_set<vcl::Integer> FIntegers;
  std::unordered_set<vcl::Extended> FNumbers;
};

/// Calls AOnFound(index, item) once for every item of ACollection, in collection order, that is the
/// first item some parameter of AParams asks for (TTypedIDs); the walk ends once every parameter
/// found its item. Returns the number of items found.
template <class TOnFound>
vcl::Integer FindParameterItems(business::IQvCustomDataCollection* ACollection, core::TQvParameters* AParams,
                                TOnFound&& AOnFound) {
  TTypedIDs wanted(AParams);
  vcl::Integer found = 0;
  const vcl::Integer n = ACollection->GetCount();
  for (vcl::Integer i = 0; i < n && !wanted.Empty(); ++i) {
    business::TQvDataItem* item = ACollection->GetItem(i);
    if (!wanted.Take(item->GetID())) continue;
    ++found;
    AOnFound(i, item);
  }
  return found;
}

}  // namespace businessui
