// Recognises the format of a picture from the first bytes of its stream, or from the class name of
// a graphic, and makes the graphic object of the visual layer for a format.
//
//   switch (qcl::QCLGraphic::GetImageGraphicType(stream)) { case qcl::QCLGraphic::gtPng: ... }
//
// Signatures: GIF "GIF8", BMP "BM", JPEG FF D8, PNG "PNG" at offset 1, ICO 00 00 01 00, EMF 01 00;
// tested in the order GIF, BMP, JPEG, PNG, ICO, EMF. The stream tests read from the start of the
// stream and leave its position where it was, also when reading raises.
#pragma once

#include <vector>

#include "base/Streams.h"
#include "components/ImageDecoders.h"
#include "ui/Graphics.h"

namespace qcl {

class QCLGraphic {
 public:
  QCLGraphic() = delete;

  enum TGraphicType { gtUnknown, gtGif, gtBmp, gtJpg, gtPng, gtIco, gtEmf };

  /// Whether the stream carries the format's signature (too short a stream does not). Raise
  /// EAssertionFailed for a null stream.
  static bool IsItGif(vcl::TStream* AStream);
  static bool IsItBmp(vcl::TStream* AStream);
  static bool IsItJpg(vcl::TStream* AStream);
  static bool IsItPng(vcl::TStream* AStream);
  static bool IsItIco(vcl::TStream* AStream);
  static bool IsItEmf(vcl::TStream* AStream);
  /// Whether the bytes start with the icon signature (False for fewer than four bytes).
  static bool IsItIco(const std::vector<vcl::Byte>& AData);
  /// Whether the class name (exact) is the format's graphic class: "TGIFImage"; "TBitmap";
  /// "TJPEGImage" or "TQvGDIPPicture"; "TPNGImage"; "TIcon"; "TMetafile".
  static bool IsItGif(vcl::StringView AClassName);
  static bool IsItBmp(vcl::StringView AClassName);
  static bool IsItJpg(vcl::StringView AClassName);
  static bool IsItPng(vcl::StringView AClassName);
  static bool IsItIco(vcl::StringView AClassName);
  static bool IsItEmf(vcl::StringView AClassName);
  /// Any of the six stream tests holds.
  static bool IsItImage(vcl::TStream* AStream);
  /// The first format, in the order of TGraphicType, whose test holds; gtUnknown when none.
  static TGraphicType GetImageGraphicType(vcl::TStream* AStream);
  static TGraphicType GetImageGraphicType(vcl::StringView AClassName);
  /// A new, empty graphic for the format (the caller owns it): a TGIFImage for GIF, a TBitmap for
  /// BMP, a TQvGDIPPicture for JPEG, a TPNGImage for PNG, a TIcon for ICO; null for gtUnknown and for
  /// EMF, which has no decoder here.
  static vcl::TGraphic* NewGraphic(TGraphicType AGraphicType);
  /// The graphic for the format detected in AStream (null when none); with ALoadFromStream it is
  /// loaded from the whole stream, from its start. The stream's position is put back in every case.
  /// Raises EAssertionFailed for a null stream and EInvalidGraphic for data that do not decode (no
  /// graphic is left over then).
  static vcl::TGraphic* NewGraphic(vcl::TStream* AStream, bool ALoadFromStream);
  /// The graphic for the format of a class name.
  static vcl::TGraphic* NewGraphic(vcl::StringView AClassName);
};

}  // namespace qcl
