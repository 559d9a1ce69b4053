// Finding the items of a data collection by their identifiers, shared by both grids' marking by
// identifiers: the requested identifiers go into a hash set, then one walk over the collection finds
// them (n + m steps; no sort of the whole collection's identifiers, whose strings lie all over the
// memory).
#pragma once

#include <unordered_set>
#include <vector>

#include "base/SysUtils.h"
#include "business/DataCollections.h"
#include "business/DataItems.h"

namespace businessui {

/// Calls AOnFound(index, item) for the first item of ACollection, in collection order, whose ID is
/// one of AIDs (letter case ignored: object IDs are ASCII); an ID matches at most one item, and the
/// walk ends once every ID was found. Returns the number of items found.
template <class TOnFound>
vcl::Integer FindListedItems(business::IQvCustomDataCollection* ACollection, const std::vector<vcl::String>& AIDs,
                             TOnFound&& AOnFound) {
  std::unordered_set<vcl::String> wanted;
  wanted.reserve(AIDs.size());
  for (const vcl::String& id : AIDs) wanted.insert(vcl::UpperCase(id));
  vcl::Integer found = 0;
  const vcl::Integer n = ACollection->GetCount();
  for (vcl::Integer i = 0; i < n && !wanted.empty(); ++i) {
    business::TQvDataItem* item = ACollection->GetItem(i);
    const auto it = wanted.find(vcl::UpperCase(item->GetID()));
    if (it == wanted.end()) continue;
    wanted.erase(it);
    ++found;
    AOnFound(i, item);
  }
  return found;
}

}  // namespace businessui
