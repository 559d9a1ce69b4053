// The speed buttons' shared glyph images: one image list per glyph size serves every button of the
// process, so many buttons with 16 x 16 glyphs keep their prepared (masked) images in one list. A
// slot given back is reused by the next glyph of that size, a list that lends no slot any more is
// freed, and the cache itself goes with the last button that finds it empty.
//
//   TVCLGlyphList* list = AcquireGlyphCache().GetList(16, 16);
//   const Integer slot = list->AddMasked(&image, vcl::clOlive);
//   list->Draw(canvas, x, y, slot);
//   list->Delete(slot);
//   GlyphCache()->ReturnList(list);
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "ui/Graphics.h"
#include "ui/ImgList.h"

namespace qvcl {

using vcl::Integer;

/// An image list of one glyph size whose slots are lent out and given back.
class TVCLGlyphList : public vcl::TImageList {
  VCL_CLASS(TVCLGlyphList, vcl::TImageList)
 public:
  /// An empty list of AWidth x AHeight images; EInvalidOperation "Invalid image size" below 1.
  TVCLGlyphList(Integer AWidth, Integer AHeight);

  /// Puts AImage, its pixels of AMaskColor transparent, into the first free slot (a new slot when
  /// none is free), counts it and returns the slot; -1 for a null or empty image. An image of
  /// another size than the list's raises EInvalidOperation "Invalid image size".
  Integer AddMasked(const vcl::TBitmap* AImage, vcl::TColor AMaskColor);
  /// Gives slot AIndex back; its image stays until the slot is reused. A slot not lent out is
  /// ignored.
  void Delete(Integer AIndex);
  /// The slots lent out.
  Integer GlyphCount() const noexcept { return FCount; }

 private:
  std::vector<bool> FUsed;
  Integer FCount = 0;
};

/// The glyph lists of the process, one per size.
class TVCLGlyphCache {
 public:
  /// The list of exactly AWidth x AHeight (the newest first), made and kept when there is none.
  TVCLGlyphList* GetList(Integer AWidth, Integer AHeight);
  /// Frees AList when it lends no slot any more; a list the cache does not hold is ignored.
  void ReturnList(TVCLGlyphList* AList);
  /// True when the cache holds no list.
  bool Empty() const noexcept { return FLists.empty(); }
  /// The lists held.
  Integer ListCount() const noexcept { return static_cast<Integer>(FLists.size()); }

 private:
  std::vector<std::unique_ptr<TVCLGlyphList>> FLists;
};

/// The process's glyph cache; null before a glyph was first prepared and after it was freed.
TVCLGlyphCache* GlyphCache() noexcept;
/// The process's glyph cache, made when there is none.
TVCLGlyphCache& AcquireGlyphCache();
/// Frees the process's glyph cache when it holds no list.
void ReleaseGlyphCache() noexcept;

}  // namespace qvcl
