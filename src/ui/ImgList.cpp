/*
 * Stores pictures as separate pixel buffers of one common size, with transparency in the fourth
 * byte of a pixel. Bitmaps are cut to that size and icons scaled to it on the way in; drawing
 * works on a copy, so the stored pixels stay as they were. Edits end in Changed, which tells
 * OnChange first and then the registered links. List and link point at each other, and whichever
 * dies first clears the other's side. The name registry holds plain pointers that a dying list
 * removes.
 */
#include "ui/ImgList.h"

#include <algorithm>
#include <map>

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "ui/PaintDevices.h"

namespace vcl {

namespace {

// Built on the first call, so static initializers elsewhere may register lists in whatever order
// they run.
std::map<String, TCustomImageList*>& Registry() {
  static std::map<String, TCustomImageList*> registry;
  return registry;
}

// Folds a to z by subtracting 32, so "GridIndicators" is stored as "GRIDINDICATORS"; other
// characters are compared as they are.
String Key(StringView AName) {
  String k(AName);
  for (Char& c : k)
    if (c >= u'a' && c <= u'z') c = static_cast<Char>(c - 32);
  return k;
}

/// APiece of ASource (x from AX, the list's size) as an image with its transparency.
TPixelBuffer Cut(const TPixelBuffer& ASource, Integer AX, Integer AWidth, Integer AHeight) {
  TPixelBuffer out;
  out.Resize(AWidth, AHeight, 0);
  // Copy as it is, alpha included: no blending into the empty picture.
  for (Integer y = 0; y < AHeight && y < ASource.Height; ++y)
    for (Integer x = 0; x < AWidth && AX + x < ASource.Width; ++x)
      std::copy_n(&ASource.Pixels[(static_cast<size_t>(y) * ASource.Width + AX + x) * 4], 4,
                  &out.Pixels[(static_cast<size_t>(y) * AWidth + x) * 4]);
  return out;
}

}  // namespace

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) {}

TChangeLink::~TChangeLink() {
  if (FSender) FSender->UnRegisterChanges(this);
}

TCustomImageList::~TCustomImageList() {
  // Searches by value, not by name, because one list may be registered under several names.
  std::erase_if(Registry(), [this](const auto& AE) { return AE.second == this; });
  // Without this a link outliving the list would call UnRegisterChanges on a destroyed object.
  for (TChangeLink* link : FChangeLinks) link->FSender = nullptr;
}

void TCustomImageList::RegisterChanges(TChangeLink* ALink) {
  if (!ALink || ALink->FSender == this) return;
  // Leaving the old list first keeps a link in at most one FChangeLinks, the one FSender names.
  if (ALink->FSender) ALink->FSender->UnRegisterChanges(ALink);
  FChangeLinks.push_back(ALink);
  ALink->FSender = this;
}

void TCustomImageList::UnRegisterChanges(TChangeLink* ALink) noexcept {
  if (!ALink || ALink->FSender != this) return;
  std::erase(FChangeLinks, ALink);
  ALink->FSender = nullptr;
}

void TCustomImageList::Clear() {
  FImages.clear();
  Changed();
}

void TCustomImageList::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth < 1 || AHeight < 1) throw EInvalidOperation(u"Invalid image size");
  FWidth = AWidth;
  FHeight = AHeight;
  // The stored buffers have the old size, and Draw and GetBitmap pair them with FWidth and
  // FHeight.
  FImages.clear();
  Changed();
}

void TCustomImageList::Changed() {
  if (OnChange) OnChange(this);
  // A listener may leave (or free its link) while it hears the change: walk a copy, skipping
  // the links gone meanwhile.
  const std::vector<TChangeLink*> links = FChangeLinks;
  // The copied pointer is looked up before it is dereferenced, since a freed link has already
  // taken itself out of FChangeLinks.
  for (TChangeLink* link : links)
    if (std::find(FChangeLinks.begin(), FChangeLinks.end(), link) != FChangeLinks.end() && link->OnChange)
      link->OnChange(this);
}

void TCustomImageList::CheckIndex(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EInvalidOperation(u"Invalid image index");
}

Integer TCustomImageList::Add(const TBitmap* AImage, const TBitmap* AMask) {
  if (!AImage || AImage->Empty()) return -1;
  TPixelBuffer pixels = AImage->DrawPixels();
  // The mask changes alpha alone; the colour bytes stay.
  if (AMask && !AMask->Empty())
    for (Integer y = 0; y < pixels.Height; ++y)
      for (Integer x = 0; x < pixels.Width; ++x)
        if (AMask->Image().Pixel(x, y) != 0) pixels.Pixels[(static_cast<size_t>(y) * pixels.Width + x) * 4 + 3] = 0;
  const Integer first = Count();
  // Whole pieces count: at width 16 a bitmap 50 wide gives 3 images and its last 2 columns are
  // dropped, while one 10 wide still gives 1, padded by Cut.
  const Integer pieces = std::max<Integer>(1, pixels.Width / FWidth);
  for (Integer i = 0; i < pieces; ++i) FImages.push_back(Cut(pixels, i * FWidth, FWidth, FHeight));
  Changed();
  return first;
}

Integer TCustomImageList::AddMasked(const TBitmap* AImage, TColor AMaskColor) {
  if (!AImage || AImage->Empty()) return -1;
  // The transparent colour is set on a copy, so the caller's bitmap keeps its own settings.
  TBitmap copy;
  copy.Assign(*AImage);
  copy.SetTransparent(true);
  copy.SetTransparentColor(AMaskColor);
  return Add(&copy, nullptr);
}

Integer TCustomImageList::AddIcon(const TIcon* AIcon) {
  if (!AIcon || AIcon->Empty()) return -1;
  TPixelBuffer scaled;
  scaled.Resize(FWidth, FHeight, 0);
  const TPixelBuffer& src = AIcon->Image();
  for (Integer y = 0; y < FHeight; ++y)
    for (Integer x = 0; x < FWidth; ++x) {
      // Nearest lower source pixel: from 32 to 16 pixels, x = 5 reads column 10. As x stays below
      // FWidth, sx stays below the source width.
      const Integer sx = x * src.Width / FWidth, sy = y * src.Height / FHeight;
      std::copy_n(&src.Pixels[(static_cast<size_t>(sy) * src.Width + sx) * 4], 4,
                  &scaled.Pixels[(static_cast<size_t>(y) * FWidth + x) * 4]);
    }
  FImages.push_back(std::move(scaled));
  Changed();
  return Count() - 1;
}

void TCustomImageList::Replace(Integer AIndex, const TBitmap* AImage, const TBitmap* AMask) {
  CheckIndex(AIndex);
  // A scratch list of the same size reuses Add's cutting and masking without telling this list's
  // listeners. A null or empty image leaves the old picture in place, and of a wide one the first
  // piece is taken.
  TCustomImageList one;
  one.SetSize(FWidth, FHeight);
  if (one.Add(AImage, AMask) < 0) return;
  FImages[static_cast<size_t>(AIndex)] = one.FImages.front();
  Changed();
}

void TCustomImageList::Delete(Integer AIndex) {
  if (AIndex == -1) {
    Clear();
    return;
  }
  CheckIndex(AIndex);
  FImages.erase(FImages.begin() + AIndex);
  Changed();
}

void TCustomImageList::Draw(TCanvas* ACanvas, Integer X, Integer Y, Integer AIndex, bool AEnabled) const {
  if (!ACanvas || AIndex < 0 || AIndex >= Count()) return;
  TPixelBuffer image = FImages[static_cast<size_t>(AIndex)];
  if (!AEnabled) {
    // Greyed: the brightness of each pixel, lightened halfway to white.
    for (size_t i = 0; i + 3 < image.Pixels.size(); i += 4) {
      // Weights 30, 59 and 11 add up to 100, so grey stays within 0 to 255. Bytes 200, 100, 50
      // give 124, then (124 + 255) / 2 = 189; alpha is not touched.
      const int grey = (image.Pixels[i] * 30 + image.Pixels[i + 1] * 59 + image.Pixels[i + 2] * 11) / 100;
      const auto v = static_cast<uint8_t>((grey + 255) / 2);
      image.Pixels[i] = image.Pixels[i + 1] = image.Pixels[i + 2] = v;
    }
  }
  TBitmap tmp;
  tmp.SetSize(FWidth, FHeight);
  tmp.Pixels() = std::move(image);
  ACanvas->Draw(X, Y, &tmp);
}

void TCustomImageList::GetBitmap(Integer AIndex, TBitmap* ABitmap) const {
  // The index is checked before the bitmap, so a bad index raises even when ABitmap is null.
  CheckIndex(AIndex);
  if (!ABitmap) return;
  ABitmap->SetSize(FWidth, FHeight);
  ABitmap->Pixels() = FImages[static_cast<size_t>(AIndex)];
  ABitmap->Modified();
}

// Stores the pointer without taking ownership.
void RegisterImageList(StringView AName, TCustomImageList* AList) { Registry()[Key(AName)] = AList; }

void UnregisterImageList(StringView AName) { Registry().erase(Key(AName)); }

TCustomImageList* FindImageList(StringView AName) {
  auto it = Registry().find(Key(AName));
  return it == Registry().end() ? nullptr : it->second;
}

}  // namespace vcl
