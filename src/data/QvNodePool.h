// Block storage for the many small nodes of the XML tree and the DOM: objects are carved out of
// blocks (of 256, or growing for the arena), so that loading a large document costs one allocation
// per block instead of one per node, and freeing a document frees blocks instead of nodes.
//
//   data::TQvNodeArena<Node> arena;      // objects live until the arena goes (or Clear)
//   Node* n = arena.New();
//
//   data::TQvNodePool<Node> pool;        // objects are given back one by one (Delete) and reused
//   Node* m = pool.New();
//   pool.Delete(m);
//
//   data::TQvTextStore texts;            // the texts of the nodes, each with its length in front
//   const char16_t* t = texts.Add(u"text");
//   data::TQvTextStore::View(t);          // u"text"
//   texts.Release(t);
//   texts.Append(u"te", 2); texts.Append(u"xt", 2);
//   const char16_t* u = texts.TakePending();  // u"text", built where it stays
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "os/system/SysMemory.h"

namespace data {

/// Large blocks for the arena and the text store. A block of 2 MiB or more starts on a 2 MiB
/// boundary and is marked for huge pages, so that a large document is touched in a few page faults
/// instead of one per 4 KiB (the mark is a hint: where the system offers no huge pages, nothing
/// changes).
class TQvLargeBlocks {
 public:
  static constexpr size_t kHugePage = size_t(2) << 20;

  /// A block of at least ASize bytes (a large one is rounded up to whole huge pages), aligned on
  /// AAlign (a power of two) or on its huge pages.
  static void* New(size_t ASize, size_t AAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
    if (ASize < kHugePage)
      return AAlign > __STDCPP_DEFAULT_NEW_ALIGNMENT__ ? ::operator new(ASize, std::align_val_t(AAlign))
                                                       : ::operator new(ASize);
    const size_t size = (ASize + kHugePage - 1) & ~(kHugePage - 1);
    void* p = ::operator new(size, std::align_val_t(kHugePage));
    AdviseHugePages(p, size);
    return p;
  }
  /// Advises huge pages for the whole huge pages inside [ABlock, ABlock + ASize), memory about to be
  /// written whole: where the system has them, it is taken in a few page faults instead of one per
  /// 4 KiB. Only a hint; nothing changes where huge pages are off.
  static void AdviseHugePages(void* ABlock, size_t ASize) noexcept {
    const uintptr_t start = reinterpret_cast<uintptr_t>(ABlock);
    const uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (start + ASize) & ~(kHugePage - 1);
    if (end > first) os::sys::AdviseHugePages(reinterpret_cast<void*>(first), end - first);
  }
  /// Frees a block of New(ASize, AAlign).
  static void Delete(void* ABlock, size_t ASize, size_t AAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__) noexcept {
    if (ASize >= kHugePage) ::operator delete(ABlock, std::align_val_t(kHugePage));
    else if (AAlign > __STDCPP_DEFAULT_NEW_ALIGNMENT__) ::operator delete(ABlock, std::align_val_t(AAlign));
    else ::operator delete(ABlock);
  }
};

/// Objects that live as long as the arena: New hands out the next slot; Clear and the destructor
/// destroy every object made, in one pass over the blocks. The first block holds kBlock objects,
/// each next one twice as many as the one before, up to 4 MiB: a small document takes little room,
/// a large one few blocks.
template <class T, size_t kBlock = 256>
class TQvNodeArena {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  TQvNodeArena() = default;
  TQvNodeArena(const TQvNodeArena&) = delete;
  TQvNodeArena& operator=(const TQvNodeArena&) = delete;
  ~TQvNodeArena() { Clear(); }

  template <class... Args>
  T* New(Args&&... AArgs) {
    if (FBlocks.empty() || FUsed == FBlocks.back().Count) NewBlock();
    T* p = FBlocks.back().Objects + FUsed;
    ::new (static_cast<void*>(p)) T(std::forward<Args>(AArgs)...);
    ++FUsed;
    return p;
  }

  /// Destroys every object and frees the blocks.
  void Clear() noexcept {
    for (size_t b = 0; b < FBlocks.size(); ++b) {
      if constexpr (!std::is_trivially_destructible_v<T>) {
        const size_t n = b + 1 == FBlocks.size() ? FUsed : FBlocks[b].Count;
        for (size_t i = 0; i < n; ++i) FBlocks[b].Objects[i].~T();
      }
      TQvLargeBlocks::Delete(FBlocks[b].Objects, FBlocks[b].Count * sizeof(T));
    }
    FBlocks.clear();
    FUsed = 0;
  }

 private:
  static constexpr size_t kMaxBlockBytes = size_t(4) << 20;
  struct TBlock {
    T* Objects;
    size_t Count;
  };

  void NewBlock() {
    size_t count = FBlocks.empty() ? kBlock : FBlocks.back().Count * 2;
    if (count * sizeof(T) > kMaxBlockBytes) count = std::max(kBlock, kMaxBlockBytes / sizeof(T));
    FBlocks.reserve(FBlocks.size() + 1);
    T* objects = static_cast<T*>(TQvLargeBlocks::New(count * sizeof(T)));
    FBlocks.push_back(TBlock{objects, count});
    FUsed = 0;
  }

  std::vector<TBlock> FBlocks;
  size_t FUsed = 0;
};

/// Objects given back one by one: Delete destroys the object and keeps its slot for the next New.
/// The pool frees its blocks when it goes; objects still alive then are not destroyed, so the owner
/// deletes them first. Each slot counts the objects deleted from it (Generation), so that a
/// reference kept beside the object's address tells whether it still designates that object or the
/// slot was given back (and maybe taken by another object) meanwhile.
template <class T, size_t kBlock = 256>
class TQvNodePool {
 public:
  /// The number of objects deleted so far from the slot of AP, an object of this pool (alive or
  /// deleted); it changes with every Delete of that slot.
  static uint32_t Generation(const T* AP) noexcept { return reinterpret_cast<const Slot*>(AP)->Generation; }

  TQvNodePool() = default;
  TQvNodePool(const TQvNodePool&) = delete;
  TQvNodePool& operator=(const TQvNodePool&) = delete;
  ~TQvNodePool() = default;

  template <class... Args>
  T* New(Args&&... AArgs) {
    void* slot;
    if (FFree) {
      slot = FFree;
      FFree = FFree->Next;
    } else {
      if (FUsed == kBlock || FBlocks.empty()) {
        FBlocks.emplace_back(static_cast<Slot*>(::operator new(sizeof(Slot) * kBlock, std::align_val_t(alignof(Slot)))));
        FUsed = 0;
      }
      Slot* fresh = FBlocks.back().get() + FUsed++;
      fresh->Generation = 0;
      slot = fresh;
    }
    return ::new (slot) T(std::forward<Args>(AArgs)...);
  }

  void Delete(T* AP) noexcept {
    if (!AP) return;
    AP->~T();
    ++reinterpret_cast<Slot*>(AP)->Generation;
    auto* f = ::new (static_cast<void*>(AP)) FreeSlot;
    f->Next = FFree;
    FFree = f;
  }

 private:
  struct FreeSlot {
    FreeSlot* Next;
  };
  // The object (or, while the slot is free, the link to the next free one) first, so that the
  // object's address is the slot's; its generation after it, outside the object.
  struct Slot {
    union {
      alignas(T) unsigned char Object[sizeof(T)];
      FreeSlot Link;
    };
    uint32_t Generation;
  };
  struct Release {
    void operator()(Slot* AP) const noexcept { ::operator delete(AP, std::align_val_t(alignof(Slot))); }
  };
  std::vector<std::unique_ptr<Slot, Release>> FBlocks;
  size_t FUsed = 0;
  FreeSlot* FFree = nullptr;
};

/// Copies n units (the ranges do not overlap). The tags and short texts of a document, for which a
/// call of the C library costs more than the copy, by moves of fixed size that overlap where n is
/// not a multiple of them. Nothing before p or o, nor from p + n or o + n on, is touched.
[[gnu::always_inline]] inline void CopyUnits(char16_t* AO, const char16_t* AP, size_t AN) noexcept {
  if (AN > 64) {
    std::memcpy(AO, AP, AN * sizeof(char16_t));
  } else if (AN >= 8) {
    size_t i = 0;
    for (; i + 8 < AN; i += 8) std::memcpy(AO + i, AP + i, 16);
    std::memcpy(AO + AN - 8, AP + AN - 8, 16);
  } else if (AN >= 4) {
    std::memcpy(AO, AP, 8);
    std::memcpy(AO + AN - 4, AP + AN - 4, 8);
  } else if (AN >= 2) {
    std::memcpy(AO, AP, 4);
    std::memcpy(AO + AN - 2, AP + AN - 2, 4);
  } else if (AN == 1) {
    *AO = *AP;
  }
}

/// Bytes that live as long as the arena, carved one block after the other out of chunks of a
/// quarter of what the arena holds (4 KiB or one alignment at first, at most 4 MiB, or one block's
/// size where that is more), so that little is left unused at the end; whole huge pages from 2 MiB
/// on (TQvLargeBlocks rounds to them). A chunk starts on the arena's alignment and is a multiple of
/// it, so every block is aligned as all sizes asked for are (multiples of 8: for any object; of
/// the alignment: on it). All are freed together (Clear, the destructor).
class TQvByteArena {
 public:
  /// AAlign: a power of two; from 4 KiB on, chunks are whole multiples of it.
  explicit TQvByteArena(size_t AAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__) : FAlign(AAlign) {}
  TQvByteArena(const TQvByteArena&) = delete;
  TQvByteArena& operator=(const TQvByteArena&) = delete;
  ~TQvByteArena() { Clear(); }

  /// The room left in the last chunk: a block of up to this size takes no new chunk.
  size_t Left() const noexcept { return FLeft; }
  /// A block of ABytes; raises std::bad_alloc when memory runs out.
  char* New(size_t ABytes) {
    if (FLeft < ABytes) NewChunk(ABytes);
    char* const block = FNext;
    FNext += ABytes;
    FLeft -= ABytes;
    return block;
  }
  /// Frees every block.
  void Clear() noexcept {
    for (const TChunk& c : FChunks) TQvLargeBlocks::Delete(c.Bytes, c.Size, FAlign);
    FChunks.clear();
    FChunkBytes = 0;
    FNext = nullptr;
    FLeft = 0;
  }

 private:
  static constexpr size_t kChunk = 4096;
  static constexpr size_t kMaxChunk = size_t(4) << 20;
  [[gnu::noinline]] void NewChunk(size_t AAtLeast) {
    const size_t least = std::max(kChunk, FAlign);
    size_t size = std::max(std::clamp(FChunkBytes / 4, least, kMaxChunk), AAtLeast);
    const size_t unit = size < TQvLargeBlocks::kHugePage ? least : TQvLargeBlocks::kHugePage;
    size = (size + unit - 1) / unit * unit;
    FChunks.reserve(FChunks.size() + 1);
    char* chunk = static_cast<char*>(TQvLargeBlocks::New(size, FAlign));
    FChunks.push_back(TChunk{chunk, size});
    FChunkBytes += size;
    FNext = chunk;
    FLeft = size;
  }
  struct TChunk {
    char* Bytes;
    size_t Size;
  };
  const size_t FAlign;
  std::vector<TChunk> FChunks;
  size_t FChunkBytes = 0;  // the size of all chunks
  char* FNext = nullptr;
  size_t FLeft = 0;
};

/// Texts that live no longer than their store, each held as its UTF-16 units with the length (32
/// bits) in front, so that a text costs one pointer where it is used. Texts of up to kSmallUnits
/// units are carved out of growing chunks; a released one goes to a free list of its size and is
/// taken again by the next text of that size. Longer texts have a block of their own, freed when
/// released. The empty text is null and takes no room.
///
/// A text whose length is not known beforehand (the character data of a parse, handed over in
/// pieces) is built in a pending block of the store (Append) and taken from there (TakePending): a
/// long one keeps the block it was built in, so however long it is, it is held once, never copied
/// whole, and grows without a second copy beside it (the block is resized in place, which for a
/// large block the C library does by remapping its pages).
class TQvTextStore {
 public:
  TQvTextStore() = default;
  TQvTextStore(const TQvTextStore&) = delete;
  TQvTextStore& operator=(const TQvTextStore&) = delete;
  ~TQvTextStore() {
    Clear();
    std::free(FPending);
  }

  /// The length of a text made by Add (0 for null).
  static size_t Length(const char16_t* AText) noexcept {
    if (!AText) return 0;
    uint32_t n;
    std::memcpy(&n, reinterpret_cast<const char*>(AText) - sizeof(uint32_t), sizeof n);
    return n;
  }
  static std::u16string_view View(const char16_t* AText) noexcept { return {AText, Length(AText)}; }

  /// A copy of AText held by the store; null for the empty text. Raises std::bad_alloc for a text of
  /// 2^32 units or more.
  const char16_t* Add(std::u16string_view AText) {
    const size_t n = AText.size();
    if (n == 0) return nullptr;
    if (n <= kSmallUnits) {
      // The usual case, kept small enough to be inlined: the next room of the last chunk.
      const size_t words = Words(n);
      if (FChunks.Left() >= words * kWord && !FFree[words]) return Place(FChunks.New(words * kWord), AText);
    }
    return AddElsewhere(AText);
  }

  /// Appends ACount units to the pending text. Raises std::bad_alloc when it would reach 2^32
  /// units or memory runs out.
  void Append(const char16_t* AUnits, size_t ACount) {
    if (ACount == 0) return;
    if (ACount > UINT32_MAX - FPendingLength) throw std::bad_alloc();
    const size_t needed = FPendingLength + ACount;
    if (needed > FPendingCapacity) {
      // Geometric growth; pages of a large block that are reserved but not yet written cost nothing.
      const size_t capacity = std::max<size_t>({needed, FPendingCapacity + FPendingCapacity / 2, 256});
      void* block = std::realloc(FPending, sizeof(TBig) + capacity * sizeof(char16_t));
      if (block == nullptr) throw std::bad_alloc();
      FPending = static_cast<TBig*>(block);
      FPendingCapacity = capacity;
    }
    std::memcpy(PendingUnits() + FPendingLength, AUnits, ACount * sizeof(char16_t));
    FPendingLength = needed;
  }
  /// The pending text so far.
  std::u16string_view Pending() const noexcept { return {FPending ? PendingUnits() : nullptr, FPendingLength}; }
  /// The pending text as a text of the store (null when empty); the pending text is empty again.
  /// A short one is copied into the chunks (the pending block stays for the next text); a long one
  /// becomes a text of its own in the block it was built in, trimmed to its length.
  const char16_t* TakePending() {
    const size_t n = FPendingLength;
    if (n == 0) return nullptr;
    if (n <= kSmallUnits) {
      const char16_t* text = Add(Pending());
      FPendingLength = 0;
      return text;
    }
    TBig* big = FPending;
    if (n < FPendingCapacity) {
      if (void* trimmed = std::realloc(big, sizeof(TBig) + n * sizeof(char16_t))) big = static_cast<TBig*>(trimmed);
    }
    FPending = nullptr;
    FPendingCapacity = 0;
    FPendingLength = 0;
    big->Prev = nullptr;
    big->Next = FBig;
    if (FBig) FBig->Prev = big;
    FBig = big;
    big->Length = static_cast<uint32_t>(n);
    return reinterpret_cast<char16_t*>(big + 1);
  }
  /// Empties the pending text; a large block goes back.
  void DropPending() noexcept {
    FPendingLength = 0;
    if (FPendingCapacity > kChunk) {
      std::free(FPending);
      FPending = nullptr;
      FPendingCapacity = 0;
    }
  }

  /// Gives back a text made by Add (nothing for null); the text must not be used afterwards.
  void Release(const char16_t* AText) noexcept {
    if (!AText) return;
    const size_t n = Length(AText);
    char* block = const_cast<char*>(reinterpret_cast<const char*>(AText)) - sizeof(uint32_t);
    if (n <= kSmallUnits) {
      const size_t words = Words(n);
      FFree[words] = ::new (static_cast<void*>(block)) TFree{FFree[words]};
      return;
    }
    auto* big = reinterpret_cast<TBig*>(block + sizeof(uint32_t)) - 1;
    if (big->Prev) big->Prev->Next = big->Next;
    else FBig = big->Next;
    if (big->Next) big->Next->Prev = big->Prev;
    std::free(big);
  }

  /// Frees every text.
  void Clear() noexcept {
    for (TBig* b = FBig; b;) {
      TBig* next = b->Next;
      std::free(b);
      b = next;
    }
    FBig = nullptr;
    FChunks.Clear();
    for (TFree*& f : FFree) f = nullptr;
    FPendingLength = 0;
  }

 private:
  /// Add for a text that does not take the next room of the last chunk: a free one of its size, a
  /// new chunk or a block of its own.
  [[gnu::noinline]] const char16_t* AddElsewhere(std::u16string_view AText) {
    if (AText.size() > UINT32_MAX) throw std::bad_alloc();
    const uint32_t n = static_cast<uint32_t>(AText.size());
    char* block;
    if (n <= kSmallUnits) {
      const size_t words = Words(n);
      if (FFree[words]) {
        block = reinterpret_cast<char*>(FFree[words]);
        FFree[words] = FFree[words]->Next;
      } else {
        block = FChunks.New(words * kWord);
      }
    } else {
      auto* big = static_cast<TBig*>(std::malloc(sizeof(TBig) + size_t(n) * sizeof(char16_t)));
      if (big == nullptr) throw std::bad_alloc();
      big->Prev = nullptr;
      big->Next = FBig;
      if (FBig) FBig->Prev = big;
      FBig = big;
      block = reinterpret_cast<char*>(big + 1) - sizeof(uint32_t);
    }
    return Place(block, AText);
  }
  /// AText with its length in front at ABlock (room for both); answers the units.
  static const char16_t* Place(char* ABlock, std::u16string_view AText) noexcept {
    const uint32_t n = static_cast<uint32_t>(AText.size());
    std::memcpy(ABlock, &n, sizeof n);
    char16_t* text = reinterpret_cast<char16_t*>(ABlock + sizeof(uint32_t));
    CopyUnits(text, AText.data(), n);
    return text;
  }

  static constexpr size_t kWord = 8;
  static constexpr size_t kSmallUnits = 252;  // (4 + 2 * 252) bytes = 64 words
  static constexpr size_t kSmallWords = (sizeof(uint32_t) + kSmallUnits * sizeof(char16_t) + kWord - 1) / kWord;
  static constexpr size_t kChunk = 4096;
  static constexpr size_t Words(size_t AUnits) noexcept {
    return (sizeof(uint32_t) + AUnits * sizeof(char16_t) + kWord - 1) / kWord;
  }
  struct TFree {
    TFree* Next;
  };
  // A long text's own block (from the C library, so that a pending block can grow in place and
  // become one): the links, then the length right before the units.
  struct TBig {
    TBig* Prev;
    TBig* Next;
    uint32_t Unused;
    uint32_t Length;
  };
  static_assert(sizeof(TBig) == 24);

  TQvByteArena FChunks;  // the small texts, one after the other (aligned for the free links)
  TFree* FFree[kSmallWords + 1] = {};
  TBig* FBig = nullptr;
  char16_t* PendingUnits() const noexcept { return reinterpret_cast<char16_t*>(FPending + 1); }
  TBig* FPending = nullptr;  // the block of the pending text (its header unused until taken)
  size_t FPendingCapacity = 0;
  size_t FPendingLength = 0;
};

}  // namespace data
