// The positional store of a data collection: a sequence of pointers that answers "the element at
// position i", "insert at i" and "erase at i" in logarithmic time plus a short copy, so that a
// collection kept in key order can take n insertions in O(n log n) instead of the O(n^2) of a flat
// array. The elements live in blocks of at most kBlock pointers; a Fenwick tree over the block sizes
// turns a position into (block, offset). Splitting or dropping a block rebuilds the tree, which
// happens once per about kBlock / 2 insertions or deletions.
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
#include <vector>

namespace business {

template <class T>
class TQvPtrSequence {
 public:
  /// The number of elements.
  size_t Size() const noexcept { return fSize; }
  bool Empty() const noexcept { return fSize == 0; }

  /// The element at APos (0 <= APos < Size()).
  T* Get(size_t APos) const {
    size_t off = 0;
    const size_t b = Locate(APos, off);
    return fBlocks[b][off];
  }
  /// Replaces the element at APos.
  void Set(size_t APos, T* AValue) {
    size_t off = 0;
    const size_t b = Locate(APos, off);
    fBlocks[b][off] = AValue;
  }

  /// Inserts AValue before position APos (APos == Size() appends).
  void Insert(size_t APos, T* AValue) {
    if (fBlocks.empty()) {
      fBlocks.emplace_back();
      fBlocks.back().reserve(kBlock);
      Rebuild();
    }
    size_t b = 0, off = 0;
    if (APos >= fSize) {
      b = fBlocks.size() - 1;
      off = fBlocks[b].size();
    } else {
      b = Locate(APos, off);
    }
    std::vector<T*>& block = fBlocks[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(off), AValue);
    ++fSize;
    if (block.size() >= kBlock) {
      Split(b);
    } else {
      Add(b, 1);
    }
  }
  /// Appends AValue.
  void PushBack(T* AValue) { Insert(fSize, AValue); }

  /// Removes the element at APos and returns it.
  T* Erase(size_t APos) {
    size_t off = 0;
    const size_t b = Locate(APos, off);
    std::vector<T*>& block = fBlocks[b];
    T* value = block[off];
    block.erase(block.begin() + static_cast<std::ptrdiff_t>(off));
    --fSize;
    if (block.empty()) {
      fBlocks.erase(fBlocks.begin() + static_cast<std::ptrdiff_t>(b));
      Rebuild();
    } else {
      Add(b, -1);
    }
    return value;
  }

  /// The first position of AValue, or -1 (a linear scan).
  std::ptrdiff_t IndexOf(const T* AValue) const {
    std::ptrdiff_t base = 0;
    for (const std::vector<T*>& block : fBlocks) {
      const auto it = std::find(block.begin(), block.end(), AValue);
      if (it != block.end()) return base + (it - block.begin());
      base += static_cast<std::ptrdiff_t>(block.size());
    }
    return -1;
  }

  /// Calls AProc(element) for every element in order; AProc must not change the sequence.
  template <class F>
  void ForEach(F&& AProc) const {
    for (const std::vector<T*>& block : fBlocks)
      for (T* v : block) AProc(v);
  }

  /// All elements in order.
  std::vector<T*> ToVector() const {
    std::vector<T*> r;
    r.reserve(fSize);
    ForEach([&](T* v) { r.push_back(v); });
    return r;
  }
  /// Replaces the content by AValues in order.
  void Assign(const std::vector<T*>& AValues) {
    fBlocks.clear();
    for (size_t i = 0; i < AValues.size(); i += kBlock / 2) {
      const size_t n = std::min(kBlock / 2, AValues.size() - i);
      fBlocks.emplace_back(AValues.begin() + static_cast<std::ptrdiff_t>(i),
                           AValues.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    fSize = AValues.size();
    Rebuild();
  }
  void Clear() {
    fBlocks.clear();
    fTree.clear();
    fSize = 0;
  }

 private:
  static constexpr size_t kBlock = 512;

  /// The block holding position APos and the offset inside it (Fenwick descent).
  size_t Locate(size_t APos, size_t& AOffset) const {
    size_t idx = 0;  // 1-based tree index reached so far
    size_t rest = APos;
    size_t step = 1;
    while (step * 2 <= fTree.size()) step *= 2;
    for (; step > 0; step /= 2) {
      const size_t next = idx + step;
      if (next <= fTree.size() && fTree[next - 1] <= rest) {
        idx = next;
        rest -= fTree[next - 1];
      }
    }
    AOffset = rest;
    return idx;  // 0-based block index
  }
  void Add(size_t ABlock, std::ptrdiff_t ADelta) {
    for (size_t i = ABlock + 1; i <= fTree.size(); i += i & (~i + 1))
      fTree[i - 1] = static_cast<size_t>(static_cast<std::ptrdiff_t>(fTree[i - 1]) + ADelta);
  }
  void Rebuild() {
    fTree.assign(fBlocks.size(), 0);
    for (size_t i = 0; i < fBlocks.size(); ++i) {
      fTree[i] += fBlocks[i].size();
      const size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
      if (parent <= fTree.size()) fTree[parent - 1] += fTree[i];
    }
  }
  void Split(size_t ABlock) {
    std::vector<T*>& block = fBlocks[ABlock];
    std::vector<T*> tail(block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2), block.end());
    block.resize(block.size() / 2);
    tail.reserve(kBlock);
    fBlocks.insert(fBlocks.begin() + static_cast<std::ptrdiff_t>(ABlock + 1), std::move(tail));
    Rebuild();
  }

  std::vector<std::vector<T*>> fBlocks;
  std::vector<size_t> fTree;  // Fenwick tree over the block sizes
  size_t fSize = 0;
};

}  // namespace business
