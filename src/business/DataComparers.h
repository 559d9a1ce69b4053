// The orders of data items by key: one comparer per key data type and direction, kept in a small
// cache per collection, and the sort of a list of items with them.
//
//   TQvComparerCache cache;
//   TQvDataItemCustomComparer* c = cache.GetComparer(ktInteger, false);   // null for ktCurrency
//   c->Compare(a, b);                                                     // -1, 0 or 1
//   SortDataItems(items, *c);
//
// The order: keys compared by the key type (text by the locale ignoring case, ASCII text ignoring
// case, integers, floating-point numbers and dates); equal keys by their IDs (ASCII case ignored);
// an item whose key cannot be read after all others. Descending reverses all of it.
//
// SortDataItems reads every key and ID once before it sorts and then sorts those copies, so that
// an item whose key changes, or raises only sometimes, while the sort runs cannot make the order
// inconsistent; the merge sort it uses stays inside the list even for a comparison that is not an
// order.
#pragma once

#include <memory>
#include <vector>

#include "base/Types.h"
#include "business/BusinessKeys.h"
#include "business/DataItems.h"

namespace business {

/// Compares two items by key; subclasses give the key compare.
class TQvDataItemCustomComparer {
 public:
  explicit TQvDataItemCustomComparer(bool ADescOrder) : FDescOrder(ADescOrder) {}
  virtual ~TQvDataItemCustomComparer() = default;

  /// Negative, 0 or positive: keys by the key compare, then IDs (CompareText), unreadable keys
  /// last; all reversed when descending. Exceptions of reading a key are swallowed.
  vcl::Integer Compare(TQvDataItem* Left, TQvDataItem* Right) const;
  /// The key compare of two readable keys (ascending).
  virtual vcl::Integer CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const = 0;
  /// For keys that CompareKeys orders as the numbers they stand for: AKey's number, read once per
  /// key by a sort instead of once per comparison. False for keys compared otherwise.
  virtual bool KeyNumber(const vcl::String& AKey, double& AValue) const {
    (void)AKey;
    (void)AValue;
    return false;
  }
  bool Descending() const noexcept { return FDescOrder; }

 private:
  bool FDescOrder;
};

/// Keys as text in the locale's order, case ignored.
class TQvDataItemStringComparer : public TQvDataItemCustomComparer {
 public:
  using TQvDataItemCustomComparer::TQvDataItemCustomComparer;
  vcl::Integer CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const override;
};
/// Keys as ASCII text, ASCII case ignored.
class TQvDataItemASCIIComparer : public TQvDataItemCustomComparer {
 public:
  using TQvDataItemCustomComparer::TQvDataItemCustomComparer;
  vcl::Integer CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const override;
};
/// Keys as 32-bit integers.
class TQvDataItemIntegerComparer : public TQvDataItemCustomComparer {
 public:
  using TQvDataItemCustomComparer::TQvDataItemCustomComparer;
  vcl::Integer CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const override;
};
/// Keys as floating-point numbers.
class TQvDataItemFloatComparer : public TQvDataItemCustomComparer {
 public:
  using TQvDataItemCustomComparer::TQvDataItemCustomComparer;
  vcl::Integer CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const override;
  bool KeyNumber(const vcl::String& AKey, double& AValue) const override;
};
/// Keys as dates: numbers, or date texts (see CfxBusinessKey::Compare).
class TQvDataItemDateTimeComparer : public TQvDataItemFloatComparer {
 public:
  using TQvDataItemFloatComparer::TQvDataItemFloatComparer;
  vcl::Integer CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const override;
  bool KeyNumber(const vcl::String& AKey, double& AValue) const override;
};

/// The comparers of one collection, each made on first request and kept.
class TQvComparerCache {
 public:
  /// The comparer for the key type and direction; null for ktUnknown and ktCurrency.
  TQvDataItemCustomComparer* GetComparer(TQvKeyDataType AKeyDataType, bool ADescending);

 private:
  std::unique_ptr<TQvDataItemCustomComparer> FComparers[5][2];
};

/// Sorts AItems by AComparer's order (see the unit's opening comment).
void SortDataItems(std::vector<TQvDataItem*>& AItems, const TQvDataItemCustomComparer& AComparer);
/// As SortDataItems; AKeys receives the keys it read, in the sorted order (AKeys[i] is the key of
/// AItems[i]). Answers false when some item's key could not be read (its entry of AKeys is empty).
/// An item freed while the keys are read (by what another item's key read set off) is left out of
/// AItems.
bool SortDataItems(std::vector<TQvDataItem*>& AItems, const TQvDataItemCustomComparer& AComparer,
                   std::vector<vcl::String>& AKeys);

}  // namespace business
