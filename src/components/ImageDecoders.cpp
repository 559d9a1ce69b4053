// Decoders for BMP and ICO, and for PNG, GIF and JPEG through their libraries.
#include "components/ImageDecoders.h"

#include <jerror.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "components/ComponentsTexts.h"
#include "components/ImageLibraries.h"

namespace qcl {

namespace {

[[noreturn]] void Fail(const char16_t* AText) { throw EInvalidGraphic(vcl::String(AText)); }

uint32_t Le16(std::span<const uint8_t> AD, size_t AAt) {
  if (AAt + 2 > AD.size()) Fail(SImageTruncated);
  return AD[AAt] | (AD[AAt + 1] << 8);
}
uint32_t Le32(std::span<const uint8_t> AD, size_t AAt) {
  if (AAt + 4 > AD.size()) Fail(SImageTruncated);
  return AD[AAt] | (AD[AAt + 1] << 8) | (AD[AAt + 2] << 16) | (static_cast<uint32_t>(AD[AAt + 3]) << 24);
}
void Put(vcl::TPixelBuffer& B, int64_t X, int64_t Y, uint8_t R, uint8_t G, uint8_t Bl, uint8_t A) {
  uint8_t* p = &B.Pixels[(static_cast<size_t>(Y) * B.Width + static_cast<size_t>(X)) * 4];
  p[0] = R;
  p[1] = G;
  p[2] = Bl;
  p[3] = A;
}

// Largest picture the decoders make: 16 Mi pixels (64 MiB of pixels, 4096 x 4096 or a 16-megapixel
// photo). A few hundred bytes of compressed data can declare and fill a picture of that size, so
// the limit is what a small file may make the process allocate: the pixels, plus at most as much
// again for a library's own buffers (a progressive JPEG's coefficients).
constexpr int64_t kMaxPixels = int64_t{1} << 24;
// The library's working memory for a picture smaller than that (tables, a few rows).
constexpr size_t kMinWorkingBytes = size_t{4} << 20;
// Ancillary PNG data libpng keeps: at most this many chunks of at most this size each.
constexpr size_t kMaxChunkBytes = size_t{1} << 20;
constexpr png_uint_32 kMaxChunks = 64;

void CheckSize(int64_t W, int64_t H) {
  if (W <= 0 || H <= 0) Fail(SImageWithoutSize);
  if (W * H > kMaxPixels) Fail(SImageTooLarge);
}

// One channel of a bit-field pixel scaled to 8 bits; 0 for an empty mask.
uint8_t FieldValue(uint32_t APixel, uint32_t AMask) {
  if (AMask == 0) return 0;
  int shift = 0;
  while (((AMask >> shift) & 1) == 0) ++shift;
  const uint32_t m = AMask >> shift;
  const uint64_t v = (APixel & AMask) >> shift;
  return static_cast<uint8_t>((v * 255 + m / 2) / m);
}

// A device-independent bitmap: its header at AData's start, the pixels at APixelsAt (0: right after
// the palette). AIcon: the height counts the colour image and the mask below it, and the mask gives
// the transparency.
vcl::TPixelBuffer DecodeDib(std::span<const uint8_t> AData, size_t APixelsAt, bool AIcon) {
  const uint32_t headerSize = Le32(AData, 0);
  int64_t width = 0, height = 0;
  uint32_t bpp = 0, compression = 0, colorsUsed = 0;
  size_t paletteEntry = 4;
  std::array<uint32_t, 4> masks{0, 0, 0, 0};
  bool hasMasks = false;
  if (headerSize == 12) {
    width = Le16(AData, 4);
    height = Le16(AData, 6);
    bpp = Le16(AData, 10);
    paletteEntry = 3;
  } else if (headerSize >= 40) {
    width = static_cast<int32_t>(Le32(AData, 4));
    height = static_cast<int32_t>(Le32(AData, 8));
    bpp = Le16(AData, 14);
    compression = Le32(AData, 16);
    colorsUsed = Le32(AData, 32);
    if (compression == 3 || compression == 6) {
      // Bit fields follow a short header; longer headers hold them in themselves.
      const size_t at = 40;
      for (size_t i = 0; i < (compression == 6 || headerSize >= 56 ? 4u : 3u); ++i)
        masks[i] = Le32(AData, at + 4 * i);
      hasMasks = true;
    }
  } else {
    Fail(SBitmapHeaderUnknown);
  }
  if (compression != 0 && compression != 3 && compression != 6) Fail(SBitmapCompressed);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) Fail(SBitmapDepthUnsupported);
  if (hasMasks && bpp != 16 && bpp != 32) Fail(SBitmapDepthUnsupported);
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (AIcon) height /= 2;
  CheckSize(width, height);

  // Palette.
  size_t paletteAt = headerSize + (hasMasks && headerSize == 40 ? (compression == 6 ? 16 : 12) : 0);
  std::vector<std::array<uint8_t, 3>> palette;
  if (bpp <= 8) {
    size_t count = colorsUsed != 0 ? colorsUsed : (size_t{1} << bpp);
    if (count > 256) Fail(SBitmapPaletteInvalid);
    if (paletteAt + count * paletteEntry > AData.size()) Fail(SImageTruncated);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = &AData[paletteAt + i * paletteEntry];
      palette.push_back({p[2], p[1], p[0]});
    }
  } else if (bpp == 16 && !hasMasks) {
    masks = {0x7C00, 0x03E0, 0x001F, 0};
    hasMasks = true;
  }
  const size_t pixelsAt = APixelsAt != 0 ? APixelsAt : paletteAt + palette.size() * paletteEntry;
  const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  if (pixelsAt + stride * static_cast<size_t>(height) > AData.size()) Fail(SImageTruncated);

  vcl::TPixelBuffer out;
  out.Resize(static_cast<vcl::Integer>(width), static_cast<vcl::Integer>(height), 0);
  bool anyAlpha = false;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* line = &AData[pixelsAt + stride * static_cast<size_t>(row)];
    const int64_t y = topDown ? row : height - 1 - row;
    for (int64_t x = 0; x < width; ++x) {
      if (bpp <= 8) {
        const size_t bit = static_cast<size_t>(x) * bpp;
        const uint32_t index = (line[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        if (index >= palette.size()) Fail(SBitmapPaletteInvalid);
        Put(out, x, y, palette[index][0], palette[index][1], palette[index][2], 255);
      } else if (bpp == 24) {
        const uint8_t* p = line + x * 3;
        Put(out, x, y, p[2], p[1], p[0], 255);
      } else if (hasMasks) {
        const uint32_t v = bpp == 16 ? static_cast<uint32_t>(line[x * 2] | (line[x * 2 + 1] << 8))
                                     : Le32(std::span<const uint8_t>(line + x * 4, 4), 0);
        const uint8_t a = masks[3] != 0 ? FieldValue(v, masks[3]) : 255;
        anyAlpha = anyAlpha || (masks[3] != 0 && a != 0);
        Put(out, x, y, FieldValue(v, masks[0]), FieldValue(v, masks[1]), FieldValue(v, masks[2]), a);
      } else {  // 32 bits, blue green red alpha
        const uint8_t* p = line + x * 4;
        anyAlpha = anyAlpha || p[3] != 0;
        Put(out, x, y, p[2], p[1], p[0], p[3]);
      }
    }
  }
  const bool alphaChannel = bpp == 32 && (masks[3] != 0 || !hasMasks);
  if (alphaChannel && !anyAlpha)  // an alpha byte that is 0 everywhere is no alpha
    for (size_t i = 3; i < out.Pixels.size(); i += 4) out.Pixels[i] = 255;

  if (AIcon && !(alphaChannel && anyAlpha)) {
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t maskAt = pixelsAt + stride * static_cast<size_t>(height);
    if (maskAt + maskStride * static_cast<size_t>(height) <= AData.size()) {
      for (int64_t row = 0; row < height; ++row) {
        const uint8_t* line = &AData[maskAt + maskStride * static_cast<size_t>(row)];
        const int64_t y = topDown ? row : height - 1 - row;
        for (int64_t x = 0; x < width; ++x)
          if ((line[x / 8] >> (7 - x % 8)) & 1) Put(out, x, y, 0, 0, 0, 0);
      }
    }
  }
  return out;
}


}  // namespace

vcl::TBytes ReadRest(vcl::TStream* AStream) { return vcl::ReadStreamRest(*AStream); }

vcl::TPixelBuffer DecodeBmp(std::span<const uint8_t> AData) {
  if (AData.size() < 2 || AData[0] != 'B' || AData[1] != 'M') Fail(u"Data nejsou bitmapa");
  const uint32_t pixelsAt = Le32(AData, 10);
  if (AData.size() < 14 + 4) Fail(SImageTruncated);
  const auto dib = AData.subspan(14);
  if (pixelsAt < 14 + 12) Fail(SBitmapHeaderInvalid);
  return DecodeDib(dib, pixelsAt - 14, false);
}

vcl::TPixelBuffer DecodeIco(std::span<const uint8_t> AData) {
  if (AData.size() < 6 || Le16(AData, 0) != 0 || Le16(AData, 2) != 1) Fail(u"Data nejsou ikona");
  const uint32_t count = Le16(AData, 4);
  if (count == 0) Fail(SIconEmpty);
  size_t best = 0;
  uint64_t bestArea = 0;
  uint32_t bestBpp = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 6 + 16 * size_t{i};
    if (at + 16 > AData.size()) Fail(SImageTruncated);
    const uint64_t w = AData[at] == 0 ? 256 : AData[at], h = AData[at + 1] == 0 ? 256 : AData[at + 1];
    const uint32_t bpp = Le16(AData, at + 6);
    if (i == 0 || w * h > bestArea || (w * h == bestArea && bpp > bestBpp)) {
      best = at;
      bestArea = w * h;
      bestBpp = bpp;
    }
  }
  const uint32_t size = Le32(AData, best + 8), offset = Le32(AData, best + 12);
  if (offset > AData.size() || size > AData.size() - offset) Fail(SImageTruncated);
  const auto image = AData.subspan(offset, size);
  if (image.size() >= 8 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G')
    return DecodePng(image);
  return DecodeDib(image, 0, true);
}

// ---- PNG (libpng) ------------------------------------------------------------------------------------

namespace {

// The text of a library's refusal, after the format's own words.
[[noreturn]] void FailWith(const char16_t* AText, const char* ALibraryText) {
  throw EInvalidGraphic(vcl::String(AText) + u": " + vcl::Utf8ToString(ALibraryText));
}

// What one PNG decoding shares with libpng's callbacks. Plain data only: libpng's errors leave
// through longjmp, which must not pass over anything that has a destructor.
struct PngRead {
  std::span<const uint8_t> Data;
  size_t At = 0;
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::jmp_buf Jump;
  char Error[200] = {};
};

void PngOnError(png_structp APng, png_const_charp AMessage) {
  auto* read = static_cast<PngRead*>(PngFunctions().png_get_error_ptr(APng));
  std::snprintf(read->Error, sizeof read->Error, "%s", AMessage != nullptr ? AMessage : "");
  std::longjmp(read->Jump, 1);
}

// Warnings are about ancillary data, which are skipped.
void PngOnWarning(png_structp, png_const_charp) {}

void PngOnRead(png_structp APng, png_bytep AOut, size_t ACount) {
  const TPngFunctions& f = PngFunctions();
  auto* read = static_cast<PngRead*>(f.png_get_io_ptr(APng));
  if (ACount > read->Data.size() - read->At) f.png_error(APng, "the file ends early");
  if (ACount != 0) std::memcpy(AOut, read->Data.data() + read->At, ACount);
  read->At += ACount;
}

// The ancillary chunks libpng knows and the decoder does not use: skipped unread, so that none of
// them is unpacked or kept (pixels are taken as stored: no gamma, no colour profile).
constexpr png_byte kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";

// Decodes ARead.Data into AOut, one row pointer per row in ARows. False when libpng refused the
// data (its reason in ARead.Error); raises EInvalidGraphic for a picture over the size limit. The
// caller destroys ARead.Png and ARead.Info.
bool ReadPng(PngRead& ARead, vcl::TPixelBuffer& AOut, std::vector<png_bytep>& ARows) {
  const TPngFunctions& f = PngFunctions();
  if (setjmp(ARead.Jump) != 0) return false;
  ARead.Png = f.png_create_read_struct(PNG_LIBPNG_VER_STRING, &ARead, PngOnError, PngOnWarning);
  if (ARead.Png != nullptr) ARead.Info = f.png_create_info_struct(ARead.Png);
  if (ARead.Info == nullptr) {
    std::snprintf(ARead.Error, sizeof ARead.Error, "%s", "the library cannot start");
    return false;
  }
  f.png_set_read_fn(ARead.Png, &ARead, PngOnRead);
  f.png_set_user_limits(ARead.Png, kMaxPixels, kMaxPixels);
  f.png_set_chunk_malloc_max(ARead.Png, kMaxChunkBytes);
  f.png_set_chunk_cache_max(ARead.Png, kMaxChunks);
  f.png_set_keep_unknown_chunks(ARead.Png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, sizeof kSkippedChunks / 5);
  f.png_read_info(ARead.Png, ARead.Info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  f.png_get_IHDR(ARead.Png, ARead.Info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
  CheckSize(width, height);
  // Every colour type and depth to 8-bit red, green, blue, alpha: palettes and grey below 8 bits
  // expanded, the transparency chunk made alpha, 16-bit samples cut to their high bytes.
  f.png_set_expand(ARead.Png);
  f.png_set_strip_16(ARead.Png);
  f.png_set_gray_to_rgb(ARead.Png);
  f.png_set_filler(ARead.Png, 0xFF, PNG_FILLER_AFTER);
  f.png_set_interlace_handling(ARead.Png);
  f.png_read_update_info(ARead.Png, ARead.Info);
  if (f.png_get_rowbytes(ARead.Png, ARead.Info) != size_t{width} * 4) {
    std::snprintf(ARead.Error, sizeof ARead.Error, "%s", "rows of an unexpected layout");
    return false;
  }
  AOut.Resize(static_cast<vcl::Integer>(width), static_cast<vcl::Integer>(height), 0);
  ARows.resize(height);
  for (size_t y = 0; y < height; ++y) ARows[y] = &AOut.Pixels[y * width * 4];
  f.png_read_image(ARead.Png, ARows.data());
  return true;
}

}  // namespace

vcl::TPixelBuffer DecodePng(std::span<const uint8_t> AData) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (AData.size() < 8 || !std::equal(kSignature, kSignature + 8, AData.begin())) Fail(SNotPng);
  const TPngFunctions& f = PngFunctions();
  PngRead read;
  read.Data = AData;
  vcl::TScopeExit release([&] {
    if (read.Png != nullptr) f.png_destroy_read_struct(&read.Png, read.Info != nullptr ? &read.Info : nullptr, nullptr);
  });
  vcl::TPixelBuffer out;
  std::vector<png_bytep> rows;
  if (!ReadPng(read, out, rows)) FailWith(SPngDamaged, read.Error);
  return out;
}

// ---- GIF (giflib) ------------------------------------------------------------------------------------

namespace {

struct GifRead {
  std::span<const uint8_t> Data;
  size_t At = 0;
};

int GifOnRead(GifFileType* AGif, GifByteType* AOut, int ACount) {
  auto* read = static_cast<GifRead*>(AGif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(ACount, 0)), read->Data.size() - read->At);
  if (n != 0) std::memcpy(AOut, read->Data.data() + read->At, n);
  read->At += n;
  return static_cast<int>(n);
}

[[noreturn]] void FailGif(const TGifFunctions& AF, int AError) {
  const char* text = AF.GifErrorString(AError);
  FailWith(SGifDamaged, text != nullptr ? text : "unknown error");
}

// The rows of an image in their stored order: all of them, or (interlaced) every 8th row from 0,
// every 8th from 4, every 4th from 2 and every 2nd from 1.
struct RowPass {
  size_t First, Step;
};
constexpr RowPass kAllRows[1] = {{0, 1}};
constexpr RowPass kInterlacedRows[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

}  // namespace

vcl::TPixelBuffer DecodeGif(std::span<const uint8_t> AData) {
  if (AData.size() < 6 || AData[0] != 'G' || AData[1] != 'I' || AData[2] != 'F' || AData[3] != '8' ||
      (AData[4] != '7' && AData[4] != '9') || AData[5] != 'a')
    Fail(SNotGif);
  const TGifFunctions& f = GifFunctions();
  GifRead read{AData, 0};
  int error = 0;
  GifFileType* gif = f.DGifOpen(&read, GifOnRead, &error);
  if (gif == nullptr) FailGif(f, error);
  vcl::TScopeExit close([&] {
    int ignored = 0;
    f.DGifCloseFile(gif, &ignored);
  });
  const auto check = [&](int AResult) {
    if (AResult == GIF_ERROR) FailGif(f, gif->Error);
  };
  int transparent = -1;
  for (;;) {
    GifRecordType kind = UNDEFINED_RECORD_TYPE;
    check(f.DGifGetRecordType(gif, &kind));
    if (kind == TERMINATE_RECORD_TYPE) Fail(SGifEmpty);
    if (kind == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      check(f.DGifGetExtension(gif, &code, &block));
      // Graphic control: its first data byte's lowest bit says whether the fourth is the
      // transparent colour's index.
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
        transparent = (block[1] & 1) ? block[4] : -1;
      while (block != nullptr) check(f.DGifGetExtensionNext(gif, &block));
      continue;
    }
    if (kind != IMAGE_DESC_RECORD_TYPE) Fail(SGifUnknownBlock);
    check(f.DGifGetImageDesc(gif));
    const GifImageDesc& image = gif->Image;
    const ColorMapObject* colours = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->ColorCount <= 0) Fail(SGifWithoutColours);
    const int64_t left = image.Left, top = image.Top, w = image.Width, h = image.Height;
    int64_t screenW = gif->SWidth, screenH = gif->SHeight;
    // A screen of no size takes the image's.
    if (screenW == 0 || screenH == 0) {
      screenW = left + w;
      screenH = top + h;
    }
    CheckSize(screenW, screenH);
    CheckSize(w, h);
    vcl::TPixelBuffer out;
    out.Resize(static_cast<vcl::Integer>(screenW), static_cast<vcl::Integer>(screenH), 0);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    const std::span<const RowPass> passes =
        image.Interlace ? std::span<const RowPass>(kInterlacedRows) : std::span<const RowPass>(kAllRows);
    for (const RowPass& p : passes)
      for (size_t row = p.First; row < static_cast<size_t>(h); row += p.Step) {
        check(f.DGifGetLine(gif, line.data(), static_cast<int>(w)));
        const int64_t y = top + static_cast<int64_t>(row);
        for (int64_t x = 0; x < w; ++x) {
          const int index = line[static_cast<size_t>(x)];
          if (index >= colours->ColorCount) Fail(SGifColourInvalid);
          if (y >= screenH || left + x >= screenW || index == transparent) continue;
          const GifColorType& c = colours->Colors[index];
          Put(out, left + x, y, c.Red, c.Green, c.Blue, 255);
        }
      }
    return out;
  }
}

// ---- JPEG (libjpeg-turbo) ----------------------------------------------------------------------------

namespace {

// Most scans a progressive file may have; encoders write about ten. Each scan is a pass over the
// picture's blocks, so the count bounds the time a small file can take.
constexpr int kMaxScans = 256;

// What one JPEG decoding shares with the library's callbacks. Plain data only: the library's
// errors leave through longjmp, which must not pass over anything that has a destructor.
struct JpegRead {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Errors;
  jpeg_progress_mgr Progress;
  std::jmp_buf Jump;
  char Error[JMSG_LENGTH_MAX];
  bool TooManyScans;
  bool TooLarge;
};

void JpegOnError(j_common_ptr AInfo) {
  auto* read = static_cast<JpegRead*>(AInfo->client_data);
  read->TooLarge = AInfo->err->msg_code == JERR_NO_BACKING_STORE;
  AInfo->err->format_message(AInfo, read->Error);
  std::longjmp(read->Jump, 1);
}

// A warning means damaged data (entropy-coded data that end early or do not decode, a wrong restart
// marker) and refuses the picture, except the few that say nothing about the pixels. Trace
// messages (level 0 and above) are dropped.
void JpegOnMessage(j_common_ptr AInfo, int ALevel) {
  const int code = AInfo->err->msg_code;
  if (ALevel < 0 && code != JWRN_JFIF_MAJOR && code != JWRN_ADOBE_XFORM && code != JWRN_BOGUS_ICC) JpegOnError(AInfo);
}

void JpegOnProgress(j_common_ptr AInfo) {
  auto* read = static_cast<JpegRead*>(AInfo->client_data);
  if (reinterpret_cast<j_decompress_ptr>(AInfo)->input_scan_number <= kMaxScans) return;
  read->TooManyScans = true;
  std::longjmp(read->Jump, 1);
}

// Decodes AData into AOut. False when the library refused the data (its reason in ARead.Error, or
// ARead.TooManyScans / ARead.TooLarge); raises EInvalidGraphic for a picture over the size limit.
// The caller destroys ARead.Info.
bool ReadJpeg(JpegRead& ARead, std::span<const uint8_t> AData, vcl::TPixelBuffer& AOut) {
  const TJpegFunctions& f = JpegFunctions();
  ARead.Info.err = f.jpeg_std_error(&ARead.Errors);
  ARead.Errors.error_exit = JpegOnError;
  ARead.Errors.emit_message = JpegOnMessage;
  ARead.Info.client_data = &ARead;
  if (setjmp(ARead.Jump) != 0) return false;
  f.jpeg_CreateDecompress(&ARead.Info, JPEG_LIB_VERSION, sizeof ARead.Info);
  ARead.Progress.progress_monitor = JpegOnProgress;
  ARead.Info.progress = &ARead.Progress;
  f.jpeg_mem_src(&ARead.Info, AData.data(), static_cast<unsigned long>(AData.size()));
  f.jpeg_read_header(&ARead.Info, TRUE);
  CheckSize(ARead.Info.image_width, ARead.Info.image_height);
  // Red, green, blue and an opaque alpha, as the pixel buffer holds them; grey and RGB files too.
  // Chroma planes are enlarged by repeating their samples, as pictures have always been shown here.
  ARead.Info.out_color_space = JCS_EXT_RGBA;
  ARead.Info.do_fancy_upsampling = FALSE;
  // The library's own buffers (a progressive file's coefficients) stay within the picture's size.
  ARead.Info.mem->max_memory_to_use = static_cast<long>(
      std::max<size_t>(kMinWorkingBytes, size_t{ARead.Info.image_width} * ARead.Info.image_height * 4));
  f.jpeg_start_decompress(&ARead.Info);
  const size_t width = ARead.Info.output_width, height = ARead.Info.output_height;
  if (ARead.Info.output_components != 4 || width != ARead.Info.image_width || height != ARead.Info.image_height) {
    std::snprintf(ARead.Error, sizeof ARead.Error, "%s", "rows of an unexpected layout");
    return false;
  }
  AOut.Resize(static_cast<vcl::Integer>(width), static_cast<vcl::Integer>(height), 0);
  while (ARead.Info.output_scanline < height) {
    JSAMPROW row = &AOut.Pixels[size_t{ARead.Info.output_scanline} * width * 4];
    f.jpeg_read_scanlines(&ARead.Info, &row, 1);
  }
  f.jpeg_finish_decompress(&ARead.Info);
  return true;
}

}  // namespace

vcl::TPixelBuffer DecodeJpeg(std::span<const uint8_t> AData) {
  const TJpegFunctions& f = JpegFunctions();
  JpegRead read{};
  vcl::TScopeExit release([&] { f.jpeg_destroy_decompress(&read.Info); });
  vcl::TPixelBuffer out;
  if (ReadJpeg(read, AData, out)) return out;
  if (read.TooManyScans) Fail(SJpegTooManyScans);
  if (read.TooLarge) Fail(SJpegTooLarge);
  FailWith(SJpegDamaged, read.Error);
}

void TPNGImage::LoadFromStream(vcl::TStream* AStream) {
  const vcl::TBytes bytes = ReadRest(AStream);
  FImage = DecodePng(bytes);
}

bool TPNGImage::AssignTo(vcl::TBitmap& ADest) const {
  bool partly = false;
  for (size_t i = 3; i < FImage.Pixels.size() && !partly; i += 4) partly = FImage.Pixels[i] != 0 && FImage.Pixels[i] != 0xFF;
  if (!partly) return false;
  ADest.SetSize(Width(), Height());  // white and opaque
  ADest.Canvas()->Draw(0, 0, this);
  ADest.Modified();
  return true;
}

void TGIFImage::LoadFromStream(vcl::TStream* AStream) { FImage = DecodeGif(ReadRest(AStream)); }

void TQCLJPegImage::LoadFromStream(vcl::TStream* AStream) { FImage = DecodeJpeg(ReadRest(AStream)); }

void LoadGraphicFromStream(vcl::TGraphic* AGraphic, vcl::TStream* AStream) {
  if (auto* png = dynamic_cast<TPNGImage*>(AGraphic)) {
    png->LoadFromStream(AStream);
  } else if (auto* gif = dynamic_cast<TGIFImage*>(AGraphic)) {
    gif->LoadFromStream(AStream);
  } else if (auto* jpeg = dynamic_cast<TQCLJPegImage*>(AGraphic)) {
    jpeg->LoadFromStream(AStream);
  } else if (auto* bmp = dynamic_cast<vcl::TBitmap*>(AGraphic)) {
    vcl::TPixelBuffer px = DecodeBmp(ReadRest(AStream));
    bmp->SetSize(px.Width, px.Height);
    bmp->Pixels() = std::move(px);
    bmp->Modified();
  } else if (auto* icon = dynamic_cast<vcl::TIcon*>(AGraphic)) {
    icon->SetImage(DecodeIco(ReadRest(AStream)));
  } else {
    throw vcl::EInvalidOperation(SImageKindUnreadable);
  }
}

}  // namespace qcl
