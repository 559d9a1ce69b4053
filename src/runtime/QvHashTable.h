// The hash table behind the platform's dictionaries and hash sets.
//
// Layout: one open-addressed array of slots (linear probing, at most 3/4 full, deletion by backward
// shift), each slot holding its entry (key/value pair) and the entry's 32-bit hash, 0 marking an
// empty slot. A look-up touches the slot and then the key's own data only; the hash is compared
// before the key. Enumeration walks the array and skips empty slots.
//
// Keys are compared and hashed by the equality comparer given at creation; without one, by the
// default rules of GenericsDefaults.h, inline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "runtime/GenericsDefaults.h"

namespace qrl {

template <class K, class V>
class TQvHashTable {
 public:
  using TItem = TPair<K, V>;

  /// An empty table with room for ACapacity entries before it grows. Raises
  /// EArgumentOutOfRangeException "Argument out of range" for a negative capacity. A null comparer
  /// means the default rules for K.
  explicit TQvHashTable(vcl::IPtr<IEqualityComparer<K>> AComparer = nullptr, Integer ACapacity = 0)
      : FComparer(std::move(AComparer)) {
    if (ACapacity < 0) RaiseArgumentOutOfRange();
    if (ACapacity > 0) Rehash(SlotsFor(static_cast<size_t>(ACapacity)));
  }

  /// The number of entries.
  Integer Count() const noexcept { return FCount; }
  /// The number of slots; slot indexes run from 0 to SlotCount()-1.
  Integer SlotCount() const noexcept { return static_cast<Integer>(FSlots.size()); }
  /// The first slot at or after AFrom that holds an entry, or SlotCount() when none does.
  Integer NextUsed(Integer AFrom) const noexcept {
    const Integer n = SlotCount();
    Integer i = AFrom < 0 ? 0 : (AFrom > n ? n : AFrom);
    while (i < n && FSlots[static_cast<size_t>(i)].Hash == 0) ++i;
    return i;
  }
  /// True when slot ASlot exists and holds an entry.
  bool Used(Integer ASlot) const noexcept {
    return ASlot >= 0 && ASlot < SlotCount() && FSlots[static_cast<size_t>(ASlot)].Hash != 0;
  }
  /// The entry of a used slot.
  TItem& At(Integer ASlot) noexcept { return FSlots[static_cast<size_t>(ASlot)].Item; }
  const TItem& At(Integer ASlot) const noexcept { return FSlots[static_cast<size_t>(ASlot)].Item; }

  /// The hash the table uses for AKey (through the comparer when one was given); never 0.
  uint32_t Hash(const K& AKey) const {
    const uint64_t h = FComparer ? detail::Mix64(static_cast<uint32_t>(FComparer->GetHashCode(AKey)))
                                 : DefaultHash(AKey);
    const uint32_t h32 = static_cast<uint32_t>(h ^ (h >> 32));
    return h32 == 0 ? 1 : h32;
  }

  /// The slot of AKey's entry, or -1.
  Integer IndexOf(const K& AKey) const { return IndexOf(AKey, Hash(AKey)); }
  Integer IndexOf(const K& AKey, uint32_t AHash) const {
    if (FComparer) return IndexOfByComparer(AKey, AHash);
    if (FSlots.empty()) return -1;
    for (size_t i = AHash & FMask;; i = (i + 1) & FMask) {
      const TSlot& s = FSlots[i];
      if (s.Hash == 0) return -1;
      if (s.Hash == AHash && DefaultEquals(s.Item.Key, AKey)) return static_cast<Integer>(i);
    }
  }
  /// The entry of AKey, or null.
  TItem* Find(const K& AKey) {
    const Integer i = IndexOf(AKey);
    return i < 0 ? nullptr : &At(i);
  }
  const TItem* Find(const K& AKey) const {
    const Integer i = IndexOf(AKey);
    return i < 0 ? nullptr : &At(i);
  }

  /// Adds an entry for a key known to be absent, whose hash (from Hash) is AHash; returns it.
  TItem& AddNew(uint32_t AHash, const K& AKey, const V& AValue) {
    if ((static_cast<size_t>(FCount) + 1) * 4 <= FSlots.size() * 3) return Place(AHash, AKey, AValue);
    TItem item(AKey, AValue);  // AKey or AValue may lie in this table, which is about to move
    Rehash(FSlots.empty() ? 8 : FSlots.size() * 2);
    return Place(AHash, std::move(item.Key), std::move(item.Value));
  }

  /// Removes the entry of a used slot and returns it (moved out).
  TItem RemoveAt(Integer ASlot) {
    size_t hole = static_cast<size_t>(ASlot);
    TItem result = std::move(FSlots[hole].Item);
    // Backward shift: pull later members of the probe run into the hole.
    for (size_t k = (hole + 1) & FMask; FSlots[k].Hash != 0; k = (k + 1) & FMask) {
      const size_t ideal = FSlots[k].Hash & FMask;
      if (((k - ideal) & FMask) >= ((k - hole) & FMask)) {
        FSlots[hole] = std::move(FSlots[k]);
        hole = k;
      }
    }
    FSlots[hole] = TSlot{};
    --FCount;
    ++FVersion;
    return result;
  }

  /// Removes every entry; the slot array keeps its size. The entries go once the table is empty
  /// and whole: the going of a value may add or remove entries.
  void Clear() {
    if (FCount == 0) return;
    std::vector<TSlot> gone(FSlots.size());
    gone.swap(FSlots);
    FCount = 0;
    ++FVersion;
  }

  /// Removes every entry and gives the slot array back; the entries go once the table is empty and
  /// whole, as in Clear.
  void ClearAndRelease() {
    std::vector<TSlot> gone;
    gone.swap(FSlots);
    FMask = 0;
    FCount = 0;
    ++FVersion;
  }

  /// Shrinks the slot array to the smallest that holds the current entries.
  void TrimExcess() {
    if (FCount == 0) {
      std::vector<TSlot>().swap(FSlots);
      FMask = 0;
      ++FVersion;
    } else {
      Rehash(SlotsFor(static_cast<size_t>(FCount)));
    }
  }

 private:
  /// IndexOf through the given comparer, which may change this table while it compares (clear it,
  /// add to it, shrink it): it compares copies of the keys, and a table changed meanwhile is
  /// searched again as it stands then. A comparer that changes the table at each of many searches
  /// in a row gets "absent".
  Integer IndexOfByComparer(const K& AKey, uint32_t AHash) const {
    const K key = AKey;  // AKey may lie in this table
    for (int searches = 0; searches < 16; ++searches) {
      if (FSlots.empty()) return -1;
      const uint64_t version = FVersion;
      bool changed = false;
      for (size_t i = AHash & FMask;; i = (i + 1) & FMask) {
        if (FSlots[i].Hash == 0) return -1;
        if (FSlots[i].Hash != AHash) continue;
        const K stored = FSlots[i].Item.Key;
        const bool equal = FComparer->Equals(stored, key);
        if (FVersion != version) {
          changed = true;
          break;
        }
        if (equal) return static_cast<Integer>(i);
      }
      if (!changed) break;
    }
    return -1;
  }

  struct TSlot {
    TItem Item;
    uint32_t Hash = 0;  // 0 = empty
  };

  static size_t SlotsFor(size_t ACount) {
    size_t n = 8;
    while (n * 3 < ACount * 4) n *= 2;
    return n;
  }

  template <class AK, class AV>
  TItem& Place(uint32_t AHash, AK&& AKey, AV&& AValue) {
    size_t i = AHash & FMask;
    while (FSlots[i].Hash != 0) i = (i + 1) & FMask;
    TSlot& slot = FSlots[i];
    slot.Item.Key = std::forward<AK>(AKey);
    slot.Item.Value = std::forward<AV>(AValue);
    slot.Hash = AHash;
    ++FCount;
    ++FVersion;
    return slot.Item;
  }

  void Rehash(size_t ASlots) {
    // ("fresh", not "slots": the Qt plugin's sources see this header with Qt's keyword macros.)
    std::vector<TSlot> fresh(ASlots);
    const size_t mask = ASlots - 1;
    for (TSlot& s : FSlots) {
      if (s.Hash == 0) continue;
      size_t i = s.Hash & mask;
      while (fresh[i].Hash != 0) i = (i + 1) & mask;
      fresh[i] = std::move(s);
    }
    FSlots.swap(fresh);
    FMask = mask;
    ++FVersion;
  }

  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  Integer FCount = 0;
  uint64_t FVersion = 0;  ///< changes with every change of the slots, for a comparer that changes them
  vcl::IPtr<IEqualityComparer<K>> FComparer;
};

}  // namespace qrl
