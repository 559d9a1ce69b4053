// Block storage for the many small nodes of the XML tree and the DOM: objects are carved out of
// blocks of 256, so that loading a large document costs one allocation per block instead of one
// per node, and freeing a document frees blocks instead of nodes.
//
//   data::TQvNodeArena<Node> arena;      // objects live until the arena goes (or Clear)
//   Node* n = arena.New();
//
//   data::TQvNodePool<Node> pool;        // objects are given back one by one (Delete) and reused
//   Node* m = pool.New();
//   pool.Delete(m);
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace data {

/// Objects that live as long as the arena: New hands out the next slot; Clear and the destructor
/// destroy every object made, in one pass over the blocks.
template <class T, size_t kBlock = 256>
class TQvNodeArena {
 public:
  TQvNodeArena() = default;
  TQvNodeArena(const TQvNodeArena&) = delete;
  TQvNodeArena& operator=(const TQvNodeArena&) = delete;
  ~TQvNodeArena() { Clear(); }

  template <class... Args>
  T* New(Args&&... args) {
    if (fUsed == kBlock || fBlocks.empty()) {
      fBlocks.emplace_back(static_cast<T*>(::operator new(sizeof(T) * kBlock, std::align_val_t(alignof(T)))));
      fUsed = 0;
    }
    T* p = fBlocks.back().get() + fUsed;
    ::new (static_cast<void*>(p)) T(std::forward<Args>(args)...);
    ++fUsed;
    return p;
  }

  /// Destroys every object and frees the blocks.
  void Clear() noexcept {
    for (size_t b = 0; b < fBlocks.size(); ++b) {
      const size_t n = b + 1 == fBlocks.size() ? fUsed : kBlock;
      T* base = fBlocks[b].get();
      for (size_t i = 0; i < n; ++i) base[i].~T();
    }
    fBlocks.clear();
    fUsed = 0;
  }

 private:
  struct Free {
    void operator()(T* p) const noexcept { ::operator delete(p, std::align_val_t(alignof(T))); }
  };
  std::vector<std::unique_ptr<T, Free>> fBlocks;
  size_t fUsed = 0;
};

/// Objects given back one by one: Delete destroys the object and keeps its slot for the next New.
/// The pool frees its blocks when it goes; objects still alive then are not destroyed, so the owner
/// deletes them first.
template <class T, size_t kBlock = 256>
class TQvNodePool {
 public:
  TQvNodePool() = default;
  TQvNodePool(const TQvNodePool&) = delete;
  TQvNodePool& operator=(const TQvNodePool&) = delete;
  ~TQvNodePool() = default;

  template <class... Args>
  T* New(Args&&... args) {
    void* slot;
    if (fFree) {
      slot = fFree;
      fFree = fFree->Next;
    } else {
      if (fUsed == kBlock || fBlocks.empty()) {
        fBlocks.emplace_back(static_cast<Slot*>(::operator new(sizeof(Slot) * kBlock, std::align_val_t(alignof(Slot)))));
        fUsed = 0;
      }
      slot = fBlocks.back().get() + fUsed++;
    }
    return ::new (slot) T(std::forward<Args>(args)...);
  }

  void Delete(T* p) noexcept {
    if (!p) return;
    p->~T();
    auto* f = ::new (static_cast<void*>(p)) FreeSlot;
    f->Next = fFree;
    fFree = f;
  }

 private:
  struct FreeSlot {
    FreeSlot* Next;
  };
  union Slot {
    alignas(T) unsigned char Object[sizeof(T)];
    FreeSlot Link;
  };
  struct Release {
    void operator()(Slot* p) const noexcept { ::operator delete(p, std::align_val_t(alignof(Slot))); }
  };
  std::vector<std::unique_ptr<Slot, Release>> fBlocks;
  size_t fUsed = 0;
  FreeSlot* fFree = nullptr;
};

}  // namespace data
