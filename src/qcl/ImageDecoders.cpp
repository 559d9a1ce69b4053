// Decoders for BMP, ICO, PNG, GIF and JPEG.
#include "qcl/ImageDecoders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qrl/QALCrypt.h"
#include "qrl/QRLZLib.h"

namespace qcl {

namespace {

// Turns the bytes of BMP, ICO, PNG, GIF and JPEG pictures into pixel buffers of four bytes a
// pixel: red, green, blue, alpha. LoadGraphicFromStream picks the format by the class of the
// graphic; the stream's rest is read into memory, decoded in one go and stored in the graphic.
// DecodeIco hands its chosen image to DecodePng or to DecodeDib, which DecodeBmp uses too, while
// JPEG keeps its state in a JpegDecoder made for one picture. Damaged or unsupported data end in
// Fail, which throws EInvalidGraphic, so no half-decoded picture is returned. CheckSize must run
// on the dimensions before a pixel buffer is made from them.
[[noreturn]] void Fail(const char16_t* AText) { throw EInvalidGraphic(vcl::String(AText)); }

// The four readers differ in byte order: Le for BMP, ICO and GIF, Be for PNG and JPEG. Each checks
// that its bytes exist before reading, so header fields can be read without a test of their own.
uint32_t Le16(std::span<const uint8_t> d, size_t at) {
  if (at + 2 > d.size()) Fail(u"Obrázek je zkrácený");
  return d[at] | (d[at + 1] << 8);
}
uint32_t Le32(std::span<const uint8_t> d, size_t at) {
  if (at + 4 > d.size()) Fail(u"Obrázek je zkrácený");
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<uint32_t>(d[at + 3]) << 24);
}
uint32_t Be16(std::span<const uint8_t> d, size_t at) {
  if (at + 2 > d.size()) Fail(u"Obrázek je zkrácený");
  return (d[at] << 8) | d[at + 1];
}
uint32_t Be32(std::span<const uint8_t> d, size_t at) {
  if (at + 4 > d.size()) Fail(u"Obrázek je zkrácený");
  return (static_cast<uint32_t>(d[at]) << 24) | (d[at + 1] << 16) | (d[at + 2] << 8) | d[at + 3];
}

void Put(vcl::TPixelBuffer& B, int64_t X, int64_t Y, uint8_t R, uint8_t G, uint8_t Bl, uint8_t A) {
  // X and Y must already lie inside the buffer; nothing is tested here. Y is multiplied as size_t,
  // so the offset is not worked out in 32-bit int on a 64-bit build.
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
  // The limit itself is allowed: 8192 x 8192 is exactly 67108864 pixels and passes, one more row
  // fails.
  if (W * H > kMaxPixels) Fail(u"Obrázek je příliš velký");
}

// One channel of a bit-field pixel scaled to 8 bits; 0 for an empty mask.
uint8_t FieldValue(uint32_t APixel, uint32_t AMask) {
  // Without this an empty mask would keep the loop below looking for a set bit that is not there.
  if (AMask == 0) return 0;
  int shift = 0;
  while (((AMask >> shift) & 1) == 0) ++shift;
  const uint32_t m = AMask >> shift;
  const uint64_t v = (APixel & AMask) >> shift;
  // Adding m / 2 rounds to the nearest value. A 5-bit field has m = 31: 31 becomes 255, and 16
  // becomes (4080 + 15) / 31 = 132. 64-bit arithmetic leaves room for v * 255 with wide masks.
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
  // The 12-byte header has 16-bit unsigned dimensions and palette entries of 3 bytes; longer
  // headers have 32-bit ones and entries of 4 bytes. Sizes between 13 and 39 are refused.
  if (headerSize == 12) {
    width = Le16(AData, 4);
    height = Le16(AData, 6);
    bpp = Le16(AData, 10);
    paletteEntry = 3;
  } else if (headerSize >= 40) {
    width = static_cast<int32_t>(Le32(AData, 4));
    // Read as signed: a negative height marks rows stored from the top down. It is held in 64
    // bits, so that even the lowest 32-bit value can be negated below.
    height = static_cast<int32_t>(Le32(AData, 8));
    bpp = Le16(AData, 14);
    compression = Le32(AData, 16);
    colorsUsed = Le32(AData, 32);
    if (compression == 3 || compression == 6) {
      // Bit fields follow a short header; longer headers hold them in themselves.
      const size_t at = 40;
      // A fourth mask, for alpha, is read only for compression 6 or a header of at least 56 bytes;
      // otherwise masks[3] stays 0 and the pixels become opaque.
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
  // Bit fields are picked out of whole 16-bit or 32-bit pixels in the loop below, so they make
  // sense for no other depth.
  if (hasMasks && bpp != 16 && bpp != 32) Fail(u"Nepodporovaná barevná hloubka bitmapy");
  const bool topDown = height < 0;
  if (topDown) height = -height;
  // Must come after the sign is dropped and before CheckSize: an icon of 32 x 32 is stored with
  // height 64, the lower half being its mask.
  if (AIcon) height /= 2;
  CheckSize(width, height);

  // Palette.
  size_t paletteAt = headerSize + (hasMasks && headerSize == 40 ? (compression == 6 ? 16 : 12) : 0);
  std::vector<std::array<uint8_t, 3>> palette;
  if (bpp <= 8) {
    // A count of 0 stands for the full palette of the depth, such as 16 colours at 4 bits. A
    // smaller count is accepted, which is why each pixel's index is tested later.
    size_t count = colorsUsed != 0 ? colorsUsed : (size_t{1} << bpp);
    if (count > 256) Fail(u"Neplatná paleta bitmapy");
    if (paletteAt + count * paletteEntry > AData.size()) Fail(u"Obrázek je zkrácený");
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = &AData[paletteAt + i * paletteEntry];
      // The file stores blue, green, red; the palette here is kept as red, green, blue.
      palette.push_back({p[2], p[1], p[0]});
    }
  } else if (bpp == 16 && !hasMasks) {
    // A 16-bit bitmap without masks has 5 bits each for red, green and blue. Setting the masks
    // here lets it take the same path as bit-field pixels; the empty alpha mask makes it opaque.
    masks = {0x7C00, 0x03E0, 0x001F, 0};
    hasMasks = true;
  }
  // Zero means that the caller knows no offset, as for icons, and the pixels follow the palette.
  const size_t pixelsAt = APixelsAt != 0 ? APixelsAt : paletteAt + palette.size() * paletteEntry;
  // Rows are padded to a multiple of 4 bytes. Five pixels of 24 bits are 120 bits: (120 + 31) / 32
  // = 4 units of 4 bytes, so 16 bytes for 15 of data.
  const size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  // Covers every row at once; the loops below read pixel bytes without further bounds checks and
  // rely on this.
  if (pixelsAt + stride * static_cast<size_t>(height) > AData.size()) Fail(u"Obrázek je zkrácený");

  vcl::TPixelBuffer out;
  out.Resize(static_cast<vcl::Integer>(width), static_cast<vcl::Integer>(height), 0);
  bool anyAlpha = false;
  for (int64_t row = 0; row < height; ++row) {
    const uint8_t* line = &AData[pixelsAt + stride * static_cast<size_t>(row)];
    // Rows normally start with the bottom one: in a picture 10 high, stored row 0 goes to y = 9.
    const int64_t y = topDown ? row : height - 1 - row;
    for (int64_t x = 0; x < width; ++x) {
      if (bpp <= 8) {
        const size_t bit = static_cast<size_t>(x) * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12: byte 1,
        // shifted by 8 - 4 - 4 = 0, which is the low half of that byte.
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
        // Remembers whether some pixel has an alpha other than 0; this decides after the loop
        // whether the alpha values count.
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

  // The mask is used only when the colour image brings no alpha of its own. When the data end
  // before the mask does, it is skipped and the icon stays as decoded.
  if (AIcon && !(alphaChannel && anyAlpha)) {
    // The mask has one bit a pixel and the same padding to 4 bytes: a width of 48 takes (48 + 31)
    // / 32 = 2 units, so 8 bytes a row. A set bit makes the pixel fully transparent.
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

// Samples per pixel for each colour type; a palette picture has one, the index. DecodePng also
// calls it on the header just to refuse unknown types.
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
    // Types 2, 4 and 6 come here; an unknown type has been refused by Channels before this is
    // asked.
    default: return ADepth == 8 || ADepth == 16;
  }
}

uint8_t Paeth(int a, int b, int c) {
  // The neighbour closest to a + b - c wins, ties going to a, then b. For a = 100, b = 50, c = 60
  // the estimate is 90 with distances 10, 40 and 30, so a is returned. Plain int is needed since
  // the estimate can leave the range of a byte.
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the filters of one pass in place: AData holds AHeight rows of a filter byte and AStride bytes.
void Unfilter(uint8_t* AData, size_t AStride, size_t AHeight, size_t ABpp) {
  // The first row has no row above it, and its missing neighbours count as 0.
  const uint8_t* prior = nullptr;
  for (size_t r = 0; r < AHeight; ++r) {
    uint8_t* row = AData + r * (AStride + 1);
    const uint8_t filter = row[0];
    uint8_t* cur = row + 1;
    for (size_t i = 0; i < AStride; ++i) {
      // a is the byte one pixel to the left, already unfiltered because the row is worked from
      // left to right in place; b and c come from the finished row above. Another order would mix
      // filtered and plain bytes.
      const int a = i >= ABpp ? cur[i - ABpp] : 0;
      const int b = prior ? prior[i] : 0;
      const int c = prior && i >= ABpp ? prior[i - ABpp] : 0;
      switch (filter) {
        case 0: break;
        case 1: cur[i] = static_cast<uint8_t>(cur[i] + a); break;
        case 2: cur[i] = static_cast<uint8_t>(cur[i] + b); break;
        // The sum is formed in int before halving: 200 and 100 give 150, where a sum in one byte
        // would have wrapped.
        case 3: cur[i] = static_cast<uint8_t>(cur[i] + (a + b) / 2); break;
        case 4: cur[i] = static_cast<uint8_t>(cur[i] + Paeth(a, b, c)); break;
        default: Fail(u"Neplatný filtr řádku PNG");
      }
    }
    prior = cur;
  }
}

// The pixels of one pass of an interlaced picture: from X0, Y0, every DX-th column of every DY-th row.
struct Pass {
  // X0 and Y0 are the first column and row, DX and DY the steps; GIF uses the same type with DX 1
  // for its interlaced rows.
  size_t X0, Y0, DX, DY;
};

// The one pass of a picture that is not interlaced.
constexpr Pass kWhole[1] = {{0, 0, 1, 1}};

}  // namespace

vcl::TBytes ReadRest(vcl::TStream* AStream) {
  const vcl::Int64 left = AStream->Size() - AStream->Position();
  // A position at or past the end gives an empty array, which the decoders then refuse by their
  // signature tests.
  vcl::TBytes bytes(static_cast<size_t>(std::max<vcl::Int64>(left, 0)));
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
  return bytes;
}

vcl::TPixelBuffer DecodeBmp(std::span<const uint8_t> AData) {
  if (AData.size() < 2 || AData[0] != 'B' || AData[1] != 'M') Fail(u"Data nejsou bitmapa");
  // The offset counts from the start of the file, but DecodeDib gets the data after the 14-byte
  // file header, hence the subtraction of 14 below.
  const uint32_t pixelsAt = Le32(AData, 10);
  if (AData.size() < 14 + 4) Fail(u"Obrázek je zkrácený");
  const auto dib = AData.subspan(14);
  // 26 is the file header plus the shortest bitmap header. The test also keeps pixelsAt - 14 from
  // being 0, which DecodeDib would take as "right after the palette", or from wrapping below it.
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
    // The directory starts after a 6-byte header and has 16 bytes an entry.
    const size_t at = 6 + 16 * size_t{i};
    if (at + 16 > AData.size()) Fail(u"Obrázek je zkrácený");
    // A stored size of 0 means 256, which does not fit in the byte.
    const uint64_t w = AData[at] == 0 ? 256 : AData[at], h = AData[at + 1] == 0 ? 256 : AData[at + 1];
    const uint32_t bpp = Le16(AData, at + 6);
    // The largest area wins, then the greater colour depth; on a full tie the earlier entry stays.
    // Of 16 x 16 at 32 bits, 48 x 48 at 8 and 48 x 48 at 32, the last is taken.
    if (i == 0 || w * h > bestArea || (w * h == bestArea && bpp > bestBpp)) {
      best = at;
      bestArea = w * h;
      bestBpp = bpp;
    }
  }
  const uint32_t size = Le32(AData, best + 8), offset = Le32(AData, best + 12);
  // Subtracting offset only after it is known to be within the data avoids a sum of two 32-bit
  // values that could wrap.
  if (offset > AData.size() || size > AData.size() - offset) Fail(u"Obrázek je zkrácený");
  const auto image = AData.subspan(offset, size);
  // An icon entry may hold a whole PNG file instead of a bitmap; the first four bytes tell them
  // apart.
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
  // Stops at IEND, so bytes after it are not looked at.
  while (at < AData.size() && !haveEnd) {
    const uint32_t length = Be32(AData, at);
    // A chunk is 12 bytes plus its body: length, type and checksum take 4 each. The length is
    // compared alone first, before it is added to the position.
    if (length > AData.size() || at + 12 + size_t{length} > AData.size()) Fail(u"Obrázek je zkrácený");
    const uint8_t* type = &AData[at + 4];
    const auto body = AData.subspan(at + 8, length);
    const uint32_t crc = Be32(AData, at + 8 + length);
    // The checksum covers the type and the body but not the length field, hence length + 4 bytes
    // from the type on.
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
      // Called for its failure on an unknown colour type; the count is worked out again after the
      // chunks are read. It must precede DepthAllowed, which treats types it does not know like
      // RGB.
      Channels(hdr.ColorType);
      if (!DepthAllowed(hdr.ColorType, hdr.Depth)) Fail(u"Nepodporovaná barevná hloubka PNG");
      if (body[10] != 0 || body[11] != 0 || hdr.Interlace > 1) Fail(u"Neznámá metoda PNG");
      CheckSize(hdr.Width, hdr.Height);
      haveHeader = true;
    } else if (name == "PLTE") {
      if (length % 3 != 0 || length / 3 > 256) Fail(u"Neplatná paleta PNG");
      for (size_t i = 0; i + 2 < length; i += 3) palette.push_back({body[i], body[i + 1], body[i + 2], 255});
    } else if (name == "tRNS") {
      // Kept as raw bytes, since their meaning depends on the colour type: alpha values for a
      // palette, one transparent colour for grey or RGB.
      trns.assign(body.begin(), body.end());
    } else if (name == "IDAT") {
      // The data chunks are pieces of one compressed stream and may be cut anywhere, so they are
      // joined before unpacking.
      packed.insert(packed.end(), body.begin(), body.end());
    } else if (name == "IEND") {
      haveEnd = true;
    } else if ((type[0] & 0x20) == 0) {
      // Bit 0x20 is what makes an ASCII letter lower case. A chunk whose type starts with a
      // capital is needed to show the picture, so an unknown one fails; one such as gAMA is
      // skipped.
      Fail(u"Obrázek PNG obsahuje neznámý nezbytný blok");
    }
    at += 12 + size_t{length};
  }
  if (packed.empty()) Fail(u"Obrázek PNG nemá obrazová data");
  if (hdr.ColorType == 3 && palette.empty()) Fail(u"Obrázek PNG nemá paletu");
  // tRNS may be shorter than the palette; the remaining colours keep the alpha 255 they were given
  // when read.
  for (size_t i = 0; i < palette.size() && hdr.ColorType == 3 && i < trns.size(); ++i) palette[i][3] = trns[i];

  const size_t channels = static_cast<size_t>(Channels(hdr.ColorType));
  const size_t bitsPerPixel = channels * hdr.Depth;
  // The distance in bytes to the left neighbour for the filters, at least 1: 4-bit grey gives 4 /
  // 8 = 0 and so 1, RGB at 16 bits gives 6.
  const size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
  static constexpr Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const std::span<const Pass> passes = hdr.Interlace ? std::span<const Pass>(kAdam7) : std::span<const Pass>(kWhole);
  size_t expected = 0;
  for (const Pass& p : passes) {
    // Columns that fall into the pass, rounded up. For a width of 5 the pass starting at column 4
    // with step 8 has (5 - 4 + 7) / 8 = 1 column; for a width of 4 it has none.
    const size_t w = hdr.Width > p.X0 ? (hdr.Width - p.X0 + p.DX - 1) / p.DX : 0;
    const size_t h = hdr.Height > p.Y0 ? (hdr.Height - p.Y0 + p.DY - 1) / p.DY : 0;
    // Each row takes one filter byte and its samples rounded up to whole bytes. A pass without
    // columns or rows is left out entirely, filter bytes included.
    if (w != 0 && h != 0) expected += h * (1 + (w * bitsPerPixel + 7) / 8);
  }
  vcl::TBytesStream source(packed);
  vcl::TBytesStream raw;
  try {
    qrl::QRLZLibFunc::Decompress(&source, &raw, static_cast<vcl::Int64>(expected));
  } catch (const qrl::EZLibError&) {
    // Turns the library's exception into EInvalidGraphic, so callers deal with one kind of error
    // for bad pictures.
    Fail(u"Obrazová data PNG jsou poškozená");
  }
  vcl::TBytes data = raw.Bytes();
  // The stream's byte array can be longer than what was written to it; only Size bytes are picture
  // data.
  data.resize(static_cast<size_t>(raw.Size()));
  // The exact size matters: the pass loop below walks through data with the same row counts and
  // does not test its offsets.
  if (data.size() != expected) Fail(u"Obrazová data PNG jsou zkrácená");

  vcl::TPixelBuffer out;
  out.Resize(static_cast<vcl::Integer>(hdr.Width), static_cast<vcl::Integer>(hdr.Height), 0);
  const uint32_t maxValue = (1u << hdr.Depth) - 1;
  auto sample = [&](const uint8_t* row, size_t index) -> uint32_t {  // sample at its own depth
    if (hdr.Depth == 16) return (row[index * 2] << 8) | row[index * 2 + 1];
    if (hdr.Depth == 8) return row[index];
    const size_t bit = index * hdr.Depth;
    // Small samples are packed from the highest bits down. At depth 2, sample 5 starts at bit 10:
    // byte 1, shifted by 8 - 2 - 2 = 4, masked with 3.
    return (row[bit / 8] >> (8 - hdr.Depth - bit % 8)) & maxValue;
  };
  auto to8 = [&](uint32_t v) -> uint8_t {
    // 16-bit samples keep their high byte; others are scaled with rounding, so the greatest value
    // becomes 255. At depth 2 the value 2 gives (510 + 1) / 3 = 170.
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
    // Each pass is filtered as a picture of its own: its first row has no row above, so Unfilter
    // is called once per pass.
    Unfilter(&data[offset], stride, h, bpp);
    for (size_t r = 0; r < h; ++r) {
      // The + 1 steps over the filter byte at the start of the row.
      const uint8_t* row = &data[offset + r * (stride + 1) + 1];
      const size_t y = p.Y0 + r * p.DY;
      for (size_t c = 0; c < w; ++c) {
        const size_t x = p.X0 + c * p.DX;
        switch (hdr.ColorType) {
          case 0: {
            const uint32_t g = sample(row, c);
            // The transparent colour is compared at the sample's own depth, before scaling. At 16
            // bits, 0x1234 and 0x1235 both become 0x12, yet only the one named in tRNS is clear.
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
            // The palette may have fewer colours than the depth can address, so each index is
            // tested.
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
    // Moves past this pass's rows; an empty pass has no bytes and was left by the continue above.
    offset += h * (stride + 1);
  }
  return out;
}

// ---- GIF ---------------------------------------------------------------------------------------------

namespace {

// Expands the LZW codes of one image (its data sub-blocks joined) into exactly ACount colour
// indices.
std::vector<uint8_t> ExpandLzw(std::span<const uint8_t> ACodes, int AMinCodeSize, size_t ACount) {
  // The first two codes above the plain colour indices are reserved. For a minimum code size of 8,
  // clear is 256, stop is 257 and new strings are numbered from 258.
  const uint32_t clear = 1u << AMinCodeSize, stop = clear + 1;
  std::array<uint16_t, 4096> prefix{};
  std::array<uint8_t, 4096> suffix{}, stack{};
  for (uint32_t i = 0; i < clear; ++i) suffix[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> out;
  out.reserve(ACount);
  uint32_t width = static_cast<uint32_t>(AMinCodeSize) + 1, next = clear + 2;
  // -1 says that no code has been read since the start or the last clear code, so there is no
  // string to extend yet.
  int32_t previous = -1;
  uint8_t previousFirst = 0;  // the first index of the previous code's string
  uint32_t bits = 0, held = 0;
  size_t at = 0;
  while (out.size() < ACount) {
    // Codes are packed from the lowest bits up and may cross byte borders. At most 11 bits are
    // left when another byte is added, so 32 bits hold them with room to spare.
    while (held < width) {
      if (at >= ACodes.size()) Fail(u"Obrazová data GIF jsou zkrácená");
      bits |= uint32_t{ACodes[at++]} << held;
      held += 8;
    }
    const uint32_t code = bits & ((1u << width) - 1);
    bits >>= width;
    held -= width;
    if (code == clear) {
      width = static_cast<uint32_t>(AMinCodeSize) + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    // A stop code here comes before ACount indices are out; after the last one the loop ends and
    // the stop code is not read.
    if (code == stop) Fail(u"Obrazová data GIF jsou zkrácená");
    if (previous < 0) {
      // Right after a clear code the table has only single indices, so a higher code has no
      // string.
      if (code >= clear) Fail(u"Obrazová data GIF jsou poškozená");
      out.push_back(static_cast<uint8_t>(code));
      previous = static_cast<int32_t>(code);
      previousFirst = static_cast<uint8_t>(code);
      continue;
    }
    // A code may be at most the one about to be added. Once the table holds 4096 entries nothing
    // is added, so code 4096 is refused too.
    if (code > next || (code == next && next >= 4096)) Fail(u"Obrazová data GIF jsou poškozená");
    // The string of the code (for the code not yet in the table: the previous string and its first
    // index), written backwards onto the stack. The walk ends at the string's first index.
    size_t depth = 0;
    uint32_t walk = code;
    // A code equal to next names the string this very step will add: the previous string followed
    // by its own first index. If the previous string was 5 7, the result is 5 7 5.
    if (code == next) {
      stack[depth++] = previousFirst;
      walk = static_cast<uint32_t>(previous);
    }
    // An entry's prefix is a code lower than the entry itself, so the walk comes down to a plain
    // index and ends.
    while (walk >= clear) {
      stack[depth++] = suffix[walk];
      walk = prefix[walk];
    }
    // The first index goes on the stack last and therefore comes off first. walk now holds it, for
    // the new entry and for previousFirst.
    stack[depth++] = static_cast<uint8_t>(walk);
    while (depth > 0 && out.size() < ACount) out.push_back(stack[--depth]);
    // The new entry is the previous string plus the first index of this one. A full table stays as
    // it is until a clear code.
    if (next < 4096) {
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = static_cast<uint8_t>(walk);
      ++next;
      // Codes grow by a bit once next no longer fits: from a minimum size of 2, width is 3 and
      // next is 6; after entries 6 and 7, next is 8 and width becomes 4. It stops at 12 bits.
      if (next == (1u << width) && width < 12) ++width;
    }
    previous = static_cast<int32_t>(code);
    previousFirst = static_cast<uint8_t>(walk);
  }
  return out;
}

// Reads a colour table of ACount entries at AAt.
std::vector<std::array<uint8_t, 3>> ColourTable(std::span<const uint8_t> AData, size_t AAt, size_t ACount) {
  if (AAt + ACount * 3 > AData.size()) Fail(u"Obrázek je zkrácený");
  std::vector<std::array<uint8_t, 3>> table(ACount);
  for (size_t i = 0; i < ACount; ++i) table[i] = {AData[AAt + 3 * i], AData[AAt + 3 * i + 1], AData[AAt + 3 * i + 2]};
  return table;
}

uint8_t ByteAt(std::span<const uint8_t> AData, size_t AAt) {
  if (AAt >= AData.size()) Fail(u"Obrázek je zkrácený");
  return AData[AAt];
}

// Walks the data sub-blocks from AAt, appending their bytes to AOut when given; returns the
// position after the terminating empty block.
size_t SubBlocks(std::span<const uint8_t> AData, size_t AAt, vcl::TBytes* AOut = nullptr) {
  for (;;) {
    const uint8_t n = ByteAt(AData, AAt);
    // Tests the whole block before its bytes are copied. Each block starts with its length, so 1 +
    // n bytes are passed, and a length of 0 ends the chain.
    if (AAt + 1 + n > AData.size()) Fail(u"Obrázek je zkrácený");
    if (AOut)
      AOut->insert(AOut->end(), AData.begin() + static_cast<std::ptrdiff_t>(AAt + 1),
                   AData.begin() + static_cast<std::ptrdiff_t>(AAt + 1 + n));
    AAt += 1 + size_t{n};
    if (n == 0) return AAt;
  }
}

}  // namespace

vcl::TPixelBuffer DecodeGif(std::span<const uint8_t> AData) {
  if (AData.size() < 6 || AData[0] != 'G' || AData[1] != 'I' || AData[2] != 'F' || AData[3] != '8' ||
      (AData[4] != '7' && AData[4] != '9') || AData[5] != 'a')
    Fail(u"Data nejsou obrázek GIF");
  int64_t screenW = Le16(AData, 6), screenH = Le16(AData, 8);
  const uint8_t flags = ByteAt(AData, 10);
  // The signature takes 6 bytes and the screen description 7, so colour table or blocks start at
  // 13.
  size_t at = 13;
  std::vector<std::array<uint8_t, 3>> global;
  if (flags & 0x80) {
    // The low three bits give the table's size as a power of two: 0 means 2 colours, 7 means 256.
    global = ColourTable(AData, at, size_t{2} << (flags & 7));
    at += global.size() * 3;
  }
  int transparent = -1;
  // Walks the blocks up to the first image and returns that one; later images of an animation are
  // not read.
  for (;;) {
    const uint8_t kind = ByteAt(AData, at);
    if (kind == 0x3B) Fail(u"Obrázek GIF neobsahuje žádný obrázek");
    if (kind == 0x21) {
      const uint8_t label = ByteAt(AData, at + 1);
      if (label == 0xF9 && ByteAt(AData, at + 2) >= 4) {
        // The control block comes before the image it applies to. Bit 0 of its flags says that the
        // byte at + 6 is the transparent index; -1 matches no index, and a later control block
        // replaces the value.
        transparent = (ByteAt(AData, at + 3) & 1) ? ByteAt(AData, at + 6) : -1;
      }
      // Also steps over extensions of no interest here, since they share the chain of sub-blocks
      // after the label.
      at = SubBlocks(AData, at + 2);
      continue;
    }
    if (kind != 0x2C) Fail(u"Obrázek GIF obsahuje neznámý blok");
    const int64_t left = Le16(AData, at + 1), top = Le16(AData, at + 3);
    const int64_t w = Le16(AData, at + 5), h = Le16(AData, at + 7);
    const uint8_t imageFlags = ByteAt(AData, at + 9);
    at += 10;
    std::vector<std::array<uint8_t, 3>> local;
    if (imageFlags & 0x80) {
      local = ColourTable(AData, at, size_t{2} << (imageFlags & 7));
      at += local.size() * 3;
    }
    // An image's own colour table takes the place of the common one, also when both are there.
    const auto& colours = (imageFlags & 0x80) ? local : global;
    if (colours.empty()) Fail(u"Obrázek GIF nemá tabulku barev");
    // A screen of no size takes the image's.
    if (screenW == 0 || screenH == 0) {
      screenW = left + w;
      screenH = top + h;
    }
    CheckSize(screenW, screenH);
    // The image's size is checked besides the screen's because w * h indices are unpacked, even
    // where the image reaches beyond the screen.
    CheckSize(w, h);
    const int minCodeSize = ByteAt(AData, at);
    if (minCodeSize < 2 || minCodeSize > 8) Fail(u"Obrazová data GIF jsou poškozená");
    ++at;
    vcl::TBytes codes;
    at = SubBlocks(AData, at, &codes);
    const std::vector<uint8_t> indices = ExpandLzw(codes, minCodeSize, static_cast<size_t>(w * h));
    vcl::TPixelBuffer out;
    out.Resize(static_cast<vcl::Integer>(screenW), static_cast<vcl::Integer>(screenH), 0);
    // Rows in their stored order: interlaced images store every 8th row from 0, every 8th from 4,
    // every 4th from 2 and every 2nd from 1.
    static constexpr Pass kInterlaced[4] = {{0, 0, 1, 8}, {0, 4, 1, 8}, {0, 2, 1, 4}, {0, 1, 1, 2}};
    const std::span<const Pass> passes =
        (imageFlags & 0x40) ? std::span<const Pass>(kInterlaced) : std::span<const Pass>(kWhole);
    // Counts rows as they lie in the data, while row says where they are drawn. For an interlaced
    // height of 10 the stored rows go to 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    size_t stored = 0;  // rows stored before this one
    for (const Pass& p : passes)
      for (size_t row = p.Y0; row < static_cast<size_t>(h); row += p.DY, ++stored) {
        const int64_t y = top + static_cast<int64_t>(row);
        for (int64_t x = 0; x < w; ++x) {
          const uint8_t index = indices[stored * static_cast<size_t>(w) + static_cast<size_t>(x)];
          if (index >= colours.size()) Fail(u"Neplatná barva obrázku GIF");
          // Pixels beyond the screen are dropped, and transparent ones leave the buffer as Resize
          // made it.
          if (y >= screenH || left + x >= screenW || index == transparent) continue;
          const auto& c = colours[index];
          Put(out, left + x, y, c[0], c[1], c[2], 255);
        }
      }
    return out;
  }
}

// ---- JPEG --------------------------------------------------------------------------------------------

namespace {

// Coefficients come in the file's zigzag order; the k-th one belongs at this place of the 8 x 8
// block, counted as row times 8 plus column.
constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Most scans a progressive file may have; real files have about ten.
constexpr int kMaxScans = 256;

// A Huffman table as code counts per length: for each length, the first code, its symbols' start
// and how many codes.
struct Huffman {
  // Set once the file has supplied the table; ReadScan refuses a scan that needs a table still
  // undefined.
  bool Defined = false;
  std::array<int32_t, 17> MaxCode{};  // largest code of each length, -1 for none
  std::array<int32_t, 17> Offset{};   // index of the length's first symbol minus its first code
  std::array<uint8_t, 256> Symbols{};
};

struct Component {
  // H and V are the sampling factors: how many blocks the component has across and down in one
  // MCU. Quant is the number of its quantisation table.
  int Id = 0, H = 1, V = 1, Quant = 0;
  int Dc = 0, Ac = 0;                  // tables of the current scan
  size_t BlocksW = 0, BlocksH = 0;     // blocks covered by MCUs
  size_t UsedW = 0, UsedH = 0;         // blocks holding the component's own samples
  std::vector<int16_t> Coefficients;   // BlocksW * BlocksH blocks of 64, in natural order
  // The last first-coefficient value before scaling. The file stores only differences to it, so it
  // starts at 0 in every scan and after each restart marker.
  int Predictor = 0;
};

// Reads the entropy-coded bits of a scan: stuffed FF 00 bytes are FF, and a marker ends the data;
// a bit beyond them means the data end early.
class BitReader {
 public:
  BitReader(std::span<const uint8_t> AData, size_t AAt) : FData(AData), FAt(AAt) {}
  uint32_t Bit() {
    if (FHeld == 0) {
      if (FAt >= FData.size()) Fail(u"Obrazová data JPEG jsou zkrácená");
      const uint8_t b = FData[FAt];
      if (b == 0xFF) {
        // FF followed by anything but 00 is a marker, so the scan has no more bits to give. The
        // pair FF 00 is passed as one data byte.
        if (FAt + 1 >= FData.size() || FData[FAt + 1] != 0) Fail(u"Obrazová data JPEG jsou zkrácená");
        FAt += 2;
      } else {
        ++FAt;
      }
      FByte = b;
      FHeld = 8;
    }
    --FHeld;
    // Bits are taken from the highest of each byte down.
    return (FByte >> FHeld) & 1;
  }
  int32_t Bits(int ACount) {
    int32_t v = 0;
    for (int i = 0; i < ACount; ++i) v = (v << 1) | static_cast<int32_t>(Bit());
    return v;
  }
  // The value of ASize bits (a magnitude category) with its sign.
  int32_t Extend(int ASize) {
    if (ASize == 0) return 0;
    if (ASize > 16) Fail(u"Obrazová data JPEG jsou poškozená");
    const int32_t v = Bits(ASize);
    // A value whose top bit is 0 stands for a negative number. With 3 bits, 101 is 5, while 010 is
    // 2 and becomes 2 - 8 + 1 = -5.
    return v < (1 << (ASize - 1)) ? v - (1 << ASize) + 1 : v;
  }
  uint8_t Decode(const Huffman& AT) {
    int32_t code = 0;
    for (int len = 1; len <= 16; ++len) {
      code = (code << 1) | static_cast<int32_t>(Bit());
      // Lengthens the code bit by bit until it is within the codes of its length. A length without
      // codes has MaxCode -1, which no code can match.
      if (code <= AT.MaxCode[len]) return AT.Symbols[static_cast<size_t>(AT.Offset[len] + code)];
    }
    Fail(u"Obrazová data JPEG jsou poškozená");
  }
  // After a restart interval: the rest of the byte is dropped and RSTn must follow.
  void Restart(int AExpected) {
    // Drops bits already loaded from the current byte, which only pad it out before the marker.
    FHeld = 0;
    while (FAt + 1 < FData.size() && FData[FAt] == 0xFF && FData[FAt + 1] == 0xFF) ++FAt;
    if (FAt + 1 >= FData.size() || FData[FAt] != 0xFF || FData[FAt + 1] != 0xD0 + AExpected)
      Fail(u"Chybí značka restartu JPEG");
    FAt += 2;
  }
  // The position of the next marker after the scan's data.
  size_t End() const {
    // Stuffed FF 00 pairs and restart markers belong to the scan and are passed over. Without a
    // marker the result is near the end of the data, where Decode reports a cut-off picture.
    size_t at = FAt;
    while (at + 1 < FData.size() && !(FData[at] == 0xFF && FData[at + 1] != 0 && (FData[at + 1] < 0xD0 || FData[at + 1] > 0xD7)))
      ++at;
    return at;
  }

 private:
  std::span<const uint8_t> FData;
  size_t FAt;
  uint8_t FByte = 0;
  int FHeld = 0;
};

// Collects tables, frame and coefficients while Decode walks the segments, and makes the pixels in
// Output at the end. Scans add to the same coefficients, which is how a progressive picture is
// built up, so one object serves one picture.
class JpegDecoder {
 public:
  explicit JpegDecoder(std::span<const uint8_t> AData) : FData(AData) {}
  vcl::TPixelBuffer Decode();

 private:
  void ReadQuant(std::span<const uint8_t> ASeg);
  void ReadHuffman(std::span<const uint8_t> ASeg);
  void ReadFrame(std::span<const uint8_t> ASeg, bool AProgressive);
  size_t ReadScan(std::span<const uint8_t> ASeg, size_t AEntropyAt);
  void DecodeBlock(BitReader& R, Component& C, int16_t* ABlock);
  vcl::TPixelBuffer Output();

  std::span<const uint8_t> FData;
  std::array<std::array<uint16_t, 64>, 4> FQuant{};  // natural order
  std::array<bool, 4> FQuantDefined{};
  std::array<Huffman, 4> FDcTables{}, FAcTables{};
  std::vector<Component> FComponents;
  bool FFrame = false, FProgressive = false;
  // FHMax and FVMax are the largest sampling factors of the components; an MCU covers 8 * FHMax by
  // 8 * FVMax pixels.
  int FWidth = 0, FHeight = 0, FHMax = 1, FVMax = 1;
  size_t FMcusX = 0, FMcusY = 0;
  // MCUs, or blocks in a scan of one component, between restart markers; 0 means that there are
  // none.
  uint32_t FRestartInterval = 0;
  // -1 until an Adobe marker is seen, so that its value 0 can be told from a missing marker.
  int FAdobeTransform = -1;
  int FScans = 0;
  // The current scan's spectral selection and successive approximation.
  int FSs = 0, FSe = 63, FAh = 0, FAl = 0;
  // How many coming blocks have no new coefficients in the current band. It runs on from block to
  // block and is cleared at scan start and at restarts.
  uint32_t FEobRun = 0;
};

void JpegDecoder::ReadQuant(std::span<const uint8_t> ASeg) {
  size_t at = 0;
  while (at < ASeg.size()) {
    // The high half of the byte chooses 8-bit or 16-bit entries, the low half the table. One
    // segment may hold several tables, so the loop runs to its end.
    const uint8_t pq = ASeg[at] >> 4, tq = ASeg[at] & 15;
    if (pq > 1 || tq > 3) Fail(u"Neplatná kvantizační tabulka JPEG");
    const size_t size = pq ? 128 : 64;
    if (at + 1 + size > ASeg.size()) Fail(u"Neplatná kvantizační tabulka JPEG");
    for (size_t k = 0; k < 64; ++k)
      FQuant[tq][kZigzag[k]] = static_cast<uint16_t>(pq ? Be16(ASeg, at + 1 + 2 * k) : ASeg[at + 1 + k]);
    FQuantDefined[tq] = true;
    at += 1 + size;
  }
}

void JpegDecoder::ReadHuffman(std::span<const uint8_t> ASeg) {
  size_t at = 0;
  while (at < ASeg.size()) {
    if (at + 17 > ASeg.size()) Fail(u"Neplatná Huffmanova tabulka JPEG");
    const uint8_t tc = ASeg[at] >> 4, th = ASeg[at] & 15;
    if (tc > 1 || th > 3) Fail(u"Neplatná Huffmanova tabulka JPEG");
    Huffman t;
    size_t total = 0;
    // The 16 bytes after the table's number tell how many codes there are of each length; their
    // sum is the number of symbols that follow.
    for (int len = 1; len <= 16; ++len) total += ASeg[at + static_cast<size_t>(len)];
    if (total > 256 || at + 17 + total > ASeg.size()) Fail(u"Neplatná Huffmanova tabulka JPEG");
    int32_t code = 0;
    size_t index = 0;
    for (int len = 1; len <= 16; ++len) {
      const int count = ASeg[at + static_cast<size_t>(len)];
      // Codes of one length are consecutive, so code plus offset gives the symbol's index. With
      // two codes of length 2 and three of length 3, length 3 starts at code 4 and symbol 2: its
      // offset is -2, and code 101 (5) finds symbol 3.
      t.Offset[len] = static_cast<int32_t>(index) - code;
      code += count;
      t.MaxCode[len] = count ? code - 1 : -1;
      // A length whose codes do not fit in its bits is no prefix code.
      if (code > (1 << len)) Fail(u"Neplatná Huffmanova tabulka JPEG");
      index += static_cast<size_t>(count);
      // The first code of the next length is the one after the last code here, with a 0 appended.
      code <<= 1;
    }
    std::copy_n(ASeg.begin() + static_cast<std::ptrdiff_t>(at + 17), total, t.Symbols.begin());
    t.Defined = true;
    (tc ? FAcTables : FDcTables)[th] = t;
    at += 17 + total;
  }
}

void JpegDecoder::ReadFrame(std::span<const uint8_t> ASeg, bool AProgressive) {
  if (FFrame) Fail(u"Obrázek JPEG má více snímků");
  if (ASeg.size() < 6) Fail(u"Obrázek je zkrácený");
  if (ASeg[0] != 8) Fail(u"Nepodporovaná přesnost JPEG");
  FHeight = static_cast<int>(Be16(ASeg, 1));
  FWidth = static_cast<int>(Be16(ASeg, 3));
  const size_t count = ASeg[5];
  // One component is grey, three are colour; pictures with four are refused.
  if (count != 1 && count != 3) Fail(u"Nepodporovaný počet složek JPEG");
  if (ASeg.size() < 6 + 3 * count) Fail(u"Obrázek je zkrácený");
  // Zero dimensions fail here, before they are used to count MCUs.
  CheckSize(FWidth, FHeight);
  for (size_t i = 0; i < count; ++i) {
    Component c;
    c.Id = ASeg[6 + 3 * i];
    c.H = ASeg[7 + 3 * i] >> 4;
    c.V = ASeg[7 + 3 * i] & 15;
    c.Quant = ASeg[8 + 3 * i];
    if (c.H < 1 || c.H > 4 || c.V < 1 || c.V > 4 || c.Quant > 3) Fail(u"Neplatná složka JPEG");
    for (const Component& o : FComponents)
      if (o.Id == c.Id) Fail(u"Neplatná složka JPEG");
    FHMax = std::max(FHMax, c.H);
    FVMax = std::max(FVMax, c.V);
    FComponents.push_back(c);
  }
  // Rounded up to whole MCUs. A width of 100 with FHMax 2 has (100 + 15) / 16 = 7 MCUs, which hold
  // 112 pixels.
  FMcusX = (static_cast<size_t>(FWidth) + 8 * FHMax - 1) / (8 * static_cast<size_t>(FHMax));
  FMcusY = (static_cast<size_t>(FHeight) + 8 * FVMax - 1) / (8 * static_cast<size_t>(FVMax));
  // The samples are held up to whole MCUs: that padded picture is within the limit too.
  CheckSize(static_cast<int64_t>(FMcusX) * 8 * FHMax, static_cast<int64_t>(FMcusY) * 8 * FVMax);
  for (Component& c : FComponents) {
    // Storage covers whole MCUs, while the used blocks cover only real samples. At a width of 100
    // and FHMax 2, a component with H 2 stores 14 blocks a row and uses 13; one with H 1 has 50
    // samples and uses 7 of 7.
    c.BlocksW = FMcusX * static_cast<size_t>(c.H);
    c.BlocksH = FMcusY * static_cast<size_t>(c.V);
    const size_t samplesW = (static_cast<size_t>(FWidth) * static_cast<size_t>(c.H) + FHMax - 1) / static_cast<size_t>(FHMax);
    const size_t samplesH = (static_cast<size_t>(FHeight) * static_cast<size_t>(c.V) + FVMax - 1) / static_cast<size_t>(FVMax);
    c.UsedW = (samplesW + 7) / 8;
    c.UsedH = (samplesH + 7) / 8;
  }
  FProgressive = AProgressive;
  FFrame = true;
}

void JpegDecoder::DecodeBlock(BitReader& R, Component& C, int16_t* ABlock) {
  auto put = [&](int AIndex, int32_t AValue) {
    // Coefficients are kept in 16 bits; a value beyond them marks damaged data rather than being
    // cut off.
    if (AValue < INT16_MIN || AValue > INT16_MAX) Fail(u"Obrazová data JPEG jsou poškozená");
    ABlock[AIndex] = static_cast<int16_t>(AValue);
  };
  const Huffman& dc = FDcTables[static_cast<size_t>(C.Dc)];
  const Huffman& ac = FAcTables[static_cast<size_t>(C.Ac)];
  if (!FProgressive) {
    C.Predictor += R.Extend(R.Decode(dc));
    put(0, C.Predictor);
    for (int k = 1; k < 64;) {
      const uint8_t rs = R.Decode(ac);
      // The high half is the number of zero coefficients to skip, the low half the size in bits of
      // the next value: 0x23 skips two and reads 3 bits.
      const int r = rs >> 4, s = rs & 15;
      if (s == 0) {
        // Size 0 ends the block, except with a run of 15, which stands for 16 zeros and goes on.
        if (r != 15) break;
        k += 16;
        continue;
      }
      k += r;
      // A run may not lead past the block; this also keeps the index into kZigzag valid.
      if (k > 63) Fail(u"Obrazová data JPEG jsou poškozená");
      put(kZigzag[k], R.Extend(s));
      ++k;
    }
    return;
  }
  if (FSs == 0) {  // DC scans
    if (FAh == 0) {
      C.Predictor += R.Extend(R.Decode(dc));
      // The scan leaves out the lowest FAl bits; the value is put in its final place, and later
      // scans fill in the missing bits.
      put(0, C.Predictor * (1 << FAl));
    } else if (R.Bit()) {
      // A refinement scan gives one plain bit a block for the first coefficient, with no Huffman
      // code and no predictor.
      ABlock[0] = static_cast<int16_t>(ABlock[0] | (1 << FAl));
    }
    return;
  }
  if (FAh == 0) {  // first AC scan of a band
    if (FEobRun > 0) {
      --FEobRun;
      return;
    }
    for (int k = FSs; k <= FSe;) {
      const uint8_t rs = R.Decode(ac);
      const int r = rs >> 4, s = rs & 15;
      if (s == 0) {
        if (r < 15) {
          // The run counts blocks after this one, as this block ends by the break. With r = 2 and
          // the extra bits 01 it is 4 - 1 + 1 = 4 further blocks.
          FEobRun = (1u << r) - 1 + static_cast<uint32_t>(r ? R.Bits(r) : 0);
          break;
        }
        k += 16;
        continue;
      }
      k += r;
      if (k > 63) Fail(u"Obrazová data JPEG jsou poškozená");
      put(kZigzag[k], R.Extend(s) * (1 << FAl));
      ++k;
    }
    return;
  }
  // Refinement of an AC band: one more bit of every coefficient that is already not zero, and new
  // coefficients of magnitude 1 placed among the zero ones.
  const int p1 = 1 << FAl, m1 = -p1;
  auto refine = [&](int16_t& ACoef) {
    // A set bit moves the value away from zero by p1: with FAl 1, 4 becomes 6 and -4 becomes -6.
    // The bit is read first in any case, since it is in the data even if the coefficient already
    // has it.
    if (R.Bit() && (ACoef & p1) == 0) put(static_cast<int>(&ACoef - ABlock), ACoef + (ACoef >= 0 ? p1 : m1));
  };
  int k = FSs;
  if (FEobRun == 0) {
    for (; k <= FSe; ++k) {
      const uint8_t rs = R.Decode(ac);
      int r = rs >> 4;
      const int s = rs & 15;
      int value = 0;
      if (s == 0) {
        if (r < 15) {
          // Unlike in the first scan, 1 is not taken off: this block still has to be refined
          // below, and the decrement there counts it.
          FEobRun = (1u << r) + static_cast<uint32_t>(r ? R.Bits(r) : 0);
          break;
        }
      } else {
        if (s != 1) Fail(u"Obrazová data JPEG jsou poškozená");
        // New coefficients can only be plus or minus p1, so a single bit for the sign follows.
        value = R.Bit() ? p1 : m1;
      }
      // Steps over r coefficients that are still zero and refines the others on the way, stopping
      // at the next zero, where the new value goes. For a run of 15 with size 0, that place is the
      // 16th zero; value is 0, so it stays zero and the outer loop moves on.
      for (; k <= FSe; ++k) {
        int16_t& coef = ABlock[kZigzag[k]];
        if (coef != 0) {
          refine(coef);
        } else {
          if (r == 0) break;
          --r;
        }
      }
      if (value != 0) {
        if (k > FSe) Fail(u"Obrazová data JPEG jsou poškozená");
        ABlock[kZigzag[k]] = static_cast<int16_t>(value);
      }
    }
  }
  if (FEobRun > 0) {
    // A block without new coefficients still carries a correction bit for each one that is not
    // zero; leaving them unread would shift everything after them.
    for (; k <= FSe; ++k) {
      int16_t& coef = ABlock[kZigzag[k]];
      if (coef != 0) refine(coef);
    }
    --FEobRun;
  }
}

size_t JpegDecoder::ReadScan(std::span<const uint8_t> ASeg, size_t AEntropyAt) {
  if (!FFrame) Fail(u"Obrázek JPEG nemá hlavičku snímku");
  if (++FScans > kMaxScans) Fail(u"Obrázek JPEG má příliš mnoho průchodů");
  if (ASeg.empty()) Fail(u"Obrázek je zkrácený");
  const size_t count = ASeg[0];
  if (count < 1 || count > FComponents.size() || ASeg.size() < 1 + 2 * count + 3) Fail(u"Neplatný průchod JPEG");
  std::vector<Component*> comps;
  for (size_t i = 0; i < count; ++i) {
    Component* found = nullptr;
    for (Component& c : FComponents)
      if (c.Id == ASeg[1 + 2 * i]) found = &c;
    // A component named twice in a scan would have its blocks decoded twice, so it is refused
    // along with unknown ids.
    if (!found || std::find(comps.begin(), comps.end(), found) != comps.end()) Fail(u"Neplatný průchod JPEG");
    found->Dc = ASeg[2 + 2 * i] >> 4;
    found->Ac = ASeg[2 + 2 * i] & 15;
    if (found->Dc > 3 || found->Ac > 3) Fail(u"Neplatný průchod JPEG");
    comps.push_back(found);
  }
  FSs = ASeg[1 + 2 * count];
  FSe = ASeg[2 + 2 * count];
  FAh = ASeg[3 + 2 * count] >> 4;
  FAl = ASeg[3 + 2 * count] & 15;
  if (FProgressive) {
    // In a progressive scan the first coefficient comes alone, and a band of the others belongs to
    // a single component. DecodeBlock counts on this when it branches on FSs.
    if (FSs > FSe || FSe > 63 || (FSs == 0 && FSe != 0) || (FSs > 0 && count != 1) || FAl > 13 || FAh > 13)
      Fail(u"Neplatný průchod JPEG");
  } else if (FSs != 0 || FSe != 63 || FAh != 0 || FAl != 0) {
    Fail(u"Neplatný průchod JPEG");
  }
  // The refinement of first coefficients reads plain bits, so such a scan needs no table.
  const bool needDc = FSs == 0 && FAh == 0, needAc = FSe > 0;
  size_t blocks = 0;
  // A scan of one component has only the blocks with its own samples; with several, each MCU has H
  // * V blocks of every component, padding included.
  for (Component* c : comps) blocks += count == 1 ? c->UsedW * c->UsedH : FMcusX * FMcusY * static_cast<size_t>(c->H * c->V);
  for (Component* c : comps) {
    if ((needDc && !FDcTables[static_cast<size_t>(c->Dc)].Defined) || (needAc && !FAcTables[static_cast<size_t>(c->Ac)].Defined))
      Fail(u"Obrázek JPEG nemá Huffmanovu tabulku");
    // The coefficients are made when a scan first needs them, not for the header alone. That scan
    // codes every block's first coefficient in one bit at least, so data too short for the
    // picture's blocks end here, before the allocation.
    if (c->Coefficients.empty()) {
      // A component's first scan must bring its first coefficients; refinements and bands need
      // blocks that are already there.
      if (!needDc) Fail(u"Neplatný průchod JPEG");
      if (blocks > (FData.size() - AEntropyAt) * 8) Fail(u"Obrazová data JPEG jsou zkrácená");
      c->Coefficients.assign(c->BlocksW * c->BlocksH * 64, 0);
    }
    c->Predictor = 0;
  }
  FEobRun = 0;
  BitReader reader(FData, AEntropyAt);
  uint32_t done = 0;
  int restart = 0;
  auto nextUnit = [&] {
    // Called before each unit, so no marker is expected before the first or after the last. With
    // an interval of 4 it reads one before units 4, 8, 12.
    if (FRestartInterval == 0 || done == 0 || done % FRestartInterval != 0) return;
    reader.Restart(restart);
    // Restart markers are numbered 0 to 7 and then start again, which lets a lost one be noticed.
    restart = (restart + 1) & 7;
    FEobRun = 0;
    for (Component* c : comps) c->Predictor = 0;
  };
  if (count == 1) {
    // One component: its blocks in raster order, only those holding its samples.
    Component& c = *comps[0];
    for (size_t by = 0; by < c.UsedH; ++by)
      for (size_t bx = 0; bx < c.UsedW; ++bx) {
        nextUnit();
        // The row step is BlocksW, not UsedW: the storage has padding blocks on the right that
        // this kind of scan does not code.
        DecodeBlock(reader, c, &c.Coefficients[(by * c.BlocksW + bx) * 64]);
        ++done;
      }
  } else {
    for (size_t my = 0; my < FMcusY; ++my)
      for (size_t mx = 0; mx < FMcusX; ++mx) {
        nextUnit();
        for (Component* c : comps)
          for (int v = 0; v < c->V; ++v)
            for (int h = 0; h < c->H; ++h) {
              // Finds the block's place in the whole component: with H 2, MCU column 3 holds the
              // block columns 6 and 7.
              const size_t by = my * static_cast<size_t>(c->V) + static_cast<size_t>(v);
              const size_t bx = mx * static_cast<size_t>(c->H) + static_cast<size_t>(h);
              DecodeBlock(reader, *c, &c->Coefficients[(by * c->BlocksW + bx) * 64]);
            }
        ++done;
      }
  }
  return reader.End();
}

// A sample rounded to the nearest whole value and held within 0..255.
uint8_t Clamp8(float AValue) { return static_cast<uint8_t>(std::clamp(std::round(AValue), 0.0f, 255.0f)); }

// The inverse DCT of one dequantised block into 8 x 8 samples.
void InverseDct(const float* AIn, uint8_t* AOut, size_t AStride) {
  // The cosine factors are worked out once, at the first call, and include the scaling, so the
  // sums below need none.
  static const std::array<float, 64> kCos = [] {
    std::array<float, 64> t{};
    for (int x = 0; x < 8; ++x)
      for (int u = 0; u < 8; ++u)
        t[static_cast<size_t>(x * 8 + u)] = static_cast<float>((u == 0 ? std::sqrt(0.5) : 1.0) / 2.0 *
                                                                 std::cos((2 * x + 1) * u * 3.14159265358979323846 / 16));
    return t;
  }();
  // Two passes of 8-term sums, first down the columns and then along the rows, give the same as
  // one sum over 64 terms for each sample.
  float tmp[64];
  for (int y = 0; y < 8; ++y)  // rows: vertical frequencies to rows of samples
    for (int u = 0; u < 8; ++u) {
      float s = 0;
      for (int v = 0; v < 8; ++v) s += kCos[static_cast<size_t>(y * 8 + v)] * AIn[v * 8 + u];
      tmp[y * 8 + u] = s;
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      float s = 0;
      for (int u = 0; u < 8; ++u) s += kCos[static_cast<size_t>(x * 8 + u)] * tmp[y * 8 + u];
      // Samples are coded around zero, so 128 is added back: a block of zeros becomes an even 128.
      AOut[static_cast<size_t>(y) * AStride + static_cast<size_t>(x)] = Clamp8(s + 128.0f);
    }
}

vcl::TPixelBuffer JpegDecoder::Output() {
  std::vector<std::vector<uint8_t>> planes;
  for (Component& c : FComponents) {
    if (c.Coefficients.empty()) Fail(u"Obrázek JPEG nemá obrazová data");
    if (!FQuantDefined[static_cast<size_t>(c.Quant)]) Fail(u"Obrázek JPEG nemá kvantizační tabulku");
    const auto& q = FQuant[static_cast<size_t>(c.Quant)];
    const size_t stride = c.BlocksW * 8;
    // The plane is as large as the stored blocks, padding included. Only used blocks are computed,
    // and sample never reads beyond them.
    std::vector<uint8_t> plane(stride * c.BlocksH * 8);
    float block[64];
    for (size_t by = 0; by < c.UsedH; ++by)
      for (size_t bx = 0; bx < c.UsedW; ++bx) {
        const int16_t* coef = &c.Coefficients[(by * c.BlocksW + bx) * 64];
        // Both arrays are in natural order, so they multiply place by place.
        for (size_t i = 0; i < 64; ++i) block[i] = static_cast<float>(coef[i]) * static_cast<float>(q[i]);
        InverseDct(block, &plane[by * 8 * stride + bx * 8], stride);
      }
    planes.push_back(std::move(plane));
  }
  vcl::TPixelBuffer out;
  out.Resize(FWidth, FHeight, 0);
  // The file says RGB by the Adobe marker's transform 0 or by the component ids R, G, B.
  const bool rgb = FComponents.size() == 3 &&
                   (FAdobeTransform == 0 ||
                    (FAdobeTransform < 0 && FComponents[0].Id == 'R' && FComponents[1].Id == 'G' && FComponents[2].Id == 'B'));
  auto sample = [&](size_t AComp, int64_t X, int64_t Y) -> float {
    const Component& c = FComponents[AComp];
    // Scales the pixel position down to the component's own resolution and takes the sample there
    // without smoothing: with H 1 and FHMax 2, pixels 4 and 5 share sample 2.
    const size_t sx = static_cast<size_t>(X) * static_cast<size_t>(c.H) / static_cast<size_t>(FHMax);
    const size_t sy = static_cast<size_t>(Y) * static_cast<size_t>(c.V) / static_cast<size_t>(FVMax);
    return planes[AComp][sy * c.BlocksW * 8 + sx];
  };
  for (int64_t y = 0; y < FHeight; ++y)
    for (int64_t x = 0; x < FWidth; ++x) {
      if (FComponents.size() == 1) {
        const uint8_t g = static_cast<uint8_t>(sample(0, x, y));
        Put(out, x, y, g, g, g, 255);
      } else if (rgb) {
        Put(out, x, y, Clamp8(sample(0, x, y)), Clamp8(sample(1, x, y)), Clamp8(sample(2, x, y)), 255);
      } else {
        // Components are taken in frame order as brightness and two colour differences centred on
        // 128. When both differences are 128, the three results equal yy and the pixel is grey.
        const float yy = sample(0, x, y), cb = sample(1, x, y) - 128.0f, cr = sample(2, x, y) - 128.0f;
        Put(out, x, y, Clamp8(yy + 1.402f * cr), Clamp8(yy - 0.344136f * cb - 0.714136f * cr), Clamp8(yy + 1.772f * cb), 255);
      }
    }
  return out;
}

vcl::TPixelBuffer JpegDecoder::Decode() {
  if (FData.size() < 2 || FData[0] != 0xFF || FData[1] != 0xD8) Fail(u"Data nejsou obrázek JPEG");
  size_t at = 2;
  for (;;) {
    // Fill bytes before a marker are allowed.
    while (at < FData.size() && FData[at] == 0xFF && at + 1 < FData.size() && FData[at + 1] == 0xFF) ++at;
    if (at + 2 > FData.size()) Fail(u"Obrázek je zkrácený");
    if (FData[at] != 0xFF) Fail(u"Obrázek JPEG je poškozený");
    const uint8_t marker = FData[at + 1];
    at += 2;
    if (marker == 0xD9) break;                           // end of image
    // These have no length field; reading one would take the following marker for a length.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
    const uint32_t length = Be16(FData, at);
    // The length counts its own two bytes, so anything below 2 is wrong and would make length - 2
    // wrap.
    if (length < 2 || at + length > FData.size()) Fail(u"Obrázek je zkrácený");
    const auto seg = FData.subspan(at + 2, length - 2);
    at += length;
    switch (marker) {
      case 0xC0:
      case 0xC1:
        ReadFrame(seg, false);
        break;
      case 0xC2:
        ReadFrame(seg, true);
        break;
      case 0xC3: case 0xC5: case 0xC6: case 0xC7: case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
        // These frame kinds, lossless, hierarchical or arithmetic-coded, need other decoding than
        // DecodeBlock offers.
        Fail(u"Nepodporovaný druh obrázku JPEG");
      case 0xC4:
        ReadHuffman(seg);
        break;
      case 0xDB:
        ReadQuant(seg);
        break;
      case 0xDD:
        // Holds for the scans that follow until another such segment replaces it.
        FRestartInterval = Be16(seg, 0);
        break;
      case 0xDA:
        // The coded data follow the scan's header without a length, so only the scan itself can
        // tell where the next marker is.
        at = ReadScan(seg, at);
        break;
      case 0xEE:
        // The transform byte is the twelfth of the segment; a shorter segment or one with another
        // name is ignored.
        if (seg.size() >= 12 && std::equal(seg.begin(), seg.begin() + 5, "Adobe")) FAdobeTransform = seg[11];
        break;
      default:
        break;  // applications' data and comments
    }
  }
  if (!FFrame) Fail(u"Obrázek JPEG nemá hlavičku snímku");
  return Output();
}

}  // namespace

vcl::TPixelBuffer DecodeJpeg(std::span<const uint8_t> AData) { return JpegDecoder(AData).Decode(); }

void TPNGImage::LoadFromStream(vcl::TStream* AStream) {
  const vcl::TBytes bytes = ReadRest(AStream);
  // FImage is assigned only after decoding has succeeded; if it throws, the earlier picture stays.
  // The GIF and JPEG classes work the same way.
  FImage = DecodePng(bytes);
}

void TGIFImage::LoadFromStream(vcl::TStream* AStream) { FImage = DecodeGif(ReadRest(AStream)); }

void TQCLJPegImage::LoadFromStream(vcl::TStream* AStream) { FImage = DecodeJpeg(ReadRest(AStream)); }

void LoadGraphicFromStream(vcl::TGraphic* AGraphic, vcl::TStream* AStream) {
  // The class of AGraphic decides, not the data: a PNG stream given to a TBitmap fails in
  // DecodeBmp. A null AGraphic matches no cast and ends in the exception below.
  if (auto* png = dynamic_cast<TPNGImage*>(AGraphic)) {
    png->LoadFromStream(AStream);
  } else if (auto* gif = dynamic_cast<TGIFImage*>(AGraphic)) {
    gif->LoadFromStream(AStream);
  } else if (auto* jpeg = dynamic_cast<TQCLJPegImage*>(AGraphic)) {
    jpeg->LoadFromStream(AStream);
  } else if (auto* bmp = dynamic_cast<vcl::TBitmap*>(AGraphic)) {
    vcl::TPixelBuffer px = DecodeBmp(ReadRest(AStream));
    // The size is read from px before its contents are moved away in the next statement.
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
