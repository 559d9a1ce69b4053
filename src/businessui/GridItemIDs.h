// Finding the items of a data collection by their identifiers, shared by both grids' marking by
// identifiers: the requested identifiers go into a hash set, then one walk over the collection finds
// them (n + m steps; no sort of the whole collection's identifiers, whose strings lie all over the
// memory).
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "base/SysUtils.h"
#include "business/DataCollections.h"
#include "business/DataItems.h"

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

/// Calls AOnFound(index, item) for the first item of ACollection, in collection order, whose ID is
/// one of AIDs (letter case ignored: object IDs are ASCII); an ID matches at most one item, and the
/// walk ends once every ID was found. Returns the number of items found.
template <class TOnFound>
vcl::Integer FindListedItems(business::IQvCustomDataCollection* ACollection, const std::vector<vcl::String>& AIDs,
                             TOnFound&& AOnFound) {
  std::unordered_set<vcl::StringView, TIDNoCaseHash, TIDNoCaseEqual> wanted;
  wanted.reserve(AIDs.size());
  for (const vcl::String& id : AIDs) wanted.insert(id);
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

}  // namespace businessui
