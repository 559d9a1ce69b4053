/*
 * Lends slots in shared image lists and takes them back for reuse. FUsed marks the lent slots and
 * FCount counts them; ReturnList drops a list once that count is zero, so a caller keeps its list
 * alive by holding a slot. The cache sits behind one static pointer, filled by AcquireGlyphCache
 * and reset by ReleaseGlyphCache.
 */
#include "controls/VCLGlyphCache.h"

#include <algorithm>

#include "base/Exceptions.h"

namespace qvcl {

using namespace vcl;

TVCLGlyphList::TVCLGlyphList(Integer AWidth, Integer AHeight) : TImageList(nullptr) { SetSize(AWidth, AHeight); }

Integer TVCLGlyphList::AddMasked(const TBitmap* AImage, TColor AMaskColor) {
  if (!AImage || AImage->Empty()) return -1;
  if (AImage->Width() != Width() || AImage->Height() != Height()) throw EInvalidOperation(u"Invalid image size");
  const auto free = std::find(FUsed.begin(), FUsed.end(), false);
  Integer slot;
  if (free == FUsed.end()) {
    slot = TImageList::AddMasked(AImage, AMaskColor);
    // The flags grow with the list, so FUsed has one per image; the new one is set below.
    FUsed.resize(static_cast<size_t>(Count()), false);
  } else {
    slot = static_cast<Integer>(free - FUsed.begin());
    // AImage is const and Replace gets no mask colour, so the transparency is set on a copy.
    TBitmap masked;
    masked.Assign(*AImage);
    masked.SetTransparent(true);
    masked.SetTransparentColor(AMaskColor);
    Replace(slot, &masked, nullptr);
  }
  FUsed[static_cast<size_t>(slot)] = true;
  ++FCount;
  return slot;
}

void TVCLGlyphList::Delete(Integer AIndex) {
  // Covers -1 and a second return of the same slot, so FCount falls once per loan.
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FUsed.size()) || !FUsed[static_cast<size_t>(AIndex)]) return;
  FUsed[static_cast<size_t>(AIndex)] = false;
  --FCount;
}

TVCLGlyphList* TVCLGlyphCache::GetList(Integer AWidth, Integer AHeight) {
  for (auto it = FLists.rbegin(); it != FLists.rend(); ++it)
    if ((*it)->Width() == AWidth && (*it)->Height() == AHeight) return it->get();
  FLists.push_back(std::make_unique<TVCLGlyphList>(AWidth, AHeight));
  return FLists.back().get();
}

void TVCLGlyphCache::ReturnList(TVCLGlyphList* AList) {
  if (!AList || AList->GlyphCount() != 0) return;
  std::erase_if(FLists, [AList](const auto& AL) { return AL.get() == AList; });
}

namespace {

std::unique_ptr<TVCLGlyphCache>& TheCache() {
  static std::unique_ptr<TVCLGlyphCache> cache;
  return cache;
}

}  // namespace

TVCLGlyphCache* GlyphCache() noexcept { return TheCache().get(); }

TVCLGlyphCache& AcquireGlyphCache() {
  if (!TheCache()) TheCache() = std::make_unique<TVCLGlyphCache>();
  return *TheCache();
}

void ReleaseGlyphCache() noexcept {
  if (TheCache() && TheCache()->Empty()) TheCache().reset();
}

}  // namespace qvcl
