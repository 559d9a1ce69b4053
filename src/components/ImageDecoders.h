// Decoders for the picture formats the platform reads: Windows bitmaps (BMP) and icons (ICO, their
// images stored as bitmaps or PNG) read here, PNG, GIF and JPEG read through libpng, giflib and
// libjpeg-turbo, each loaded on the first picture of its format (components/ImageLibraries.h). Every
// decoder gives 32-bit pixels with straight alpha (red in the lowest byte, as vcl::TPixelBuffer holds
// them).
//
//   vcl::TPixelBuffer px = qcl::DecodePng(bytes);       // raises EInvalidGraphic
//
// Read: BMP with 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or with bit-field masks, top-down
// or bottom-up, the old core header too; ICO (the largest image, of those the deepest); PNG of every
// colour type and bit depth, interlaced or not, with its transparency chunk (16-bit samples give their
// high bytes); GIF: the first image of the file; JPEG: the sequential and progressive frames of 8-bit
// samples the library reads, grey, YCbCr or RGB. Not read: compressed bitmaps (RLE, embedded JPEG/PNG
// in a bitmap), colour profiles and gamma of PNG (pixels are taken as they are stored), animated PNG
// beyond its first image, lossless and 12-bit JPEG, CMYK JPEG.
//
// Hostile data end in EInvalidGraphic: a picture larger than 16 Mi pixels is refused before its
// pixels are allocated, a decoder's own buffers stay within the picture's size, a progressive JPEG
// has at most 256 scans, and no decoder reads past its data. A library that cannot be loaded raises
// EInvalidGraphic too, naming it.
#pragma once

#include <cstdint>
#include <span>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "ui/Graphics.h"

namespace qcl {

using vcl::Exception;

/// Data that are not a picture of the expected format, are cut short, use a variant that is not
/// read, or cannot be read because the format's library cannot be loaded (the message names what).
VCL_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

/// A bitmap file (starting with "BM"). 32-bit pixels keep their alpha when any pixel has one, else
/// they are opaque.
vcl::TPixelBuffer DecodeBmp(std::span<const uint8_t> AData);
/// An icon file (00 00 01 00): its largest image, of equal sizes the deepest. A bitmap image takes
/// its transparency from the icon's mask (or from its alpha at 32 bits per pixel).
vcl::TPixelBuffer DecodeIco(std::span<const uint8_t> AData);
/// A PNG file. Critical chunks with a wrong checksum, a missing header, palette or image data, and
/// image data that do not unpack to the expected size raise EInvalidGraphic.
vcl::TPixelBuffer DecodePng(std::span<const uint8_t> AData);

/// A GIF file (87a or 89a): its first image on the logical screen. Pixels of the screen that the
/// image does not cover, and the image's transparent colour, have alpha 0. Raises EInvalidGraphic for
/// a missing colour table, a colour index outside it, LZW codes the library refuses and image data
/// that end before the image is full.
vcl::TPixelBuffer DecodeGif(std::span<const uint8_t> AData);
/// A JPEG file (opaque pixels). Raises EInvalidGraphic for a variant that is not read, bad or missing
/// tables, entropy-coded data that end early or do not decode, a wrong restart marker and a missing
/// end of image.
vcl::TPixelBuffer DecodeJpeg(std::span<const uint8_t> AData);

/// The rest of AStream from its position.
vcl::TBytes ReadRest(vcl::TStream* AStream);

/// The visual layer's picture of a PNG file.
class TPNGImage : public vcl::TGraphic {
  VCL_CLASS(TPNGImage, vcl::TGraphic)
 public:
  /// Decodes the PNG from AStream's position to its end. Raises EInvalidGraphic (the image is then
  /// unchanged).
  void LoadFromStream(vcl::TStream* AStream);
  void SetImage(vcl::TPixelBuffer AImage) { FImage = std::move(AImage); }
  /// A bitmap assigned from an image with partly transparent pixels (alpha neither 0 nor 255) gets
  /// the image laid over white: the image's size, every pixel opaque. Any other image gives the
  /// bitmap its pixels as they are (fully transparent pixels keep alpha 0).
  bool AssignTo(vcl::TBitmap& ADest) const override;
};

/// The visual layer's picture of a GIF file (its first image).
class TGIFImage : public vcl::TGraphic {
  VCL_CLASS(TGIFImage, vcl::TGraphic)
 public:
  /// Decodes the GIF from AStream's position to its end. Raises EInvalidGraphic (the image is then
  /// unchanged).
  void LoadFromStream(vcl::TStream* AStream);
};

/// The visual layer's picture of a JPEG file.
class TQCLJPegImage : public vcl::TGraphic {
  VCL_CLASS(TQCLJPegImage, vcl::TGraphic)
 public:
  /// Decodes the JPEG from AStream's position to its end. Raises EInvalidGraphic (the image is then
  /// unchanged).
  void LoadFromStream(vcl::TStream* AStream);
};

/// The graphic made for JPEG data.
class TQvGDIPPicture : public TQCLJPegImage {
  VCL_CLASS(TQvGDIPPicture, TQCLJPegImage)
};

/// Loads AGraphic (a vcl::TBitmap, vcl::TIcon, TPNGImage, TGIFImage or TQCLJPegImage) from AStream's position to its end with
/// the decoder of its kind. Raises EInvalidGraphic for bad data and EInvalidOperation for a graphic
/// of another kind; the graphic is unchanged then.
void LoadGraphicFromStream(vcl::TGraphic* AGraphic, vcl::TStream* AStream);

}  // namespace qcl
