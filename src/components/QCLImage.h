// Pictures of the component library: the image control, which shows a picture of its own, an image
// of a named list (ImageListACe.h) or a BMP or PNG resource of the module; and the platform's
// bitmap with its conversions to and from icons.
//
//   auto* img = new qcl::TQCLImage(form);
//   img->SetImageListName(u"MessageBoxTypeImages");
//   img->SetImageIndex(2);                             // loads the image, takes its size
#pragma once

#include <memory>

#include "components/ImageListACe.h"
#include "ui/Controls.h"
#include "ui/Graphics.h"

namespace qcl {

using vcl::Exception;

/// Failures of the image control.
VCL_DECLARE_EXCEPTION(EQCLImage, Exception);

/// Adds a PNG resource (the file's bytes) to the module under AName (letter case ignored); a name
/// taken is replaced.
void RegisterPngResource(vcl::StringView AName, vcl::TBytes AData);

class TQCLCustImage : public vcl::TGraphicControl {
  VCL_CLASS(TQCLCustImage, vcl::TGraphicControl)
 public:
  /// 105 x 105, no list, image index -1, an empty picture.
  explicit TQCLCustImage(vcl::TComponent* AOwner = nullptr);
  ~TQCLCustImage() override;

  /// The picture shown at the top-left; any change to it (drawing on its bitmap too) repaints.
  vcl::TPicture* Picture() const noexcept { return FPicture.get(); }
  /// The control follows the picture's size whenever a picture is loaded.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool AValue) noexcept { FAutoSize = AValue; }
  const vcl::String& ImageListName() const noexcept { return FImageListName; }
  /// Only stored: the next SetImageIndex loads from the list.
  void SetImageListName(vcl::StringView AValue) { FImageListName = vcl::String(AValue); }
  vcl::Integer ImageIndex() const noexcept { return FImageIndex; }
  /// Nothing for the current index or a negative one. Otherwise stored; with a list name the picture
  /// becomes that image of the named list (LoadFromImageList; EImageListACe for a name not
  /// registered) and the control takes its size (when AutoSize is off, as AutoSize does otherwise).
  void SetImageIndex(vcl::Integer AValue);
  /// The picture from a module resource: AExtension "BMP" a bitmap resource, "PNG" a PNG resource
  /// (letter case ignored). Raises EQCLImage "Neznámá přípona souboru (%s %s)" for another
  /// extension, EResNotFound for a missing resource and EInvalidGraphic for a PNG that does not
  /// decode.
  void LoadFromResourceName(vcl::StringView AResName, vcl::StringView AExtension);

 protected:
  void Paint() override;

 private:
  /// Takes the picture's size and repaints; false when OnResize closed the form for good, with
  /// this control.
  bool PictureLoaded();
  void PictureChanged(vcl::TObject* Sender);
  std::unique_ptr<vcl::TPicture> FPicture;
  bool FAutoSize = false;
  vcl::String FImageListName;
  vcl::Integer FImageIndex = -1;
};

class TQCLImage : public TQCLCustImage {
  VCL_CLASS(TQCLImage, TQCLCustImage)
 public:
  using TQCLCustImage::TQCLCustImage;
};

/// The platform's bitmap.
class TQvBitmap : public vcl::TBitmap {
  VCL_CLASS(TQvBitmap, vcl::TBitmap)
 public:
  /// AIcon takes the bitmap's pixels, its transparency as alpha; nothing for an empty bitmap.
  void ConvertToIcon(vcl::TIcon* AIcon) const;
  /// Takes the icon's pixels with their alpha (32 bits per pixel). Raises EAssertionFailed for null.
  void ConvertFromIcon(const vcl::TIcon* AIcon);
  static void ConvertBitmapToIcon(const vcl::TBitmap* ABitmap, vcl::TIcon* AIcon);
  static void ConvertIconToBitmap(const vcl::TIcon* AIcon, vcl::TBitmap* ABitmap);
};

}  // namespace qcl
