// The few graphics operations the bitmap descriptor needs: telling an icon from a bitmap by their
// first bytes, loading an icon, and converting a bitmap into an icon.
//
// The class library's graphics are not part of this module; these stand in for them with just what
// the descriptors rely on. An icon here keeps the image bytes it was loaded from and whether they came
// through the bitmap conversion; drawing is the graphics layer's business.
#pragma once

#include "base/Object.h"
#include "base/Streams.h"
#include "base/Types.h"

namespace backend {

class TIcon : public vcl::TObject {
  VCL_CLASS(TIcon, vcl::TObject)
 public:
  /// Loads the icon from the rest of AStream.
  void LoadFromStream(vcl::TStream& AStream);
  const vcl::TBytes& Image() const noexcept { return FImage; }
  /// True when the icon was made from a bitmap (TQvBitmap::ConvertBitmapToIcon).
  bool FromBitmap() const noexcept { return FFromBitmap; }

 private:
  friend class TQvBitmap;
  vcl::TBytes FImage;
  bool FFromBitmap = false;
};

class TQvBitmap : public vcl::TObject {
  VCL_CLASS(TQvBitmap, vcl::TObject)
 public:
  /// Loads the bitmap from the rest of AStream.
  void LoadFromStream(vcl::TStream& AStream);
  /// Makes AIcon show this bitmap.
  void ConvertBitmapToIcon(TIcon& AIcon) const;

 private:
  vcl::TBytes FImage;
};

class QCLGraphic {
 public:
  QCLGraphic() = delete;
  /// Whether the bytes from AStream's position start with an icon header (reserved 0, type 1); the
  /// position is left as it was.
  static bool IsItIco(vcl::TStream& AStream);
  /// Whether the bytes from AStream's position start with the bitmap signature "BM"; the position is
  /// left as it was.
  static bool IsItBmp(vcl::TStream& AStream);
};

}  // namespace backend
