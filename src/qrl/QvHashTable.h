// The hash table behind the platform's dictionaries and hash sets.
//
// Layout: the entries (key/value pairs) lie densely in one array in the order they were added (a
// removal moves the last entry into the hole), so enumeration is a plain walk over an array; an
// open-addressed index of slots (linear probing, at most 3/4 full, deletion by backward shift)
// maps a 32-bit hash to the entry. Each slot keeps the entry's hash, so a probe compares keys only
// when the hashes match.
//
// Keys are compared and hashed by the equality comparer given at creation; without one, by the
// default rules of GenericsDefaults.h, inline.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "qrl/GenericsDefaults.h"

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
    if (ACapacity > 0) {
      FItems.reserve(static_cast<size_t>(ACapacity));
      FHashes.reserve(static_cast<size_t>(ACapacity));
      Rehash(SlotsFor(static_cast<size_t>(ACapacity)));
    }
  }

  Integer Count() const noexcept { return static_cast<Integer>(FItems.size()); }
  /// The entries in enumeration order.
  const std::vector<TItem>& Items() const noexcept { return FItems; }
  std::vector<TItem>& Items() noexcept { return FItems; }

  /// The hash the table uses for AKey (through the comparer when one was given).
  uint32_t Hash(const K& AKey) const {
    const uint64_t h = FComparer ? detail::Mix64(static_cast<uint32_t>(FComparer->GetHashCode(AKey)))
                                 : DefaultHash(AKey);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }

  /// The index of AKey's entry in Items(), or -1.
  Integer IndexOf(const K& AKey) const { return IndexOf(AKey, Hash(AKey)); }
  Integer IndexOf(const K& AKey, uint32_t AHash) const {
    if (FSlots.empty()) return -1;
    for (size_t i = AHash & FMask;; i = (i + 1) & FMask) {
      const TSlot s = FSlots[i];
      if (s.Index == 0) return -1;
      if (s.Hash == AHash && KeyEquals(FItems[s.Index - 1].Key, AKey))
        return static_cast<Integer>(s.Index - 1);
    }
  }
  /// The entry of AKey, or null.
  TItem* Find(const K& AKey) {
    const Integer i = IndexOf(AKey);
    return i < 0 ? nullptr : &FItems[static_cast<size_t>(i)];
  }
  const TItem* Find(const K& AKey) const {
    const Integer i = IndexOf(AKey);
    return i < 0 ? nullptr : &FItems[static_cast<size_t>(i)];
  }

  /// Appends an entry for a key known to be absent, whose hash is AHash; returns it.
  TItem& AddNew(uint32_t AHash, const K& AKey, const V& AValue) {
    if ((FItems.size() + 1) * 4 > FSlots.size() * 3) Rehash(FSlots.empty() ? 8 : FSlots.size() * 2);
    FItems.emplace_back(AKey, AValue);
    try {
      FHashes.push_back(AHash);
    } catch (...) {
      FItems.pop_back();
      throw;
    }
    PlaceSlot(AHash, static_cast<uint32_t>(FItems.size()));
    return FItems.back();
  }

  /// Removes the entry at AIndex of Items() and returns it (moved out).
  TItem RemoveAt(Integer AIndex) {
    const size_t e = static_cast<size_t>(AIndex);
    size_t hole = SlotOf(e);
    // Backward shift: pull later members of the probe run into the hole.
    for (size_t k = (hole + 1) & FMask; FSlots[k].Index != 0; k = (k + 1) & FMask) {
      const size_t ideal = FSlots[k].Hash & FMask;
      if (((k - ideal) & FMask) >= ((k - hole) & FMask)) {
        FSlots[hole] = FSlots[k];
        hole = k;
      }
    }
    FSlots[hole] = TSlot{};
    TItem result = std::move(FItems[e]);
    const size_t last = FItems.size() - 1;
    if (e != last) {
      FSlots[SlotOf(last)].Index = static_cast<uint32_t>(e + 1);
      FItems[e] = std::move(FItems[last]);
      FHashes[e] = FHashes[last];
    }
    FItems.pop_back();
    FHashes.pop_back();
    return result;
  }

  /// Removes every entry; the slot index keeps its size.
  void Clear() noexcept {
    FItems.clear();
    FHashes.clear();
    std::fill(FSlots.begin(), FSlots.end(), TSlot{});
  }

  /// Shrinks the storage to the smallest that holds the current entries.
  void TrimExcess() {
    FItems.shrink_to_fit();
    FHashes.shrink_to_fit();
    if (FItems.empty()) {
      std::vector<TSlot>().swap(FSlots);
      FMask = 0;
    } else {
      Rehash(SlotsFor(FItems.size()));
    }
  }

  /// True when the keys are equal by the table's comparer.
  bool KeyEquals(const K& A, const K& B) const {
    return FComparer ? FComparer->Equals(A, B) : DefaultEquals(A, B);
  }

 private:
  struct TSlot {
    uint32_t Hash = 0;
    uint32_t Index = 0;  // entry index + 1; 0 = empty
  };

  static size_t SlotsFor(size_t ACount) {
    size_t n = 8;
    while (n * 3 < ACount * 4) n *= 2;
    return n;
  }

  size_t SlotOf(size_t AEntry) const {
    for (size_t i = FHashes[AEntry] & FMask;; i = (i + 1) & FMask)
      if (FSlots[i].Index == AEntry + 1) return i;
  }

  void PlaceSlot(uint32_t AHash, uint32_t AIndex) {
    size_t i = AHash & FMask;
    while (FSlots[i].Index != 0) i = (i + 1) & FMask;
    FSlots[i] = TSlot{AHash, AIndex};
  }

  void Rehash(size_t ASlots) {
    std::vector<TSlot> slots(ASlots);
    FSlots.swap(slots);
    FMask = ASlots - 1;
    for (size_t e = 0; e < FItems.size(); ++e) PlaceSlot(FHashes[e], static_cast<uint32_t>(e + 1));
  }

  std::vector<TItem> FItems;
  std::vector<uint32_t> FHashes;
  std::vector<TSlot> FSlots;
  size_t FMask = 0;
  vcl::IPtr<IEqualityComparer<K>> FComparer;
};

}  // namespace qrl
