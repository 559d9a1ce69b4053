// The BMP, ICO and PNG decoders, the size limit, and loading graphics through the format detection.
#include "components/ImageDecoders.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "base/Utf.h"
#include "components/QCLGraphic.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLZLib.h"
#include "runtime/QRLZLibLibrary.h"

namespace {

using Bytes = vcl::TBytes;

// Pixels as "RRGGBBAA" words, row by row, to compare with the expected picture.
std::vector<uint32_t> Words(const vcl::TPixelBuffer& B) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 3 < B.Pixels.size(); i += 4)
    out.push_back(uint32_t{B.Pixels[i]} << 24 | uint32_t{B.Pixels[i + 1]} << 16 | uint32_t{B.Pixels[i + 2]} << 8 |
                  B.Pixels[i + 3]);
  return out;
}

void Le16(Bytes& AB, uint32_t AV) {
  AB.push_back(static_cast<uint8_t>(AV));
  AB.push_back(static_cast<uint8_t>(AV >> 8));
}
void Le32(Bytes& AB, uint32_t AV) {
  Le16(AB, AV & 0xFFFF);
  Le16(AB, AV >> 16);
}
void Be32(Bytes& AB, uint32_t AV) {
  for (int s = 24; s >= 0; s -= 8) AB.push_back(static_cast<uint8_t>(AV >> s));
}

// ---- BMP ----------------------------------------------------------------------------------------------

// A bitmap file: a 40-byte header of AWidth x AHeight (negative: top-down) at ABpp, the palette
// (blue, green, red, 0 per entry), the extra bytes after the header (bit fields) and the rows as given.
Bytes Bmp(int32_t AWidth, int32_t AHeight, uint16_t ABpp, uint32_t ACompression, const Bytes& APalette,
          const Bytes& AExtra, const Bytes& ARows) {
  Bytes dib;
  Le32(dib, 40);
  Le32(dib, static_cast<uint32_t>(AWidth));
  Le32(dib, static_cast<uint32_t>(AHeight));
  Le16(dib, 1);
  Le16(dib, ABpp);
  Le32(dib, ACompression);
  Le32(dib, static_cast<uint32_t>(ARows.size()));
  Le32(dib, 2835);
  Le32(dib, 2835);
  Le32(dib, static_cast<uint32_t>(APalette.size() / 4));
  Le32(dib, 0);
  dib.insert(dib.end(), AExtra.begin(), AExtra.end());
  dib.insert(dib.end(), APalette.begin(), APalette.end());
  Bytes file{'B', 'M'};
  Le32(file, static_cast<uint32_t>(14 + dib.size() + ARows.size()));
  Le32(file, 0);
  Le32(file, static_cast<uint32_t>(14 + dib.size()));
  file.insert(file.end(), dib.begin(), dib.end());
  file.insert(file.end(), ARows.begin(), ARows.end());
  return file;
}

struct BmpRow {
  const char* name;
  Bytes file;
  int width, height;
  std::vector<uint32_t> expected;  // top row first
};

class BmpDecoding : public ::testing::TestWithParam<BmpRow> {};

TEST_P(BmpDecoding, GivesThePixelsTopRowFirst) {
  const vcl::TPixelBuffer px = qcl::DecodeBmp(GetParam().file);
  EXPECT_EQ(px.Width, GetParam().width);
  EXPECT_EQ(px.Height, GetParam().height);
  EXPECT_EQ(Words(px), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BmpDecoding,
    ::testing::Values(
        // 24 bits, bottom-up: the first stored row is the bottom one; rows padded to 4 bytes.
        BmpRow{"Bits24BottomUp",
               Bmp(2, 2, 24, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, /**/ 255, 0, 0, 255, 255, 255, 0, 0}), 2, 2,
               {0x0000FFFF, 0xFFFFFFFF, 0xFF0000FF, 0x00FF00FF}},
        BmpRow{"Bits24TopDown",
               Bmp(2, -2, 24, 0, {}, {}, {0, 0, 255, 0, 255, 0, 0, 0, /**/ 255, 0, 0, 255, 255, 255, 0, 0}), 2, 2,
               {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF}},
        // One bit per pixel, the leftmost pixel in the highest bit, over a two-colour palette.
        BmpRow{"Bits1Palette", Bmp(3, 1, 1, 0, {0, 0, 0, 0, 0, 0, 255, 0}, {}, {0b10100000, 0, 0, 0}), 3, 1,
               {0xFF0000FF, 0x000000FF, 0xFF0000FF}},
        BmpRow{"Bits4Palette", Bmp(2, 1, 4, 0, {0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0}, {}, {0x21, 0, 0, 0}), 2, 1,
               {0x00FF00FF, 0x0000FFFF}},
        // 16 bits without masks are 5-5-5.
        BmpRow{"Bits16Default555", Bmp(2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}), 2, 1,
               {0xFF0000FF, 0x0000FFFF}},
        // 5-6-5 by bit fields after the header.
        BmpRow{"Bits16Fields565",
               Bmp(1, 1, 16, 3, {}, {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}, {0xE0, 0x07, 0, 0}), 1, 1,
               {0x00FF00FF}},
        // 32 bits: an alpha byte that is 0 everywhere means opaque; one that is used is kept.
        BmpRow{"Bits32AlphaUnused", Bmp(1, 1, 32, 0, {}, {}, {10, 20, 30, 0}), 1, 1, {0x1E140AFF}},
        BmpRow{"Bits32AlphaUsed", Bmp(2, 1, 32, 0, {}, {}, {10, 20, 30, 0, 10, 20, 30, 128}), 2, 1,
               {0x1E140A00, 0x1E140A80}}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

struct BadRow {
  const char* name;
  Bytes data;
};

class BmpRejects : public ::testing::TestWithParam<BadRow> {};

TEST_P(BmpRejects, WithEInvalidGraphic) { EXPECT_THROW(qcl::DecodeBmp(GetParam().data), qcl::EInvalidGraphic); }

Bytes Cut(Bytes AB, size_t AN) {
  AB.resize(AB.size() - AN);
  return AB;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BmpRejects,
    ::testing::Values(BadRow{"NotABitmap", {'G', 'I', 'F', '8', 0, 0}}, BadRow{"Empty", {}},
                      BadRow{"RowsCutShort", Cut(Bmp(2, 2, 24, 0, {}, {}, Bytes(16, 0)), 1)},
                      BadRow{"RunLengthCompressed", Bmp(2, 2, 8, 1, Bytes(8, 0), {}, Bytes(8, 0))},
                      BadRow{"NoSize", Bmp(0, 2, 24, 0, {}, {}, {})},
                      BadRow{"IndexBeyondPalette", Bmp(1, 1, 8, 0, {0, 0, 0, 0}, {}, {5, 0, 0, 0})},
                      BadRow{"HugeDimensions", Bmp(1 << 20, 1 << 20, 24, 0, {}, {}, {})}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

// ---- PNG ----------------------------------------------------------------------------------------------

void Chunk(Bytes& APng, const char* AType, const Bytes& ABody, bool ABadCrc = false) {
  Be32(APng, static_cast<uint32_t>(ABody.size()));
  Bytes typed(AType, AType + 4);
  typed.insert(typed.end(), ABody.begin(), ABody.end());
  APng.insert(APng.end(), typed.begin(), typed.end());
  Be32(APng, qrl::QALCRC32::Calc(typed) ^ (ABadCrc ? 1u : 0u));
}

Bytes Deflate(const Bytes& ARaw) {
  vcl::TBytesStream in(ARaw), out;
  qrl::QRLZLibFunc::Compress(&in, &out, 0, 2);
  Bytes b = out.Bytes();
  b.resize(static_cast<size_t>(out.Size()));
  return b;
}

struct PngSpec {
  uint32_t width, height;
  uint8_t depth, colorType, interlace = 0;
  Bytes palette, trns;
  Bytes raw;  // the filtered scanlines (each with its filter byte), of every pass in turn
};

Bytes Png(const PngSpec& AS, const char* AExtraCritical = nullptr) {
  Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes ihdr;
  Be32(ihdr, AS.width);
  Be32(ihdr, AS.height);
  ihdr.insert(ihdr.end(), {AS.depth, AS.colorType, 0, 0, AS.interlace});
  Chunk(png, "IHDR", ihdr);
  if (!AS.palette.empty()) Chunk(png, "PLTE", AS.palette);
  if (!AS.trns.empty()) Chunk(png, "tRNS", AS.trns);
  if (AExtraCritical) Chunk(png, AExtraCritical, {1, 2});
  Chunk(png, "tEXt", {'a', 0, 'b'});  // ancillary: skipped
  const Bytes packed = Deflate(AS.raw);
  // Split over two IDAT chunks: they are one stream.
  const size_t half = packed.size() / 2;
  Chunk(png, "IDAT", Bytes(packed.begin(), packed.begin() + static_cast<long>(half)));
  Chunk(png, "IDAT", Bytes(packed.begin() + static_cast<long>(half), packed.end()));
  Chunk(png, "IEND", {});
  return png;
}

struct PngRow {
  const char* name;
  PngSpec spec;
  std::vector<uint32_t> expected;
};

class PngDecoding : public ::testing::TestWithParam<PngRow> {};

TEST_P(PngDecoding, GivesThePixels) {
  const vcl::TPixelBuffer px = qcl::DecodePng(Png(GetParam().spec));
  EXPECT_EQ(px.Width, static_cast<vcl::Integer>(GetParam().spec.width));
  EXPECT_EQ(px.Height, static_cast<vcl::Integer>(GetParam().spec.height));
  EXPECT_EQ(Words(px), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PngDecoding,
    ::testing::Values(
        PngRow{"Rgba8", {2, 1, 8, 6, 0, {}, {}, {0, 255, 0, 0, 255, 1, 2, 3, 0}}, {0xFF0000FF, 0x01020300}},
        PngRow{"Rgb16TakesTheHighBytes", {1, 1, 16, 2, 0, {}, {}, {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
               {0x12569AFF}},
        // Grey at 2 bits scales 0..3 to 0..255.
        PngRow{"Grey2", {4, 1, 2, 0, 0, {}, {}, {0, 0b00011011}}, {0x000000FF, 0x555555FF, 0xAAAAAAFF, 0xFFFFFFFF}},
        // The transparency chunk of a grey image names the grey value that is transparent.
        PngRow{"Grey8Keyed", {2, 1, 8, 0, 0, {}, {0, 7}, {0, 7, 8}}, {0x07070700, 0x080808FF}},
        PngRow{"GreyAlpha8", {1, 1, 8, 4, 0, {}, {}, {0, 9, 100}}, {0x09090964}},
        // Palette at 4 bits with alpha for the first entry only.
        PngRow{"Palette4WithAlpha",
               {3, 1, 4, 3, 0, {255, 0, 0, 0, 255, 0}, {0x40}, {0, 0x01, 0x00}},
               {0xFF000040, 0x00FF00FF, 0xFF000040}},
        PngRow{"RgbKeyed", {2, 1, 8, 2, 0, {}, {0, 1, 0, 2, 0, 3}, {0, 1, 2, 3, 1, 2, 4}},
               {0x01020300, 0x010204FF}},
        // Filters, one per row of a one-channel image: Sub, Up, Average, Paeth.
        PngRow{"FiltersSubUpAveragePaeth",
               {3, 4, 8, 0, 0, {}, {},
                {1, 10, 5, 5,        // Sub: 10 15 20
                 2, 1, 1, 1,         // Up: 11 16 21
                 3, 4, 250, 0,       // Average: 11/2+4=9, (9+16)/2+250=262->6, (6+21)/2=13
                 4, 1, 1, 1}},       // Paeth: a=0,b=9,c=0 -> 9+1=10; a=10,b=6,c=9 -> p=7 -> b:6+1=7; a=7,b=13,c=6 -> p=14 -> b:14
               {0x0A0A0AFF, 0x0F0F0FFF, 0x141414FF, 0x0B0B0BFF, 0x101010FF, 0x151515FF, 0x090909FF, 0x060606FF,
                0x0D0D0DFF, 0x0A0A0AFF, 0x070707FF, 0x0E0E0EFF}},
        // Interlaced 3 x 2 grey: pass 1 holds (0,0), pass 4 (2,0), pass 6 (1,0), pass 7 the second row.
        PngRow{"Adam7Interlaced",
               {3, 2, 8, 0, 1, {}, {}, {0, 1, /**/ 0, 3, /**/ 0, 2, /**/ 0, 4, 5, 6}},
               {0x010101FF, 0x020202FF, 0x030303FF, 0x040404FF, 0x050505FF, 0x060606FF}}),
    [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST(PngRejects, DamagedOrUnsupportedDataRaiseEInvalidGraphic) {
  const PngSpec good{1, 1, 8, 0, 0, {}, {}, {0, 5}};
  const Bytes ok = Png(good);
  ASSERT_NO_THROW(qcl::DecodePng(ok));
  Bytes badCrc = ok;
  badCrc[8 + 8 + 5] ^= 0xFF;  // a byte of the header's body
  PngSpec shortData = good;
  shortData.raw = {0};  // a row without its pixel
  PngSpec badFilter = good;
  badFilter.raw = {7, 5};
  PngSpec noPalette = good;
  noPalette.colorType = 3;
  PngSpec badDepth = good;
  badDepth.depth = 4;
  badDepth.colorType = 2;
  Bytes cut = ok;
  cut.resize(cut.size() - 20);
  const std::pair<const char*, Bytes> rows[] = {{"wrong checksum", badCrc},
                                                {"data short of the rows", Png(shortData)},
                                                {"unknown filter", Png(badFilter)},
                                                {"palette image without palette", Png(noPalette)},
                                                {"depth not allowed for the colour type", Png(badDepth)},
                                                {"unknown critical chunk", Png(good, "ABCD")},
                                                {"file cut short", cut},
                                                {"not a PNG", Bytes{0x89, 'P', 'N', 'X'}}};
  for (const auto& [what, data] : rows) EXPECT_THROW(qcl::DecodePng(data), qcl::EInvalidGraphic) << what;
}

// A PNG of AWidth x AHeight transparent black pixels, its rows deflated one at a time at the highest
// level, as a hostile file carries them: about 261 kB for 8192 x 8192.
Bytes BlankPng(uint32_t AWidth, uint32_t AHeight) {
  const qrl::TZLibFunctions& z = qrl::ZLib();
  z_stream stream{};
  EXPECT_EQ(z.deflateInit2_(&stream, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY, ZLIB_VERSION, sizeof stream), Z_OK);
  Bytes row(1 + size_t{AWidth} * 4, 0), packed, buffer(1 << 16);
  for (uint32_t y = 0; y <= AHeight; ++y) {
    stream.next_in = y < AHeight ? row.data() : nullptr;
    stream.avail_in = y < AHeight ? static_cast<uInt>(row.size()) : 0;
    do {
      stream.next_out = buffer.data();
      stream.avail_out = static_cast<uInt>(buffer.size());
      z.deflate(&stream, y < AHeight ? Z_NO_FLUSH : Z_FINISH);
      packed.insert(packed.end(), buffer.begin(), buffer.end() - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  z.deflateEnd(&stream);
  Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, ihdr;
  Be32(ihdr, AWidth);
  Be32(ihdr, AHeight);
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

// A small file may declare a picture of any size and fill it with little data: 8192 x 8192 (256 MiB
// of pixels) from 261 kB. Refused before its pixels are allocated; the largest picture allowed
// (16 Mi pixels) decodes.
TEST(PngLimits, ASmallFileOfAHugePictureIsRefusedAndOneAtTheLimitDecodes) {
  const Bytes huge = BlankPng(8192, 8192);
  EXPECT_LT(huge.size(), 300'000u);
  try {
    qcl::DecodePng(huge);
    ADD_FAILURE() << "decoded";
  } catch (const qcl::EInvalidGraphic& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Obrázek je příliš velký");
  }
  EXPECT_THROW(qcl::DecodePng(BlankPng(4097, 4096)), qcl::EInvalidGraphic);
  const vcl::TPixelBuffer px = qcl::DecodePng(BlankPng(4096, 4096));
  EXPECT_EQ(px.Width, 4096);
  EXPECT_EQ(px.Height, 4096);
  EXPECT_EQ(px.Pixels.size(), size_t{4096} * 4096 * 4);
}

// ---- ICO ----------------------------------------------------------------------------------------------

// An icon file of the given images (each: width, height, bpp, the image's bytes).
struct IconImage {
  uint8_t w, h;
  uint16_t bpp;
  Bytes data;
};
Bytes Ico(const std::vector<IconImage>& AImages) {
  Bytes b;
  Le16(b, 0);
  Le16(b, 1);
  Le16(b, static_cast<uint32_t>(AImages.size()));
  uint32_t offset = 6 + 16 * static_cast<uint32_t>(AImages.size());
  for (const IconImage& i : AImages) {
    b.insert(b.end(), {i.w, i.h, 0, 0});
    Le16(b, 1);
    Le16(b, i.bpp);
    Le32(b, static_cast<uint32_t>(i.data.size()));
    Le32(b, offset);
    offset += static_cast<uint32_t>(i.data.size());
  }
  for (const IconImage& i : AImages) b.insert(b.end(), i.data.begin(), i.data.end());
  return b;
}

// The header and pixels of a bitmap icon image: height doubled for the mask that follows the rows.
Bytes IconDib(int32_t W, int32_t H, uint16_t Bpp, const Bytes& ARows, const Bytes& AMask) {
  Bytes bmp = Bmp(W, H * 2, Bpp, 0, {}, {}, ARows);
  Bytes dib(bmp.begin() + 14, bmp.end());
  dib.insert(dib.end(), AMask.begin(), AMask.end());
  return dib;
}

TEST(IcoDecoding, TakesTheLargestDeepestImageAndItsMask) {
  // A 1 x 1 image first, then a 2 x 1 at 24 bits whose mask clears the right pixel.
  const Bytes small = IconDib(1, 1, 24, {1, 2, 3, 0}, {0, 0, 0, 0});
  const Bytes large = IconDib(2, 1, 24, {0, 0, 255, 0, 255, 0, 0, 0}, {0b01000000, 0, 0, 0});
  const vcl::TPixelBuffer px = qcl::DecodeIco(Ico({{1, 1, 24, small}, {2, 1, 24, large}}));
  EXPECT_EQ(Words(px), (std::vector<uint32_t>{0xFF0000FF, 0x00000000}));

  // Of two images of one size the deeper one; a 32-bit image keeps its alpha over the mask.
  const Bytes deep = IconDib(1, 1, 32, {9, 8, 7, 0x80}, {0x80, 0, 0, 0});
  EXPECT_EQ(Words(qcl::DecodeIco(Ico({{1, 1, 24, small}, {1, 1, 32, deep}}))), std::vector<uint32_t>{0x07080980});

  // A PNG stored in the icon.
  const Bytes png = Png({1, 1, 8, 6, 0, {}, {}, {0, 4, 5, 6, 7}});
  EXPECT_EQ(Words(qcl::DecodeIco(Ico({{1, 1, 32, png}}))), std::vector<uint32_t>{0x04050607});

  EXPECT_THROW(qcl::DecodeIco(Ico({})), qcl::EInvalidGraphic);
  Bytes beyond = Ico({{1, 1, 24, small}});
  beyond.resize(beyond.size() - 2);
  EXPECT_THROW(qcl::DecodeIco(beyond), qcl::EInvalidGraphic);
}

// ---- Loading through the detection ---------------------------------------------------------------------

TEST(NewGraphicFromStream, LoadsTheDetectedFormatAndPutsThePositionBack) {
  const Bytes bmp = Bmp(1, 1, 24, 0, {}, {}, {1, 2, 3, 0});
  const Bytes png = Png({1, 1, 8, 6, 0, {}, {}, {0, 4, 5, 6, 7}});
  const Bytes ico = Ico({{1, 1, 24, IconDib(1, 1, 24, {1, 2, 3, 0}, {0, 0, 0, 0})}});
  struct {
    const Bytes& data;
    const char* className;
    uint32_t pixel;
  } rows[] = {{bmp, "TBitmap", 0x030201FF}, {png, "TPNGImage", 0x04050607}, {ico, "TIcon", 0x030201FF}};
  for (const auto& r : rows) {
    vcl::TBytesStream stream(r.data);
    stream.SetPosition(3);
    std::unique_ptr<vcl::TGraphic> g(qcl::QCLGraphic::NewGraphic(&stream, true));
    ASSERT_NE(g, nullptr) << r.className;
    EXPECT_EQ(vcl::StringToUtf8(g->ClassName()), r.className);
    EXPECT_EQ(Words(g->Image()), std::vector<uint32_t>{r.pixel}) << r.className;
    EXPECT_EQ(stream.Position(), 3) << r.className;
  }
  // Damaged data raise, leave no graphic and the position where it was.
  Bytes damaged = png;
  damaged.resize(damaged.size() - 30);
  vcl::TBytesStream stream(damaged);
  stream.SetPosition(2);
  EXPECT_THROW(std::unique_ptr<vcl::TGraphic>(qcl::QCLGraphic::NewGraphic(&stream, true)), qcl::EInvalidGraphic);
  EXPECT_EQ(stream.Position(), 2);
  // Without loading, an empty graphic of the kind; no graphic for a format without decoder.
  vcl::TBytesStream emf(Bytes{1, 0, 0, 0});
  EXPECT_EQ(std::unique_ptr<vcl::TGraphic>(qcl::QCLGraphic::NewGraphic(&emf, true)), nullptr);
}

// A picture loads from the rest of any stream: one that learns its end only by reading (a
// decompression stream) gives all its bytes; a position before the beginning gives none.
TEST(LoadFromStream, TakesTheRestOfAnyStream) {
  const Bytes png = Png({1, 1, 8, 6, 0, {}, {}, {0, 4, 5, 6, 7}});
  vcl::TBytesStream packed(Deflate(png));
  qrl::TQRLZDecompressionStream unpacked(packed);
  qcl::TPNGImage image;
  image.LoadFromStream(&unpacked);
  EXPECT_EQ(Words(image.Image()), std::vector<uint32_t>{0x04050607});
  vcl::TBytesStream before(png);
  before.SetPosition(std::numeric_limits<vcl::Int64>::min() + 1);
  EXPECT_THROW(image.LoadFromStream(&before), qcl::EInvalidGraphic);
}

// A bitmap assigned from a PNG with partly transparent pixels shows the image laid over white, every
// pixel opaque; without such pixels it takes the pixels as they are, alpha included.
TEST(PngToBitmap, PartlyTransparentImageIsLaidOverWhite) {
  struct {
    const char* name;
    Bytes raw;  // one row of three RGBA pixels, filter byte first
    std::vector<uint32_t> expected;
  } rows[] = {
      {"HalfTransparent",
       {0, 255, 0, 0, 128, 0, 0, 255, 255, 10, 20, 30, 0},
       {0xFF7F7FFF, 0x0000FFFF, 0xFFFFFFFF}},
      {"OnlyOpaqueAndClear", {0, 255, 0, 0, 255, 0, 0, 255, 255, 10, 20, 30, 0}, {0xFF0000FF, 0x0000FFFF, 0x0A141E00}},
  };
  for (const auto& r : rows) {
    vcl::TBytesStream stream(Png({3, 1, 8, 6, 0, {}, {}, r.raw}));
    std::unique_ptr<vcl::TGraphic> png(qcl::QCLGraphic::NewGraphic(&stream, true));
    ASSERT_NE(png, nullptr) << r.name;
    vcl::TBitmap bitmap;
    bitmap.SetSize(7, 7);
    bitmap.Assign(*png);
    EXPECT_EQ(bitmap.Width(), 3) << r.name;
    EXPECT_EQ(bitmap.Height(), 1) << r.name;
    EXPECT_EQ(Words(bitmap.Image()), r.expected) << r.name;
  }
}

}  // namespace
