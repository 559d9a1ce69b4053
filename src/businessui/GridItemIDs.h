// The identifiers of a data collection's items sorted once for binary search, shared by both grids'
// marking by identifiers: n identifiers sorted in n log n, each requested identifier found in log n.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "base/SysUtils.h"
#include "business/DataCollections.h"
#include "business/DataItems.h"

namespace businessui {

/// The IDs of a collection, sorted for binary search (letter case ignored: object IDs are ASCII),
/// each with its item's index.
struct TSortedItemIDs {
  std::vector<std::pair<vcl::String, vcl::Integer>> Items;

  explicit TSortedItemIDs(business::IQvCustomDataCollection* ACollection) {
    const vcl::Integer n = ACollection->GetCount();
    Items.reserve(static_cast<size_t>(n));
    for (vcl::Integer i = 0; i < n; ++i) Items.emplace_back(vcl::UpperCase(ACollection->GetItem(i)->GetID()), i);
    std::sort(Items.begin(), Items.end());
  }
  /// The index of the first item of AID; -1 when none.
  vcl::Integer Find(const vcl::String& AID) const {
    const vcl::String key = vcl::UpperCase(AID);
    auto it = std::lower_bound(Items.begin(), Items.end(), std::make_pair(key, vcl::Integer{-1}));
    return it != Items.end() && it->first == key ? it->second : -1;
  }
};

}  // namespace businessui
