// The positional store of a data collection: a sequence of pointers that answers "the element at
// position i", "insert at i" and "erase at i" in logarithmic time plus a short copy, so that a
// collection kept in key order can take n insertions in O(n log n) instead of the O(n^2) of a flat
// array. The elements live in blocks of at most kBlock pointers; a Fenwick tree over the block sizes
// turns a position into (block, offset). Splitting or dropping a block rebuilds the tree, which
// happens once per about kBlock / 2 insertions or deletions.
//
// A sequence in key order may also hold a key beside every element (AssignKeyed, InsertKeyed): each
// block then keeps its elements' keys in an array of its own and the sequence keeps the first key of
// every block in one array, so a key search reads the small array of first keys and then the keys of
// one block, all stored together, instead of following a pointer to every element it compares.
//
//   TQvPtrSequence<TQvDataItem> seq;
//   seq.Insert(0, item);          // position 0
//   seq.Get(0);                   // item
//   seq.Erase(0);                 // item again, the sequence empty
//
// Not thread-safe. Positions outside the sequence are the caller's error (checked by the collection).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace business {

template <class T, class K = std::u16string>
class TQvPtrSequence {
 public:
  /// The number of elements.
  size_t Size() const noexcept { return FSize; }
  bool Empty() const noexcept { return FSize == 0; }
  /// Grows with every change of the elements (an insertion, removal, replacement or new content):
  /// equal answers mean the sequence holds the same elements in the same order.
  uint64_t Changes() const noexcept { return FChanges; }

  /// The element at APos (0 <= APos < Size()).
  T* Get(size_t APos) const {
    size_t off = 0;
    const size_t b = Locate(APos, off);
    return FBlocks[b].Items[off];
  }
  /// Replaces the element at APos; the sequence no longer holds keys.
  void Set(size_t APos, T* AValue) {
    DropKeys();
    size_t off = 0;
    const size_t b = Locate(APos, off);
    FBlocks[b].Items[off] = AValue;
    ++FChanges;
  }

  /// Inserts AValue before position APos (APos == Size() appends); the sequence no longer holds keys.
  void Insert(size_t APos, T* AValue) {
    DropKeys();
    size_t b = 0, off = 0;
    if (FBlocks.empty() || APos >= FSize) {
      EnsureBlock();
      b = FBlocks.size() - 1;
      off = FBlocks[b].Items.size();
    } else {
      b = Locate(APos, off);
    }
    InsertAt(b, off, AValue, nullptr);
  }
  /// Appends AValue; the sequence no longer holds keys.
  void PushBack(T* AValue) { Insert(FSize, AValue); }

  /// Removes the element at APos (with its key) and returns it.
  T* Erase(size_t APos) {
    size_t off = 0;
    const size_t b = Locate(APos, off);
    TBlock& block = FBlocks[b];
    T* value = block.Items[off];
    ++FChanges;
    block.Items.erase(block.Items.begin() + static_cast<std::ptrdiff_t>(off));
    if (FKeyed) block.Keys.erase(block.Keys.begin() + static_cast<std::ptrdiff_t>(off));
    --FSize;
    if (block.Items.empty()) {
      FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
      if (FKeyed) FFirstKeys.erase(FFirstKeys.begin() + static_cast<std::ptrdiff_t>(b));
      Rebuild();
    } else {
      if (FKeyed && off == 0) FFirstKeys[b] = block.Keys.front();
      Add(b, -1);
    }
    return value;
  }

  /// The first position of AValue, or -1 (a linear scan).
  std::ptrdiff_t IndexOf(const T* AValue) const {
    std::ptrdiff_t base = 0;
    for (const TBlock& block : FBlocks) {
      const auto it = std::find(block.Items.begin(), block.Items.end(), AValue);
      if (it != block.Items.end()) return base + (it - block.Items.begin());
      base += static_cast<std::ptrdiff_t>(block.Items.size());
    }
    return -1;
  }

  /// Calls AProc(element) for every element in order; AProc must not change the sequence.
  template <class F>
  void ForEach(F&& AProc) const {
    for (const TBlock& block : FBlocks)
      for (T* v : block.Items) AProc(v);
  }

  /// All elements in order.
  std::vector<T*> ToVector() const {
    std::vector<T*> r;
    r.reserve(FSize);
    ForEach([&](T* AV) { r.push_back(AV); });
    return r;
  }
  /// Replaces the content by AValues in order; the sequence holds no keys.
  void Assign(const std::vector<T*>& AValues) {
    FKeyed = false;
    FFirstKeys.clear();
    Fill(AValues, nullptr);
  }
  /// Replaces the content by AValues in order, AKeys[i] the key of AValues[i] (same length). The
  /// keys must already be in the order that later key searches assume; the sequence holds keys.
  void AssignKeyed(const std::vector<T*>& AValues, std::vector<K> AKeys) {
    FKeyed = true;
    Fill(AValues, &AKeys);
  }
  /// Empties the sequence; whether it holds keys does not change.
  void Clear() {
    ++FChanges;
    FBlocks.clear();
    FFirstKeys.clear();
    FTree.clear();
    FSize = 0;
  }

  // ---- keys

  /// True while every element carries its key (since AssignKeyed, kept by InsertKeyed and Erase;
  /// Assign, Insert, PushBack, Set and DropKeys end it).
  bool Keyed() const noexcept { return FKeyed; }
  /// Forgets the keys.
  void DropKeys() {
    if (!FKeyed) return;
    FKeyed = false;
    FFirstKeys.clear();
    for (TBlock& block : FBlocks) std::vector<K>().swap(block.Keys);
  }
  /// Keyed only: the key of the element at APos.
  const K& KeyAt(size_t APos) const {
    size_t off = 0;
    const size_t b = Locate(APos, off);
    return FBlocks[b].Keys[off];
  }
  /// Keyed only: the first position whose key does not answer ABefore(key) true (Size() when every
  /// key does). ABefore must be true for a prefix of the keys in sequence order and false after it.
  template <class P>
  size_t LowerBound(P&& ABefore) const {
    if (FBlocks.empty()) return 0;
    size_t off = 0;
    const size_t b = FindBound(ABefore, off);
    return Prefix(b) + off;
  }
  /// Keyed only: inserts AValue with AKey before the first element whose key does not answer
  /// ABefore(key) true (see LowerBound) and answers the new element's position.
  template <class P>
  size_t InsertKeyed(T* AValue, K AKey, P&& ABefore) {
    size_t b = 0, off = 0;
    if (FBlocks.empty()) {
      EnsureBlock();
      if (FKeyed) FFirstKeys.emplace_back();  // set by InsertAt
    } else {
      b = FindBound(ABefore, off);
    }
    const size_t pos = Prefix(b) + off;
    InsertAt(b, off, AValue, &AKey);
    return pos;
  }

 private:
  static constexpr size_t kBlock = 256;

  struct TBlock {
    std::vector<T*> Items;
    std::vector<K> Keys;  // beside Items while the sequence is keyed, else empty
  };

  void EnsureBlock() {
    if (!FBlocks.empty()) return;
    FBlocks.emplace_back();
    FBlocks.back().Items.reserve(kBlock);
    Rebuild();
  }

  /// Inserts AValue (and *AKey when keyed) at offset AOff of block AB, splitting a full block.
  void InsertAt(size_t AB, size_t AOff, T* AValue, K* AKey) {
    TBlock& block = FBlocks[AB];
    ++FChanges;
    block.Items.insert(block.Items.begin() + static_cast<std::ptrdiff_t>(AOff), AValue);
    if (FKeyed) {
      block.Keys.insert(block.Keys.begin() + static_cast<std::ptrdiff_t>(AOff), std::move(*AKey));
      if (AOff == 0) FFirstKeys[AB] = block.Keys.front();
    }
    ++FSize;
    if (block.Items.size() >= kBlock) {
      Split(AB);
    } else {
      Add(AB, 1);
    }
  }

  /// The block and offset of the bound ABefore describes: the last block whose first key answers
  /// true (block 0 when none does), then the first key of that block that answers false (possibly
  /// one past its last element).
  template <class P>
  size_t FindBound(P& ABefore, size_t& AOffset) const {
    const auto first = std::partition_point(FFirstKeys.begin(), FFirstKeys.end(),
                                            [&](const K& AKey) { return ABefore(AKey); });
    if (first == FFirstKeys.begin()) {
      AOffset = 0;
      return 0;
    }
    const size_t b = static_cast<size_t>(first - FFirstKeys.begin()) - 1;
    const std::vector<K>& keys = FBlocks[b].Keys;
    AOffset = static_cast<size_t>(
        std::partition_point(keys.begin() + 1, keys.end(), [&](const K& AKey) { return ABefore(AKey); }) -
        keys.begin());
    return b;
  }

  void Fill(const std::vector<T*>& AValues, std::vector<K>* AKeys) {
    ++FChanges;
    FBlocks.clear();
    FFirstKeys.clear();
    for (size_t i = 0; i < AValues.size(); i += kBlock / 2) {
      const size_t n = std::min(kBlock / 2, AValues.size() - i);
      TBlock& block = FBlocks.emplace_back();
      block.Items.reserve(kBlock);
      block.Items.assign(AValues.begin() + static_cast<std::ptrdiff_t>(i),
                         AValues.begin() + static_cast<std::ptrdiff_t>(i + n));
      if (AKeys) {
        block.Keys.reserve(kBlock);
        block.Keys.assign(std::make_move_iterator(AKeys->begin() + static_cast<std::ptrdiff_t>(i)),
                          std::make_move_iterator(AKeys->begin() + static_cast<std::ptrdiff_t>(i + n)));
        FFirstKeys.push_back(block.Keys.front());
      }
    }
    FSize = AValues.size();
    Rebuild();
  }

  /// The block holding position APos and the offset inside it (Fenwick descent).
  size_t Locate(size_t APos, size_t& AOffset) const {
    size_t idx = 0;  // 1-based tree index reached so far
    size_t rest = APos;
    size_t step = 1;
    while (step * 2 <= FTree.size()) step *= 2;
    for (; step > 0; step /= 2) {
      const size_t next = idx + step;
      if (next <= FTree.size() && FTree[next - 1] <= rest) {
        idx = next;
        rest -= FTree[next - 1];
      }
    }
    AOffset = rest;
    return idx;  // 0-based block index
  }
  /// The number of elements in the blocks before ABlock.
  size_t Prefix(size_t ABlock) const {
    size_t sum = 0;
    for (size_t i = ABlock; i > 0; i -= i & (~i + 1)) sum += FTree[i - 1];
    return sum;
  }
  void Add(size_t ABlock, std::ptrdiff_t ADelta) {
    for (size_t i = ABlock + 1; i <= FTree.size(); i += i & (~i + 1))
      FTree[i - 1] = static_cast<size_t>(static_cast<std::ptrdiff_t>(FTree[i - 1]) + ADelta);
  }
  void Rebuild() {
    FTree.assign(FBlocks.size(), 0);
    for (size_t i = 0; i < FBlocks.size(); ++i) {
      FTree[i] += FBlocks[i].Items.size();
      const size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
      if (parent <= FTree.size()) FTree[parent - 1] += FTree[i];
    }
  }
  void Split(size_t ABlock) {
    TBlock tail;
    {
      TBlock& block = FBlocks[ABlock];
      const auto half = static_cast<std::ptrdiff_t>(block.Items.size() / 2);
      tail.Items.reserve(kBlock);
      tail.Items.assign(block.Items.begin() + half, block.Items.end());
      block.Items.resize(static_cast<size_t>(half));
      if (FKeyed) {
        tail.Keys.reserve(kBlock);
        tail.Keys.assign(std::make_move_iterator(block.Keys.begin() + half), std::make_move_iterator(block.Keys.end()));
        block.Keys.resize(static_cast<size_t>(half));
      }
    }
    if (FKeyed) FFirstKeys.insert(FFirstKeys.begin() + static_cast<std::ptrdiff_t>(ABlock + 1), tail.Keys.front());
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(ABlock + 1), std::move(tail));
    Rebuild();
  }

  std::vector<TBlock> FBlocks;
  std::vector<K> FFirstKeys;  // the first key of every block, while keyed
  std::vector<size_t> FTree;  // Fenwick tree over the block sizes
  size_t FSize = 0;
  uint64_t FChanges = 0;
  bool FKeyed = false;
};

}  // namespace business
