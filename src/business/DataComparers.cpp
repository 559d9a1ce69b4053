// Item comparers, their cache and the sort of items by key.
#include "business/DataComparers.h"

#include <algorithm>
#include <cmath>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "runtime/QRLString.h"

namespace business {

namespace {

// Orders data items by key, either one pair at a time or as a whole list. Both ways read keys and
// IDs with exceptions caught, then meet in CompareWith, which settles unreadable keys, ID ties and
// direction, so a pair compare and a sort apply the same rules. CompareKeys supplies only the
// ascending key order. The cache owns the comparers it hands out, and the sort works on rows
// copied from the items before writing the list back.
vcl::Integer Sign(vcl::Integer A) { return A < 0 ? -1 : (A > 0 ? 1 : 0); }

/// Reads AItem's key; false when reading raises.
bool ReadKey(TQvDataItem* AItem, vcl::String& AKey) {
  try {
    // When GetKey raises, the assignment never happens, so AKey keeps the empty text both callers
    // pass in.
    AKey = AItem->GetKey();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// An ID that raises counts as empty, which affects only the order of items with equal keys.
vcl::String ReadID(TQvDataItem* AItem) {
  try {
    return AItem->GetID();
  } catch (const std::exception&) {
    return vcl::String();
  }
}

/// The order of two items once their keys are read, AKeyCompare ordering the two readable keys.
template <class F>
vcl::Integer CompareWith(const TQvDataItemCustomComparer& C, bool LeftOk, const vcl::String& LeftID, bool RightOk,
                         const vcl::String& RightID, F&& AKeyCompare) {
  vcl::Integer r;
  if (!LeftOk || !RightOk) {
    // A readable left and an unreadable right give -1; two unreadable keys give 0 without a look
    // at the IDs.
    r = LeftOk == RightOk ? 0 : (LeftOk ? -1 : 1);
  } else {
    // Sign limits the result to -1, 0 or 1, so the negation for descending order cannot overflow.
    r = Sign(AKeyCompare());
    if (r == 0) r = Sign(vcl::CompareText(LeftID, RightID));
  }
  return C.Descending() ? -r : r;
}

vcl::Integer CompareRead(const TQvDataItemCustomComparer& C, bool LeftOk, const vcl::String& LeftKey,
                         const vcl::String& LeftID, bool RightOk, const vcl::String& RightKey,
                         const vcl::String& RightID) {
  return CompareWith(C, LeftOk, LeftID, RightOk, RightID, [&] { return C.CompareKeys(LeftKey, RightKey); });
}

}  // namespace

vcl::Integer TQvDataItemCustomComparer::Compare(TQvDataItem* Left, TQvDataItem* Right) const {
  vcl::String lk, rk;
  const bool lok = ReadKey(Left, lk);
  const bool rok = ReadKey(Right, rk);
  // IDs matter only between two readable keys, so neither is read once a key has failed.
  const bool needIds = lok && rok;
  return CompareRead(*this, lok, lk, needIds ? ReadID(Left) : vcl::String(), rok, rk,
                     needIds ? ReadID(Right) : vcl::String());
}

vcl::Integer TQvDataItemStringComparer::CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const {
  return qrl::QRLString::CompareTextWithStringSort(ALeft, ARight, true);
}

vcl::Integer TQvDataItemASCIIComparer::CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const {
  return vcl::CompareText(ALeft, ARight);
}

vcl::Integer TQvDataItemIntegerComparer::CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const {
  return CfxBusinessKey::Compare(ktInteger, ALeft, ARight);
}

vcl::Integer TQvDataItemFloatComparer::CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const {
  return CfxBusinessKey::Compare(ktFloat, ALeft, ARight);
}

// Answering true makes a sort compare these numbers instead of calling CompareKeys, so both must
// give the same order.
bool TQvDataItemFloatComparer::KeyNumber(const vcl::String& AKey, double& AValue) const {
  AValue = FloatKeyValue(AKey);
  return true;
}

vcl::Integer TQvDataItemDateTimeComparer::CompareKeys(const vcl::String& ALeft, const vcl::String& ARight) const {
  return CfxBusinessKey::Compare(ktDateTime, ALeft, ARight);
}

bool TQvDataItemDateTimeComparer::KeyNumber(const vcl::String& AKey, double& AValue) const {
  // A key that is no date still counts as readable: it sorts among the dates as 0, not last with
  // the unreadable keys.
  if (!TryDateTimeKeyValue(AKey, AValue)) AValue = 0;  // as CfxBusinessKey::Compare counts it
  return true;
}

// The slot picks the row and the direction the column: ktInteger descending is FComparers[2][1].
// The pointer stays valid only as long as the cache.
TQvDataItemCustomComparer* TQvComparerCache::GetComparer(TQvKeyDataType AKeyDataType, bool ADescending) {
  int slot;
  switch (AKeyDataType) {
    case ktString: slot = 0; break;
    case ktASCIIString: slot = 1; break;
    case ktInteger: slot = 2; break;
    case ktFloat: slot = 3; break;
    case ktDateTime: slot = 4; break;
    default: return nullptr;
  }
  std::unique_ptr<TQvDataItemCustomComparer>& c = FComparers[slot][ADescending ? 1 : 0];
  if (!c) {
    switch (slot) {
      case 0: c = std::make_unique<TQvDataItemStringComparer>(ADescending); break;
      case 1: c = std::make_unique<TQvDataItemASCIIComparer>(ADescending); break;
      case 2: c = std::make_unique<TQvDataItemIntegerComparer>(ADescending); break;
      case 3: c = std::make_unique<TQvDataItemFloatComparer>(ADescending); break;
      // Only slot 4 gets here, as the first switch lets through just 0 to 4.
      default: c = std::make_unique<TQvDataItemDateTimeComparer>(ADescending); break;
    }
  }
  return c.get();
}

void SortDataItems(std::vector<TQvDataItem*>& AItems, const TQvDataItemCustomComparer& AComparer) {
  std::vector<vcl::String> keys;
  SortDataItems(AItems, AComparer, keys);
}

bool SortDataItems(std::vector<TQvDataItem*>& AItems, const TQvDataItemCustomComparer& AComparer,
                   std::vector<vcl::String>& AKeys) {
  struct TRow {
    TQvDataItem* Item;
    // Taken before any key is read, so that a row can be checked later without touching an Item
    // that may be gone.
    uint64_t Serial;
    bool Ok;
    vcl::String Key;
    vcl::String ID;
    bool Numeric = false;  // Number stands for Key
    double Number = 0;
  };
  std::vector<TRow> rows;
  rows.reserve(AItems.size());
  for (TQvDataItem* item : AItems) rows.push_back(TRow{item, item->GetSerial(), false, {}, {}});
  // Reading a key may free other items (a row computed on demand whose loading deletes rows): an
  // item is read only while it lives, and one freed on the way is left out.
  for (TRow& row : rows) {
    if (!TQvDataItem::IsAlive(row.Serial)) continue;
    row.Ok = ReadKey(row.Item, row.Key);
    if (row.Ok) row.Numeric = AComparer.KeyNumber(row.Key, row.Number);
    // Asked again because reading the key may have freed this very item.
    if (TQvDataItem::IsAlive(row.Serial)) row.ID = ReadID(row.Item);
  }
  // A later read can free an item already read, say row 3 freeing row 1, so all rows are checked
  // once more before their pointers go back to AItems.
  std::erase_if(rows, [](const TRow& ARow) { return !TQvDataItem::IsAlive(ARow.Serial); });
  // Counted after the removal, so a freed item does not make the answer false; an empty list gives
  // true.
  const bool allRead = std::all_of(rows.begin(), rows.end(), [](const TRow& ARow) { return ARow.Ok; });
  // Items with equal keys and IDs keep their incoming order, in descending sorts too, since 0
  // negated is still 0.
  std::stable_sort(rows.begin(), rows.end(), [&](const TRow& L, const TRow& R) {
    return CompareWith(AComparer, L.Ok, L.ID, R.Ok, R.ID, [&]() -> vcl::Integer {
             // Compared rather than subtracted: 1.2 against 1.5 gives -1, where the difference cut
             // to an integer would give 0.
             if (L.Numeric && R.Numeric) return L.Number < R.Number ? -1 : (L.Number > R.Number ? 1 : 0);
             return AComparer.CompareKeys(L.Key, R.Key);
           }) < 0;
  });
  AItems.resize(rows.size());
  AKeys.clear();
  AKeys.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    AItems[i] = rows[i].Item;
    AKeys.push_back(std::move(rows[i].Key));
  }
  return allRead;
}

}  // namespace business
