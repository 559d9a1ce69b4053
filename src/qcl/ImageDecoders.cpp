// Decoders for BMP, ICO and PNG.
#include "qcl/ImageDecoders.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "qrl/QALCrypt.h"
#include "qrl/QRLZLib.h"

namespace qcl {

namespace {

[[noreturn]] void Fail(const char16_t* AText) { throw EInvalidGraphic(vcl::String(AText)); }

uint32_t Le16(std::span<const uint8_t> d, size_t at) {
  if (at + 2 > d.size()) Fail(u"Obrázek je zkrácený");
  return d[at] | (d[at + 1] << 8);
}
uint32_t Le32(std::span<const uint8_t> d, size_t at) {
  if (at + 4 > d.size()) Fail(u"Obrázek je zkrácený");
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}
uint32_t Be32(std::span<const uint8_t> d, size_t at) {
  if (at + 4 > d.size()) Fail(u"Obrázek je zkrácený");
  return (static_cast<uint32_t>(d[at]) << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3];
}

void Put(vcl::TPixelBuffer& B, int64_t X, int64_t Y, uint8_t R, uint8_t G, uint8_t Bl, uint8_t A) {
  uint8_t* p = &B.Pixels[(static_cast<size_t>(Y) * B.Width + static_cast<size_t>(X)) * 4];
  p[0] = R;
  p[1] = G;
  p[2] = Bl;
  p[3] = A;
}

// Largest picture the decoders make: 64 Mi pixels (256 MiB of pixels).
constexpr int64_t kMaxPixels = int64_t{1} << 26;

void CheckSize(int64_t W, int64_t H) {
  if (W <= 0 || H <= 0) Fail(u"Obrázek nemá rozměry");
  if (W * H > kMaxPixels) Fail(u"Obrázek je příliš velký");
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
    Fail(u"Neznámá hlavička bitmapy");
  }
  if (compression != 0 && compression != 3 && compression != 6) Fail(u"Komprimovaná bitmapa není podporována");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    Fail(u"Nepodporovaná barevná hloubka bitmapy");
  if (hasMasks && bpp != 16 && bpp != 32) Fail(u"Nepodporovaná barevná hloubka bitmapy");
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (AIcon) height /= 2;
  CheckSize(width, height);

  // Palette.
  size_t paletteAt = headerSize + (hasMasks && headerSize == 40 ? (compression == 6 ? 16 : 12) : 0);
  std::vector<std::array<uint8_t, 3>> palette;
  if (bpp <= 8) {
    size_t count = colorsUsed != 0 ? colorsUsed : (size_t{1} << bpp);
    if (count > 256) Fail(u"Neplatná paleta bitmapy");
    if (paletteAt + count * paletteEntry > AData.size()) Fail(u"Obrázek je zkrácený");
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
  if (pixelsAt + stride * static_cast<size_t>(height) > AData.size()) Fail(u"Obrázek je zkrácený");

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
        if (index >= palette.size()) Fail(u"Neplatná paleta bitmapy");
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

// ---- PNG ---------------------------------------------------------------------------------------------

struct PngHeader {
  uint32_t Width = 0, Height = 0;
  uint8_t Depth = 0, ColorType = 0, Interlace = 0;
};

int Channels(uint8_t AColorType) {
  switch (AColorType) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: Fail(u"Neznámý barevný typ PNG");
  }
}

bool DepthAllowed(uint8_t AColorType, uint8_t ADepth) {
  switch (AColorType) {
    case 0: return ADepth == 1 || ADepth == 2 || ADepth == 4 || ADepth == 8 || ADepth == 16;
    case 3: return ADepth == 1 || ADepth == 2 || ADepth == 4 || ADepth == 8;
    default: return ADepth == 8 || ADepth == 16;
  }
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the filters of one pass in place: AData holds AHeight rows of a filter byte and AStride bytes.
void Unfilter(uint8_t* AData, size_t AStride, size_t AHeight, size_t ABpp) {
  const uint8_t* prior = nullptr;
  for (size_t r = 0; r < AHeight; ++r) {
    uint8_t* row = AData + r * (AStride + 1);
    const uint8_t filter = row[0];
    uint8_t* cur = row + 1;
    for (size_t i = 0; i < AStride; ++i) {
      const int a = i >= ABpp ? cur[i - ABpp] : 0;
      const int b = prior ? prior[i] : 0;
      const int c = prior && i >= ABpp ? prior[i - ABpp] : 0;
      switch (filter) {
        case 0: break;
        case 1: cur[i] = static_cast<uint8_t>(cur[i] + a); break;
        case 2: cur[i] = static_cast<uint8_t>(cur[i] + b); break;
        case 3: cur[i] = static_cast<uint8_t>(cur[i] + (a + b) / 2); break;
        case 4: cur[i] = static_cast<uint8_t>(cur[i] + Paeth(a, b, c)); break;
        default: Fail(u"Neplatný filtr řádku PNG");
      }
    }
    prior = cur;
  }
}

struct Pass {
  size_t X0, Y0, DX, DY;
};

}  // namespace

vcl::TBytes ReadRest(vcl::TStream* AStream) {
  const vcl::Int64 left = AStream->Size() - AStream->Position();
  vcl::TBytes bytes(static_cast<size_t>(std::max<vcl::Int64>(left, 0)));
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
  return bytes;
}

vcl::TPixelBuffer DecodeBmp(std::span<const uint8_t> AData) {
  if (AData.size() < 2 || AData[0] != 'B' || AData[1] != 'M') Fail(u"Data nejsou bitmapa");
  const uint32_t pixelsAt = Le32(AData, 10);
  if (AData.size() < 14 + 4) Fail(u"Obrázek je zkrácený");
  const auto dib = AData.subspan(14);
  if (pixelsAt < 14 + 12) Fail(u"Neplatná hlavička bitmapy");
  return DecodeDib(dib, pixelsAt - 14, false);
}

vcl::TPixelBuffer DecodeIco(std::span<const uint8_t> AData) {
  if (AData.size() < 6 || Le16(AData, 0) != 0 || Le16(AData, 2) != 1) Fail(u"Data nejsou ikona");
  const uint32_t count = Le16(AData, 4);
  if (count == 0) Fail(u"Ikona neobsahuje žádný obrázek");
  size_t best = 0;
  uint64_t bestArea = 0;
  uint32_t bestBpp = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = 6 + 16 * size_t{i};
    if (at + 16 > AData.size()) Fail(u"Obrázek je zkrácený");
    const uint64_t w = AData[at] == 0 ? 256 : AData[at], h = AData[at + 1] == 0 ? 256 : AData[at + 1];
    const uint32_t bpp = Le16(AData, at + 6);
    if (i == 0 || w * h > bestArea || (w * h == bestArea && bpp > bestBpp)) {
      best = at;
      bestArea = w * h;
      bestBpp = bpp;
    }
  }
  const uint32_t size = Le32(AData, best + 8), offset = Le32(AData, best + 12);
  if (offset > AData.size() || size > AData.size() - offset) Fail(u"Obrázek je zkrácený");
  const auto image = AData.subspan(offset, size);
  if (image.size() >= 8 && image[0] == 0x89 && image[1] == 'P' && image[2] == 'N' && image[3] == 'G')
    return DecodePng(image);
  return DecodeDib(image, 0, true);
}

vcl::TPixelBuffer DecodePng(std::span<const uint8_t> AData) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (AData.size() < 8 || !std::equal(kSignature, kSignature + 8, AData.begin())) Fail(u"Data nejsou obrázek PNG");
  PngHeader hdr;
  bool haveHeader = false, haveEnd = false;
  std::vector<std::array<uint8_t, 4>> palette;
  std::vector<uint8_t> trns;
  vcl::TBytes packed;
  size_t at = 8;
  while (at < AData.size() && !haveEnd) {
    const uint32_t length = Be32(AData, at);
    if (length > AData.size() || at + 12 + size_t{length} > AData.size()) Fail(u"Obrázek je zkrácený");
    const uint8_t* type = &AData[at + 4];
    const auto body = AData.subspan(at + 8, length);
    const uint32_t crc = Be32(AData, at + 8 + length);
    if (static_cast<uint32_t>(qrl::QALCRC32::Calc(type, static_cast<vcl::Integer>(length + 4))) != crc)
      Fail(u"Chybný kontrolní součet bloku PNG");
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!haveHeader && name != "IHDR") Fail(u"Obrázek PNG nezačíná hlavičkou");
    if (name == "IHDR") {
      if (length < 13) Fail(u"Obrázek je zkrácený");
      hdr.Width = Be32(body, 0);
      hdr.Height = Be32(body, 4);
      hdr.Depth = body[8];
      hdr.ColorType = body[9];
      hdr.Interlace = body[12];
      Channels(hdr.ColorType);
      if (!DepthAllowed(hdr.ColorType, hdr.Depth)) Fail(u"Nepodporovaná barevná hloubka PNG");
      if (body[10] != 0 || body[11] != 0 || hdr.Interlace > 1) Fail(u"Neznámá metoda PNG");
      CheckSize(hdr.Width, hdr.Height);
      haveHeader = true;
    } else if (name == "PLTE") {
      if (length % 3 != 0 || length / 3 > 256) Fail(u"Neplatná paleta PNG");
      for (size_t i = 0; i + 2 < length; i += 3) palette.push_back({body[i], body[i + 1], body[i + 2], 255});
    } else if (name == "tRNS") {
      trns.assign(body.begin(), body.end());
    } else if (name == "IDAT") {
      packed.insert(packed.end(), body.begin(), body.end());
    } else if (name == "IEND") {
      haveEnd = true;
    } else if ((type[0] & 0x20) == 0) {
      Fail(u"Obrázek PNG obsahuje neznámý nezbytný blok");
    }
    at += 12 + size_t{length};
  }
  if (packed.empty()) Fail(u"Obrázek PNG nemá obrazová data");
  if (hdr.ColorType == 3 && palette.empty()) Fail(u"Obrázek PNG nemá paletu");
  for (size_t i = 0; i < palette.size() && hdr.ColorType == 3 && i < trns.size(); ++i) palette[i][3] = trns[i];

  const size_t channels = static_cast<size_t>(Channels(hdr.ColorType));
  const size_t bitsPerPixel = channels * hdr.Depth;
  const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
  static constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static constexpr Pass kWhole[1] = {{0, 0, 1, 1}};
  const std::span<const Pass> passes = hdr.Interlace ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole);
  size_t expected = 0;
  for (const Pass& p : passes) {
    const size_t w = hdr.Width > p.X0 ? (hdr.Width - p.X0 + p.DX - 1) / p.DX : 0;
    const size_t h = hdr.Height > p.Y0 ? (hdr.Height - p.Y0 + p.DY - 1) / p.DY : 0;
    if (w != 0 && h != 0) expected += h * (1 + (w * bitsPerPixel + 7) / 8);
  }
  vcl::TBytesStream source(packed);
  vcl::TBytesStream raw;
  try {
    qrl::QRLZLibFunc::Decompress(&source, &raw, static_cast<vcl::Int64>(expected));
  } catch (const qrl::EZLibError&) {
    Fail(u"Obrazová data PNG jsou poškozená");
  }
  vcl::TBytes data = raw.Bytes();
  data.resize(static_cast<size_t>(raw.Size()));
  if (data.size() != expected) Fail(u"Obrazová data PNG jsou zkrácená");

  vcl::TPixelBuffer out;
  out.Resize(static_cast<vcl::Integer>(hdr.Width), static_cast<vcl::Integer>(hdr.Height), 0);
  const uint32_t maxValue = (1u << hdr.Depth) - 1;
  auto sample = [&](const uint8_t* row, size_t index) -> uint32_t {  // sample at its own depth
    if (hdr.Depth == 16) return (row[index * 2] << 8) | row[index * 2 + 1];
    if (hdr.Depth == 8) return row[index];
    const size_t bit = index * hdr.Depth;
    return (row[bit / 8] >> (8 - hdr.Depth - bit % 8)) & maxValue;
  };
  auto to8 = [&](uint32_t v) -> uint8_t {
    return static_cast<uint8_t>(hdr.Depth == 16 ? v >> 8 : (v * 255 + maxValue / 2) / maxValue);
  };
  const bool keyGray = hdr.ColorType == 0 && trns.size() >= 2;
  const bool keyRgb = hdr.ColorType == 2 && trns.size() >= 6;
  size_t offset = 0;
  for (const Pass& p : passes) {
    const size_t w = hdr.Width > p.X0 ? (hdr.Width - p.X0 + p.DX - 1) / p.DX : 0;
    const size_t h = hdr.Height > p.Y0 ? (hdr.Height - p.Y0 + p.DY - 1) / p.DY : 0;
    if (w == 0 || h == 0) continue;
    const size_t stride = (w * bitsPerPixel + 7) / 8;
    Unfilter(&data[offset], stride, h, bpp);
    for (size_t r = 0; r < h; ++r) {
      const uint8_t* row = &data[offset + r * (stride + 1) + 1];
      const size_t y = p.Y0 + r * p.DY;
      for (size_t c = 0; c < w; ++c) {
        const size_t x = p.X0 + c * p.DX;
        switch (hdr.ColorType) {
          case 0: {
            const uint32_t g = sample(row, c);
            const bool clear = keyGray && g == static_cast<uint32_t>(trns[0] << 8 | trns[1]);
            Put(out, x, y, to8(g), to8(g), to8(g), clear ? 0 : 255);
            break;
          }
          case 2: {
            const uint32_t r8 = sample(row, c * 3), g8 = sample(row, c * 3 + 1), b8 = sample(row, c * 3 + 2);
            const bool clear = keyRgb && r8 == static_cast<uint32_t>(trns[0] << 8 | trns[1]) &&
                               g8 == static_cast<uint32_t>(trns[2] << 8 | trns[3]) &&
                               b8 == static_cast<uint32_t>(trns[4] << 8 | trns[5]);
            Put(out, x, y, to8(r8), to8(g8), to8(b8), clear ? 0 : 255);
            break;
          }
          case 3: {
            const uint32_t i = sample(row, c);
            if (i >= palette.size()) Fail(u"Neplatná paleta PNG");
            Put(out, x, y, palette[i][0], palette[i][1], palette[i][2], palette[i][3]);
            break;
          }
          case 4: {
            const uint8_t g = to8(sample(row, c * 2));
            Put(out, x, y, g, g, g, to8(sample(row, c * 2 + 1)));
            break;
          }
          default:
            Put(out, x, y, to8(sample(row, c * 4)), to8(sample(row, c * 4 + 1)), to8(sample(row, c * 4 + 2)),
                to8(sample(row, c * 4 + 3)));
        }
      }
    }
    offset += h * (stride + 1);
  }
  return out;
}

void TPNGImage::LoadFromStream(vcl::TStream* AStream) {
  const vcl::TBytes bytes = ReadRest(AStream);
  FImage = DecodePng(bytes);
}

void LoadGraphicFromStream(vcl::TGraphic* AGraphic, vcl::TStream* AStream) {
  if (auto* png = dynamic_cast<TPNGImage*>(AGraphic)) {
    png->LoadFromStream(AStream);
  } else if (auto* bmp = dynamic_cast<vcl::TBitmap*>(AGraphic)) {
    vcl::TPixelBuffer px = DecodeBmp(ReadRest(AStream));
    bmp->SetSize(px.Width, px.Height);
    bmp->Pixels() = std::move(px);
    bmp->Modified();
  } else if (auto* icon = dynamic_cast<vcl::TIcon*>(AGraphic)) {
    icon->SetImage(DecodeIco(ReadRest(AStream)));
  } else {
    throw vcl::EInvalidOperation(u"Obrázek tohoto druhu nelze načíst");
  }
}

}  // namespace qcl
