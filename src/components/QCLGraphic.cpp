// Graphic-format detection.
#include "components/QCLGraphic.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "components/ImageDecoders.h"

namespace qcl {

namespace {

// Compares the bytes at AOffset with ASignature, which may hold at most the eight bytes that got
// has room for.
bool HasSignature(vcl::TStream* AStream, vcl::Int64 AOffset, std::span<const vcl::Byte> ASignature) {
  VCL_ASSERT(AStream != nullptr);
  const vcl::Int64 saved = AStream->Position();
  // Set up before the first seek, so the caller's position comes back on every way out, including
  // an exception from Read. This is what lets the tests run one after another on the same stream.
  vcl::TScopeExit restore([&] { AStream->SetPosition(saved); });
  AStream->SetPosition(AOffset);
  std::array<vcl::Byte, 8> got{};
  const auto n = static_cast<vcl::Integer>(ASignature.size());
  // A stream that ends inside the signature counts as no match.
  if (AStream->Read(got.data(), n) != n) return false;
  return std::equal(ASignature.begin(), ASignature.end(), got.begin());
}

constexpr vcl::Byte kGif[] = {0x47, 0x49, 0x46, 0x38};
constexpr vcl::Byte kBmp[] = {0x42, 0x4D};
constexpr vcl::Byte kJpg[] = {0xFF, 0xD8};
constexpr vcl::Byte kPng[] = {0x50, 0x4E, 0x47};
constexpr vcl::Byte kIco[] = {0x00, 0x00, 0x01, 0x00};
constexpr vcl::Byte kEmf[] = {0x01, 0x00};

}  // namespace

bool QCLGraphic::IsItGif(vcl::TStream* AStream) { return HasSignature(AStream, 0, kGif); }
bool QCLGraphic::IsItBmp(vcl::TStream* AStream) { return HasSignature(AStream, 0, kBmp); }
bool QCLGraphic::IsItJpg(vcl::TStream* AStream) { return HasSignature(AStream, 0, kJpg); }
// Starts at offset 1, so the stream's first byte is not compared and at least four bytes are
// needed.
bool QCLGraphic::IsItPng(vcl::TStream* AStream) { return HasSignature(AStream, 1, kPng); }
bool QCLGraphic::IsItIco(vcl::TStream* AStream) { return HasSignature(AStream, 0, kIco); }
bool QCLGraphic::IsItEmf(vcl::TStream* AStream) { return HasSignature(AStream, 0, kEmf); }

bool QCLGraphic::IsItIco(const std::vector<vcl::Byte>& AData) {
  // The size test must come first, since std::equal reads four bytes from AData without checking
  // its end.
  return AData.size() >= 4 && std::equal(std::begin(kIco), std::end(kIco), AData.begin());
}

bool QCLGraphic::IsItGif(vcl::StringView AClassName) { return AClassName == u"TGIFImage"; }
bool QCLGraphic::IsItBmp(vcl::StringView AClassName) { return AClassName == u"TBitmap"; }
// Both names lead to gtJpg, so NewGraphic makes a TQvGDIPPicture for "TJPEGImage" as well.
bool QCLGraphic::IsItJpg(vcl::StringView AClassName) {
  return AClassName == u"TJPEGImage" || AClassName == u"TQvGDIPPicture";
}
bool QCLGraphic::IsItPng(vcl::StringView AClassName) { return AClassName == u"TPNGImage"; }
bool QCLGraphic::IsItIco(vcl::StringView AClassName) { return AClassName == u"TIcon"; }
bool QCLGraphic::IsItEmf(vcl::StringView AClassName) { return AClassName == u"TMetafile"; }

// True for EMF too, although NewGraphic returns null for that format; a true result does not
// promise a graphic.
bool QCLGraphic::IsItImage(vcl::TStream* AStream) { return GetImageGraphicType(AStream) != gtUnknown; }

// Each test seeks to its own offset and puts the position back, so the result does not depend on
// where the stream stands. A null stream raises in the first test.
QCLGraphic::TGraphicType QCLGraphic::GetImageGraphicType(vcl::TStream* AStream) {
  if (IsItGif(AStream)) return gtGif;
  if (IsItBmp(AStream)) return gtBmp;
  if (IsItJpg(AStream)) return gtJpg;
  if (IsItPng(AStream)) return gtPng;
  if (IsItIco(AStream)) return gtIco;
  if (IsItEmf(AStream)) return gtEmf;
  return gtUnknown;
}

QCLGraphic::TGraphicType QCLGraphic::GetImageGraphicType(vcl::StringView AClassName) {
  if (IsItGif(AClassName)) return gtGif;
  if (IsItBmp(AClassName)) return gtBmp;
  if (IsItJpg(AClassName)) return gtJpg;
  if (IsItPng(AClassName)) return gtPng;
  if (IsItIco(AClassName)) return gtIco;
  if (IsItEmf(AClassName)) return gtEmf;
  return gtUnknown;
}

vcl::TGraphic* QCLGraphic::NewGraphic(TGraphicType AGraphicType) {
  switch (AGraphicType) {
    case gtGif:
      return new TGIFImage();
    case gtBmp:
      return new vcl::TBitmap();
    case gtJpg:
      return new TQvGDIPPicture();
    case gtIco:
      return new vcl::TIcon();
    case gtPng:
      return new TPNGImage();
    // Reached by gtUnknown and gtEmf; callers must be ready for null.
    default:
      return nullptr;
  }
}

vcl::TGraphic* QCLGraphic::NewGraphic(vcl::TStream* AStream, bool ALoadFromStream) {
  VCL_ASSERT(AStream != nullptr);
  const vcl::Int64 position = AStream->Position();
  // Covers the rewind and the loading below, both of which move the position.
  vcl::TScopeExit restore([&] { AStream->SetPosition(position); });
  // Held by a unique_ptr until the end, so a graphic whose loading raises is freed before the
  // exception reaches the caller.
  std::unique_ptr<vcl::TGraphic> graphic(NewGraphic(GetImageGraphicType(AStream)));
  if (graphic) {
    // Detection left the stream at the caller's position, while the picture's data is read from
    // the start.
    AStream->SetPosition(0);
    if (ALoadFromStream) LoadGraphicFromStream(graphic.get(), AStream);
  }
  // Passes ownership to the caller, or returns null when no graphic was made.
  return graphic.release();
}

vcl::TGraphic* QCLGraphic::NewGraphic(vcl::StringView AClassName) {
  return NewGraphic(GetImageGraphicType(AClassName));
}

}  // namespace qcl
