// The image control and the platform's bitmap.
#include "components/QCLImage.h"

#include <mutex>
#include <utility>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "components/ImageDecoders.h"

namespace qcl {

namespace {

// Lock guards Items, which is searched from the front by name.
struct PngResources {
  std::mutex Lock;
  std::vector<std::pair<vcl::String, vcl::TBytes>> Items;
};

PngResources& ThePngs() {
  // Built on the first call, so a registration that runs during static initialisation finds it
  // ready.
  static PngResources r;
  return r;
}

vcl::TBytes FindPng(vcl::StringView AName) {
  PngResources& r = ThePngs();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (auto& [name, data] : r.Items)
    if (vcl::SameText(name, AName)) return data;
  throw EResNotFound(vcl::Format(u"Resource %s not found", {vcl::String(AName)}));
}

}  // namespace

void RegisterPngResource(vcl::StringView AName, vcl::TBytes AData) {
  PngResources& r = ThePngs();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (auto& [name, data] : r.Items)
    if (vcl::SameText(name, AName)) {
      // Replacing in place keeps one entry for each name, so the first match in FindPng is the
      // only one.
      data = std::move(AData);
      return;
    }
  r.Items.emplace_back(vcl::String(AName), std::move(AData));
}

// ---- TQCLCustImage -------------------------------------------------------------------------------------

TQCLCustImage::TQCLCustImage(vcl::TComponent* AOwner)
    : vcl::TGraphicControl(AOwner), FPicture(std::make_unique<vcl::TPicture>()) {
  SetBounds(0, 0, 105, 105);
  FPicture->OnChange = vcl::TNotifyEvent(this, &TQCLCustImage::PictureChanged);
}

// Unhooked before the members are destroyed, so the picture cannot call back into a control that
// is being torn down.
TQCLCustImage::~TQCLCustImage() { FPicture->OnChange = nullptr; }

void TQCLCustImage::PictureChanged(vcl::TObject*) { Invalidate(); }

bool TQCLCustImage::PictureLoaded() {
  // A false result means this control no longer exists: the caller must return without touching
  // any member.
  if (!vcl::Survives(this, [this] { SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height()); })) return false;
  Invalidate();
  return true;
}

void TQCLCustImage::SetImageIndex(vcl::Integer AValue) {
  // The list name has to be set before the index: an index stored without a list counts as
  // current, and setting it again later returns here without loading. Negative values are ignored,
  // so the initial -1 cannot be set back.
  if (AValue == FImageIndex || AValue < 0) return;
  if (FImageListName.empty()) {
    FImageIndex = AValue;
    return;
  }
  // Loaded aside first: a list that is not registered (yet) raises, and the picture and the index
  // stay as they were, so the same index set again once the list is there loads it.
  vcl::TBitmap loaded;
  // Starts from a copy of the bitmap on show; with an icon or no graphic there, it stays a new
  // bitmap.
  if (auto* shown = dynamic_cast<vcl::TBitmap*>(FPicture->Graphic())) loaded.Assign(*shown);
  LoadFromImageList(loaded, FImageListName, AValue);
  FImageIndex = AValue;
  FPicture->SetGraphic(&loaded);
  // Comes last because resizing may destroy the control.
  PictureLoaded();
}

void TQCLCustImage::LoadFromResourceName(vcl::StringView AResName, vcl::StringView AExtension) {
  // Only the comparison uses upper case; the error message shows the extension as it was passed.
  // In both branches the picture is replaced after the resource has loaded, so a failure leaves
  // the old one on show.
  const vcl::String ext = vcl::UpperCase(AExtension);
  if (ext == u"BMP") {
    vcl::TBitmap bitmap;
    LoadBitmapResource(AResName, bitmap);
    FPicture->SetGraphic(&bitmap);
  } else if (ext == u"PNG") {
    TPNGImage png;
    png.SetImage(DecodePng(FindPng(AResName)));
    vcl::TIcon icon;  // the picture holds bitmaps and icons; an icon keeps the PNG's alpha
    icon.SetImage(png.Image());
    FPicture->SetGraphic(&icon);
  } else {
    throw EQCLImage(vcl::Format(SUnknownFileExtension, {vcl::String(AResName), vcl::String(AExtension)}));
  }
  // Without AutoSize the control keeps its bounds and is only repainted, unlike SetImageIndex,
  // which always resizes.
  if (FAutoSize && !PictureLoaded()) return;
  Invalidate();
}

void TQCLCustImage::Paint() { Canvas()->Draw(0, 0, FPicture->Graphic()); }

// ---- TQvBitmap -----------------------------------------------------------------------------------------

void TQvBitmap::ConvertToIcon(vcl::TIcon* AIcon) const {
  // Checked before the empty test, so a null icon fails even for an empty bitmap.
  VCL_ASSERT(AIcon != nullptr);
  if (Empty()) return;
  AIcon->Assign(*this);
}

void TQvBitmap::ConvertFromIcon(const vcl::TIcon* AIcon) {
  VCL_ASSERT(AIcon != nullptr);
  SetSize(AIcon->Width(), AIcon->Height());
  Pixels() = AIcon->Image();
  SetTransparent(false);
  // Called last, once size, pixels and transparency belong together.
  Modified();
}

// Works on a copy, so ABitmap is left as it was. The null check of AIcon happens in ConvertToIcon,
// and an empty ABitmap leaves AIcon unchanged.
void TQvBitmap::ConvertBitmapToIcon(const vcl::TBitmap* ABitmap, vcl::TIcon* AIcon) {
  VCL_ASSERT(ABitmap != nullptr);
  TQvBitmap temp;
  temp.Assign(*ABitmap);
  temp.ConvertToIcon(AIcon);
}

// Only ABitmap is checked here; ConvertFromIcon checks AIcon before ABitmap is written.
void TQvBitmap::ConvertIconToBitmap(const vcl::TIcon* AIcon, vcl::TBitmap* ABitmap) {
  VCL_ASSERT(ABitmap != nullptr);
  TQvBitmap temp;
  temp.ConvertFromIcon(AIcon);
  ABitmap->Assign(temp);
}

}  // namespace qcl
